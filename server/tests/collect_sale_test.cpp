// The sale side of collecting money, through real HTTP on both databases: the shared
// fixture of valid and malformed bodies, repeats one after the other and at the same
// moment, request ids per restaurant, logins, and the stock consumption kept for the
// stock book (from a sale and from the delivery board).
#include <fstream>

#include "cash_support.h"

namespace velmor::test {
namespace {

// Stock consumption has its own endpoint, used on its own by the delivery board and also fed by
// the stock part of each collected sale.
const std::string kConsume = "/auth/business/stock/consume";

json fixture() {
  // The shared fixture lies two levels above the migrations directory. It holds "valid" and
  // "invalid" lists of named bodies, and each invalid entry also carries its expected message.
  std::ifstream in(std::string(VELMOR_MIGRATIONS_DIR) + "/../../fixtures/collect-bodies.json");
  return json::parse(in);
}

// Adds the second business, whose owner the per-restaurant test uses. The helpers below query the
// database directly, so they can show what a refused or repeated call left behind.
class CollectSale : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    add_other_business();
  }

  // Runs a COUNT query with one bound parameter and reads column n from the first row.
  std::int64_t count(const std::string& sql, const std::string& id) { return db().query(sql, {id})[0].integer("n"); }
  // What one sale left behind, by its request id, in every restaurant.
  std::int64_t requests(const std::string& id) {
    // No restaurant filter is applied, so one id used in two businesses counts twice here.
    return count("SELECT COUNT(*) AS n FROM cash_requests WHERE request_id = $1", id);
  }
  std::int64_t sales(const std::string& id) { return count("SELECT COUNT(*) AS n FROM sales WHERE id = $1", id); }
  json sale_record(const std::string& id) {
    return json::parse(db().query("SELECT body FROM sales WHERE id = $1", {id})[0].text("body"));
  }
  std::int64_t consumptions(const std::string& sale_id) {
    return count("SELECT COUNT(*) AS n FROM stock_consumptions WHERE sale_id = $1", sale_id);
  }
  std::int64_t guest_checks(const std::string& id) {
    return count("SELECT COUNT(*) AS n FROM pending_guest_checks WHERE sale_id = $1", id);
  }
  // Reads salesMinor from the current drawer session, which needs an open drawer to exist.
  std::int64_t drawer_sales(Client& c) { return c.get(kCash).body_json()["session"]["salesMinor"]; }
  json kept_lines(const std::string& sale_id) {
    // Reads the lines column of the first consumption row for that sale and parses it back to
    // json.
    return json::parse(db().query("SELECT lines FROM stock_consumptions WHERE sale_id = $1", {sale_id})[0].text("lines"));
  }
};

