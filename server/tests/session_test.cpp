// Login, session, context, refresh, logout and recovery through real HTTP, on both databases.
#include <algorithm>
#include <thread>

#include "auth/recovery.h"
#include "support.h"

namespace velmor::test {
namespace {

using SessionTest = ServerFixture;

// Returns the first Set-Cookie line that starts with the name followed by "=", so one cookie can't
// match another whose name merely begins the same way; an empty string means the cookie was not
// set.
std::string cookie_line(const Answer& a, const std::string& name) {
  for (const auto& c : a.set_cookies())
    if (c.rfind(name + "=", 0) == 0) return c;
  return "";
}

// The e-mail is sent in mixed case with a trailing space and still yields 200, so login must trim
// it and ignore case before looking up the account.
TEST_P(SessionTest, LoginSetsCookiesAndAsksForAChoice) {
  Client c = client();
  auto a = login(c, "Owner@Demo.Velmor ");
  ASSERT_EQ(a.status, 200) << a.body;
  auto s = a.body_json();
  // With nothing chosen yet the session reports entry "choose" and a null selection; both change
  // once /auth/business/context succeeds.
  EXPECT_EQ(s["entry"], "choose");
  EXPECT_TRUE(s["selection"].is_null());
  EXPECT_EQ(s["profileName"], "Demo Yönetici");
  ASSERT_EQ(s["restaurants"].size(), 1u);
  const auto& r = s["restaurants"][0];
  EXPECT_EQ(r["code"], demo_.restaurant_code);
  EXPECT_EQ(r["code"].get<std::string>().size(), 5u);
  EXPECT_EQ(r["roleCode"], "owner");
  EXPECT_EQ(r["role"], "Yönetici");
  EXPECT_EQ(r["city"], "İstanbul");
  EXPECT_EQ(r["district"], "Kadıköy");
  ASSERT_EQ(r["branches"].size(), 2u);
  EXPECT_EQ(r["branches"][0]["name"], "Merkez Şube");
  EXPECT_EQ(r["branches"][0]["role"], "Yönetici");

  // The desktop host keeps only this exact cookie shape.
  for (const char* name : {"velmor_access", "velmor_refresh"}) {
    auto line = cookie_line(a, name);
    ASSERT_FALSE(line.empty()) << name;
    // The check is a substring search, so attribute order and the Max-Age value itself are left
    // free.
    for (const char* attr : {"; HttpOnly", "; Secure", "; SameSite=None", "; Path=/", "; Max-Age="})
      EXPECT_NE(line.find(attr), std::string::npos) << name << " lacks " << attr << ": " << line;
  }
  EXPECT_EQ(c.get("/auth/business/session").body_json()["entry"], "choose");
}

TEST_P(SessionTest, WrongCredentialsAre401WithoutCookies) {
  // Wrong password, unknown e-mail and empty fields all get the same 401 text and no cookies, so a
  // caller cannot tell which part was wrong or whether the account exists.
  struct Case {
    std::string email, password;
  } cases[] = {{"owner@demo.velmor", "yanlis-sifre"}, {"kimse@demo.velmor", kPassword}, {"", ""}};
  for (const auto& k : cases) {
    Client c = client();
    auto a = login(c, k.email, k.password);
    EXPECT_EQ(a.status, 401) << k.email;
    EXPECT_EQ(a.body_json()["message"], "E-posta veya şifre hatalı.");
    EXPECT_TRUE(a.set_cookies().empty());
  }
  Client c = client();
  // JSON of the wrong shape, or no JSON at all, is a 400 rather than a 401, so it is refused
  // before any credential check.
  auto bad = c.send(bhttp::verb::post, "/auth/business/login", "{\"email\": 5}");
  EXPECT_EQ(bad.status, 400);
  auto not_json = c.send(bhttp::verb::post, "/auth/business/login", "email=x");
  EXPECT_EQ(not_json.status, 400);
  EXPECT_EQ(c.get("/auth/business/session").status, 401);
}

TEST_P(SessionTest, ContextIsCheckedAndKeptInTheSession) {
  Client c = client();
  auto s = login(c, "owner@demo.velmor").body_json();
  std::string rid = s["restaurants"][0]["id"];
  std::string b1 = s["restaurants"][0]["branches"][0]["id"];
  std::string b2 = s["restaurants"][0]["branches"][1]["id"];

  // Unknown restaurant or branch, and a null branch where branches exist, are 403; a body without
  // restaurantId is malformed and gets 400. Every refusal must carry a message.
  struct Case {
    json body;
    int status;
  } refused[] = {
      {{{"restaurantId", "baska-restoran"}, {"branchId", b1}}, 403},
      {{{"restaurantId", rid}, {"branchId", "baska-sube"}}, 403},
      {{{"restaurantId", rid}, {"branchId", nullptr}}, 403},  // it has branches: one must be chosen
      {{{"branchId", b1}}, 400},
  };
  for (const auto& k : refused) {
    auto a = c.post("/auth/business/context", k.body);
    EXPECT_EQ(a.status, k.status) << k.body.dump();
    EXPECT_FALSE(a.body_json()["message"].get<std::string>().empty());
  }

  auto a = c.post("/auth/business/context", {{"restaurantId", rid}, {"branchId", b2}});
  ASSERT_EQ(a.status, 200) << a.body;
  EXPECT_EQ(a.body_json()["selection"], (json{{"restaurantId", rid}, {"branchId", b2}}));
  EXPECT_FALSE(a.body_json().contains("entry"));
  auto again = c.get("/auth/business/session").body_json();
  EXPECT_EQ(again["selection"]["branchId"], b2);

  // The waiter may use only the first branch.
  Client w = client();
  auto ws = login(w, "garson@demo.velmor").body_json();
  ASSERT_EQ(ws["restaurants"][0]["branches"].size(), 1u);
  EXPECT_EQ(ws["restaurants"][0]["roleCode"], "garson");
  // The second branch belongs to the same restaurant yet is refused, so the branch is checked
  // against the user's own access and not just the restaurant.
  EXPECT_EQ(w.post("/auth/business/context", {{"restaurantId", rid}, {"branchId", b2}}).status, 403);
  EXPECT_EQ(w.post("/auth/business/context", {{"restaurantId", rid}, {"branchId", b1}}).status, 200);
}

TEST_P(SessionTest, ExpiredAccessIsRenewedByRefresh) {
  Client c = client();
  auto s = login(c, "owner@demo.velmor").body_json();
  std::string rid = s["restaurants"][0]["id"], b1 = s["restaurants"][0]["branches"][0]["id"];
  ASSERT_EQ(c.post("/auth/business/context", {{"restaurantId", rid}, {"branchId", b1}}).status, 200);

  // After sixteen minutes the access cookie must have lapsed while the refresh cookie still works.
  advance_ms(16 * 60 * 1000);
  EXPECT_EQ(c.get("/auth/business/session").status, 401);
  // Refresh returns both cookies and the client replaces its pair; the selection made before
  // expiry survives, so the context belongs to the session, not the access token.
  auto r = c.post("/auth/business/refresh");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_FALSE(cookie_line(r, "velmor_access").empty());
  EXPECT_FALSE(cookie_line(r, "velmor_refresh").empty());
  auto again = c.get("/auth/business/session");
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.body_json()["selection"]["restaurantId"], rid);

