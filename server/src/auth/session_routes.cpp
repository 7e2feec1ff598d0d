/*
 * Serves the business login API: password login, reading and switching the selected restaurant and
 * branch, refreshing and ending cookie sessions, and setting a new password from a recovery link.
 * register_session_routes also installs the router's authenticator, which turns the access cookie
 * into a principal and, given a valid operator header, marks it owner_unlocked. Login and password
 * setting run on the services' hashing pool, so Argon2 never blocks a network thread. Login is
 * also delayed per account by its recent failures.
 */
#include "auth/session_routes.h"

#include <algorithm>
#include <chrono>

#include "auth/accounts.h"
#include "auth/crypto.h"

namespace velmor::auth {

using namespace velmor::http;

namespace {

void set_login_cookies(Response& res, const CookiePolicy& policy, const IssuedTokens& t) {
  add_set_cookie(res, make_cookie(policy, kAccessCookie, t.access, t.access_max_age_s));
  add_set_cookie(res, make_cookie(policy, kRefreshCookie, t.refresh, t.refresh_max_age_s));
}

void clear_login_cookies(Response& res, const CookiePolicy& policy) {
  // A cookie with an empty value and a max age of 0 tells the browser to delete it.
  add_set_cookie(res, make_cookie(policy, kAccessCookie, "", 0));
  add_set_cookie(res, make_cookie(policy, kRefreshCookie, "", 0));
}

// Verifying an unknown account costs as much as a known one.
const std::string& decoy_hash() {
  // Built once, on first use, from a random password that no one knows.
  static const std::string hash = hash_password(random_token(16));
  return hash;
}

constexpr const char* kBadLink = "Bağlantının süresi dolmuş veya geçersiz. Yeni bir bağlantı isteyin.";

struct LoginRequest {
  std::string email, password;
  // remember defaults to true when the body leaves it out.
  bool remember = true;
};

LoginRequest read_login(const RequestContext& ctx) {
  auto body = ctx.json_body();
  if (!body["email"].is_string() || !body["password"].is_string())
    throw HttpError(Status::bad_request, "E-posta ve şifre gerekli.");
  LoginRequest r{normalize_email(body["email"].get<std::string>()), body["password"].get<std::string>()};
  if (body.contains("remember")) {
    if (!body["remember"].is_boolean()) throw HttpError(Status::bad_request, "Geçersiz giriş isteği: \"remember\" true ya da false olmalı.");
    r.remember = body["remember"].get<bool>();
  }
  return r;
}

std::string account_key(const std::string& email) { return "login:" + email; }

// Wrong passwords for an account from anywhere slow every login of it down, doubling
// from the fifth on, up to a few seconds; they never refuse it.
std::chrono::milliseconds login_delay(app::Services& s, const std::string& email) {
  const int failures = s.login_failures_by_account.count(account_key(email), s.now());
  if (failures < 5) return std::chrono::milliseconds(0);
  // Example: 4 failures give no delay, 5 give 250 ms, 6 give 500 ms, and 9 or more stop at 4000
  // ms.
  return std::chrono::milliseconds(250 << std::min(failures - 5, 4));
}

Response login(app::Services& s, RequestContext& ctx) {
  const auto request = read_login(ctx);
  const auto& email = request.email;
  auto now = s.now();
  const std::string pair_key = account_key(email) + "|" + ctx.remote_address;
  const std::string address_key = "login-ip:" + ctx.remote_address;
  // Counted before checking, in one step each, so concurrent tries get no extra checks.
  const char* const too_many = "Çok fazla hatalı giriş denemesi. Lütfen 15 dakika sonra tekrar deneyin.";
  // A refused pair or address stops the login before any password is checked. When the address
  // refuses, the pair count just taken is forgiven, so the refused try does not count against the
  // pair.
  if (!s.login_failures_by_pair.try_record(pair_key, now)) throw HttpError(Status::too_many_requests, too_many);
  if (!s.login_failures_by_address.try_record(address_key, now)) {
    s.login_failures_by_pair.forgive(pair_key);
    throw HttpError(Status::too_many_requests, too_many);
  }

  std::optional<User> user;
  s.db.transact([&](db::Tx& tx) { user = find_user_by_email(tx, email); });
  const auto& password = request.password;
  // An unknown e-mail still pays for one Argon2 check against the decoy and then counts as a
  // failure, so timing does not tell known accounts from unknown ones.
  bool ok = user ? verify_password(user->password_hash, password) : (verify_password(decoy_hash(), password), false);
  if (!ok) {
    // Only the account counter records the failure here; the pair and address counters already
    // counted this try above.
    s.login_failures_by_account.record_failure(account_key(email), now);
    throw HttpError(Status::unauthorized, "E-posta veya şifre hatalı.");
  }
  // On success the pair and account counts are cleared, while the address only gets this one try
  // back, so other failures from the same address still count.
  s.login_failures_by_pair.reset(pair_key);
  s.login_failures_by_address.forgive(address_key);
  s.login_failures_by_account.reset(account_key(email));
  const bool remember = request.remember;

  IssuedTokens tokens;
  json record;
  s.db.transact([&](db::Tx& tx) {
    tokens = s.sessions.create(tx, user->id, remember);
    // There is no selection yet, so a user with restaurants gets entry "choose".
    record = session_record(tx, user->id, std::nullopt);
  });
  auto res = json_response(Status::ok, record);
  set_login_cookies(res, s.cookies, tokens);
  return res;
}

Response session(app::Services& s, RequestContext& ctx) {
  json record;
  s.db.transact([&](db::Tx& tx) {
    // session_record checks the stored selection again and drops it from the answer if it is no
    // longer allowed.
    record = session_record(tx, ctx.principal->user_id, s.sessions.selection(tx, ctx.principal->session_id));
  });
  return json_response(Status::ok, record);
}

Response context(app::Services& s, RequestContext& ctx) {
  auto body = ctx.json_body();
  if (!body["restaurantId"].is_string()) throw HttpError(Status::bad_request, "İşletme seçilmedi.");
  Selection selection{body["restaurantId"].get<std::string>(), std::nullopt};
  if (body.contains("branchId") && !body["branchId"].is_null()) {
    if (!body["branchId"].is_string()) throw HttpError(Status::bad_request, "Geçersiz şube.");
    selection.branch_id = body["branchId"].get<std::string>();
  }
  json record;
  s.db.transact([&](db::Tx& tx) {
    const auto& user_id = ctx.principal->user_id;
    // Membership is checked on its own first, so a foreign restaurant and a wrong branch get
    // different messages.
    bool member = !tx.query("SELECT m.role_code FROM memberships m JOIN restaurants r ON r.id = m.restaurant_id "
                            "WHERE m.user_id = $1 AND m.restaurant_id = $2 AND m.active = 1 AND r.active = 1",
                            {user_id, selection.restaurant_id})
                       .empty();
    if (!member) throw HttpError(Status::forbidden, "Bu işletme için yetkiniz yok.");
    if (!role_in(tx, user_id, selection.restaurant_id, selection.branch_id))
      throw HttpError(Status::forbidden, selection.branch_id ? "Bu şube için yetkiniz yok." : "Lütfen bir şube seçin.");
    // The selection is saved only after role_in accepts it.
    s.sessions.set_selection(tx, ctx.principal->session_id, selection);
    record = session_record(tx, user_id, selection);
  });
  return json_response(Status::ok, record);
}

Response refresh(app::Services& s, RequestContext& ctx) {
  auto token = read_cookie(ctx.request, kRefreshCookie);
  auto tokens = token && !token->empty() ? s.sessions.refresh(*token) : std::nullopt;
  // A missing or empty cookie and a refused refresh both answer 401 and clear both cookies.
  if (!tokens) {
    auto res = error_response(Status::unauthorized, "Oturum açılmamış.");
    clear_login_cookies(res, s.cookies);
    return res;
  }
  auto res = json_response(Status::ok, json{{"ok", true}});
  set_login_cookies(res, s.cookies, *tokens);
  return res;
}

Response logout(app::Services& s, RequestContext& ctx) {
  // Revokes whichever cookies are present and always answers ok with cleared cookies, even when
  // nobody is logged in.
  s.sessions.revoke(read_cookie(ctx.request, kAccessCookie), read_cookie(ctx.request, kRefreshCookie));
  auto res = json_response(Status::ok, json{{"ok", true}});
  clear_login_cookies(res, s.cookies);
  return res;
}

Response new_password(app::Services& s, RequestContext& ctx) {
  std::string_view auth = ctx.request[bhttp::field::authorization];
  constexpr std::string_view bearer = "Bearer ";
  // Every token that fails any check gets the same expired-or-invalid message.
  if (auth.substr(0, bearer.size()) != bearer) throw HttpError(Status::bad_request, kBadLink);
  auto claims = s.recovery.verify(std::string(auth.substr(bearer.size())));
  if (!claims) throw HttpError(Status::bad_request, kBadLink);
  auto body = ctx.json_body();
  if (!body["password"].is_string()) throw HttpError(Status::bad_request, "Yeni şifre gerekli.");
  std::string password = body["password"].get<std::string>();
  // Length is counted in bytes, so multi-byte letters such as Turkish ones reach the 8 limit with
  // fewer characters.
  if (password.size() < 8) throw HttpError(Status::bad_request, "Şifre en az 8 karakter olmalı.");
  if (password.size() > 256) throw HttpError(Status::bad_request, "Şifre çok uzun.");
  // Hashed before the transaction starts, so the slow Argon2 step runs outside it.
  std::string hash = hash_password(password);
  std::optional<User> user;
  s.db.transact([&](db::Tx& tx) {
    user = find_user(tx, claims->user_id);
    // use() runs in this transaction, so a second request with the same token fails here.
    if (!user || !s.recovery.use(tx, *claims)) throw HttpError(Status::bad_request, kBadLink);
    set_password_hash(tx, user->id, hash);
    // A new password ends every login made with the old one.
    s.sessions.revoke_all_for_user(tx, user->id);
  });
  // Clears the slow-down that wrong guesses at the old password built up.
  s.login_failures_by_account.reset(account_key(user->email));
  return json_response(Status::ok, json{{"ok", true}});
}

}  // namespace

void register_session_routes(Router& router, app::Services& s) {
  router.set_authenticator([&s](const Request& req) -> std::optional<Principal> {
    auto token = read_cookie(req, kAccessCookie);
    if (!token || token->empty()) return std::nullopt;
    auto principal = s.sessions.authenticate(*token);
    std::string_view operator_token = req[kOperatorHeader];
    // Operator tokens are checked only for a principal with a restaurant scope and a non-empty
    // header; otherwise owner_unlocked is left as it was.
    if (principal && principal->scope && !operator_token.empty())
      principal->owner_unlocked =
          s.operator_tokens.valid(operator_token, principal->session_id, principal->scope->restaurant_id);
    return principal;
  });

  router.add(Verb::get, "/health", {Access::open}, [](RequestContext&) {
    return json_response(Status::ok, json{{"ok", true}});
  });
  // Password checks run on the hashing pool, after the account's slow-down if any.
  router.add_async(Verb::post, "/auth/business/login", {Access::open},
                   [&s](std::shared_ptr<RequestContext> ctx, Respond respond) {
                     auto delay = std::chrono::milliseconds(0);
                     try {
                       // The body is parsed here only to find the account's delay. A bad body is
                       // ignored here so that login() rejects it with the proper error.
                       delay = login_delay(s, read_login(*ctx).email);
                     } catch (const HttpError&) {
                       // login() answers it
                     }
                     // ctx is a shared pointer captured by value, which keeps the request alive
                     // until the pooled work answers.
                     s.hashing.post_after(delay, [&s, ctx, respond = std::move(respond)] {
                       respond(run_handler([&s](RequestContext& c) { return login(s, c); }, *ctx));
                     });
                   });
  router.add(Verb::get, "/auth/business/session", {Access::session}, [&s](RequestContext& c) { return session(s, c); });
  router.add(Verb::post, "/auth/business/context", {Access::session}, [&s](RequestContext& c) { return context(s, c); });
  router.add(Verb::post, "/auth/business/refresh", {Access::open}, [&s](RequestContext& c) { return refresh(s, c); });
  router.add(Verb::post, "/auth/business/logout", {Access::open}, [&s](RequestContext& c) { return logout(s, c); });
  // Runs on the hashing pool because new_password calls Argon2.
  router.add_on(s.hashing, Verb::post, "/auth/business/password", {Access::open},
                [&s](RequestContext& c) { return new_password(s, c); });
}

}  // namespace velmor::auth