TEST_P(CollectSale, TheSharedBodiesAreBookedOrRefusedWithNothingStored) {
  const json f = fixture();
  Client c = working_client(demo_.owner.email, port());
  // The drawer opens at zero, so its sales total can be checked against the cash tenders summed
  // below.
  ASSERT_EQ(open_cash(c, "0").status, 200);

  for (const auto& bad : f["invalid"]) {
    const std::string name = bad["name"];
    auto a = c.post(kCash + "/collect", bad["body"]);
    EXPECT_EQ(a.status, 400) << name << ": " << a.body;
    EXPECT_EQ(message(a), bad["message"]) << name;
    const std::string id = bad["body"].value("requestId", "");
    // Some invalid bodies have no requestId, and there is then nothing to look up by id.
    if (!id.empty()) {
      EXPECT_EQ(requests(id), 0) << name;
      EXPECT_EQ(sales(id), 0) << name;
      EXPECT_EQ(consumptions(id), 0) << name;
      EXPECT_EQ(guest_checks(id), 0) << name;
    }
  }
  EXPECT_EQ(drawer_sales(c), 0);
  // Across the whole table, no invalid body left a stock consumption.
  EXPECT_EQ(db().query("SELECT COUNT(*) AS n FROM stock_consumptions")[0].integer("n"), 0);

  std::int64_t cash = 0;
  for (const auto& good : f["valid"]) {
    const std::string name = good["name"];
    const json& body = good["body"];
    auto a = c.post(kCash + "/collect", body);
    ASSERT_EQ(a.status, 200) << name << ": " << a.body;
    const std::string id = body["requestId"];
    EXPECT_EQ(sales(id), 1) << name;
    EXPECT_EQ(consumptions(id), 1) << name;
    EXPECT_EQ(guest_checks(id), body.contains("guestCheck") ? 1 : 0) << name;
    // Method 4 is the cash method, as the stored payments below show with "Nakit" and class cash.
    // Replayed sales are left out of the drawer total.
    for (const auto& t : body["tenders"])
      if (t["methodId"] == 4 && !body.value("offlineReplay", false)) cash += *cash::parse_amount(t["amount"]);
  }
  // Only cash sold while the drawer was open is in it; the replay happened before.
  EXPECT_EQ(drawer_sales(c), cash);

  // What the reports get.
  const json& mixed = f["valid"][0]["body"];
  // valid[0] is the mixed-tender table sale, 4000 in cash and 6000 by card against a gross of
  // 10000.
  const json record = sale_record(mixed["requestId"]);
  const json selection = c.get("/auth/business/session").body_json()["selection"];
  EXPECT_EQ(record["id"], mixed["requestId"]);
  EXPECT_EQ(record["ref"], mixed["requestId"]);
  EXPECT_EQ(record["kind"], "SALE");
  EXPECT_EQ(record["source"], "table");
  EXPECT_EQ(record["soldAt"], "2027-01-15T08:00:00.000Z");
  // The branch comes from the session's current selection, not from the body.
  EXPECT_EQ(record["branchId"], selection["branchId"]);
  EXPECT_EQ(record["tableName"], "Bahçe 1");
  EXPECT_EQ(record["guests"], 2);
  EXPECT_EQ(record["grossMinor"], 10000);
  EXPECT_EQ(record["discountMinor"], 0);
  // Each payment gains the method's name and class and its amount in minor units.
  EXPECT_EQ(record["payments"],
            (json::array({{{"methodId", 4}, {"name", "Nakit"}, {"class", "cash"}, {"amountMinor", 4000}},
                          {{"methodId", 5}, {"name", "Kredi Kartı"}, {"class", "card"}, {"amountMinor", 6000}}})));
  ASSERT_EQ(record["lines"].size(), 2u);
  EXPECT_EQ(record["lines"][0]["lineMinor"], 9000);
  EXPECT_EQ(record["lines"][0]["portion"], "1,5 Porsiyon");
  EXPECT_EQ(record["lines"][0]["addedBy"], "Garson Ali");
  EXPECT_EQ(record["cancelled"][0]["name"], "Ayran");
  // The guest check does not go into the sale record, because it is kept in pending_guest_checks.
  EXPECT_FALSE(record.contains("guestCheck"));
  EXPECT_EQ(sale_record(f["valid"][1]["body"]["requestId"])["payments"][0]["class"], "meal");

  // What the stock book gets: the lines as sent, with the defaults filled in.
  const json& quick = f["valid"][3]["body"];
  // The lines are kept as sent, with an omitted portionFactor stored as "1" and omitted
  // removedItemIds and overrides stored as empty lists.
  EXPECT_EQ(kept_lines(quick["requestId"]),
            (json::array({{{"productKey", "urun-lahmacun"},
                           {"qty", 3},
                           {"mode", "recipe"},
                           {"portionFactor", "1"},
                           {"removedItemIds", json::array()},
                           {"overrides", json::array({{{"stockItemId", "stok-kiyma"}, {"amount", "80"}, {"unit", "g"}}})}},
                          {{"productKey", "urun-su"},
                           {"qty", 1},
                           {"mode", "direct"},
                           {"portionFactor", "1"},
                           {"removedItemIds", json::array()},
                           {"overrides", json::array()}}})));
  const json& table = f["valid"][1]["body"];
  auto check = db().query("SELECT table_name, gross_minor FROM pending_guest_checks WHERE sale_id = $1",
                          {table["requestId"].get<std::string>()});
  EXPECT_EQ(check[0].text("table_name"), "Salon 3");
  // The pending check holds the gross after the discount, 10000 − 1550 = 8450.
  EXPECT_EQ(check[0].integer("gross_minor"), 10000 - 1550);
}