  Client stranger = client();
  EXPECT_EQ(stranger.post("/auth/business/refresh").status, 401);
}

TEST_P(SessionTest, SimultaneousRefreshesBothSucceedButALaterReplayEndsTheSession) {
  Client c = client();
  login(c, "owner@demo.velmor");
  auto old_cookies = c.cookies;

  // Two requests of the same device refresh with the same token at the same moment.
  Client a = client(), b = client();
  // Both clients present the same refresh token. Each thread writes only its own Answer, and both
  // are read after join.
  a.cookies = b.cookies = old_cookies;
  Answer ra, rb;
  std::thread ta([&] { ra = a.post("/auth/business/refresh"); });
  std::thread tb([&] { rb = b.post("/auth/business/refresh"); });
  ta.join();
  tb.join();
  EXPECT_EQ(ra.status, 200) << ra.body;
  EXPECT_EQ(rb.status, 200) << rb.body;
  EXPECT_EQ(a.get("/auth/business/session").status, 200);
  EXPECT_EQ(b.get("/auth/business/session").status, 200);

  // After the grace window the old token is a replay.
  Client late = client();
  late.cookies = old_cookies;
  // The clock moves past the window allowed for simultaneous use before the copied token comes
  // back.
  advance_ms(31 * 1000);
  EXPECT_EQ(late.post("/auth/business/refresh").status, 401);
  // The replay ended the session for every token of it.
  EXPECT_EQ(a.get("/auth/business/session").status, 401);
  // Even the token client a got from its successful refresh is now refused: the replay revoked the
  // whole session.
  EXPECT_EQ(a.post("/auth/business/refresh").status, 401);
}

TEST_P(SessionTest, LogoutRevokesTheRefreshToken) {
  Client c = client();
  login(c, "owner@demo.velmor");
  // Logout empties c's cookies, so this copy is what lets a second client replay them.
  auto cookies = c.cookies;
  auto out = c.post("/auth/business/logout");
  EXPECT_EQ(out.status, 200);
  EXPECT_NE(cookie_line(out, "velmor_refresh").find("Max-Age=0"), std::string::npos);
  EXPECT_TRUE(c.cookies.empty());

  Client replay = client();
  replay.cookies = cookies;
  // The access cookie is refused at once, before it would expire on its own.
  EXPECT_EQ(replay.get("/auth/business/session").status, 401);
  EXPECT_EQ(replay.post("/auth/business/refresh").status, 401);
  // Logging out without a session still answers 2xx.
  EXPECT_EQ(client().post("/auth/business/logout").status, 200);
}

TEST_P(SessionTest, RecoveryTokenSetsANewPasswordOnce) {
  std::string user_id;
  db().transact([&](db::Tx& tx) { user_id = auth::find_user_by_email(tx, "owner@demo.velmor")->id; });
  auto& recovery = app_->services().recovery;
  std::string token = recovery.issue(user_id);
  auto link = auth::Recovery::link("http://127.0.0.1:3001/", token);
  EXPECT_EQ(link.rfind("http://127.0.0.1:3001/#type=recovery&access_token=", 0), 0u) << link;
  EXPECT_EQ(std::count(token.begin(), token.end(), '.'), 2);

  Client old_device = client();
  login(old_device, "owner@demo.velmor");

  Client c = client();
  // c holds no cookies here, so the bearer token is the only credential the password change can
  // use.
  auto bearer = [&](const std::string& t, const std::string& password) {
    return c.send(bhttp::verb::post, "/auth/business/password", json{{"password", password}}.dump(),
                  {{"authorization", "Bearer " + t}});
  };
  EXPECT_EQ(bearer(token, "kisa").status, 400);  // too short; the token stays usable
  std::string tampered = token;
  // An 'A' becomes 'B' and anything else becomes 'A', so the tampered token always differs in
  // exactly one character.
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(bearer(tampered, "yeni-sifre-456").status, 400);
  EXPECT_EQ(bearer("a.b.c", "yeni-sifre-456").status, 400);

  auto ok = bearer(token, "yeni-sifre-456");
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(bearer(token, "baska-sifre-789").status, 400);  // single use
  EXPECT_EQ(login(c, "owner@demo.velmor").status, 401);
  EXPECT_EQ(login(c, "owner@demo.velmor", "yeni-sifre-456").status, 200);
  // Logins made with the old password are over.
  EXPECT_EQ(old_device.get("/auth/business/session").status, 401);

  std::string expiring = recovery.issue(user_id);
  advance_ms(auth::Recovery::kLifetimeMs + 1000);
  EXPECT_EQ(bearer(expiring, "yeni-sifre-789").status, 400);
  // A message, when present, must stay within 200 characters and never mention "token"; answers
  // without one are skipped.
  for (const auto& m : {ok.body_json(), bearer(expiring, "x").body_json()}) {
    if (!m.contains("message")) continue;
    auto text = m["message"].get<std::string>();
    EXPECT_LE(text.size(), 200u);
    EXPECT_EQ(text.find("token"), std::string::npos);
  }
}

TEST_P(SessionTest, RememberMustBeTrueOrFalse) {
  // String, null, number and object values are each refused with the same text and no cookies;
  // only a JSON boolean passes.
  for (const json& remember : {json("yes"), json(nullptr), json(1), json::object()}) {
    Client c = client();
    auto a = c.post("/auth/business/login", {{"email", "owner@demo.velmor"}, {"password", kPassword}, {"remember", remember}});
    EXPECT_EQ(a.status, 400) << remember.dump();
    EXPECT_EQ(a.body_json()["message"], "Geçersiz giriş isteği: \"remember\" true ya da false olmalı.");
    EXPECT_TRUE(a.set_cookies().empty());
  }
  for (bool remember : {true, false}) {
    Client c = client();
    EXPECT_EQ(c.post("/auth/business/login", {{"email", "owner@demo.velmor"}, {"password", kPassword}, {"remember", remember}})
                  .status,
              200);
  }
}

// Wrong passwords sent at once: each is counted before it is checked, so exactly as many
// are checked as the limit allows.
TEST_P(SessionTest, ConcurrentWrongPasswordsGetOnlyTheAllowedChecks) {
  std::vector<int> statuses(24);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < statuses.size(); ++i)
    threads.emplace_back([&, i] {
      Client c = client();
      statuses[i] = login(c, "owner@demo.velmor", "yanlis-" + std::to_string(i)).status;
    });
  for (auto& t : threads) t.join();
  // Five wrong passwords get checked and fail with 401; the other nineteen are refused with 429,
  // making twenty-four in all.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), 5);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), 19);
}

