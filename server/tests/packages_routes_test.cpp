// The delivery order endpoints through real HTTP, on both databases: creation with the
// ten-digit number (idempotent by id), the lists, the status steps, restaurant isolation.
#include <set>

#include "app/admin.h"
#include "packages/iso_time.h"
#include "packages/package_store.h"
#include "packages/platform_stand_in.h"
#include "support.h"

namespace velmor::test {
namespace {

const std::string kPath = "/auth/business/packages";

// Builds a valid manual order with a fixed default date, so results do not depend on the clock.
// Tests change or erase single fields to make bad variants.
json order(const std::string& id, std::int64_t date = 1'800'000'000'000) {
  return {{"id", id},
          {"orderNumber", "1001"},
          {"orderDate", date},
          {"status", 0},
          {"statusText", "Sipariş onay aşaması"},
          {"client", {{"name", "Ayşe Yılmaz"}}},
          {"address", {{"address1", "Bağdat Cad. 12"}}},
          {"orderSource", {{"type", "manual"}, {"platform", "manual"}}},
          {"products", json::array({{{"name", {{"tr", "Lahmacun"}}}, {"count", 2}, {"price", 60}}})},
          {"totalPrice", 120}};
}

// The id goes into the path as given, so callers percent-encode it themselves, as "o%2F2" does.
Answer patch(Client& c, const std::string& id, const json& body) {
  return c.send(bhttp::verb::patch, kPath + "/" + id + "/status", body.dump());
}

// Adds a second business after the base setup, so orders can be checked for isolation between it
// and the demo owner.
class PackageRoutes : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    // A skipped or failed base setup leaves nothing to add the business to.
    if (IsSkipped() || HasFatalFailure()) return;
    add_other_business();
  }
};

TEST_P(PackageRoutes, CreatesWithATenDigitNumberOnceAndListsTheOrder) {
  Client c = working_client("sahip@karsi.example", port());
  // The surrounding spaces in the id are trimmed before storing, and numbering starts at the
  // ten-digit 1000000001.
  auto first = c.post(kPath, {{"order", order(" manual-1 ")}});
  ASSERT_EQ(first.status, 201) << first.body;
  auto stored = first.body_json()["order"];
  EXPECT_EQ(stored["id"], "manual-1");
  EXPECT_EQ(stored["velmorPosId"], "1000000001");
  EXPECT_EQ(stored["statusText"], "Sipariş onay aşaması");
  EXPECT_EQ(stored["products"][0]["name"]["tr"], "Lahmacun");

  // Posting the same id again gives 200 and the stored order unchanged, not a second order. The
  // next new id then gets 1000000002.
  auto again = c.post(kPath, {{"order", order("manual-1")}});
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body_json()["order"], stored);
  auto second = c.post(kPath, {{"order", order("manual-2")}});
  EXPECT_EQ(second.body_json()["order"]["velmorPosId"], "1000000002");

  auto list = c.get(kPath).body_json()["orders"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], "manual-1");

  // The demo owner sees none of these orders, and patching one gives 404, as if it did not exist.
  Client other = working_client(demo_.owner.email, port());
  EXPECT_EQ(other.get(kPath).body_json()["orders"].size(), 0u);
  EXPECT_EQ(patch(other, "manual-1", {{"statusId", 1}}).status, 404);
}

