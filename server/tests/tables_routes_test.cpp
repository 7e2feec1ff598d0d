// The table endpoints through real HTTP, on both databases: layout and per-table revisions,
// 409 with the server's copies and nothing of a conflicting batch applied, freed tables
// keeping their revision, refusals that change nothing, restaurant isolation, signals.
#include <mutex>
#include <set>

#include "app/admin.h"
#include "packages/iso_time.h"
#include "support.h"

namespace velmor::test {
namespace {

const std::string kTables = "/auth/business/tables";
const std::string kLayout = "/auth/business/tables/layout";
const std::string kTickets = "/auth/business/tables/tickets";

// Builds one complete order line with every field the ticket check looks at; only the line id and
// the quantity vary, and the product id is derived from the line id, so line("a", 1) carries
// productId "p-a" at a unit price of 12.5.
json line(const std::string& id, int qty) {
  return {{"id", id}, {"productId", "p-" + id}, {"name", "Çay"}, {"portionId", nullptr}, {"portionName", ""},
          {"unitPrice", 12.5}, {"qty", qty}, {"removed", json::array()}, {"sideProductId", nullptr}, {"sideName", ""}};
}

// Vectors, not brace lists: a one-element brace list would not become a JSON list.
json ticket(std::vector<json> lines) { return {{"openedAt", "2026-12-15T10:00:00.000Z"}, {"lines", json(std::move(lines))}}; }

// One entry of a changes batch: the table, the revision the sender believes is current, and the
// new ticket, where a null ticket frees the table; no writeId is set, so callers add one by hand
// when they need it.
json change(const std::string& table, std::int64_t base, const json& t) {
  return {{"tableId", table}, {"baseRevision", base}, {"ticket", t}};
}

// Takes a vector for the same reason as ticket(): a single change must still reach the server as a
// one-element "changes" list.
std::string changes_body(std::vector<json> changes) { return json{{"changes", json(std::move(changes))}}.dump(); }

Answer post_changes(Client& c, std::vector<json> changes) {
  return c.send(bhttp::verb::post, kTickets, changes_body(std::move(changes)));
}

// The revision sent is the one the new layout was based on; the server accepts the save only if it
// still holds that revision.
Answer put_layout(Client& c, std::int64_t revision, const json& zones) {
  return c.send(bhttp::verb::put, kLayout, json{{"revision", revision}, {"zones", zones}}.dump());
}

// One zone "z1" with one active table "t1"; the name is varied between calls so a 409 answer shows
// whose layout the server kept.
json zones(const std::string& name) {
  return json::array({{{"id", "z1"}, {"name", name}, {"tables", json::array({{{"id", "t1"}, {"name", name + " 1"}, {"active", true}}})}}});
}

// Runs every test once per database and records each change signal the server raises, so tests can
// count signals and see which restaurant each came from.
class TableRoutes : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    // A skipped or already failed setup leaves no server to work with, so the second business is
    // added only when setup went through.
    if (IsSkipped() || HasFatalFailure()) return;
    add_other_business();
  }
  void before_start(app::App& app) override {
    // Installed before the server starts so no signal is missed; the callback runs on server
    // threads, so each entry is stored as "restaurant:area" under the mutex.
    app.services().signal_change = [this](const std::string& restaurant_id, std::string_view area) {
      std::lock_guard lock(signals_mutex_);
      signals_.push_back(restaurant_id + ":" + std::string(area));
    };
  }
  // Reads the count under the same lock the callback takes, since the server may still be writing.
  std::size_t signal_count() {
    std::lock_guard lock(signals_mutex_);
    return signals_.size();
  }

  std::mutex signals_mutex_;
  std::vector<std::string> signals_;
};

