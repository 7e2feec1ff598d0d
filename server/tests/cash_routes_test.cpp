// The cash drawer through real HTTP, on both databases: a day at the drawer with its
// ledger and history, amount texts, repeats and kind clashes, openings and movements
// racing each other and a close, permissions and approvals, branch and restaurant
// isolation, settings validation, late replays, warnings and interim counts.
#include "app/admin.h"
#include "cash/amount.h"
#include "cash_support.h"

namespace velmor::test {
namespace {

// 2027-01-15T08:00:00Z, the fixture's clock.
const std::string kStart = "2027-01-15T08:00:00.000Z";
// The calendar day of kStart, used as the default range of history(); sessions opened at the
// fixture's clock fall inside it unless a test moves the clock to another day.
const std::string kToday = "2027-01-15";
// One hour in milliseconds, the unit advance_ms and later() take, so 2 * kHour moves the clock
// from 08:00 to 10:00.
constexpr std::int64_t kHour = 3600 * 1000;

// Each test runs once per database through the parameter, against a server the base fixture starts
// on port().
class CashRoutes : public ServerFixture {
protected:
  void SetUp() override {
    ServerFixture::SetUp();
    // The base SetUp may skip the test or fail fatally; returning here keeps add_other_business
    // from running on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure()) return;
    // Runs before every test of the suite, so a second business exists before any test logs in.
    add_other_business();
  }

  // A cashier ("kasa") of every branch of the demo business.
  Client cashier() {
    // Adds a user with the "kasa" role to the demo restaurant at the fixture's current time; the
    // address is fixed, so a test here calls cashier() once.
    app::add_user(db(), {demo_.restaurant_code, "kasiyer@demo.velmor", "Kasiyer Ayşe", "kasa", {}},
                  std::string(kPassword), now_);
    // Logs the new user in through the same helper the other clients use, on this fixture's
    // server.
    return working_client("kasiyer@demo.velmor", port());
  }

  // Moves the clock on; the device renews its login as the interface does after a 401.
  void later(Client& c, std::int64_t ms) {
    // Only the fixture's clock moves; logins issued earlier may be out of date afterwards, hence
    // the refresh that follows.
    advance_ms(ms);
    // An ASSERT inside a void helper ends only this helper, not the calling test, so a failed
    // refresh still lets the test run on and fail on its own checks.
    ASSERT_EQ(c.post("/auth/business/refresh").status, 200);
  }