TEST_P(CollectSale, BoundsAreRefusedBeforeAnythingIsStored) {
  const json f = fixture();
  // The drawer is never opened here, yet each answer is the bound's own message.
  Client c = working_client(demo_.owner.email, port());
  // valid[3] is the two-line quick sale; each case edits a copy of it.
  const json base = f["valid"][3]["body"];
  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"101 tenders", [](json& b) { b["tenders"] = json::array(); for (int i = 0; i < 101; ++i) b["tenders"].push_back(tender(5, "0.00")); },
       "Ödeme tutarları geçersiz."},
      {"501 lines", [](json& b) { b["sale"]["lines"] = json(std::vector<json>(501, b["sale"]["lines"][1])); },
       "Bir satışta en fazla 500 satır olabilir."},
      {"1000 units", [](json& b) { b["sale"]["lines"][1]["qty"] = 1000; }, "Satış satırı geçersiz."},
      {"a name of 201 characters", [](json& b) { b["sale"]["lines"][1]["name"] = std::string(201, 'a'); },
       "Satış satırı geçersiz."},
      {"a gross beyond what a device can hold",
       [](json& b) {
         // The first line alone is set to the largest amount, so the gross with the other line
         // added goes past it, and the tenders are changed to pay that large sum.
         b["sale"]["lines"][0]["unitMinor"] = cash::kMaxAmountMinor;
         b["tenders"] = json::array({tender(5, "21474836.47"), tender(4, "37.50")});
       },
       "Satış tutarı çok büyük."},
      {"an unreadable opening time", [](json& b) { b["sale"]["openedAt"] = "dün akşam"; }, "Satış kaydı geçersiz."},
  };
  for (const auto& k : cases) {
    json body = base;
    // A fresh id for each case, with the stock sale id kept equal to it, so the check below finds
    // only this case's rows.
    body["requestId"] = new_id();
    body["stock"]["saleId"] = body["requestId"];
    k.change(body);
    auto a = c.post(kCash + "/collect", body);
    EXPECT_EQ(a.status, 400) << k.what << ": " << a.body;
    EXPECT_EQ(message(a), k.message) << k.what;
    EXPECT_EQ(requests(body["requestId"]), 0) << k.what;
  }
}

TEST_P(CollectSale, RepeatsBookOneSaleWhetherInTurnOrAtOnce) {
  const json f = fixture();
  Client c = working_client(demo_.owner.email, port());
  ASSERT_EQ(open_cash(c, "0").status, 200);

  // The answer was lost and the outbox sends the same sale again, twice.
  const json mixed = f["valid"][0]["body"];
  const std::string id = mixed["requestId"];
  // Three identical posts all answer 200, but the drawer counts the 4000 in cash once.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(c.post(kCash + "/collect", mixed).status, 200);
  EXPECT_EQ(drawer_sales(c), 4000);

  // Two devices, or a double press, send the same sale at the same moment.
  const json discounted = f["valid"][1]["body"];
  // Twelve copies of the discounted sale go out at once, each on its own connection, and every one
  // is answered 200.
  auto answers = all_at_once(c, std::vector<std::pair<std::string, json>>(12, {kCash + "/collect", discounted}));
  for (const auto& a : answers) EXPECT_EQ(a.status, 200) << a.body;

  // Each of the two sales has exactly one row in every table, whatever the number of sends.
  for (const std::string& sale : {id, discounted["requestId"].get<std::string>()}) {
    EXPECT_EQ(requests(sale), 1);
    EXPECT_EQ(sales(sale), 1);
    EXPECT_EQ(consumptions(sale), 1);
    EXPECT_EQ(guest_checks(sale), 1);
  }
  EXPECT_EQ(drawer_sales(c), 4000);
  // Only one cash entry of type sale exists, because the discounted sale's payment is not cash.
  EXPECT_EQ(db().query("SELECT COUNT(*) AS n FROM cash_entries WHERE type = 'sale'")[0].integer("n"), 1);
}