// The layout accepts a save only when its base equals the stored revision; the revision then goes
// up by one and the server sends one signal.
TEST_P(TableRoutes, LayoutIsSavedOnlyOnTheRevisionItWasBasedOn) {
  Client c = working_client("sahip@karsi.example", port());
  auto empty = c.get(kTables);
  ASSERT_EQ(empty.status, 200) << empty.body;
  EXPECT_EQ(empty.body_json(), (json{{"tickets", json::array()}, {"layout", {{"revision", 0}, {"zones", json::array()}}}}));

  auto saved = put_layout(c, 0, zones("Bahçe"));
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(saved.body_json(), (json{{"revision", 1}}));
  EXPECT_EQ(signal_count(), 1u);

  // Both an older base (0) and a newer base (2) are refused, so only an exact match is accepted;
  // each 409 returns the stored layout, which is still "Bahçe" at revision 1.
  for (std::int64_t stale : {0, 2}) {
    auto conflict = put_layout(c, stale, zones("Salon"));
    EXPECT_EQ(conflict.status, 409) << stale;
    EXPECT_EQ(conflict.body_json(), (json{{"revision", 1}, {"zones", zones("Bahçe")}}));
  }
  // Refused saves raise no signal.
  EXPECT_EQ(signal_count(), 1u);

  ASSERT_EQ(put_layout(c, 1, zones("Teras")).status, 200);
  EXPECT_EQ(c.get(kTables).body_json()["layout"], (json{{"revision", 2}, {"zones", zones("Teras")}}));
}

TEST_P(TableRoutes, TicketsFollowPerTableRevisionsAndAConflictAppliesNothingOfItsBatch) {
  Client c = working_client("sahip@karsi.example", port());
  auto first = post_changes(c, {change("t1", 0, ticket({line("a", 1)})), change("t2", 0, ticket({line("b", 2)}))});
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.body_json(), (json{{"applied", {{{"tableId", "t1"}, {"revision", 1}}, {{"tableId", "t2"}, {"revision", 1}}}}}));
  // Two tables written in one batch give one signal, not one per table.
  EXPECT_EQ(signal_count(), 1u);

  // t1 is current but t2 is stale: nothing is written, and only t2 comes back.
  auto conflict = post_changes(c, {change("t1", 1, ticket({line("a", 5)})), change("t2", 0, ticket({line("x", 1)}))});
  ASSERT_EQ(conflict.status, 409) << conflict.body;
  // Only the stale table t2 is reported, with its stored revision, ticket and writeId; t1 at its
  // current base 1 is not listed, yet its change was not written either.
  EXPECT_EQ(conflict.body_json(), (json{{"conflicts", json::array({{{"tableId", "t2"}, {"revision", 1}, {"ticket", ticket({line("b", 2)})}, {"writeId", nullptr}}})}}));
  EXPECT_EQ(signal_count(), 1u);

  // Freeing a table keeps its row and raises its revision; the next ticket builds on it.
  ASSERT_EQ(post_changes(c, {change("t1", 1, nullptr)}).status, 200);
  // Freeing t1 at base 1 moved it to revision 2 with a null ticket, so a new ticket built on
  // revision 0 is refused, and the conflict carries ticket null.
  auto stale = post_changes(c, {change("t1", 0, ticket({line("n", 1)}))});
  ASSERT_EQ(stale.status, 409);
  EXPECT_EQ(stale.body_json()["conflicts"][0], (json{{"tableId", "t1"}, {"revision", 2}, {"ticket", nullptr}, {"writeId", nullptr}}));
  auto reopened = post_changes(c, {change("t1", 2, ticket({line("n", 1)}))});
  ASSERT_EQ(reopened.status, 200) << reopened.body;
  // Reopening on revision 2 gives revision 3: the count goes on from the freed row and does not
  // restart at 1.
  EXPECT_EQ(reopened.body_json()["applied"][0]["revision"], 3);

  auto all = c.get(kTables).body_json();
  // Expects t1 before t2 in the list, and t2 still at revision 1 with its first ticket, showing
  // the refused batch left it alone.
  EXPECT_EQ(all["tickets"],
            (json{{{"tableId", "t1"}, {"revision", 3}, {"ticket", ticket({line("n", 1)})}, {"writeId", nullptr}},
                  {{"tableId", "t2"}, {"revision", 1}, {"ticket", ticket({line("b", 2)})}, {"writeId", nullptr}}}));
  // Three signals: the first batch, the freeing and the reopening; the two conflicts added none.
  EXPECT_EQ(signal_count(), 3u);
}