// Every test client is 127.0.0.1; without a trusted proxy, X-Forwarded-For names nobody.
TEST_P(SessionTest, ForwardedForFromAnUntrustedPeerIsIgnored) {
  Client stranger = client();
  // With no trusted proxy this header is ignored, so the failures count against the loopback peer
  // and the owner account.
  stranger.headers["X-Forwarded-For"] = "203.0.113.5";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login(stranger, "owner@demo.velmor", "yanlis").status, 401);
  Client owner = client();
  owner.headers["X-Forwarded-For"] = "198.51.100.7";
  // The other forwarded address changes nothing: it is the same peer and the same account after
  // five failures, so even the right password is refused.
  EXPECT_EQ(login(owner, "owner@demo.velmor").status, 429);
}

TEST_P(SessionTest, FailedLoginsAreLimitedPerAccountAndPerAddress) {
  Client c = client();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login(c, "owner@demo.velmor", "yanlis").status, 401);
  // Refused with 429 although the password is right, so the block is applied before the password
  // is checked.
  auto blocked = login(c, "owner@demo.velmor");
  EXPECT_EQ(blocked.status, 429);
  EXPECT_FALSE(blocked.body_json()["message"].get<std::string>().empty());
  // Another account from the same address is not blocked yet.
  EXPECT_EQ(login(c, "garson@demo.velmor").status, 200);

  advance_ms(15 * 60 * 1000 + 1);
  EXPECT_EQ(login(c, "owner@demo.velmor").status, 200);

  // Each unknown account fails only once, but together the failures reach the address's limit,
  // after which even the waiter's correct login is refused.
  for (int i = 0; i < 30; ++i) login(c, "kimse" + std::to_string(i) + "@demo.velmor", "yanlis");
  EXPECT_EQ(login(c, "garson@demo.velmor").status, 429);
}