TEST_P(PackageRoutes, RefusesDamagedOrdersAndChangesNothing) {
  Client c = working_client("sahip@karsi.example", port());
  // Each of these is refused: id "sample-1", a blank id, a non-object order, a date this large,
  // and a body without an order.
  for (const auto& bad : {json{{"order", order("sample-1")}}, json{{"order", order("  ")}}, json{{"order", "x"}},
                          json{{"order", order("x", 9'000'000'000'000'000)}}, json::object()}) {
    EXPECT_EQ(c.post(kPath, bad).status, 400) << bad.dump();
  }
  json no_number = order("y");
  no_number.erase("orderNumber");
  EXPECT_EQ(c.post(kPath, {{"order", no_number}}).status, 400);
  // Malformed JSON also gives 400. The empty list afterwards shows that none of the refused posts
  // stored anything.
  EXPECT_EQ(c.send(bhttp::verb::post, kPath, "{not json").status, 400);
  EXPECT_EQ(c.get(kPath).body_json()["orders"].size(), 0u);
}

TEST_P(PackageRoutes, AStageAnOrderCannotHaveOrAnIdWithControlCharactersIsRefused) {
  Client c = working_client("sahip@karsi.example", port());
  // 6, -1, 1.5, a string and true are all refused with the same stage message.
  for (const json& status : {json(6), json("x"), json(-1), json(1.5), json(true)}) {
    json bad = order("manual-1");
    bad["status"] = status;
    auto a = c.post(kPath, {{"order", bad}});
    EXPECT_EQ(a.status, 400) << status;
    EXPECT_EQ(a.body_json()["message"], "Geçersiz sipariş aşaması.") << status;
  }
  // The first id holds an embedded NUL byte, which is why its length of 9 is given explicitly. The
  // others contain 0x01 and DEL (0x7f).
  for (const std::string& id : {std::string("manual\0-1", 9), std::string("manual\x01"), std::string("man\x7fual")}) {
    auto a = c.post(kPath, {{"order", order(id)}});
    EXPECT_EQ(a.status, 400) << a.body;
    EXPECT_EQ(a.body_json()["message"], "Geçersiz sipariş.");
  }
  EXPECT_EQ(c.get(kPath).body_json()["orders"].size(), 0u);

  // A stage it can have is kept; no stage at all is a new order.
  json preparing = order("manual-2");
  preparing["status"] = 1;
  EXPECT_EQ(c.post(kPath, {{"order", preparing}}).body_json()["order"]["status"], 1);
  json fresh = order("manual-3");
  fresh.erase("status");
  EXPECT_EQ(c.post(kPath, {{"order", fresh}}).body_json()["order"]["status"], 0);

  // Ids in paths are checked the same way, before any lookup.
  for (const std::string& id : {std::string("manual-2%00x"), std::string("manual-2%01"), std::string("%C3")}) {
    auto a = patch(c, id, {{"statusId", 2}});
    EXPECT_EQ(a.status, 400) << id << ": " << a.body;
    EXPECT_EQ(a.body_json()["message"], "Geçersiz kimlik.") << id;
  }
  EXPECT_EQ(c.get(kPath).body_json()["orders"][0]["status"], 1);
}

// Stages advance one at a time from 0 to 4, and 5 cancels. Skipping (0 to 2), stepping back (2 to
// 1) and cancelling a delivered order each give 409, while repeating the current stage gives 200.
TEST_P(PackageRoutes, StepsForwardOrCancelsAndNeverGoesBack) {
  Client c = working_client("sahip@karsi.example", port());
  ASSERT_EQ(c.post(kPath, {{"order", order("o-1")}}).status, 201);
  EXPECT_EQ(patch(c, "o-1", {{"statusId", 2}}).status, 409);
  auto one = patch(c, "o-1", {{"statusId", 1}});
  ASSERT_EQ(one.status, 200) << one.body;
  EXPECT_EQ(one.body_json()["order"]["statusText"], "Hazırlanıyor");
  // Several computers move orders along side by side: the same step again is answered, not refused.
  EXPECT_EQ(patch(c, "o-1", {{"statusId", 1}}).status, 200);
  EXPECT_EQ(patch(c, "o-1", {{"statusId", 2}}).body_json()["order"]["statusText"], "hazırlandı");
  EXPECT_EQ(patch(c, "o-1", {{"statusId", 1}}).status, 409);
  EXPECT_EQ(patch(c, "o-1", {{"statusId", 3}}).body_json()["order"]["statusText"], "yolda");
  EXPECT_EQ(patch(c, "o-1", {{"statusId", 4}}).body_json()["order"]["statusText"], "teslim edildi");
  EXPECT_EQ(patch(c, "o-1", {{"statusId", 5}}).status, 409);

  // The slash stays part of the id: "o-2" is not found, while the encoded "o%2F2" reaches the
  // order.
  ASSERT_EQ(c.post(kPath, {{"order", order("o/2")}}).status, 201);
  EXPECT_EQ(patch(c, "o-2", {{"statusId", 5}}).status, 404);
  // The reason "nope" is refused, while too_busy and out_of_stock are accepted. Target stages 0
  // and 1.5 are refused as well.
  EXPECT_EQ(patch(c, "o%2F2", {{"statusId", 5}, {"rejectionReason", "nope"}}).status, 400);
  EXPECT_EQ(patch(c, "o%2F2", {{"statusId", 0}}).status, 400);
  EXPECT_EQ(patch(c, "o%2F2", {{"statusId", 1.5}}).status, 400);
  auto cancelled = patch(c, "o%2F2", {{"statusId", 5}, {"rejectionReason", "too_busy"}});
  ASSERT_EQ(cancelled.status, 200) << cancelled.body;
  EXPECT_EQ(cancelled.body_json()["order"]["statusText"], "iptal edildi");
  EXPECT_EQ(cancelled.body_json()["order"]["rejectionReason"], "too_busy");

  // Finished orders leave the board's list after a day; unfinished ones never do.
  ASSERT_EQ(c.post(kPath, {{"order", order("o-3", 1'000)}}).status, 201);
  EXPECT_EQ(c.get(kPath).body_json()["orders"].size(), 3u);
  // 25 hours is one hour beyond a day.
  advance_ms(25LL * 60 * 60 * 1000);
  c = working_client("sahip@karsi.example", port());  // the login of a day ago has expired
  auto board = c.get(kPath).body_json()["orders"];
  ASSERT_EQ(board.size(), 1u);
  EXPECT_EQ(board[0]["id"], "o-3");
}

TEST_P(PackageRoutes, ListsTheOrdersOfAPeriod) {
  Client c = working_client("sahip@karsi.example", port());
  const std::int64_t march14 = 1741968300000;  // 2025-03-14T16:05:00Z
  ASSERT_EQ(c.post(kPath, {{"order", order("a", march14)}}).status, 201);
  // b is exactly one day after a, so the window for the 14th, with its colons encoded, holds only
  // a.
  ASSERT_EQ(c.post(kPath, {{"order", order("b", march14 + 86'400'000)}}).status, 201);
  auto day = c.get(kPath + "?from=2025-03-14T00%3A00%3A00.000Z&to=2025-03-14T23%3A59%3A59.999Z");
  ASSERT_EQ(day.status, 200) << day.body;
  ASSERT_EQ(day.body_json()["orders"].size(), 1u);
  EXPECT_EQ(day.body_json()["orders"][0]["id"], "a");
  // Each is refused: a from after its to, a from that is not a time, and a missing to.
  EXPECT_EQ(c.get(kPath + "?from=2025-03-16T00:00:00Z&to=2025-03-14T00:00:00Z").status, 400);
  EXPECT_EQ(c.get(kPath + "?from=d%C3%BCn&to=2025-03-14T00:00:00Z").status, 400);
  EXPECT_EQ(c.get(kPath + "?from=2025-03-14T00:00:00Z").status, 400);
}

TEST_P(PackageRoutes, TheStandInDeliversPlatformOrdersInBothDialects) {
  Client c = working_client("sahip@karsi.example", port());
  auto session = c.get("/auth/business/session").body_json();
  std::string restaurant = session["restaurants"][0]["id"];
  // Twelve platform orders are injected for the session's restaurant. Four come back in the
  // dialect with siparisNo, statusId and a textual status; the rest carry statusText. Each has its
  // own velmorPosId, and at least three platforms appear.
  auto ids = packages::inject_platform_orders(db(), restaurant, 12, now_.load(), 7);
  ASSERT_EQ(ids.size(), 12u);
  auto orders = c.get(kPath).body_json()["orders"];
  ASSERT_EQ(orders.size(), 12u);
  std::set<std::string> platforms, numbers;
  int turkish = 0;
  for (const auto& o : orders) {
    numbers.insert(o["velmorPosId"].get<std::string>());
    if (o.contains("siparisNo")) {
      ++turkish;
      EXPECT_EQ(o["statusId"], 0);
      EXPECT_EQ(o["status"], "Sipariş onay aşaması");
      platforms.insert(o["platform"].get<std::string>());
    } else {
      EXPECT_EQ(o["statusText"], "Sipariş onay aşaması");
      platforms.insert(o["orderSource"]["platform"].get<std::string>());
    }
  }
  EXPECT_EQ(turkish, 4);
  EXPECT_EQ(numbers.size(), 12u);
  EXPECT_GE(platforms.size(), 3u);
  // A Turkish-dialect order moves along like any other and keeps its dialect.
  std::string turkish_id;
  for (const auto& o : orders)
    if (o.contains("siparisNo")) turkish_id = o["id"];
  // A patched order of that dialect keeps its field names: statusId stays numeric, status stays
  // text, and no statusText is added.
  auto moved = patch(c, turkish_id, {{"statusId", 1}}).body_json()["order"];
  EXPECT_EQ(moved["statusId"], 1);
  EXPECT_EQ(moved["status"], "Hazırlanıyor");
  EXPECT_FALSE(moved.contains("statusText"));
  // The same seed gives the same orders.
  EXPECT_EQ(packages::sample_platform_orders(3, 1000, 9), packages::sample_platform_orders(3, 1000, 9));
}

TEST_P(PackageRoutes, AManualNumberAnotherOrderOnTheBoardHasGetsTheNextFreeOne) {
  Client c = working_client("sahip@karsi.example", port());
  auto numbered = [](const std::string& id, const std::string& number) {
    json o = order(id);
    o["orderNumber"] = number;
    return json{{"order", o}};
  };
  // m1 holds 1005 and m2 holds A12 on the board before the cases run.
  ASSERT_EQ(c.post(kPath, numbered("m1", "1005")).status, 201);
  ASSERT_EQ(c.post(kPath, numbered("m2", "A12")).status, 201);
  struct Case {
    std::string id, sent, stored;
  };
  // m3 asks for the taken 1005 and gets 1006, and its retry returns the same 1006. m4's free 1002
  // is kept. m5's taken A12 becomes 1007, one above the highest number then on the board (1006).
  for (const auto& [id, sent, stored] : {Case{"m3", "1005", "1006"}, Case{"m3", "1005", "1006"},  // a retry: the same order
                                         Case{"m4", "1002", "1002"}, Case{"m5", "A12", "1007"}}) {
    auto a = c.post(kPath, numbered(id, sent));
    ASSERT_LT(a.status, 300) << a.body;
    EXPECT_EQ(a.body_json()["order"]["orderNumber"], stored) << id;
  }
  EXPECT_EQ(c.get(kPath).body_json()["orders"].size(), 5u);

  // A platform's number is its own and is never changed.
  json platform = order("p1");
  platform["orderNumber"] = "1005";
  // Although m1 already holds 1005, a platform-sourced order keeps it.
  platform["orderSource"] = {{"type", "Getir"}, {"platform", "getir"}};
  EXPECT_EQ(c.post(kPath, {{"order", platform}}).body_json()["order"]["orderNumber"], "1005");
}

// Orders go straight through create_order, one second apart, so n304 is the newest. The list holds
// the 300 newest, newest first: n304 down to n5, with n0 to n4 left out.
TEST_P(PackageRoutes, TheBoardListHoldsTheNewest300) {
  Client c = working_client("sahip@karsi.example", port());
  std::string restaurant = c.get("/auth/business/session").body_json()["restaurants"][0]["id"];
  for (int i = 0; i < 305; ++i) {
    json o = order("n" + std::to_string(i), 1'700'000'000'000 + i * 1000);
    packages::create_order(db(), restaurant, o["id"], o["orderDate"], 0, o.dump(), now_.load());
  }
  auto orders = c.get(kPath).body_json()["orders"];
  ASSERT_EQ(orders.size(), 300u);
  EXPECT_EQ(orders[0]["id"], "n304");
  EXPECT_EQ(orders[299]["id"], "n5");
}

TEST_P(PackageRoutes, StockLinesTravelWithTheOrderAndAreKeptOnceWhenItIsDelivered) {
  Client c = working_client("sahip@karsi.example", port());
  // Each of these stock shapes is refused, and the order is not stored: a non-object, lines that
  // are not an array, a line that is not an object, no lines, and qty 0.
  for (const json& stock : {json("x"), json{{"lines", "x"}}, json{{"lines", json::array({1})}}, json::object(),
                            json{{"lines", json::array({{{"productKey", "p1"}, {"qty", 0}, {"mode", "direct"}}})}}}) {
    auto a = c.post(kPath, {{"order", order("s1")}, {"stock", stock}});
    EXPECT_EQ(a.status, 400) << stock;
  }
  EXPECT_EQ(c.get(kPath).body_json()["orders"].size(), 0u);

  json lines = json::array({{{"productKey", "p1"}, {"qty", 2}, {"mode", "direct"}}});
  // Gives each stock_consumptions row as "sale_id productKey-of-first-line", ordered by sale_id.
  auto consumptions = [this] {
    std::vector<std::string> out;
    for (const auto& r : db().query("SELECT sale_id, lines FROM stock_consumptions ORDER BY sale_id"))
      out.push_back(r.text("sale_id") + " " + json::parse(r.text("lines"))[0]["productKey"].get<std::string>());
    return out;
  };
  // Delivered from any computer, and again: kept once.
  ASSERT_EQ(c.post(kPath, {{"order", order("s1")}, {"stock", {{"lines", lines}}}}).status, 201);
  // Stages 1 to 3 record nothing. Delivery records the lines under "package:s1", and a second 4
  // adds no row.
  for (int s : {1, 2, 3}) ASSERT_EQ(patch(c, "s1", {{"statusId", s}}).status, 200);
  EXPECT_TRUE(consumptions().empty());
  ASSERT_EQ(patch(c, "s1", {{"statusId", 4}}).status, 200);
  ASSERT_EQ(patch(c, "s1", {{"statusId", 4}}).status, 200);
  EXPECT_EQ(consumptions(), std::vector<std::string>{"package:s1 p1"});

  // The delivering computer sent them first itself: the delivery adds nothing.
  ASSERT_EQ(c.post(kPath, {{"order", order("s2")}, {"stock", {{"lines", lines}}}}).status, 201);
  json own = json::array({{{"productKey", "own"}, {"qty", 1}, {"mode", "direct"}}});
  // The consumption already stored under "package:s2" stands; delivery leaves it with productKey
  // "own" and does not add p1.
  ASSERT_EQ(c.post("/auth/business/stock/consume", {{"saleId", "package:s2"}, {"ref", "s2"}, {"lines", own}}).status, 200);
  for (int s : {1, 2, 3, 4}) ASSERT_EQ(patch(c, "s2", {{"statusId", s}}).status, 200);
  EXPECT_EQ(consumptions(), (std::vector<std::string>{"package:s1 p1", "package:s2 own"}));

  // A cancelled order consumes nothing.
  ASSERT_EQ(c.post(kPath, {{"order", order("s3")}, {"stock", {{"lines", lines}}}}).status, 201);
  // The cancel needs no reason from stage 0 and adds no row, so the count stays at 2.
  ASSERT_EQ(patch(c, "s3", {{"statusId", 5}}).status, 200);
  EXPECT_EQ(consumptions().size(), 2u);
}

// Listing, creating and changing status each answer 401 without a login.
TEST_P(PackageRoutes, WithoutASessionNothingIsAnswered) {
  Client anonymous = client();
  EXPECT_EQ(anonymous.get(kPath).status, 401);
  EXPECT_EQ(anonymous.post(kPath, {{"order", order("x")}}).status, 401);
  EXPECT_EQ(patch(anonymous, "x", {{"statusId", 1}}).status, 401);
}

INSTANTIATE_TEST_SUITE_P(Databases, PackageRoutes, ::testing::Values("sqlite", "postgres"), db_name);

// Accepts Z or a numeric offset, fractions of a second and omitted seconds. 19:05 at +03:00 is
// 16:05 UTC, so both texts give the same value. ".5" gives 500 ms, and 2024-02-29 is a valid leap
// day.
TEST(IsoTime, ReadsTheTextsTheInterfaceSends) {
  using packages::parse_iso_time;
  EXPECT_EQ(parse_iso_time("2025-03-14T16:05:00.000Z"), 1741968300000);
  EXPECT_EQ(parse_iso_time("2025-03-14T19:05:00+03:00"), 1741968300000);
  EXPECT_EQ(parse_iso_time("1970-01-01T00:00:00.5Z"), 500);
  EXPECT_EQ(parse_iso_time("2024-02-29T00:00Z"), 1709164800000);
  // Each is refused: empty text, 29 February in 2025, a date alone, a time with no zone, month 13,
  // trailing text, hour 24, and a dot with no digits.
  for (const char* bad : {"", "2025-02-29T00:00:00Z", "2025-03-14", "2025-03-14T16:05:00", "2025-13-01T00:00:00Z",
                          "2025-03-14T16:05:00Zx", "2025-03-14T24:00:00Z", "2025-03-14T16:05:00.Z"}) {
    EXPECT_FALSE(parse_iso_time(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace velmor::test