TEST_P(TableRoutes, TicketsAreStoredExactlyAsSent) {
  Client c = working_client("sahip@karsi.example", port());
  // Keys out of order, a nested object with "b" before "a", fields no other test uses, a null
  // opening time and a whole-number price: all must come back byte for byte.
  const std::string sent =
      R"({"openedAt":null,"lines":[{"qty":2,"id":"l1","productId":"p","name":"Ayran","unitPrice":15,"note":"soğuk"}],"guests":3,"extra":{"b":1,"a":2}})";
  // The body is put together as text so the ticket reaches the server in exactly the key order and
  // number form written above.
  auto saved = c.send(bhttp::verb::post, kTickets, R"({"changes":[{"tableId":"t9","baseRevision":0,"ticket":)" + sent + "}]}");
  ASSERT_EQ(saved.status, 200) << saved.body;
  // Compares the raw response text, so any reordering of keys or rewriting of numbers in storage
  // would fail.
  EXPECT_EQ(c.get(kTables).body, R"({"tickets":[{"tableId":"t9","revision":1,"ticket":)" + sent +
                                     R"(,"writeId":null}],"layout":{"revision":0,"zones":[]}})");
}

// A device whose answer was lost recognises its own write by the id it gave it.
TEST_P(TableRoutes, TheWriteIdOfTheCurrentRevisionComesBackWithTheTicket) {
  Client c = working_client("sahip@karsi.example", port());
  json first = change("t1", 0, ticket({line("a", 1)}));
  // The writeId is an extra field of the change, next to tableId and baseRevision, not part of the
  // ticket.
  first["writeId"] = "cihaz-1-yazim-1";
  ASSERT_EQ(post_changes(c, {first}).status, 200);
  EXPECT_EQ(c.get(kTables).body_json()["tickets"][0]["writeId"], "cihaz-1-yazim-1");

  auto stale = post_changes(c, {change("t1", 0, ticket({line("a", 2)}))});
  ASSERT_EQ(stale.status, 409);
  // A conflict returns the writeId stored with the current revision, so a device can see that the
  // revision it lost was its own.
  EXPECT_EQ(stale.body_json()["conflicts"][0]["writeId"], "cihaz-1-yazim-1");

  // A write without an id clears the previous one: it no longer made the current revision.
  ASSERT_EQ(post_changes(c, {change("t1", 1, ticket({line("a", 3)}))}).status, 200);
  EXPECT_TRUE(c.get(kTables).body_json()["tickets"][0]["writeId"].is_null());
}

TEST_P(TableRoutes, MalformedChangesAreRefusedAndChangeNothing) {
  Client c = working_client("sahip@karsi.example", port());
  // One accepted ticket first, so the final check can show that none of the refused requests
  // touched it.
  ASSERT_EQ(post_changes(c, {change("t1", 0, ticket({line("a", 1)}))}).status, 200);
  json many = json::array();
  // 51 changes, one more than the 50 a batch may carry.
  for (int i = 0; i < 51; ++i) many.push_back(change("m" + std::to_string(i), 0, ticket({line("a", 1)})));
  json bad_line = line("a", 1);
  bad_line.erase("productId");
  const std::vector<std::pair<std::string, std::string>> tickets = {
      {"not JSON", "{"},
      {"no change list", R"({"changes":{}})"},
      {"more than 50 changes", json{{"changes", many}}.dump()},
      {"a table id that is not text", changes_body({{{"tableId", 5}, {"baseRevision", 1}, {"ticket", nullptr}}})},
      {"an empty table id", changes_body({change("", 1, nullptr)})},
      {"a negative revision", changes_body({change("t1", -1, nullptr)})},
      {"a revision with a fraction", R"({"changes":[{"tableId":"t1","baseRevision":0.5,"ticket":null}]})"},
      {"no ticket field", changes_body({{{"tableId", "t1"}, {"baseRevision", 1}}})},
      {"a ticket that is a list", changes_body({change("t1", 1, json::array())})},
      {"a line without product", changes_body({change("t1", 1, ticket({bad_line}))})},
      {"a quantity of 0", changes_body({change("t1", 1, ticket({line("a", 0)}))})},
      {"the same table twice", changes_body({change("t1", 1, nullptr), change("t1", 1, nullptr)})},
      {"a write id that is not text", changes_body({{{"tableId", "t1"}, {"baseRevision", 1}, {"ticket", nullptr}, {"writeId", 7}}})},
      {"an empty write id", changes_body({{{"tableId", "t1"}, {"baseRevision", 1}, {"ticket", nullptr}, {"writeId", ""}}})},
  };
  // Every malformed body must get 400 with the same ticket message, whether the fault is in the
  // JSON, the batch or a single line.
  for (const auto& [name, body] : tickets) {
    auto answer = c.send(bhttp::verb::post, kTickets, body);
    EXPECT_EQ(answer.status, 400) << name << ": " << answer.body;
    EXPECT_EQ(answer.body_json()["message"], "Geçersiz adisyon değişikliği.") << name;
  }
  const std::vector<std::pair<std::string, json>> layouts = {
      {"zones not a list", {{"revision", 0}, {"zones", {{"id", "z"}}}}},
      {"no revision", {{"zones", json::array()}}},
      {"a zone without tables", {{"revision", 0}, {"zones", {{{"id", "z"}, {"name", "Bahçe"}}}}}},
      {"a table switched on with text",
       {{"revision", 0}, {"zones", {{{"id", "z"}, {"name", "B"}, {"tables", {{{"id", "t"}, {"name", "1"}, {"active", "yes"}}}}}}}}},
  };
  for (const auto& [name, body] : layouts) {
    auto answer = c.send(bhttp::verb::put, kLayout, body.dump());
    EXPECT_EQ(answer.status, 400) << name << ": " << answer.body;
    EXPECT_EQ(answer.body_json()["message"], "Geçersiz masa düzeni.") << name;
  }
  // After all refusals the state is what the first request made: one ticket at revision 1, the
  // layout at 0, and only that request's signal.
  auto all = c.get(kTables).body_json();
  EXPECT_EQ(all["tickets"].size(), 1u);
  EXPECT_EQ(all["tickets"][0]["revision"], 1);
  EXPECT_EQ(all["layout"]["revision"], 0);
  EXPECT_EQ(signal_count(), 1u);
}

