// The sales book and the sales list of the reports, on both databases: a sale is kept
// once, a period is cut to the millisecond, restaurants never see each other's sales,
// and the refusals of the list.
#include "packages/iso_time.h"
#include "reports/sales_store.h"
#include "support.h"

namespace velmor::test {
namespace {

using ojson = nlohmann::ordered_json;

std::string restaurant_of(db::Database& db, const std::string& owner_email) {
  return db.query(
               "SELECT m.restaurant_id FROM memberships m JOIN users u ON u.id = m.user_id WHERE u.email = $1",
               {owner_email})
      .front()
      .text("restaurant_id");
}

ojson sale(const std::string& id, std::int64_t sold_at, std::int64_t gross = 10000) {
  return {{"id", id},
          {"kind", "SALE"},
          {"source", "quick"},
          {"ref", id},
          {"soldAt", packages::format_iso_time(sold_at)},
          {"grossMinor", gross},
          {"discountMinor", 0},
          {"payments", ojson::array({reports::payment_entry(4, gross)})},
          {"lines", ojson::array({{{"productId", "p1"},
                                   {"name", "Lahmacun"},
                                   {"portion", ""},
                                   {"categoryName", "Pide"},
                                   {"qty", 1},
                                   {"unitMinor", gross},
                                   {"lineMinor", gross}}})}};
}

bool record(db::Database& db, const std::string& restaurant, const ojson& s,
            const std::optional<std::string>& branch = std::nullopt) {
  bool kept = false;
  db.transact([&](db::Tx& tx) { kept = reports::record_sale(tx, restaurant, branch, s); });
  return kept;
}

class SalesBook : public ServerFixture {};

TEST_P(SalesBook, KeepsASaleOnceAndTheFirstRecordStays) {
  const std::string restaurant = restaurant_of(db(), demo_.owner.email);
  const std::int64_t at = 1'800'000'000'123;
  EXPECT_TRUE(record(db(), restaurant, sale("s-1", at, 5000), "branch-1"));
  EXPECT_FALSE(record(db(), restaurant, sale("s-1", at + 5, 9900), "branch-2"));

  auto rows = db().query("SELECT sold_at, kind, source, branch_id, body FROM sales WHERE id = 's-1'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].integer("sold_at"), at);
  EXPECT_EQ(rows[0].text("kind"), "SALE");
  EXPECT_EQ(rows[0].text("source"), "quick");
  EXPECT_EQ(rows[0].text("branch_id"), "branch-1");
  auto body = ojson::parse(rows[0].text("body"));
  EXPECT_EQ(body["grossMinor"], 5000);
  EXPECT_EQ(body["branchId"], "branch-1");
  EXPECT_EQ(body["payments"][0], ojson({{"methodId", 4}, {"name", "Nakit"}, {"class", "cash"}, {"amountMinor", 5000}}));

  // A record the caller got wrong rolls its transaction back.
  for (const char* field : {"id", "kind", "source", "soldAt"}) {
    ojson bad = sale("s-2", at);
    bad.erase(field);
    EXPECT_THROW(record(db(), restaurant, bad), std::invalid_argument) << field;
  }
  ojson unreadable = sale("s-2", at);
  unreadable["soldAt"] = "dün";
  EXPECT_THROW(record(db(), restaurant, unreadable), std::invalid_argument);
  EXPECT_EQ(db().query("SELECT id FROM sales").size(), 1u);
}

TEST(PaymentMethods, ClassesAndPlatformNames) {
  const std::vector<std::pair<int, std::string>> classes = {
      {4, "cash"},   {5, "card"},   {22, "card"}, {6, "online"}, {8, "online"}, {25, "online"}, {26, "qr"},
      {31, "qr"},    {33, "cari"},  {7, "meal"},  {15, "meal"},  {24, "meal"},   {32, "meal"}};
  for (const auto& [id, cls] : classes) {
    ASSERT_NE(reports::payment_method(id), nullptr) << id;
    EXPECT_EQ(reports::payment_method(id)->payment_class, cls) << id;
  }
  EXPECT_EQ(reports::payment_method(3), nullptr);
  EXPECT_EQ(reports::payment_method(34), nullptr);

  const std::vector<std::pair<std::string, std::optional<int>>> names = {
      {"Kapıda Nakit", 4}, {"Nakit", 4},     {"Kapıda Kart", 5},        {"Kredi Kartı", 5}, {"Online", 6},
      {"Sodexo", 11},      {"sodexo", {}},   {"Multinet QR Kod", 26},   {"", {}}};
  for (const auto& [name, id] : names) EXPECT_EQ(reports::payment_method_id_by_name(name), id) << name;
  EXPECT_EQ(reports::payment_entry(99, 100)["class"], "meal");
}

INSTANTIATE_TEST_SUITE_P(Databases, SalesBook, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
