// The sales book and the sales list of the reports, on both databases: a sale is kept
// once, a period is cut to the millisecond, restaurants never see each other's sales,
// and the refusals of the list.
#include <zlib.h>

#include <fstream>
#include <set>
#include <latch>
#include <thread>

#include "packages/iso_time.h"
#include "packages/package_store.h"
#include "reports/demo_sales.h"
#include "reports/sales_store.h"
#include "support.h"

namespace velmor::test {
namespace {

using ojson = nlohmann::ordered_json;

// front() expects a row; with several memberships, whichever row the database returns first is
// used.
std::string restaurant_of(db::Database& db, const std::string& owner_email) {
  return db.query(
               "SELECT m.restaurant_id FROM memberships m JOIN users u ON u.id = m.user_id WHERE u.email = $1",
               {owner_email})
      .front()
      .text("restaurant_id");
}

// The record has one line of qty 1 at the gross price and one payment of the gross through
// payment_entry(4, gross), so lines, gross and paid totals agree.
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

// record_sale returns whether a new row was written; an exception from it leaves transact and
// reaches the caller.
bool record(db::Database& db, const std::string& restaurant, const ojson& s,
            const std::optional<std::string>& branch = std::nullopt) {
  bool kept = false;
  db.transact([&](db::Tx& tx) { kept = reports::record_sale(tx, restaurant, branch, s); });
  return kept;
}

const std::string kSales = "/auth/business/reports/sales";

// Both ends are formatted from milliseconds; the tests show each end is inclusive.
std::string period(std::int64_t from, std::int64_t to) {
  return kSales + "?from=" + packages::format_iso_time(from) + "&to=" + packages::format_iso_time(to);
}

// Ids come back in the answer's order, which the tests compare against sale time.
std::vector<std::string> ids_of(const Answer& a) {
  std::vector<std::string> out;
  const json body = a.body_json();
  for (const auto& s : body["sales"]) out.push_back(s["id"]);
  return out;
}

std::string gunzip(const std::string& in) {
  z_stream z{};
  // 15 + 16 window bits makes zlib expect a gzip header instead of a raw zlib stream.
  inflateInit2(&z, 15 + 16);
  std::string out;
  char buffer[65536];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  int rc = Z_OK;
  // Inflates in 64 KiB rounds, appending what each produced, until inflate stops returning Z_OK.
  // Only Z_STREAM_END counts, so a truncated or corrupt body gives the marker string and the
  // comparison fails.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END ? out : "<damaged gzip>";
}

class SalesBook : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The second business lets tests check that one restaurant never sees another's sales.
    add_other_business();
  }
};

