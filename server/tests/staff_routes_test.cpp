// Staff PINs through real HTTP, on both databases: own PIN and unlock, uniqueness,
// the manager PIN, owner-only management, the owner's fixed role, the unlock rate
// limit, restaurant isolation, and a new user logging in with e-mail and password.
#include "app/admin.h"
#include "support.h"

namespace velmor::test {
namespace {

const std::string kStaff = "/auth/business/staff";

// Sends the body with PATCH; since the dumped JSON is never empty, send also sets the JSON content
// type.
Answer patch(Client& c, const std::string& target, const json& body) {
  return c.send(bhttp::verb::patch, target, body.dump());
}

// Yields "" when there is no message field, so texts can be compared without checking for the key.
std::string message(const Answer& a) { return a.body_json().value("message", ""); }

class StaffRoutes : public ServerFixture {
protected:
  // The base SetUp may skip when PostgreSQL is not configured, or fail fatally; then no database
  // exists and the second business must not be added.
  void SetUp() override {
    ServerFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    add_other_business();
  }

  // A complete, valid waiter body; the default manager PIN is the one tests give the owner first,
  // and tests replace single fields to provoke one refusal at a time.
  json new_user(const std::string& email, const std::string& pin, const std::string& manager_pin = "1111") {
    return {{"name", "Ayşe Kaya"}, {"email", email},     {"password", "garson-sifre"},
            {"roleCode", "garson"}, {"pin", pin},         {"managerPin", manager_pin}};
  }