TEST_P(CollectSale, RequestIdsBelongToTheirRestaurant) {
  const json sale = fixture()["valid"][0]["body"];
  const std::string id = sale["requestId"];
  Client ours = working_client(demo_.owner.email, port());
  Client theirs = working_client(kOtherOwner, port());
  ASSERT_EQ(open_cash(ours, "0").status, 200);
  ASSERT_EQ(open_cash(theirs, "0").status, 200);
  ASSERT_EQ(ours.post(kCash + "/collect", sale).status, 200);
  // The same id in another restaurant is another sale, not a repeat of ours.
  ASSERT_EQ(theirs.post(kCash + "/collect", sale).status, 200);
  // Two of everything, one per business, and each drawer shows only its own 4000.
  EXPECT_EQ(requests(id), 2);
  EXPECT_EQ(sales(id), 2);
  EXPECT_EQ(consumptions(id), 2);
  EXPECT_EQ(guest_checks(id), 2);
  EXPECT_EQ(drawer_sales(ours), 4000);
  EXPECT_EQ(drawer_sales(theirs), 4000);
}

TEST_P(CollectSale, AReplayIsSoldWhenTheDeviceSoldIt) {
  const json f = fixture();
  Client c = working_client(demo_.owner.email, port());
  // valid[4] is a sale sold offline; each case sends it under a new id with a different occurredAt
  // and replay flag.
  const json sold_offline = f["valid"][4]["body"];
  struct Case {
    const char* what;
    json occurred_at;
    bool replay;
    std::string sold_at;
  };
  // An offset time is converted to UTC, so 10:30+03:00 becomes 07:30Z. A time in the future, an
  // unreadable time or a time on a non-replay is not used, and those sales read 08:00Z like a
  // direct call.
  const std::vector<Case> cases = {
      {"a replay", "2027-01-15T10:30:00+03:00", true, "2027-01-15T07:30:00.000Z"},
      {"a replay from the future", "2027-01-16T08:00:00.000Z", true, "2027-01-15T08:00:00.000Z"},
      {"a replay with an unreadable time", "dün", true, "2027-01-15T08:00:00.000Z"},
      {"a direct call with a time", "2027-01-14T08:00:00.000Z", false, "2027-01-15T08:00:00.000Z"},
  };
  for (const auto& k : cases) {
    json body = sold_offline;
    body["requestId"] = new_id();
    body["stock"]["saleId"] = body["requestId"];
    body["occurredAt"] = k.occurred_at;
    body["offlineReplay"] = k.replay;
    ASSERT_EQ(c.post(kCash + "/collect", body).status, 200) << k.what;
    EXPECT_EQ(sale_record(body["requestId"])["soldAt"], k.sold_at) << k.what;
    // Sent again later still, it stays the sale it was.
    advance_ms(60'000);
    ASSERT_EQ(c.post(kCash + "/collect", body).status, 200) << k.what;
    EXPECT_EQ(sale_record(body["requestId"])["soldAt"], k.sold_at) << k.what;
    advance_ms(-60'000);
  }
}

TEST_P(CollectSale, NothingIsBookedWithoutALogin) {
  const json f = fixture();
  Client stranger = client();
  const json sale = f["valid"][0]["body"];
  auto collect = stranger.post(kCash + "/collect", sale);
  EXPECT_EQ(collect.status, 401);
  // The consume endpoint is tried with the sale's own stock part, and it is refused before login
  // just like collect.
  auto consume = stranger.post(kConsume, sale["stock"]);
  EXPECT_EQ(consume.status, 401);
  EXPECT_EQ(requests(sale["requestId"]), 0);
  EXPECT_EQ(sales(sale["requestId"]), 0);
  EXPECT_EQ(consumptions(sale["requestId"]), 0);
}

TEST_P(CollectSale, TheDeliveryBoardsConsumptionIsKeptOnce) {
  Client c = working_client(demo_.owner.email, port());
  // A delivery-board line for two half portions with one stock item removed.
  const json line = {{"productKey", "urun-pide"}, {"qty", 2}, {"mode", "recipe"}, {"portionFactor", "0.5"},
                     {"removedItemIds", json::array({"stok-biber"})}};
  // The sale id carries a "package:" prefix, so it cannot match a request id from collect.
  const json body = {{"saleId", "package:siparis-1"}, {"ref", "siparis-1"}, {"lines", json::array({line})}};

  struct Case {
    const char* what;
    std::function<void(json&)> change;
    const char* message;
  };
  // Every refusal is tested on its own edited copy. The "good line before a bad one" case proves
  // that a later bad line refuses the whole body.
  const std::vector<Case> refused = {
      {"no sale id", [](json& b) { b.erase("saleId"); }, "Stok tüketiminin satış numarası geçersiz."},
      {"an empty sale id", [](json& b) { b["saleId"] = ""; }, "Stok tüketiminin satış numarası geçersiz."},
      {"no lines", [](json& b) { b.erase("lines"); }, "Geçersiz stok tüketimi."},
      {"lines not a list", [](json& b) { b["lines"] = "pide"; }, "Geçersiz stok tüketimi."},
      {"quantity 0", [](json& b) { b["lines"][0]["qty"] = 0; }, "Stok tüketim satırı geçersiz."},
      {"quantity 1.5", [](json& b) { b["lines"][0]["qty"] = 1.5; }, "Stok tüketim satırı geçersiz."},
      {"an unknown mode", [](json& b) { b["lines"][0]["mode"] = "all"; }, "Stok tüketim satırı geçersiz."},
      {"a portion factor in words", [](json& b) { b["lines"][0]["portionFactor"] = "yarım"; },
       "Stok tüketim satırı geçersiz."},
      {"no product", [](json& b) { b["lines"][0].erase("productKey"); }, "Stok tüketim satırı geçersiz."},
      {"an override without a unit",
       [](json& b) { b["lines"][0]["overrides"] = json::array({{{"stockItemId", "stok-un"}, {"amount", "80"}}}); },
       "Stok tüketim satırı geçersiz."},
      {"a good line before a bad one", [](json& b) { b["lines"].push_back({{"productKey", "x"}, {"qty", -1}}); },
       "Stok tüketim satırı geçersiz."},
      {"501 lines", [](json& b) { b["lines"] = json(std::vector<json>(501, b["lines"][0])); },
       "Bir satışta en fazla 500 stok tüketim satırı olabilir."},
  };
  for (const auto& k : refused) {
    json bad = body;
    k.change(bad);
    auto a = c.post(kConsume, bad);
    EXPECT_EQ(a.status, 400) << k.what << ": " << a.body;
    EXPECT_EQ(message(a), k.message) << k.what;
  }
  EXPECT_EQ(db().query("SELECT COUNT(*) AS n FROM stock_consumptions")[0].integer("n"), 0);

  auto first = c.post(kConsume, body);
  ASSERT_EQ(first.status, 200) << first.body;
  // A repeat, even one that says something else, keeps nothing more.
  json other = body;
  // The repeat changes the quantity to 5, yet the stored quantity must stay 2, because the first
  // consumption for a sale id is the one kept.
  other["lines"][0]["qty"] = 5;
  auto answers = all_at_once(c, std::vector<std::pair<std::string, json>>(6, {kConsume, other}));
  for (const auto& a : answers) EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(consumptions("package:siparis-1"), 1);
  EXPECT_EQ(kept_lines("package:siparis-1")[0]["qty"], 2);

  // The board is the kitchen's and the courier's too; the waiter's phone has no use for it.
  const std::vector<std::pair<std::string, std::string>> staff_roles = {{"mutfak@demo.velmor", "mutfak"},
                                                                        {"garson2@demo.velmor", "garson"}};
  // Each role consumes under its own sale id, so no call is a repeat. The kitchen user gets 200
  // and the garson user gets 403.
  for (const auto& [email, role] : staff_roles) {
    app::add_user(db(), {demo_.restaurant_code, email, "Personel", role, {}}, std::string(kPassword), now_);
    Client staff = working_client(email, port());
    json mine = body;
    mine["saleId"] = "package:" + role;
    EXPECT_EQ(staff.post(kConsume, mine).status, role == "garson" ? 403 : 200) << role;
  }
}

// Each test runs once on SQLite and once on PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Databases, CollectSale, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