// Values no device can have made: out of the range the interface keeps, unreadable, or
// ids that PostgreSQL would cut at a NUL into another table's id.
TEST_P(TableRoutes, ValuesOutOfRangeAndIdsWithControlCharactersAreRefused) {
  Client c = working_client("sahip@karsi.example", port());
  // Kept so the final check can compare the stored ticket field by field.
  const json stored = ticket({line("a", 1)});
  ASSERT_EQ(post_changes(c, {change("t1", 0, stored)}).status, 200);
  ASSERT_EQ(put_layout(c, 0, zones("Bahçe")).status, 200);

  // with_line changes one field of the ticket's single line, with changes one field of the ticket,
  // and cancelled adds one cancellation record with one field replaced.
  auto with_line = [](const char* key, json value) {
    json l = line("a", 1);
    l[key] = std::move(value);
    return ticket({l});
  };
  auto with = [](const char* key, json value) {
    json t = ticket({line("a", 1)});
    t[key] = std::move(value);
    return t;
  };
  auto cancelled = [](const char* key, json value) {
    json record = {{"id", "c1"}, {"name", "Çay"}, {"qty", 1}, {"unitPrice", 12.5}, {"by", ""}, {"at", "2026-12-15T10:05:00.000Z"}};
    record[key] = std::move(value);
    json t = ticket({line("a", 1)});
    t["cancelled"] = json::array({record});
    return t;
  };
  // Built with an explicit length of 4 so the NUL and the "x" after it stay in the string; from a
  // plain literal the id would end at the NUL as "t1".
  const std::string nul_id("t1\0x", 4);
  const std::vector<std::pair<std::string, json>> cases = {
      {"a price of 1e308", change("t1", 1, with_line("unitPrice", 1e308))},
      {"a price of -1e308", change("t1", 1, with_line("unitPrice", -1e308))},
      {"a price a kuruş above the range", change("t1", 1, with_line("unitPrice", 21474836.48))},
      {"a quantity of 2^63-1", change("t1", 1, with_line("qty", 9223372036854775807LL))},
      {"a quantity of 1000", change("t1", 1, with_line("qty", 1000))},
      {"a quantity with a fraction", change("t1", 1, with_line("qty", 1.5))},
      {"-1 guests", change("t1", 1, with("guests", -1))},
      {"0 guests", change("t1", 1, with("guests", 0))},
      {"1000 guests", change("t1", 1, with("guests", 1000))},
      {"2.5 guests", change("t1", 1, with("guests", 2.5))},
      {"an unreadable opening time", change("t1", 1, with("openedAt", "dün akşam"))},
      {"an empty opening time", change("t1", 1, with("openedAt", ""))},
      {"an opening time that is a number", change("t1", 1, with("openedAt", 1765792800000))},
      {"a negative discount", change("t1", 1, with("discount", -5))},
      {"a discount of 1e308", change("t1", 1, with("discount", 1e308))},
      {"a cancellation with a negative price", change("t1", 1, cancelled("unitPrice", -1))},
      {"a cancellation of 2^63-1 units", change("t1", 1, cancelled("qty", 9223372036854775807LL))},
      {"a table id with a NUL", change(nul_id, 1, ticket({line("x", 9)}))},
      {"a table id with a control character", change("t1\x01", 1, nullptr)},
      {"a table id with DEL", change("t1\x7f", 1, nullptr)},
      {"a line id with a NUL", change("t1", 1, ticket({line(std::string("a\0b", 3), 1)}))},
      {"a write id with a NUL", {{"tableId", "t1"}, {"baseRevision", 1}, {"ticket", nullptr}, {"writeId", std::string("w\0", 2)}}},
  };
  for (const auto& [name, item] : cases) {
    // Each case is posted alone, so a 400 can only come from that case.
    auto answer = post_changes(c, {item});
    EXPECT_EQ(answer.status, 400) << name << ": " << answer.body;
    EXPECT_EQ(answer.body_json()["message"], "Geçersiz adisyon değişikliği.") << name;
  }
  json nul_zone = zones("Salon");
  nul_zone[0]["tables"][0]["id"] = nul_id;
  // Based on revision 1, the current one, so the NUL table id is the only reason for a refusal.
  auto layout = put_layout(c, 1, nul_zone);
  EXPECT_EQ(layout.status, 400) << layout.body;

  auto all = c.get(kTables).body_json();
  ASSERT_EQ(all["tickets"].size(), 1u);
  // Neither the ticket nor the layout changed, so none of the refused values was partly applied.
  EXPECT_EQ(all["tickets"][0], (json{{"tableId", "t1"}, {"revision", 1}, {"ticket", stored}, {"writeId", nullptr}}));
  EXPECT_EQ(all["layout"], (json{{"revision", 1}, {"zones", zones("Bahçe")}}));

  // The edges of the ranges are values a restaurant can have.
  json edge = ticket({line("a", 999)});
  // The top price accepted, one kuruş under the refused value; qty 999 is likewise one under the
  // refused 1000.
  edge["lines"][0]["unitPrice"] = 21474836.47;
  edge["lines"].push_back(line("iade", 1));
  // A negative price is accepted on an order line, while a cancellation with a negative price was
  // refused above.
  edge["lines"][1]["unitPrice"] = -12.5;
  edge["guests"] = 999;
  edge["discount"] = 0.01;
  // An opening time with a +03:00 offset is read as well as the "Z" form.
  edge["openedAt"] = "2026-12-15T13:00:00+03:00";
  auto accepted = post_changes(c, {change("t1", 1, edge)});
  EXPECT_EQ(accepted.status, 200) << accepted.body;
}