  // Both ends default to kToday, which covers every session opened while the clock stays on the
  // fixture's day.
  json history(Client& c, const std::string& from = kToday, const std::string& to = kToday) {
    auto a = c.get(kCash + "/history?from=" + from + "&to=" + to);
    // EXPECT rather than ASSERT so the body is still returned and the caller's checks show what
    // came back.
    EXPECT_EQ(a.status, 200) << a.body;
    return a.body_json();
  }
};

// Every cash answer carries the whole state; this picks its "session" part, which is null while no
// drawer is open.
json session_of(const Answer& a) { return a.body_json()["session"]; }

// Walks one session end to end and checks each figure against the running sums the comments below
// trace.
TEST_P(CashRoutes, ADayAtTheDrawerFromOpeningToHistory) {
  Client c = working_client(demo_.owner.email, port());
  auto first = c.get(kCash);
  ASSERT_EQ(first.status, 200) << first.body;
  // The branch id is read from the login's own selection, so the expected answer does not depend
  // on ids the database hands out.
  const json selection = c.get("/auth/business/session").body_json()["selection"];
  // Before any opening the drawer answer has a null session, no alerts and the default rules.
  EXPECT_EQ(first.body_json(),
            (json{{"branchId", selection["branchId"]},
                  {"branchName", "Merkez Şube"},
                  {"operatorName", "Demo Yönetici"},
                  {"session", nullptr},
                  {"rules",
                   {{"registerActive", true},
                    {"blockSaleWithoutCash", false},
                    {"requireDifferenceNote", true},
                    {"requireMovementDescription", true}}},
                  {"alerts", json::array()}}));

  // "250" is read as 250.00, which is 25000 in minor units.
  auto opened = open_cash(c, "250");
  ASSERT_EQ(opened.status, 200) << opened.body;
  const json session = session_of(opened);
  EXPECT_EQ(session["openedByName"], "Demo Yönetici");
  // The clock has not moved since the fixture started, so the opening time is kStart exactly.
  EXPECT_EQ(session["openedAt"], kStart);
  EXPECT_EQ(session["openingMinor"], 25000);
  EXPECT_EQ(session["expectedMinor"], 25000);
  EXPECT_EQ(session["movements"], json::array());
  // Every cash answer is the whole state, so the device can keep it as its offline base.
  EXPECT_EQ(opened.body_json()["operatorName"], "Demo Yönetici");

  // One minute on, so the movements below are stamped 08:01:00.000Z, as checked on the cash-out.
  advance_ms(60'000);
  ASSERT_EQ(move_cash(c, "IN", "50", "bozuk para").status, 200);
  // A comma decimal and surrounding spaces: booked as 4050 with the description trimmed to
  // "tedarikçi".
  ASSERT_EQ(move_cash(c, "OUT", "40,5", "  tedarikçi  ").status, 200);
  // A fixed request id, so the receipt code in the ledger can be predicted: its last six
  // characters upper-cased give "BC1234".
  auto table_sale = c.post(kCash + "/collect", [] {
    json b = sale_body(json::array({tender(4, "100.00"), tender(5, "50.00")}), "5d1c0b2e-7f3a-4c55-9e1d-00000abc1234");
    b["source"] = "table";
    b["sale"]["tableName"] = "Bahçe 1";
    return b;
  }());
  ASSERT_EQ(table_sale.status, 200) << table_sale.body;
  // No screen makes refunds: one would take cash out of the drawer with no sale behind it.
  EXPECT_EQ(collect(c, json::array({tender(4, "20.00")}), new_id(), "REFUND").status, 400);
  // Only kind-5 tenders, and the figures below show it adds nothing to salesMinor and no ledger
  // entry.
  auto card_only = collect(c, json::array({tender(5, "80.00")}));
  ASSERT_EQ(card_only.status, 200);

  const json now_open = session_of(card_only);
  // 10000 is the 100.00 kind-4 tender of the table sale alone; its 50.00 kind-5 tender and the
  // card-only sale are not counted.
  EXPECT_EQ(now_open["salesMinor"], 10000);
  EXPECT_EQ(now_open["refundsMinor"], 0);
  EXPECT_EQ(now_open["inMinor"], 5000);
  EXPECT_EQ(now_open["outMinor"], 4050);
  // 25000 opening + 10000 sales + 5000 in − 4050 out = 35950.
  EXPECT_EQ(now_open["expectedMinor"], 25000 + 10000 + 5000 - 4050);
  // Sales are not movements; only the cash-in and the cash-out are listed, in booking order.
  ASSERT_EQ(now_open["movements"].size(), 2u);
  const json out = now_open["movements"][1];
  EXPECT_EQ(out["direction"], "OUT");
  EXPECT_EQ(out["amountMinor"], 4050);
  EXPECT_EQ(out["description"], "tedarikçi");
  EXPECT_EQ(out["createdByName"], "Demo Yönetici");
  // 08:00 plus the one minute advanced above.
  EXPECT_EQ(out["createdAt"], "2027-01-15T08:01:00.000Z");

  auto ledger = c.get(kCash + "/ledger");
  ASSERT_EQ(ledger.status, 200) << ledger.body;
  const json l = ledger.body_json();
  EXPECT_EQ(l["sessionId"], session["id"]);
  EXPECT_EQ(l["status"], "OPEN");
  // Flattens the ledger into three columns so order, signs and running balance are each compared
  // in one go.
  std::vector<std::string> types;
  std::vector<std::int64_t> amounts, balances;
  for (const auto& e : l["entries"]) {
    types.push_back(e["type"]);
    amounts.push_back(e["amountMinor"]);
    balances.push_back(e["balanceMinor"]);
  }
  // Four entries in booking order; the card-only sale has none.
  EXPECT_EQ(types, (std::vector<std::string>{"opening", "cash-in", "cash-out", "sale"}));
  // Cash-outs are negative in the ledger, while outMinor in the session stays positive.
  EXPECT_EQ(amounts, (std::vector<std::int64_t>{25000, 5000, -4050, 10000}));
  // Running balance: 25000, +5000 = 30000, −4050 = 25950, +10000 = 35950, which is also
  // expectedMinor.
  EXPECT_EQ(balances, (std::vector<std::int64_t>{25000, 30000, 25950, 35950}));
  EXPECT_EQ(l["balanceMinor"], 35950);
  EXPECT_EQ(l["openingMinor"], 25000);
  EXPECT_EQ(l["salesMinor"], 10000);
  // The receipt code the payment screen shows: the id's last six characters.
  EXPECT_EQ(l["entries"][3]["description"], "Bahçe 1 · BC1234");

  // One hour on, with the login renewed, so the close is stamped 09:01.
  later(c, kHour);
  // Counted 35500 against 35950 expected is a difference of −450, and a difference without a note
  // is refused.
  auto refused = close_cash(c, "355.00");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(message(refused), "Kasa farkı var, açıklama zorunlu.");
  // The same count with a note goes through; the refused attempt left nothing behind.
  auto closed = close_cash(c, "355.00", "bozuk para eksik");
  ASSERT_EQ(closed.status, 200) << closed.body;
  // After closing, the drawer answer has no session, but it still carries the close's shortage
  // alert for the 4,50.
  EXPECT_EQ(closed.body_json()["session"], nullptr);
  EXPECT_EQ(closed.body_json()["alerts"], json::array({"Kasa açığı: ₺4,50."}));

  const json h = history(c);
  ASSERT_EQ(h["sessions"].size(), 1u);
  EXPECT_EQ(h["sessions"][0],
            (json{{"id", session["id"]},
                  {"openedAt", kStart},
                  {"closedAt", "2027-01-15T09:01:00.000Z"},
                  {"openedBy", "Demo Yönetici"},
                  {"closedBy", "Demo Yönetici"},
                  {"openingMinor", 25000},
                  {"expectedMinor", 35950},
                  {"countedMinor", 35500},
                  {"differenceMinor", -450},
                  {"differenceNote", "bozuk para eksik"}}));
  // One session in the range, and a negative difference counts it as a shortage.
  EXPECT_EQ(h["summary"], (json{{"total", 1}, {"balanced", 0}, {"shortage", 1}, {"surplus", 0}}));

  // A closed session's ledger is read by id; its entries equal those read while open, so closing
  // adds no entry.
  auto past = c.get(kCash + "/ledger?sessionId=" + session["id"].get<std::string>());
  ASSERT_EQ(past.status, 200);
  EXPECT_EQ(past.body_json()["status"], "CLOSED");
  EXPECT_EQ(past.body_json()["entries"], l["entries"]);

  // With no open session and no id, the ledger answer has no sessionId key and an empty list.
  auto none = c.get(kCash + "/ledger").body_json();
  EXPECT_FALSE(none.contains("sessionId"));
  EXPECT_EQ(none["entries"], json::array());
}

// Checks which amount texts become minor units and that every refused one gets the same message.
TEST_P(CashRoutes, AmountTextsAreReadLikeTheInterfaceWritesThem) {
  Client c = working_client(demo_.owner.email, port());
  // Zero is accepted as an opening amount although it is refused for movements below.
  auto opened = open_cash(c, "0");
  ASSERT_EQ(opened.status, 200) << opened.body;
  EXPECT_EQ(session_of(opened)["openingMinor"], 0);

  // Comma or dot decimals, spaces as digit groups and leading zeros are read; 21474836.47 gives
  // 2147483647, the largest 32-bit signed value, and is accepted.
  const std::vector<std::pair<json, std::int64_t>> accepted = {
      {"12,5", 1250}, {" 1 250.00 ", 125000}, {"0.01", 1}, {"007", 700}, {"21474836.47", 2147483647}};
  // Running sum of what was accepted, checked after each movement.
  std::int64_t in = 0;
  for (const auto& [amount, minor] : accepted) {
    auto a = move_cash(c, "IN", amount);
    ASSERT_EQ(a.status, 200) << amount << " " << a.body;
    in += minor;
    EXPECT_EQ(session_of(a)["inMinor"], in) << amount;
  }
  // Zero, three decimals, one cent past the maximum, negatives, malformed separators, a currency
  // sign and non-string values are all refused.
  const std::vector<json> refused = {"0",    "0,00", "12,345", "21474836.48", "-5",  "1.2.3", "",
                                     "abc",  "12.",  ",5",     "1,2,3",       "₺12", 12,      nullptr};
  for (const auto& amount : refused) {
    // A fresh id per attempt, so no refusal can be taken for a repeat of an earlier request.
    const std::string id = new_id();
    auto a = move_cash(c, "IN", amount, "bozuk para", id);
    EXPECT_EQ(a.status, 400) << amount;
    EXPECT_EQ(message(a), "Geçerli bir tutar girin.") << amount;
  }
  // The refusals booked nothing: inMinor is still the sum of the accepted amounts.
  EXPECT_EQ(session_of(c.get(kCash))["inMinor"], in);
  // "1,234" is not read as a thousands group; a comma with three digits after it is refused, as
  // "12,345" was.
  EXPECT_EQ(message(close_cash(c, "1,234")), "Geçerli bir tutar girin.");
  EXPECT_EQ(message(c.post(kCash + "/collect", sale_body(json::array({tender(4, "12.345")}), new_id()))),
            "Geçerli bir tutar girin.");
}

// A repeated request id returns the first run's answer without booking again.
TEST_P(CashRoutes, ARepeatBooksNothingAndGetsTheFirstRunsWarnings) {
  Client c = working_client(demo_.owner.email, port());
  // Alerts for cash-outs at 100 or above, so the 150 cash-out below raises one.
  ASSERT_EQ(change_settings(c, [](json& s) {
              s["notifications"]["highCashOutAlert"] = true;
              s["notifications"]["highCashOutThreshold"] = "100";
            }).status, 200);

  const std::string open_id = new_id();
  auto opened = open_cash(c, "500", open_id);
  ASSERT_EQ(opened.status, 200);
  // The answer was lost: the same opening again is the same opening, not a second one.
  auto again = open_cash(c, "500", open_id);
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(session_of(again)["id"], session_of(opened)["id"]);

  const std::string out_id = new_id();
  const json warned = json::array({"Yüksek tutarlı nakit çıkışı: ₺150,00."});
  auto out = move_cash(c, "OUT", "150", "tedarikçi", out_id);
  ASSERT_EQ(out.status, 200);
  EXPECT_EQ(out.body_json()["alerts"], warned);
  // The alert is switched off before the repeats, so the warning they still carry can only come
  // from the first run's answer.
  ASSERT_EQ(change_settings(c, [](json& s) { s["notifications"]["highCashOutAlert"] = false; }).status, 200);
  for (int i = 0; i < 2; ++i) {
    auto repeat = move_cash(c, "OUT", "150", "tedarikçi", out_id);
    ASSERT_EQ(repeat.status, 200);
    EXPECT_EQ(repeat.body_json()["alerts"], warned);
    // Each repeat leaves outMinor at the single 150.00 booked the first time.
    EXPECT_EQ(session_of(repeat)["outMinor"], 15000);
  }

  // The same id for another operation is refused, whatever it is.
  auto clash = collect(c, json::array({tender(4, "10.00")}), out_id);
  EXPECT_EQ(clash.status, 409);
  EXPECT_EQ(message(clash), "Bu işlem numarası başka bir işlemde kullanıldı.");
  // The clashing sale added nothing.
  EXPECT_EQ(session_of(c.get(kCash))["salesMinor"], 0);

  // Texts the database could not store are refused, not failed on.
  EXPECT_EQ(move_cash(c, "IN", "1", std::string("a\0b", 3)).status, 400);
  EXPECT_EQ(move_cash(c, "IN", "1", "bozuk para", std::string("id\0", 3)).status, 400);

  // A refusal keeps no key: the corrected request under the same id is booked.
  const std::string in_id = new_id();
  // A blank description is refused while descriptions are required by the default rules.
  auto no_text = move_cash(c, "IN", "20", "   ", in_id);
  EXPECT_EQ(no_text.status, 400);
  EXPECT_EQ(message(no_text), "Açıklama zorunlu.");
  // The refused id is free again, so the corrected request is booked under it.
  auto fixed = move_cash(c, "IN", "20", "bozuk para", in_id);
  ASSERT_EQ(fixed.status, 200);
  EXPECT_EQ(session_of(fixed)["inMinor"], 2000);

  // Twenty copies of one sale at the same moment are one sale.
  const json sale = sale_body(json::array({tender(4, "10.00")}), new_id());
  // Twenty identical sales with one id sent together; each gets 200, and only one is booked.
  auto answers = all_at_once(c, std::vector<std::pair<std::string, json>>(20, {kCash + "/collect", sale}));
  for (const auto& a : answers) EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(session_of(c.get(kCash))["salesMinor"], 1000);
  // Opening, the 150 cash-out, the 20 cash-in and the single sale: four entries.
  EXPECT_EQ(c.get(kCash + "/ledger").body_json()["entries"].size(), 4u);
}

// Eight openings with different ids race in each round; exactly one opens and the others get 409.
TEST_P(CashRoutes, OpeningsAtTheSameMomentOpenOneSession) {
  Client c = working_client(demo_.owner.email, port());
  for (int round = 0; round < 3; ++round) {
    std::vector<std::pair<std::string, json>> calls;
    // Distinct ids and amounts, so none of the eight is a repeat of another.
    for (int i = 0; i < 8; ++i) calls.push_back({kCash + "/open", open_body(std::to_string(100 + i), new_id())});
    int opened = 0;
    for (const auto& a : all_at_once(c, calls)) {
      if (a.status == 200) {
        ++opened;
      } else {
        EXPECT_EQ(a.status, 409) << a.body;
        EXPECT_EQ(message(a), "Bu kasa zaten açık.");
      }
    }
    EXPECT_EQ(opened, 1);
    auto l = c.get(kCash + "/ledger").body_json();
    // Only the winning opening reached the ledger.
    ASSERT_EQ(l["entries"].size(), 1u);
    // Counting exactly the balance leaves no difference, so the close needs no note and the next
    // round can open again.
    ASSERT_EQ(close_cash(c, cash::amount_text(l["balanceMinor"].get<std::int64_t>())).status, 200);
  }
  // All three rounds' sessions fall on today.
  EXPECT_EQ(history(c)["summary"]["total"], 3);
}

// A close sent among six cash-ins must either count a movement or refuse it, never lose it.
TEST_P(CashRoutes, AMovementRacingACloseIsInTheClosedFiguresOrRefused) {
  Client c = working_client(demo_.owner.email, port());
  for (int round = 0; round < 3; ++round) {
    advance_ms(60'000);
    auto opened = open_cash(c, "100");
    ASSERT_EQ(opened.status, 200);
    std::vector<std::pair<std::string, json>> calls;
    for (int i = 0; i < 6; ++i) calls.push_back({kCash + "/movements", movement_body("IN", "1", "bozuk para", new_id())});
    // The close goes in at position 3, so answers[3] is the close's answer and the others are the
    // six movements.
    calls.insert(calls.begin() + 3, {kCash + "/close", close_body("100", "sayım", new_id())});
    auto answers = all_at_once(c, calls);
    ASSERT_EQ(answers[3].status, 200) << answers[3].body;
    int booked = 0;
    std::string refused_id;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      if (i == 3) continue;
      if (answers[i].status == 200) {
        ++booked;
        // Booked before the close, never into a session that was closing meanwhile.
        EXPECT_EQ(session_of(answers[i])["id"], session_of(opened)["id"]) << answers[i].body;
      } else {
        EXPECT_EQ(answers[i].status, 409) << answers[i].body;
        EXPECT_EQ(message(answers[i]), kClosedText);
        // Keeps the id of one refused movement to show below that a refusal kept no key.
        refused_id = calls[i].second["requestId"];
      }
    }
    json closed;
    const json h = history(c);
    for (const auto& s : h["sessions"])
      if (s["id"] == session_of(opened)["id"]) closed = s;
    // Opening 10000 plus 100 per booked movement; the count of "100" then gives −100 for each.
    EXPECT_EQ(closed["expectedMinor"], 10000 + 100 * booked);
    EXPECT_EQ(closed["differenceMinor"], -100 * booked);
    // A refused movement left no key behind: it can be booked later.
    if (!refused_id.empty()) {
      ASSERT_EQ(open_cash(c, "0").status, 200);
      auto later = move_cash(c, "IN", "1", "bozuk para", refused_id);
      EXPECT_EQ(later.status, 200);
      // One movement of 1.00 in the new session gives 100.
      EXPECT_EQ(session_of(later)["inMinor"], 100);
      // Counted 1 equals the expected 0 + 1.00, so no note is needed.
      ASSERT_EQ(close_cash(c, "1").status, 200);
    }
  }
}

// Rights come from the per-role settings and change when the owner saves them.
TEST_P(CashRoutes, PermissionsComeFromTheSettingsPerRole) {
  Client owner = working_client(demo_.owner.email, port());
  Client waiter = working_client(demo_.waiter.email, port());
  // Adds the cashier user; the ASSERTs below show it may open and move cash by default.
  Client kasa = cashier();

  // Everyone sees the drawer; by default a waiter may do nothing with it.
  EXPECT_EQ(waiter.get(kCash).status, 200);
  // Each refusal is paired with the message expected for it.
  for (const auto& [refused, text] : std::vector<std::pair<Answer, std::string>>{
           {open_cash(waiter, "100"), "Kasa açma yetkiniz yok."},
           {waiter.get(kCash + "/history?from=" + kToday + "&to=" + kToday), "Kasa geçmişini görme yetkiniz yok."},
           {change_settings(waiter, [](json&) {}), "Kasa ayarlarını değiştirme yetkiniz yok."}}) {
    EXPECT_EQ(refused.status, 403) << text;
    EXPECT_EQ(message(refused), text);
  }
  // Neither the waiter nor the cashier may edit settings by default.
  EXPECT_FALSE(waiter.get(kCash + "/settings").body_json()["canEdit"]);
  EXPECT_FALSE(kasa.get(kCash + "/settings").body_json()["canEdit"]);
  EXPECT_EQ(change_settings(kasa, [](json&) {}).status, 403);

  // The cashier works the drawer.
  ASSERT_EQ(open_cash(kasa, "100").status, 200);
  ASSERT_EQ(move_cash(kasa, "IN", "10").status, 200);
  // The waiter may not make an interim count either.
  EXPECT_EQ(waiter.post(kCash + "/interim-count", {{"countedAmount", "110"}, {"note", ""}, {"requestId", new_id()}}).status,
            403);
  EXPECT_EQ(move_cash(waiter, "IN", "10").status, 403);

  // The owner takes cash out from the cashier and gives the waiter the cash-in; the
  // owner's own right to the settings cannot be taken away.
  auto saved = change_settings(owner, [](json& s) {
    s["permissions"]["cashOut"]["kasa"] = false;
    s["permissions"]["cashIn"]["garson"] = true;
    s["permissions"]["editSettings"]["owner"] = false;
  });
  ASSERT_EQ(saved.status, 200) << saved.body;
  // The owner's settings right is forced back on when saved.
  EXPECT_TRUE(saved.body_json()["permissions"]["editSettings"]["owner"]);
  EXPECT_TRUE(saved.body_json()["canEdit"]);
  const std::string refused_id = new_id();
  // Cash-out now refused for the cashier, under an id that is tried again below.
  auto no_out = move_cash(kasa, "OUT", "5", "bozuk para", refused_id);
  EXPECT_EQ(no_out.status, 403);
  EXPECT_EQ(message(no_out), "Nakit çıkışı yetkiniz yok.");
  EXPECT_EQ(move_cash(waiter, "IN", "10").status, 200);
  // What one was refused, another may do under the same id.
  EXPECT_EQ(move_cash(owner, "OUT", "5", "bozuk para", refused_id).status, 200);

  // Approval for large cash-outs: the request names no approver, so only the owner's login approves.
  ASSERT_EQ(change_settings(owner, [](json& s) {
              s["permissions"]["cashOut"]["kasa"] = true;
              s["optionalRules"]["managerApprovalForCashOut"] = true;
              s["optionalRules"]["managerApprovalThreshold"] = "500";
            }).status, 200);
  // 1000 goes into the drawer before the cash-outs.
  ASSERT_EQ(move_cash(owner, "IN", "1000").status, 200);
  // Exactly 500 is refused for the cashier, so the threshold includes its own value.
  auto unapproved = move_cash(kasa, "OUT", "500");
  EXPECT_EQ(unapproved.status, 403);
  EXPECT_EQ(message(unapproved), "Bu tutar için yönetici onayı gerekir.");
  // One cent below the threshold passes.
  EXPECT_EQ(move_cash(kasa, "OUT", "499.99").status, 200);
  // The owner's own login is the approval.
  EXPECT_EQ(move_cash(owner, "OUT", "500").status, 200);
  // Cash-ins are not subject to the approval rule.
  EXPECT_EQ(move_cash(kasa, "IN", "500").status, 200);

  // The cashier can read history, and it holds no closed session yet.
  EXPECT_EQ(history(kasa)["summary"]["total"], 0);
  // Counted 0 against a positive expected balance, so the note is needed.
  auto close = close_cash(kasa, "0", "sayım");
  EXPECT_EQ(close.status, 200) << close.body;
}

// Each branch keeps its own drawer and settings, and another business cannot read ours.
TEST_P(CashRoutes, EachBranchHasItsOwnDrawerAndOtherRestaurantsSeeNone) {
  Client merkez = working_client(demo_.owner.email, port());
  auto opened = open_cash(merkez, "100");
  ASSERT_EQ(opened.status, 200);
  const std::string session_id = session_of(opened)["id"];

  // A second login of the same owner, switched below to the second branch of the first restaurant.
  Client moda = working_client(demo_.owner.email, port());
  const json session = moda.get("/auth/business/session").body_json();
  const json restaurant = session["restaurants"][0];
  ASSERT_EQ(moda.post("/auth/business/context", {{"restaurantId", restaurant["id"]}, {"branchId", restaurant["branches"][1]["id"]}}).status, 200);
  auto there = moda.get(kCash).body_json();
  EXPECT_EQ(there["branchName"], "Moda Şube");
  EXPECT_EQ(there["session"], nullptr);
  ASSERT_EQ(open_cash(moda, "30").status, 200);
  EXPECT_EQ(move_cash(moda, "IN", "5").status, 200);
  // The second branch's opening and cash-in left the first branch's 10000 untouched.
  EXPECT_EQ(session_of(merkez.get(kCash))["expectedMinor"], 10000);
  // Even within the same restaurant, another branch cannot read this session's ledger.
  EXPECT_EQ(moda.get(kCash + "/ledger?sessionId=" + session_id).status, 404);
  ASSERT_EQ(change_settings(moda, [](json& s) { s["general"]["registerName"] = "Moda Kasası"; }).status, 200);
  // The first branch's register name is unchanged by the save in the second branch.
  EXPECT_EQ(merkez.get(kCash + "/settings").body_json()["general"]["registerName"], "Ana Kasa");

  Client other = working_client(kOtherOwner, port());
  EXPECT_EQ(other.get(kCash).body_json()["session"], nullptr);
  // A real foreign session id, bad percent-escapes and a 101-character id all get the same 404 and
  // message.
  for (const std::string& id : {session_id, std::string("%FF%FE"), std::string(101, 'a')}) {
    auto foreign = other.get(kCash + "/ledger?sessionId=" + id);
    EXPECT_EQ(foreign.status, 404) << id;
    EXPECT_EQ(message(foreign), "Kasa oturumu bulunamadı.") << id;
  }
  // Request ids are keys within one restaurant: the same id elsewhere is another operation.
  const std::string id = new_id();
  ASSERT_EQ(move_cash(merkez, "IN", "7", "bozuk para", id).status, 200);
  ASSERT_EQ(open_cash(other, "0").status, 200);
  auto theirs = move_cash(other, "IN", "7", "bozuk para", id);
  ASSERT_EQ(theirs.status, 200);
  // The other business opened at 0, so its 7.00 cash-in gives 700.
  EXPECT_EQ(session_of(theirs)["inMinor"], 700);
}

// Defaults apply until a first save, and bad settings are refused before anything is stored.
TEST_P(CashRoutes, SettingsStartFromDefaultsAndAreCheckedBeforeSaving) {
  Client c = working_client(demo_.owner.email, port());
  const json defaults = c.get(kCash + "/settings").body_json();
  // Version 0 and saved false mean nothing has been stored yet.
  EXPECT_EQ(defaults["version"], 0);
  EXPECT_FALSE(defaults["saved"]);
  EXPECT_TRUE(defaults["canEdit"]);
  EXPECT_EQ(defaults["businessName"], "Demo Restoran");
  EXPECT_EQ(defaults["branchName"], "Merkez Şube");
  EXPECT_FALSE(defaults["openSession"]);
  EXPECT_EQ(defaults["roles"][0], (json{{"code", "owner"}, {"name", "Yönetici"}}));
  EXPECT_EQ(defaults["roles"].size(), 5u);
  // Only owner and cashier may close by default.
  EXPECT_EQ(defaults["permissions"]["close"], (json{{"owner", true}, {"kasa", true}, {"garson", false}, {"kurye", false}, {"mutfak", false}}));
  EXPECT_EQ(defaults["permissions"]["editSettings"]["kasa"], false);

  struct Case {
    std::function<void(json&)> change;
    std::string message;
  };
  // Each change is applied to the current settings alone; the message is what the refusal must
  // say.
  const std::vector<Case> refused = {
      {[](json& s) { s["optionalRules"]["managerApprovalThreshold"] = "12,505"; }, "Geçerli bir tutar girin."},
      // Checked even while its switch is off.
      {[](json& s) { s["notifications"]["highCashOutThreshold"] = "on iki"; }, "Geçerli bir tutar girin."},
      {[](json& s) { s["notifications"]["longOpenHours"] = 0; }, "1 ile 168 arasında olmalı."},
      {[](json& s) { s["notifications"]["longOpenHours"] = 169; }, "1 ile 168 arasında olmalı."},
      {[](json& s) { s["notifications"]["longOpenHours"] = 2.5; }, "1 ile 168 arasında olmalı."},
      {[](json& s) { s["general"]["registerName"] = "   "; }, "Kasa adı 1 ile 60 karakter arasında olmalı."},
      {[](json& s) { s["general"]["registerName"] = std::string(61, 'k'); }, "Kasa adı 1 ile 60 karakter arasında olmalı."},
      {[](json& s) { s["printing"]["paperWidth"] = "72"; }, "Geçersiz kasa ayarları."},
      {[](json& s) { s["rules"]["blockSaleWithoutCash"] = "evet"; }, "Geçersiz kasa ayarları."},
      {[](json& s) { s.erase("notifications"); }, "Geçersiz kasa ayarları."},
      {[](json& s) { s.erase("version"); }, "Geçersiz kasa ayarları."},
  };
  // The case index goes into failure output so a failing case can be found.
  for (std::size_t i = 0; i < refused.size(); ++i) {
    auto a = change_settings(c, refused[i].change);
    EXPECT_EQ(a.status, 400) << i << " " << a.body;
    EXPECT_EQ(message(a), refused[i].message) << i;
  }
  // None of the refused saves was stored.
  EXPECT_FALSE(c.get(kCash + "/settings").body_json()["saved"]);

  // "12,50" is accepted and stored as "12.50"; 168 is the highest accepted longOpenHours; the name
  // is trimmed.
  auto saved = change_settings(c, [](json& s) {
    s["optionalRules"]["managerApprovalThreshold"] = "12,50";
    s["notifications"]["longOpenHours"] = 168;
    s["general"]["registerName"] = "  Ön Kasa  ";
  });
  ASSERT_EQ(saved.status, 200) << saved.body;
  const json now = saved.body_json();
  EXPECT_TRUE(now["saved"]);
  // The first save moves the version from 0 to 1.
  EXPECT_EQ(now["version"], 1);
  EXPECT_EQ(now["optionalRules"]["managerApprovalThreshold"], "12.50");
  EXPECT_EQ(now["general"]["registerName"], "Ön Kasa");
  // The save's answer is exactly what a later GET returns.
  EXPECT_EQ(c.get(kCash + "/settings").body_json(), now);

  // Saved on an older version (another computer saved meanwhile): refused, nothing lost.
  json stale = defaults;
  stale["general"]["registerName"] = "Eski";
  auto conflict = c.post(kCash + "/settings", stale);
  EXPECT_EQ(conflict.status, 409);
  EXPECT_EQ(c.get(kCash + "/settings").body_json()["general"]["registerName"], "Ön Kasa");

  // The register cannot be switched off under an open session; once off, it cannot be opened.
  ASSERT_EQ(open_cash(c, "0").status, 200);
  EXPECT_TRUE(c.get(kCash + "/settings").body_json()["openSession"]);
  // Switching the register off with a session open is refused.
  auto busy = change_settings(c, [](json& s) { s["general"]["isActive"] = false; });
  EXPECT_EQ(busy.status, 409);
  EXPECT_EQ(message(busy), "Açık oturum varken kapatılamaz.");
  ASSERT_EQ(close_cash(c, "0").status, 200);
  // Register off together with blockSaleWithoutCash on; the sale below shows the switched-off
  // register wins.
  ASSERT_EQ(change_settings(c, [](json& s) {
              s["general"]["isActive"] = false;
              s["rules"]["blockSaleWithoutCash"] = true;
            }).status, 200);
  // With the register off, opening is refused.
  auto off = open_cash(c, "0");
  EXPECT_EQ(off.status, 409);
  EXPECT_EQ(message(off), "Bu şubede kasa kullanılmıyor.");
  EXPECT_FALSE(c.get(kCash).body_json()["rules"]["registerActive"]);
  // Without the register, sales go through without a drawer.
  auto sale = collect(c, json::array({tender(4, "10.00")}));
  EXPECT_EQ(sale.status, 200);
  EXPECT_EQ(sale.body_json()["session"], nullptr);
}

// Replayed operations are booked by their business time into the session that held the drawer
// then.
TEST_P(CashRoutes, LateReplaysLandInTheSessionThatHeldTheDrawer) {
  Client c = working_client(demo_.owner.email, port());
  // Sales without an open drawer are refused from now on when sent directly.
  ASSERT_EQ(change_settings(c, [](json& s) { s["rules"]["blockSaleWithoutCash"] = true; }).status, 200);

  // A sale made while the drawer was closed: refused when asked directly, never when it
  // happened already (it then stays out of every drawer).
  auto direct = collect(c, json::array({tender(4, "10.00")}));
  EXPECT_EQ(direct.status, 409);
  EXPECT_EQ(message(direct), kClosedText);
  // A replay stamped kStart is booked outside every drawer even with the block on.
  auto replayed = c.post(kCash + "/collect", replay(sale_body(json::array({tender(4, "10.00")}), new_id()), kStart));
  EXPECT_EQ(replayed.status, 200) << replayed.body;
  EXPECT_EQ(replayed.body_json()["session"], nullptr);

  // S1 from 08:00 to 10:00, S2 from 10:30.
  auto first = open_cash(c, "100");
  const std::string s1 = session_of(first)["id"];
  // Two hours on: S1 closes at 10:00, counted 140.00 with a note.
  later(c, 2 * kHour);
  ASSERT_EQ(close_cash(c, "140", "sayım").status, 200);
  // Half an hour on: S2 opens at 10:30 with 5000.
  later(c, kHour / 2);
  auto second = open_cash(c, "50");
  const std::string s2 = session_of(second)["id"];

  // A device that was offline at 09:00 sends its cash sale and cash-in now.
  auto sale = c.post(kCash + "/collect",
                     replay(sale_body(json::array({tender(4, "30.00")}), new_id()), "2027-01-15T12:00:00+03:00"));
  ASSERT_EQ(sale.status, 200) << sale.body;
  // 09:05Z is also inside S1, so the cash-in goes there.
  auto in = c.post(kCash + "/movements", replay(movement_body("IN", "10", "bozuk para", new_id()), "2027-01-15T09:05:00Z"));
  ASSERT_EQ(in.status, 200) << in.body;
  // The answer shows S2, still at its opening 5000.
  EXPECT_EQ(session_of(in)["expectedMinor"], 5000);
  const json closed = history(c)["sessions"][0];
  EXPECT_EQ(closed["id"], s1);
  // S1's expected is 10000 + 3000 sale + 1000 in = 14000, matching the 140.00 counted, so its
  // difference is now 0.
  EXPECT_EQ(closed["expectedMinor"], 14000);
  EXPECT_EQ(closed["differenceMinor"], 0);
  // The ledger keeps booking order; the entry carries its business time.
  auto l = c.get(kCash + "/ledger?sessionId=" + s1).body_json();
  // Opening, then the sale, then the cash-in, in the order they were booked.
  ASSERT_EQ(l["entries"].size(), 3u);
  EXPECT_EQ(l["entries"][2]["type"], "cash-in");
  EXPECT_EQ(l["entries"][2]["createdAt"], "2027-01-15T09:05:00.000Z");
  // The running balance of S1 after the late entries.
  EXPECT_EQ(l["entries"][2]["balanceMinor"], 14000);

  // A time ahead of the server's, or one that cannot be read, is the time of arrival.
  for (const std::string at : {"2030-01-01T00:00:00Z", "dün akşam"}) {
    auto odd = c.post(kCash + "/movements", replay(movement_body("IN", "1", "bozuk para", new_id()), at));
    ASSERT_EQ(odd.status, 200) << odd.body;
    EXPECT_EQ(session_of(odd)["movements"].back()["createdAt"], "2027-01-15T10:30:00.000Z");
  }
  // A closing from before S2 began was meant for S1; an opening meets the open S2.
  auto stale_close = c.post(kCash + "/close", replay(close_body("140", "", new_id()), "2027-01-15T09:59:00Z"));
  EXPECT_EQ(stale_close.status, 409);
  EXPECT_EQ(message(stale_close), "Bu kasa oturumu zaten kapatılmış.");
  // An opening replayed at 09:00 meets the open S2.
  auto stale_open = c.post(kCash + "/open", replay(open_body("10", new_id()), "2027-01-15T09:00:00Z"));
  EXPECT_EQ(stale_open.status, 409);
  EXPECT_EQ(message(stale_open), "Bu kasa zaten açık.");

  // An opening replayed late cannot begin before the previous session ended.
  ASSERT_EQ(close_cash(c, "52").status, 200);
  // An opening replayed at 07:00 is stamped 10:30, when S2 ended, not before.
  auto late_open = c.post(kCash + "/open", replay(open_body("10", new_id()), "2027-01-15T07:00:00Z"));
  ASSERT_EQ(late_open.status, 200);
  EXPECT_EQ(session_of(late_open)["openedAt"], "2027-01-15T10:30:00.000Z");
  EXPECT_EQ(session_of(c.get(kCash))["id"], session_of(late_open)["id"]);
  // A new session, not S2 reopened.
  EXPECT_NE(session_of(late_open)["id"], s2);
}

// Long-open, shortage and surplus alerts follow the notification switches.
TEST_P(CashRoutes, WarningsFollowTheNotificationSettings) {
  Client c = working_client(demo_.owner.email, port());
  ASSERT_EQ(open_cash(c, "100").status, 200);
  // Exactly sixteen hours open: no alert yet.
  later(c, 16 * kHour);
  EXPECT_EQ(c.get(kCash).body_json()["alerts"], json::array());
  // One millisecond more brings the long-open alert, so only longer than sixteen hours counts.
  advance_ms(1);
  EXPECT_EQ(c.get(kCash).body_json()["alerts"], json::array({"Kasa 16 saatten uzun süredir açık."}));
  // Every cash answer carries it, repeats included.
  EXPECT_EQ(move_cash(c, "IN", "1").body_json()["alerts"], json::array({"Kasa 16 saatten uzun süredir açık."}));

  // Expected 100.00 + 1.00 = 101.00 against 1234.56 counted: a surplus of 1133.56, shown with a
  // dot for thousands and a comma for decimals.
  auto surplus = close_cash(c, "1234.56", "fazla");
  EXPECT_EQ(surplus.body_json()["alerts"], json::array({"Kasa fazlası: ₺1.133,56."}));
  // Shortage and long-open alerts off; the surplus alert stays on.
  ASSERT_EQ(change_settings(c, [](json& s) {
              s["notifications"]["shortageAlert"] = false;
              s["notifications"]["longOpenAlert"] = false;
            }).status, 200);
  ASSERT_EQ(open_cash(c, "100").status, 200);
  // Two hundred hours open without an alert, since that alert is off.
  later(c, 200 * kHour);
  EXPECT_EQ(c.get(kCash).body_json()["alerts"], json::array());
  // A shortage of 100.00 raises nothing with its alert off.
  auto shortage = close_cash(c, "0", "eksik");
  EXPECT_EQ(shortage.status, 200);
  EXPECT_EQ(shortage.body_json()["alerts"], json::array());
  // The clock is now some nine days past the 15th, so the range runs to the 24th to take in both
  // sessions.
  EXPECT_EQ(history(c, "2027-01-15", "2027-01-24")["summary"],
            (json{{"total", 2}, {"balanced", 0}, {"shortage", 1}, {"surplus", 1}}));
}

// Interim counts compare with the expected balance but never change it.
TEST_P(CashRoutes, InterimCountsCompareWithoutChangingTheBalance) {
  Client c = working_client(demo_.owner.email, port());
  // The id defaults to a fresh one per call; passing one makes a repeat.
  auto count = [&](const std::string& counted, const std::string& note, const std::string& id = new_id()) {
    return c.post(kCash + "/interim-count", {{"countedAmount", counted}, {"note", note}, {"requestId", id}});
  };
  // Empty list, and counts allowed by default.
  EXPECT_EQ(c.get(kCash + "/interim-counts").body_json(), (json{{"counts", json::array()}, {"allowed", true}}));
  // No open session: the count is refused.
  auto closed = count("0", "");
  EXPECT_EQ(closed.status, 409);
  EXPECT_EQ(message(closed), kClosedText);

  ASSERT_EQ(open_cash(c, "100").status, 200);
  ASSERT_EQ(move_cash(c, "IN", "50").status, 200);
  const std::string id = new_id();
  // 10000 opening + 5000 in = 15000, equal to the count, so no note is needed.
  auto even = count("150", "", id);
  ASSERT_EQ(even.status, 200) << even.body;
  EXPECT_EQ(even.body_json()["counts"][0]["expectedMinor"], 15000);
  EXPECT_EQ(even.body_json()["counts"][0]["differenceMinor"], 0);
  EXPECT_EQ(even.body_json()["counts"][0]["countedBy"], "Demo Yönetici");
  // Same id again: still one count.
  EXPECT_EQ(count("150", "", id).body_json()["counts"].size(), 1u);
  // A difference of −1000 without a note is refused.
  auto short_note = count("140", "");
  EXPECT_EQ(short_note.status, 400);
  EXPECT_EQ(message(short_note), "Kasa farkı var, açıklama zorunlu.");
  auto noted = count("140", "vardiya devri");
  ASSERT_EQ(noted.status, 200);
  EXPECT_EQ(noted.body_json()["counts"][1]["differenceMinor"], -1000);
  // Counting left expectedMinor unchanged.
  EXPECT_EQ(session_of(c.get(kCash))["expectedMinor"], 15000);
  EXPECT_EQ(c.get(kCash + "/interim-counts").body_json()["counts"].size(), 2u);

  // Counting switched off in the settings; counts then get 409.
  ASSERT_EQ(change_settings(c, [](json& s) { s["optionalRules"]["allowInterimCount"] = false; }).status, 200);
  EXPECT_FALSE(c.get(kCash + "/interim-counts").body_json()["allowed"]);
  auto off = count("150", "");
  EXPECT_EQ(off.status, 409);
  EXPECT_EQ(message(off), "Ara kasa sayımı kapalı.");

  // A new session starts with no counts.
  ASSERT_EQ(close_cash(c, "150").status, 200);
  ASSERT_EQ(open_cash(c, "0").status, 200);
  EXPECT_EQ(c.get(kCash + "/interim-counts").body_json()["counts"], json::array());
}

// History days are Istanbul days (UTC+3), not UTC days.
TEST_P(CashRoutes, HistoryTakesWholeIstanbulDays) {
  Client c = working_client(demo_.owner.email, port());
  // Opened at 23:30 Istanbul time on the 14th (20:30 UTC).
  now_ = 1'800'000'000'000 - 11 * kHour - 30 * 60 * 1000;
  ASSERT_EQ(open_cash(c, "10").status, 200);
  ASSERT_EQ(close_cash(c, "10").status, 200);
  // Counted under the 14th, its Istanbul day, though UTC is also the 14th.
  EXPECT_EQ(history(c, "2027-01-14", "2027-01-14")["summary"]["total"], 1);
  // Nothing on the 15th, although the session lies within nine hours of the UTC start of the 15th.
  EXPECT_EQ(history(c, "2027-01-15", "2027-01-15")["summary"]["total"], 0);

  // A reversed range, a missing end, a date that does not exist and a non-ISO date are each
  // refused with its message.
  for (const auto& [query, text] : std::vector<std::pair<std::string, std::string>>{
           {"?from=2027-01-15&to=2027-01-14", "Başlangıç tarihi bitişten sonra olamaz."},
           {"?from=2027-01-15", "Geçerli bir tarih aralığı girin."},
           {"?from=2027-02-30&to=2027-03-01", "Geçerli bir tarih aralığı girin."},
           {"?from=15.01.2027&to=2027-01-15", "Geçerli bir tarih aralığı girin."}}) {
    auto a = c.get(kCash + "/history" + query);
    EXPECT_EQ(a.status, 400) << query;
    EXPECT_EQ(message(a), text) << query;
  }
}

// Runs every test above on SQLite and on PostgreSQL, naming each run by its database.
INSTANTIATE_TEST_SUITE_P(Databases, CashRoutes, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