  // Searches the list as this client sees it, so "" means either an unknown e-mail or a user this
  // client may not list.
  std::string user_id_of(Client& c, const std::string& email) {
    const json list = c.get(kStaff).body_json();
    for (const auto& u : list["users"])
      if (u["email"] == email) return u["userId"];
    return "";
  }
};

TEST_P(StaffRoutes, OwnerSetsOwnPinAndUnlocksWithIt) {
  Client owner = working_client(demo_.owner.email, port());
  auto list = owner.get(kStaff);
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_TRUE(list.body_json()["canManage"]);
  EXPECT_FALSE(list.body_json()["me"]["hasPin"]);

  EXPECT_EQ(owner.post(kStaff + "/pin", {{"pin", "12a4"}}).status, 400);
  ASSERT_EQ(owner.post(kStaff + "/pin", {{"pin", "1111"}}).status, 200);
  EXPECT_TRUE(owner.get(kStaff).body_json()["me"]["hasPin"]);

  auto ok = owner.post(kStaff + "/unlock", {{"pin", "1111"}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.body_json()["roleCode"], "owner");
  EXPECT_EQ(ok.body_json()["roleName"], "Yönetici");

  auto wrong = owner.post(kStaff + "/unlock", {{"pin", "9999"}});
  EXPECT_EQ(wrong.status, 400);
  EXPECT_EQ(message(wrong), "Pin hatalı.");

  // Never stored in clear.
  for (const auto& r : db().query("SELECT pin_key, pin_hash FROM staff_pins")) {
    // Reads the table directly: neither the lookup key nor the hash may contain the PIN text
    // itself.
    EXPECT_EQ(r.text("pin_key").find("1111"), std::string::npos);
    EXPECT_EQ(r.text("pin_hash").find("1111"), std::string::npos);
  }
}

TEST_P(StaffRoutes, CreatedUserUnlocksAndLogsInAndPinsStayUnique) {
  Client owner = working_client(demo_.owner.email, port());
  ASSERT_EQ(owner.post(kStaff + "/pin", {{"pin", "1111"}}).status, 200);

  // The owner already holds 1111, which is also the manager PIN in this body, so the new user
  // cannot take it.
  auto taken = owner.post(kStaff, new_user("ayse@demo.velmor", "1111"));
  EXPECT_EQ(taken.status, 409);
  EXPECT_EQ(message(taken), "Bu pin başka bir kullanıcıda kayıtlı. Farklı bir pin belirleyin.");

  auto made = owner.post(kStaff, new_user("ayse@demo.velmor", "2468"));
  ASSERT_EQ(made.status, 201) << made.body;
  auto id = user_id_of(owner, "ayse@demo.velmor");
  ASSERT_FALSE(id.empty());

  // Without userId the new PIN counts as taken; with that user's own id it does not, so an edit
  // can keep the current PIN.
  EXPECT_TRUE(owner.post(kStaff + "/pin-check", {{"pin", "2468"}}).body_json()["taken"]);
  EXPECT_FALSE(owner.post(kStaff + "/pin-check", {{"pin", "2468"}, {"userId", id}}).body_json()["taken"]);
  EXPECT_FALSE(owner.post(kStaff + "/pin-check", {{"pin", "3579"}}).body_json()["taken"]);
  EXPECT_EQ(owner.post(kStaff + "/pin", {{"pin", "2468"}}).status, 409);

  auto who = owner.post(kStaff + "/unlock", {{"pin", "2468"}});
  ASSERT_EQ(who.status, 200) << who.body;
  EXPECT_EQ(who.body_json()["name"], "Ayşe Kaya");
  EXPECT_EQ(who.body_json()["roleCode"], "garson");

  // The new account logs in; it sees the list without managing and may not manage.
  Client ayse = working_client("ayse@demo.velmor", port(), "garson-sifre");
  auto seen = ayse.get(kStaff).body_json();
  EXPECT_FALSE(seen["canManage"]);
  EXPECT_EQ(seen["me"]["userId"], id);
  // A non-manager's user list is empty, while "me" still names its own account.
  EXPECT_TRUE(seen["users"].empty());
  EXPECT_EQ(ayse.post(kStaff, new_user("x@demo.velmor", "5555")).status, 403);
  EXPECT_EQ(ayse.post(kStaff + "/pin-check", {{"pin", "1111"}}).status, 403);
  EXPECT_EQ(ayse.post(kStaff + "/unlock", {{"pin", "2468"}}).status, 200);

  // PIN moved: the old one no longer unlocks.
  ASSERT_EQ(patch(owner, kStaff + "/" + id,
                  {{"name", "Ayşe Kaya"}, {"email", "ayse@demo.velmor"}, {"pin", "3579"}, {"managerPin", "1111"}})
                .status,
            200);
  EXPECT_EQ(owner.post(kStaff + "/unlock", {{"pin", "2468"}}).status, 400);
  EXPECT_EQ(owner.post(kStaff + "/unlock", {{"pin", "3579"}}).status, 200);
}

TEST_P(StaffRoutes, ManagerPinAndFieldChecksRefuseWithTheirTexts) {
  Client owner = working_client(demo_.owner.email, port());
  // Before the owner has a PIN, creation is refused with this text; only the message is checked.
  auto missing = owner.post(kStaff, new_user("a@demo.velmor", "2468"));
  EXPECT_EQ(message(missing), "Önce kendi giriş pininizi tanımlayın.");
  ASSERT_EQ(owner.post(kStaff + "/pin", {{"pin", "1111"}}).status, 200);

  struct Case {
    json change;
    int status;
    std::string text;
  };
  // update overwrites one field of a valid body, so each refusal comes from that field alone:
  // {"managerPin": "12"} replaces "1111" and draws the length message, not the wrong-PIN one.
  const std::vector<Case> cases = {
      {{{"managerPin", "2222"}}, 403, "Yönetici pini hatalı."},
      {{{"managerPin", "12"}}, 400, "Yönetici pini 4 haneli olmalı."},
      {{{"name", " A "}}, 400, "Ad soyad yazın."},
      {{{"password", "kisa"}}, 400, "Şifre en az 8 karakter olmalı."},
      {{{"pin", ""}}, 400, "Pin 4 haneli sayı olmalı."},
      {{{"roleCode", "owner"}}, 400, "Geçersiz rol."},
      {{{"email", demo_.waiter.email}}, 409, "Bu e-posta ile kayıtlı bir kullanıcı var."},
  };
  for (const auto& c : cases) {
    json body = new_user("b@demo.velmor", "2468");
    body.update(c.change);
    auto a = owner.post(kStaff, body);
    EXPECT_EQ(a.status, c.status) << c.change.dump() << a.body;
    EXPECT_EQ(message(a), c.text) << c.change.dump();
  }
  EXPECT_EQ(user_id_of(owner, "b@demo.velmor"), "");
}

TEST_P(StaffRoutes, OwnersRoleCannotChange) {
  Client owner = working_client(demo_.owner.email, port());
  ASSERT_EQ(owner.post(kStaff + "/pin", {{"pin", "1111"}}).status, 200);
  auto me = owner.get(kStaff).body_json()["me"];
  json body = {{"name", me["name"]}, {"email", me["email"]}, {"roleCode", "garson"}, {"managerPin", "1111"}};
  auto refused = patch(owner, kStaff + "/" + me["userId"].get<std::string>(), body);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(message(refused), "Yöneticinin rolü değiştirilemez.");
  body.erase("roleCode");
  body["name"] = "Demo Sahibi";
  ASSERT_EQ(patch(owner, kStaff + "/" + me["userId"].get<std::string>(), body).status, 200);
  auto after = owner.get(kStaff).body_json()["me"];
  EXPECT_EQ(after["roleCode"], "owner");
  EXPECT_EQ(after["name"], "Demo Sahibi");
}

TEST_P(StaffRoutes, WrongUnlocksAreLimitedPerDevice) {
  Client owner = working_client(demo_.owner.email, port());
  ASSERT_EQ(owner.post(kStaff + "/pin", {{"pin", "1111"}}).status, 200);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(owner.post(kStaff + "/unlock", {{"pin", "9999"}}).status, 400);
  // The eleventh try is refused with 429 even with the right PIN.
  auto limited = owner.post(kStaff + "/unlock", {{"pin", "1111"}});
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(message(limited), "Çok fazla yanlış pin denendi. Birkaç dakika sonra tekrar deneyin.");
  // Another restaurant's terminal is not affected.
  Client other = working_client("sahip@karsi.example", port());
  ASSERT_EQ(other.post(kStaff + "/pin", {{"pin", "1111"}}).status, 200);
  EXPECT_EQ(other.post(kStaff + "/unlock", {{"pin", "1111"}}).status, 200);
  advance_ms(5 * 60 * 1000 + 1);
  EXPECT_EQ(owner.post(kStaff + "/unlock", {{"pin", "1111"}}).status, 200);
}

TEST_P(StaffRoutes, EveryPinTryCountsEvenTheRightOne) {
  Client owner = working_client(demo_.owner.email, port());
  ASSERT_EQ(owner.post(kStaff + "/pin", {{"pin", "1111"}}).status, 200);
  // Twenty correct unlocks with the clock standing still pass; the twenty-first gets a different
  // text, so correct tries have a per-minute limit of their own.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(owner.post(kStaff + "/unlock", {{"pin", "1111"}}).status, 200) << i;
  auto looped = owner.post(kStaff + "/unlock", {{"pin", "1111"}});
  EXPECT_EQ(looped.status, 429);
  EXPECT_EQ(message(looped), "Çok sık pin denendi. Bir dakika sonra tekrar deneyin.");
  // pin-check answers the same question, so it draws on the same allowance.
  EXPECT_EQ(owner.post(kStaff + "/pin-check", {{"pin", "2222"}}).status, 429);
  // Another login session of the same computer has its own minute.
  Client other_session = working_client(demo_.owner.email, port());
  // A second login of the same owner has its own allowance, so the limit belongs to the login
  // session, not the account.
  EXPECT_EQ(other_session.post(kStaff + "/unlock", {{"pin", "1111"}}).status, 200);
  advance_ms(60 * 1000);
  EXPECT_EQ(owner.post(kStaff + "/unlock", {{"pin", "1111"}}).status, 200);
}

TEST_P(StaffRoutes, PinChecksOfFreePinsCountLikeWrongPins) {
  Client owner = working_client(demo_.owner.email, port());
  ASSERT_EQ(owner.post(kStaff + "/pin", {{"pin", "1111"}}).status, 200);
  // The waiter gets a PIN the test doesn't know, so the loop counts taken answers instead of
  // assuming where the PIN lies.
  app::assign_new_pin(db(), demo_.restaurant_code, demo_.waiter.email, now_);
  int taken = 0, answered = 0;
  for (int pin = 1000; pin < 1040; ++pin) {
    auto a = owner.post(kStaff + "/pin-check", {{"pin", std::to_string(pin)}});
    if (a.status != 200) {
      EXPECT_EQ(a.status, 429);
      EXPECT_EQ(message(a), "Çok fazla yanlış pin denendi. Birkaç dakika sonra tekrar deneyin.");
      break;
    }
    ++answered;
    if (a.body_json()["taken"]) ++taken;
  }
  // Ten free PINs, plus whatever taken ones lay between them: no sweep of the PIN space.
  EXPECT_EQ(answered - taken, 10);
}

TEST_P(StaffRoutes, AnotherBusinesssEmailIsAddedWithoutTellingItExists) {
  Client owner = working_client(demo_.owner.email, port());
  ASSERT_EQ(owner.post(kStaff + "/pin", {{"pin", "1111"}}).status, 200);
  // A brand-new e-mail and one from another business get the same status and the same body, so the
  // answer reveals nothing about the e-mail existing.
  auto fresh = owner.post(kStaff, new_user("yeni@demo.velmor", "2468"));
  auto known = owner.post(kStaff, new_user(kOtherOwner, "3579"));
  EXPECT_EQ(fresh.status, 201) << fresh.body;
  EXPECT_EQ(known.status, fresh.status) << known.body;
  EXPECT_EQ(known.body, fresh.body);
  // The account joins with its role, keeping its own password and its other business.
  Client them = client();
  // The added account keeps its own password; the one written in the creation body does not work
  // for it.
  ASSERT_EQ(login(them, kOtherOwner).status, 200);
  Client guessed = client();
  EXPECT_EQ(login(guessed, kOtherOwner, "garson-sifre").status, 401);
  EXPECT_EQ(them.get("/auth/business/session").body_json()["restaurants"].size(), 2u);
  // The restaurant's own people it may know about.
  auto again = owner.post(kStaff, new_user(kOtherOwner, "4680"));
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(message(again), "Bu e-posta ile kayıtlı bir kullanıcı var.");
}

TEST_P(StaffRoutes, RestaurantsAreIsolated) {
  Client owner = working_client(demo_.owner.email, port());
  Client other = working_client("sahip@karsi.example", port());
  ASSERT_EQ(owner.post(kStaff + "/pin", {{"pin", "1111"}}).status, 200);
  // The same PIN is free in another restaurant, and does not unlock there as our owner.
  EXPECT_FALSE(other.post(kStaff + "/pin-check", {{"pin", "1111"}}).body_json()["taken"]);
  EXPECT_EQ(other.post(kStaff + "/unlock", {{"pin", "1111"}}).status, 400);
  ASSERT_EQ(other.post(kStaff + "/pin", {{"pin", "1111"}}).status, 200);
  EXPECT_EQ(other.post(kStaff + "/unlock", {{"pin", "1111"}}).body_json()["name"], "Karşı Sahibi");
  // Another restaurant's owner cannot edit our users.
  auto our_waiter = user_id_of(owner, demo_.waiter.email);
  ASSERT_FALSE(our_waiter.empty());
  auto refused = patch(other, kStaff + "/" + our_waiter,
                       {{"name", "X Y"}, {"email", demo_.waiter.email}, {"managerPin", "1111"}});
  // Editing our waiter from the other restaurant gets 404, as if no such user existed there.
  EXPECT_EQ(refused.status, 404);
  const json theirs = other.get(kStaff).body_json();
  for (const auto& u : theirs["users"]) EXPECT_NE(u["userId"], our_waiter);
}

INSTANTIATE_TEST_SUITE_P(Databases, StaffRoutes, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