TEST_P(TableRoutes, EachRestaurantSeesOnlyItsOwnTablesAndSignals) {
  Client ours = working_client("sahip@karsi.example", port());
  Client theirs = working_client(demo_.owner.email, port());
  ASSERT_EQ(post_changes(ours, {change("t1", 0, ticket({line("a", 1)}))}).status, 200);
  ASSERT_EQ(put_layout(ours, 0, zones("Bahçe")).status, 200);

  // The demo business holds only its own seeded dining room.
  auto other = theirs.get(kTables).body_json();
  // Checked before the other restaurant writes its own t1, so our ticket must not show up in its
  // list.
  for (const auto& copy : other["tickets"]) EXPECT_NE(copy["tableId"], "t1");
  EXPECT_EQ(other["layout"]["revision"], 1);
  EXPECT_EQ(other["layout"]["zones"][0]["name"], "Salon");
  // The same table id in another restaurant is another table.
  auto theirs_saved = post_changes(theirs, {change("t1", 0, ticket({line("b", 1)}))});
  ASSERT_EQ(theirs_saved.status, 200) << theirs_saved.body;
  EXPECT_EQ(ours.get(kTables).body_json()["tickets"][0]["ticket"], ticket({line("a", 1)}));
  {
    std::lock_guard lock(signals_mutex_);
    // Three signals: our ticket batch, our layout save and their ticket batch.
    ASSERT_EQ(signals_.size(), 3u);
    // Ticket and layout changes of one restaurant give the same signal text, so both use one area;
    // the third signal differs because its restaurant does.
    EXPECT_EQ(signals_[0], signals_[1]);
    EXPECT_NE(signals_[0], signals_[2]);
    // The text from the colon on is the area, here "tables".
    EXPECT_EQ(signals_[2].substr(signals_[2].find(':')), ":tables");
  }

  Client anonymous = client();
  // Without a login both reading and writing are refused with 401.
  EXPECT_EQ(anonymous.get(kTables).status, 401);
  EXPECT_EQ(post_changes(anonymous, {change("t2", 0, nullptr)}).status, 401);
}