TEST_P(SalesBook, KeepsASaleOnceAndTheFirstRecordStays) {
  const std::string restaurant = restaurant_of(db(), demo_.owner.email);
  // A non-zero millisecond part shows sold_at is stored exactly.
  const std::int64_t at = 1'800'000'000'123;
  EXPECT_TRUE(record(db(), restaurant, sale("s-1", at, 5000), "branch-1"));
  // Same id with another time, gross and branch: nothing is written and the first record stays.
  EXPECT_FALSE(record(db(), restaurant, sale("s-1", at + 5, 9900), "branch-2"));

  auto rows = db().query("SELECT sold_at, kind, source, branch_id, body FROM sales WHERE id = 's-1'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].integer("sold_at"), at);
  EXPECT_EQ(rows[0].text("kind"), "SALE");
  EXPECT_EQ(rows[0].text("source"), "quick");
  EXPECT_EQ(rows[0].text("branch_id"), "branch-1");
  auto body = ojson::parse(rows[0].text("body"));
  EXPECT_EQ(body["grossMinor"], 5000);
  // The branch is stored both in the column and inside the body as branchId.
  EXPECT_EQ(body["branchId"], "branch-1");
  // payment_entry fills in the name and class of method 4.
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

TEST_P(SalesBook, APeriodHoldsItsBothEndsToTheMillisecondInOrderAndOnlyTheRestaurantsOwn) {
  const std::string restaurant = restaurant_of(db(), demo_.owner.email);
  const std::string other = restaurant_of(db(), kOtherOwner);
  const std::int64_t t = 1'799'990'000'000;
  // Kept out of order; the answer is in order of sale.
  for (const auto& [id, at] : std::vector<std::pair<std::string, std::int64_t>>{
           {"late", t + 5}, {"before", t - 1}, {"first", t}, {"after", t + 6}, {"middle", t + 2}})
    ASSERT_TRUE(record(db(), restaurant, sale(id, at)));
  ASSERT_TRUE(record(db(), other, sale("theirs", t + 1)));

  Client owner = working_client(demo_.owner.email, port());
  auto a = owner.get(period(t, t + 5));
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(ids_of(a), (std::vector<std::string>{"first", "middle", "late"})) << a.body;
  // The stored records come back as they were kept.
  auto stored = db().query("SELECT body FROM sales WHERE id = 'middle'").front().text("body");
  // The stored body appears verbatim in the answer text.
  EXPECT_NE(a.body.find(stored), std::string::npos);
  // A period that holds no sales answers with an empty list, not an error.
  EXPECT_EQ(ids_of(owner.get(period(t + 3, t + 4))), std::vector<std::string>{});

  Client theirs = working_client(kOtherOwner, port());
  EXPECT_EQ(ids_of(theirs.get(period(t - 1, t + 6))), std::vector<std::string>{"theirs"});

  // The same answer compressed for a client that takes gzip, plain for one that refuses it.
  auto plain = owner.get(period(t - 1, t + 6));
  // Of "br, gzip" the server picks gzip and adds Accept-Encoding to Vary.
  auto zipped = owner.send(bhttp::verb::get, period(t - 1, t + 6), "", {{"Accept-Encoding", "br, gzip"}});
  ASSERT_EQ(zipped.status, 200);
  EXPECT_EQ(zipped.header("Content-Encoding"), "gzip");
  EXPECT_NE(zipped.header("Vary").find("Accept-Encoding"), std::string::npos);
  EXPECT_EQ(gunzip(zipped.body), plain.body);
  // q=0 refuses gzip, so the body comes back plain.
  auto refused = owner.send(bhttp::verb::get, period(t - 1, t + 6), "", {{"Accept-Encoding", "gzip;q=0, identity"}});
  EXPECT_EQ(refused.header("Content-Encoding"), "");
  EXPECT_EQ(refused.body, plain.body);
}

TEST_P(SalesBook, RefusesBadPeriodsStrangersAndWaiters) {
  Client owner = working_client(demo_.owner.email, port());
  const std::string ok_from = "from=2027-01-01T00:00:00.000Z", ok_to = "to=2027-01-01T23:59:59.999Z";
  // Refused in turn: from alone, to alone, an empty to, an unreadable to, from after to, and month
  // 13.
  for (const std::string& query : {ok_from, ok_to, ok_from + "&to=", ok_from + "&to=yar%C4%B1n",
                                   "from=2027-01-02T00:00:00.000Z&" + ok_to, ok_from + "&to=2027-13-01T00:00:00Z"}) {
    auto a = owner.get(kSales + "?" + query);
    EXPECT_EQ(a.status, 400) << query;
    EXPECT_EQ(a.body_json()["message"], "Geçersiz tarih aralığı.") << query;
  }
  EXPECT_EQ(owner.get(kSales + "?" + ok_from + "&" + ok_to).status, 200);
  // One instant is a period too.
  EXPECT_EQ(owner.get(kSales + "?from=2027-01-01T00:00:00.000Z&to=2027-01-01T03:00:00.000%2B03:00").status, 200);

  // Without login the answer is 401; a waiter gets 403 with a message.
  EXPECT_EQ(client().get(kSales + "?" + ok_from + "&" + ok_to).status, 401);
  Client waiter = working_client(demo_.waiter.email, port());
  auto refused = waiter.get(kSales + "?" + ok_from + "&" + ok_to);
  EXPECT_EQ(refused.status, 403);
  EXPECT_FALSE(refused.body_json()["message"].get<std::string>().empty());
}

TEST_P(SalesBook, APeriodOfMoreThanAQuarterMillionSalesIsRefused) {
  const std::string restaurant = restaurant_of(db(), demo_.owner.email);
  const std::int64_t base = 1'700'000'000'000;
  // 250,001 small sales one millisecond apart, written by the database itself.
  db().exec(
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 250000) "
      "INSERT INTO sales (restaurant_id, id, sold_at, kind, source, branch_id, body) "
      "SELECT $1, 'b' || i, " + std::to_string(base) + " + i, 'SALE', 'quick', NULL, '{\"id\":\"b' || i || '\"}' FROM n",
      {restaurant});
  Client owner = working_client(demo_.owner.email, port());
  // base to base+250000 holds all 250,001 and is refused with 422; starting at base+1 leaves
  // exactly 250,000, which is answered.
  auto refused = owner.get(period(base, base + 250'000));
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.body_json()["message"], "Seçilen aralık çok geniş; daha kısa bir aralık seçin.");
  auto limit = owner.get(period(base + 1, base + 250'000));
  ASSERT_EQ(limit.status, 200);
  EXPECT_EQ(limit.body_json()["sales"].size(), 250'000u);
}

// The delivery orders of the shared fixture, each made at the stage before delivered.
class DeliverySales : public SalesBook {
protected:
  struct Case {
    std::string name, id;
    json payload, sale;
  };
  std::vector<Case> cases() {
    // The fixture file is found relative to the migrations directory.
    std::ifstream in(std::string(VELMOR_MIGRATIONS_DIR) + "/../../fixtures/delivery-sales.json");
    auto doc = json::parse(in);
    std::vector<Case> out;
    // Each case keeps its name, the payload's id, the payload and the sale fields expected from
    // it.
    for (const auto& c : doc["cases"]) out.push_back({c["name"], c["payload"]["id"], c["payload"], c["sale"]});
    return out;
  }
  void store_on_the_way(const std::string& restaurant, const std::string& id, const json& payload) {
    // The order is created with stage 3 at now_; the test stops if it was not newly created.
    auto created = packages::create_order(db(), restaurant, id, now_, 3, payload.dump(), now_);
    ASSERT_TRUE(created.created) << id;
  }
  Answer deliver(Client& c, const std::string& id) {
    return c.send(bhttp::verb::patch, "/auth/business/packages/" + id + "/status", json{{"statusId", 4}}.dump());
  }
  std::int64_t sales_of(const std::string& id) {
    // A package's sale is kept under "package:" plus the order id.
    return db().query("SELECT COUNT(*) AS n FROM sales WHERE id = $1", {"package:" + id}).front().integer("n");
  }
};

TEST_P(DeliverySales, ADeliveredOrderOfEitherDialectMakesItsSaleOnce) {
  const std::string restaurant = restaurant_of(db(), demo_.owner.email);
  Client owner = working_client(demo_.owner.email, port());
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    store_on_the_way(restaurant, c.id, c.payload);
    ASSERT_EQ(deliver(owner, c.id).status, 200);
    // Each order is first delivered one second after the previous one. With now_ starting at
    // 1'800'000'000'000, case i sells at that plus 1000 × i, as the loop below expects.
    advance_ms(1000);
    // A repeat delivery a second later still answers 200 but adds no sale.
    EXPECT_EQ(deliver(owner, c.id).status, 200);
    EXPECT_EQ(sales_of(c.id), 1);
  }
  // The branch is read from any one sale; every expected sale below uses it.
  const auto branch = json::parse(db().query("SELECT body FROM sales LIMIT 1").front().text("body"))["branchId"];
  EXPECT_TRUE(branch.is_string() && !branch.get<std::string>().empty());

  // The last 10 s before now_ must hold every case's sale.
  auto list = owner.get(period(now_ - 10'000, now_)).body_json()["sales"];
  ASSERT_EQ(list.size(), cases().size());
  std::size_t i = 0;
  std::int64_t sold_at = 1'800'000'000'000;
  for (const auto& c : cases()) {
    SCOPED_TRACE(c.name);
    json expected = {{"id", "package:" + c.id}, {"kind", "SALE"}, {"source", "package"}, {"origin", "package"},
                     {"soldAt", packages::format_iso_time(sold_at)}, {"branchId", branch}, {"cancelled", json::array()}};
    // update lays each case's expected fields over the common ones.
    expected.update(c.sale);
    EXPECT_EQ(list[i++], expected);
    sold_at += 1000;
  }
  // A cancelled order sells nothing (a platform order on its way is cancelled with its reason).
  json cancelled = cases().front().payload;
  cancelled["id"] = "ord-cancelled";
  store_on_the_way(restaurant, "ord-cancelled", cancelled);
  // statusId 5 with a reason cancels the order, and no sale is made.
  EXPECT_EQ(owner.send(bhttp::verb::patch, "/auth/business/packages/ord-cancelled/status",
                       json{{"statusId", 5}, {"rejectionReason", "too_busy"}}.dump())
                .status,
            200);
  EXPECT_EQ(sales_of("ord-cancelled"), 0);
}

TEST_P(DeliverySales, TwoComputersDeliveringAtOnceMakeOneSale) {
  const std::string restaurant = restaurant_of(db(), demo_.owner.email);
  const json payload = cases().front().payload;
  Client first = working_client(demo_.owner.email, port());
  Client second = working_client(demo_.owner.email, port());
  for (int round = 0; round < 10; ++round) {
    const std::string id = "race-" + std::to_string(round);
    json order = payload;
    order["id"] = id;
    store_on_the_way(restaurant, id, order);
    // The latch releases both threads together; ten rounds give the two requests many chances to
    // overlap.
    std::latch start(2);
    int statuses[2] = {0, 0};
    std::thread a([&] { start.arrive_and_wait(); statuses[0] = deliver(first, id).status; });
    std::thread b([&] { start.arrive_and_wait(); statuses[1] = deliver(second, id).status; });
    a.join();
    b.join();
    EXPECT_EQ(statuses[0], 200);
    EXPECT_EQ(statuses[1], 200);
    EXPECT_EQ(sales_of(id), 1) << id;
  }
}

TEST_P(SalesBook, GeneratedSalesAreRepeatableRealisticAndPassTheFileCheck) {
  const std::string restaurant = restaurant_of(db(), demo_.owner.email);
  reports::SalesPlan plan{3000, 7, 5, now_};
  auto sales = reports::generate_sales(db(), restaurant, plan);
  ASSERT_EQ(sales.size(), 3000u);
  // The same plan produces equal output twice, so generation is repeatable.
  EXPECT_EQ(reports::generate_sales(db(), restaurant, plan), sales);

  const std::int64_t day = 86'400'000, offset = 3 * 3'600'000;
  // Days start at midnight in UTC+3. For now_ = 1'800'000'000'000, today starts at
  // 1'799'960'400'000, and six days earlier is 1'799'442'000'000.
  const std::int64_t first_day = (now_ + offset) / day * day - offset - 6 * day;
  std::set<std::string> kinds, sources, classes, branches;
  int discounted = 0, with_cancelled = 0, split = 0;
  for (const auto& s : sales) {
    SCOPED_TRACE(s.dump());
    const auto at = packages::parse_iso_time(s["soldAt"].get<std::string>());
    ASSERT_TRUE(at);
    EXPECT_GE(*at, first_day);
    EXPECT_LE(*at, now_.load());
    kinds.insert(s["kind"]);
    sources.insert(s["source"]);
    branches.insert(s["branchId"]);
    std::int64_t lines = 0, paid = 0;
    for (const auto& l : s["lines"]) {
      // Each line total is qty × unit price, and the gross is the sum of the lines.
      EXPECT_EQ(l["lineMinor"].get<std::int64_t>(), l["qty"].get<std::int64_t>() * l["unitMinor"].get<std::int64_t>());
      lines += l["lineMinor"].get<std::int64_t>();
    }
    for (const auto& p : s["payments"]) {
      classes.insert(p["class"]);
      paid += p["amountMinor"].get<std::int64_t>();
    }
    EXPECT_EQ(s["grossMinor"].get<std::int64_t>(), lines);
    // A refund's payments add up to paidMinor; a sale's add up to its lines minus the discount.
    if (s["kind"] == "REFUND") {
      EXPECT_EQ(s["paidMinor"].get<std::int64_t>(), paid);
    } else {
      EXPECT_EQ(paid, lines - s["discountMinor"].get<std::int64_t>());
    }
    // rfind from position 0 checks that the id starts with "package:".
    if (s["source"] == "package") EXPECT_EQ(s["id"].get<std::string>().rfind("package:", 0), 0u);
    discounted += s["discountMinor"].get<std::int64_t>() > 0;
    with_cancelled += !s["cancelled"].empty();
    split += s["payments"].size() > 1;
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"REFUND", "SALE"}));
  EXPECT_EQ(sources, (std::set<std::string>{"package", "quick", "table"}));
  EXPECT_EQ(classes, (std::set<std::string>{"card", "cari", "cash", "meal", "online", "qr"}));
  // Across all 3000 sales exactly two branch ids appear.
  EXPECT_EQ(branches.size(), 2u);
  EXPECT_GT(discounted, 0);
  EXPECT_GT(with_cancelled, 0);
  EXPECT_GT(split, 0);

  // Writing the sales as JSON text and reading them back yields the same records.
  EXPECT_EQ(reports::read_sale_records(ojson(sales).dump()), sales);
  auto kept = reports::keep_sales(db(), restaurant, sales);
  EXPECT_EQ(kept.added, 3000);
  // A second keep finds all 3000 present and adds none.
  auto again = reports::keep_sales(db(), restaurant, sales);
  EXPECT_EQ(again.added, 0);
  EXPECT_EQ(again.present, 3000);
}

TEST(SalesFile, ReadsCheckedRecordsAndNamesTheFirstFault) {
  const ojson good = sale("a", 1'800'000'000'000);
  ojson refund = sale("b", 1'800'000'000'000);
  refund["kind"] = "REFUND";
  refund["paidMinor"] = 2500;
  // A refund may leave out its lines.
  refund.erase("lines");
  auto read = reports::read_sale_records(ojson({{"sales", {good, refund}}}).dump());
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1], refund);
  EXPECT_EQ(reports::read_sale_records("[]").size(), 0u);

  // The changed copy is placed second, so each fault must name "Kayıt 2" and the field's path.
  auto with = [&](const char* pointer, ojson value) {
    ojson r = good;
    r[ojson::json_pointer(pointer)] = std::move(value);
    return ojson::array({good, r}).dump();
  };
  const std::vector<std::pair<std::string, std::string>> faults = {
      {"{", "JSON"},
      {"{\"sales\": 3}", "liste"},
      {"[3]", "Kayıt 1"},
      {with("/id", ""), "Kayıt 2, id"},
      {with("/kind", "SATIS"), "Kayıt 2, kind"},
      {with("/source", "web"), "Kayıt 2, source"},
      {with("/soldAt", "2027-02-30T10:00:00Z"), "Kayıt 2, soldAt"},
      {with("/grossMinor", 12.5), "Kayıt 2, grossMinor"},
      {with("/discountMinor", -1), "Kayıt 2, discountMinor"},
      {with("/guests", "4"), "Kayıt 2, guests"},
      {with("/payments/0/class", "kripto"), "Kayıt 2, payments[0].class"},
      {with("/payments/0/methodId", 99), "Kayıt 2, payments[0].methodId"},
      {with("/lines/0/qty", 0), "Kayıt 2, lines[0].qty"},
      {with("/lines/0/qty", 1.5), "Kayıt 2, lines[0].qty"},
      {with("/lines/0/addedAt", "öğlen"), "Kayıt 2, lines[0].addedAt"},
      {with("/cancelled", ojson::array({{{"name", "Çay"}, {"qty", 1}}})), "Kayıt 2, cancelled[0].unitMinor"},
      {ojson::array({good, good}).dump(), "Kayıt 2: aynı id"},
  };
  for (const auto& [text, named] : faults) {
    try {
      reports::read_sale_records(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::invalid_argument& e) {
      // Only checks that the message contains the named part.
      EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what() << " / " << named;
    }
  }
}

TEST(PaymentMethods, ClassesAndPlatformNames) {
  const std::vector<std::pair<int, std::string>> classes = {
      {4, "cash"},   {5, "card"},   {22, "card"}, {6, "online"}, {8, "online"}, {25, "online"}, {26, "qr"},
      {31, "qr"},    {33, "cari"},  {7, "meal"},  {15, "meal"},  {24, "meal"},   {32, "meal"}};
  for (const auto& [id, cls] : classes) {
    ASSERT_NE(reports::payment_method(id), nullptr) << id;
    EXPECT_EQ(reports::payment_method(id)->payment_class, cls) << id;
  }
  // Ids 3 and 34 have no method.
  EXPECT_EQ(reports::payment_method(3), nullptr);
  EXPECT_EQ(reports::payment_method(34), nullptr);

  const std::vector<std::pair<std::string, std::optional<int>>> names = {
      {"Kapıda Nakit", 4}, {"Nakit", 4},     {"Kapıda Kart", 5},        {"Kredi Kartı", 5}, {"Online", 6},
      {"Sodexo", 11},      {"sodexo", {}},   {"Multinet QR Kod", 26},   {"", {}}};
  for (const auto& [name, id] : names) EXPECT_EQ(reports::payment_method_id_by_name(name), id) << name;
  // An entry for unknown id 99 still gets the class "meal".
  EXPECT_EQ(reports::payment_entry(99, 100)["class"], "meal");
}

// Each suite runs once against SQLite and once against PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Databases, SalesBook, ::testing::Values("sqlite", "postgres"), db_name);
INSTANTIATE_TEST_SUITE_P(Databases, DeliverySales, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