INSTANTIATE_TEST_SUITE_P(Databases, SessionTest, ::testing::Values("sqlite", "postgres"), db_name);

// Behind a TLS proxy on 127.0.0.1 that names each client in X-Forwarded-For.
class LoginBehindProxy : public ServerFixture {
protected:
  // Trusting the loopback peer makes the server take each test client's address from
  // X-Forwarded-For.
  void configure(app::Config& config) override { config.trusted_proxies = {"127.0.0.1"}; }
  Client from(const std::string& address) {
    Client c = client();
    c.headers["X-Forwarded-For"] = address;
    return c;
  }
};

TEST_P(LoginBehindProxy, AStrangerCannotLockTheOwnerOut) {
  // A stranger who knows the owner's e-mail tries passwords, many at once.
  std::vector<int> statuses(24);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < statuses.size(); ++i)
    threads.emplace_back([&, i] {
      Client c = from("203.0.113.5");
      statuses[i] = login(c, "owner@demo.velmor", "yanlis-" + std::to_string(i)).status;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 401), 5);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 429), 19);
  // The stranger's address stays refused, even with the right password...
  Client stranger = from("203.0.113.5");
  EXPECT_EQ(login(stranger, "owner@demo.velmor").status, 429);
  // ...but the owner, from the restaurant's own address, still logs in (a little slower).
  Client owner = from("198.51.100.7");
  auto a = login(owner, "owner@demo.velmor");
  EXPECT_EQ(a.status, 200) << a.body;
  // A client cannot pretend to be a proxy: the entry the trusted proxy added counts.
  Client pretender = client();
  // The trusted proxy appended the rightmost entry, so that one counts; it is the refused address,
  // and the leftmost entry, written by the client itself, is ignored.
  pretender.headers["X-Forwarded-For"] = "198.51.100.7, 203.0.113.5";
  EXPECT_EQ(login(pretender, "owner@demo.velmor").status, 429);
}

INSTANTIATE_TEST_SUITE_P(Databases, LoginBehindProxy, ::testing::Values("sqlite", "postgres"), db_name);

}  // namespace
}  // namespace velmor::test