TEST_P(TableRoutes, TheDemoBusinessOpensOnAWorkingDiningRoom) {
  Client owner = working_client(demo_.owner.email, port());
  auto all = owner.get(kTables).body_json();
  const auto& layout = all["layout"];
  EXPECT_EQ(layout["revision"], 1);
  ASSERT_EQ(layout["zones"].size(), 2u);
  EXPECT_EQ(layout["zones"][0]["name"], "Salon");
  EXPECT_EQ(layout["zones"][1]["name"], "Bahçe");
  std::set<std::string> table_ids;
  for (const auto& zone : layout["zones"]) {
    for (const auto& table : zone["tables"]) {
      // rfind(prefix, 0) == 0 checks that each table's name starts with its zone's name and a
      // space, such as "Salon 1".
      EXPECT_EQ(table["name"].get<std::string>().rfind(zone["name"].get<std::string>() + " ", 0), 0u) << table;
      table_ids.insert(table["id"].get<std::string>());
    }
  }
  // Twelve distinct ids across both zones; a repeated id would make the set smaller.
  EXPECT_EQ(table_ids.size(), 12u);

  // Every line is priced as order entry prices it from the demo menu.
  const json menu = owner.get("/auth/business/catalog").body_json()["categories"];
  // Looks a product up across all menu categories; an unknown id records a failure and yields an
  // empty object, so the test goes on.
  auto product = [&](const json& id) {
    for (const auto& category : menu)
      for (const auto& p : category["products"])
        if (p["id"] == id) return p;
    ADD_FAILURE() << "not on the menu: " << id;
    return json::object();
  };
  const auto& tickets = all["tickets"];
  // The seed opens at least three tables, each at revision 1.
  ASSERT_GE(tickets.size(), 3u);
  std::vector<json> unchanged;
  for (const auto& copy : tickets) {
    EXPECT_TRUE(table_ids.count(copy["tableId"].get<std::string>())) << copy["tableId"];
    EXPECT_EQ(copy["revision"], 1);
    const json& t = copy["ticket"];
    ASSERT_FALSE(t["lines"].empty());
    EXPECT_GE(t["guests"].get<int>(), 1);
    // Opened within the hour before the seed.
    auto opened = packages::parse_iso_time(t["openedAt"].get<std::string>());
    ASSERT_TRUE(opened.has_value()) << t["openedAt"];
    EXPECT_LE(*opened, now_.load());
    // Opened no later than the seed time and less than two hours (7,200,000 ms) before it.
    EXPECT_GT(*opened, now_.load() - 2 * 60 * 60 * 1000);
    for (const auto& l : t["lines"]) {
      json p = product(l["productId"]);
      double price = p["price"].get<double>();
      // A portion's price replaces the product's base price.
      if (!l["portionId"].is_null()) {
        for (const auto& portion : p["portions"])
          if (portion["id"] == l["portionId"]) price = portion["price"].get<double>();
      }
      // A side dish adds its own price only when the product's side pricing is "extra"; otherwise
      // the side is free.
      if (!l["sideProductId"].is_null() && p.value("sidePricing", "") == "extra") price += product(l["sideProductId"])["price"].get<double>();
      EXPECT_EQ(l["name"], p["name"]);
      EXPECT_DOUBLE_EQ(l["unitPrice"].get<double>(), price) << l;
    }
    // Each seeded ticket is queued to be written back unchanged on base revision 1.
    unchanged.push_back(change(copy["tableId"].get<std::string>(), 1, t));
  }
  // The seeded tickets pass the server's own check: written back as they are.
  auto again = post_changes(owner, unchanged);
  // All seeded tickets in one batch must pass the same check devices face, so the seed holds no
  // value the server would refuse.
  EXPECT_EQ(again.status, 200) << again.body;
}

// Every test in the suite runs once on SQLite and once on PostgreSQL, named by db_name.
INSTANTIATE_TEST_SUITE_P(Databases, TableRoutes, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
