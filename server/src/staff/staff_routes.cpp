/*
 * Serves a restaurant's staff endpoints through one shared Staff object, which holds the PIN book
 * and three in-memory rate limiters. Each handler that checks a PIN first takes an attempt. The
 * attempt counts against the per-minute limit and holds wrong-try slots for the session and for
 * the address. The handler then reads the database inside a transaction and runs Argon2
 * verification outside it, forgiving the wrong-try slots once the PIN proves right. Owner-only
 * handlers validate the body, check the manager PIN and compute hashes before opening the write
 * transaction. register_staff_routes binds the handlers to paths and sends the hashing ones to the
 * hashing pool.
 */
#include "staff/staff_routes.h"

#include <memory>

#include "auth/accounts.h"
#include "auth/crypto.h"
#include "auth/recovery.h"
#include "http/text.h"
#include "staff/staff_pins.h"

namespace velmor::staff {

using http::Access;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;
using http::trimmed;
using http::utf8_length;
using http::Verb;
using json = nlohmann::json;

namespace {

// These messages are sent to clients as the HttpError text of each refusal.
const char* const kPinFormat = "Pin 4 haneli sayı olmalı.";
const char* const kPinTaken = "Bu pin başka bir kullanıcıda kayıtlı. Farklı bir pin belirleyin.";
const char* const kWrongPin = "Pin hatalı.";
const char* const kTooMany = "Çok fazla yanlış pin denendi. Birkaç dakika sonra tekrar deneyin.";
const char* const kTooFast = "Çok sık pin denendi. Bir dakika sonra tekrar deneyin.";
const char* const kOwnerOnly = "Kullanıcı eklemek ve pin belirlemek yönetici hesabındadır.";
const char* const kManagerPinFormat = "Yönetici pini 4 haneli olmalı.";
const char* const kManagerPinWrong = "Yönetici pini hatalı.";
const char* const kManagerPinMissing = "Önce kendi giriş pininizi tanımlayın.";
const char* const kName = "Ad soyad yazın.";
const char* const kEmail = "Geçerli bir e-posta yazın.";
const char* const kEmailTaken = "Bu e-posta ile kayıtlı bir kullanıcı var.";
const char* const kPassword = "Şifre en az 8 karakter olmalı.";
const char* const kRole = "Geçersiz rol.";
const char* const kOwnerRole = "Yöneticinin rolü değiştirilemez.";
const char* const kNotFound = "Kullanıcı bulunamadı.";
const char* const kShared = "Bu kullanıcı başka bir işletmede de kayıtlı; ad, e-posta ve şifresi buradan değiştirilemez.";

// Bodies above 16 * 1024 = 16384 bytes are refused through the route options.
constexpr std::size_t kBodyLimit = 16 * 1024;
// Unlocking is a tap every few seconds at the busiest; each try costs an Argon2 check.
constexpr int kPinTriesPerMinute = 20;
// kMaxName is compared with utf8_length, but kMaxPassword with the byte size, so a password of 200
// two-byte characters (400 bytes) is refused.
constexpr std::size_t kMaxName = 120;
constexpr std::size_t kMaxPassword = 200;

// A text field; absent or null reads as empty, anything else is refused.
std::string text_field(const json& body, const char* name, const char* refusal) {
  // A present value of another type, such as the number 1234 for a pin, is refused with the
  // field's own message rather than converted.
  if (!body.contains(name) || body[name].is_null()) return "";
  if (!body[name].is_string()) throw HttpError(Status::bad_request, refusal);
  return body[name].get<std::string>();
}

// True for any non-null value, including an empty string.
bool given(const json& body, const char* name) { return body.contains(name) && !body[name].is_null(); }

std::string checked_name(const json& body) {
  auto name = trimmed(text_field(body, "name", kName));
  // The length is measured after trimming, so a name that is two spaces around one letter counts
  // as 1 character and is refused. The accepted range is 2 to 120 characters.
  if (utf8_length(name) < 2 || utf8_length(name) > kMaxName) throw HttpError(Status::bad_request, kName);
  return name;
}

std::string checked_email(const json& body) {
  // The address is normalized before the check, so every later comparison and write uses the
  // normalized form.
  auto email = auth::normalize_email(text_field(body, "email", kEmail));
  if (!auth::plausible_email(email)) throw HttpError(Status::bad_request, kEmail);
  return email;
}

void check_password(const std::string& password) {
  if (utf8_length(password) < 8 || password.size() > kMaxPassword) throw HttpError(Status::bad_request, kPassword);
}

// owner is excluded, so no endpoint can grant the owner role.
bool is_staff_role(const std::string& code) { return code != "owner" && auth::is_role_code(code); }

struct Member {
  std::string user_id, name, email, role_code;
};

// Only active memberships are read, so a deactivated user reads as absent and update answers not
// found for them.
std::optional<Member> member(db::Tx& tx, const std::string& restaurant_id, const std::string& user_id) {
  auto rows = tx.query(
      "SELECT u.id, u.name, u.email, m.role_code FROM memberships m JOIN users u ON u.id = m.user_id"
      " WHERE m.restaurant_id = $1 AND m.user_id = $2 AND m.active = 1",
      {restaurant_id, user_id});
  if (rows.empty()) return std::nullopt;
  return Member{rows[0].text("id"), rows[0].text("name"), rows[0].text("email"), rows[0].text("role_code")};
}

class Staff {
public:
  // The PIN key is read once, when the routes are registered, and PinBook keeps it for every
  // lookup key.
  explicit Staff(app::Services& s) : s_(s), pins_(auth::server_secret(s.db, "staff-pin-key")) {}

  Response list(RequestContext& ctx) {
    const auto& scope = ctx.scope();
    // Only the owner gets the full list. Any other role gets canManage false, an empty users array
    // and its own entry under me.
    const bool manage = scope.role_code == "owner";
    json out = {{"canManage", manage}, {"users", json::array()}};
    s_.db.transact([&](db::Tx& tx) {
      auto me = member(tx, scope.restaurant_id, ctx.principal->user_id);
      // me is null when the caller has no active membership in this restaurant.
      out["me"] = me ? user_json(tx, scope.restaurant_id, *me) : json(nullptr);
      if (!manage) return;
      auto rows = tx.query(
          "SELECT u.id, u.name, u.email, m.role_code FROM memberships m JOIN users u ON u.id = m.user_id"
          " WHERE m.restaurant_id = $1 AND m.active = 1 ORDER BY m.created_at, u.name",
          {scope.restaurant_id});
      // user_json runs a has_pin query for each user, so the list costs one extra query per row.
      for (const auto& r : rows)
        out["users"].push_back(
            user_json(tx, scope.restaurant_id, {r.text("id"), r.text("name"), r.text("email"), r.text("role_code")}));
    });
    return http::json_response(Status::ok, out);
  }

  // Tells the owner whether a PIN is held by someone other than userId. An absent userId reads as
  // empty, so then any holder counts.
  Response pin_check(RequestContext& ctx) {
    require_owner(ctx);
    auto body = ctx.json_body();
    auto pin = checked_pin(body, "pin", kPinFormat);
    auto user_id = text_field(body, "userId", kNotFound);
    // Each answer tells whether a PIN exists: counted like an unlock, a free PIN like a wrong one.
    const auto attempt = take_attempt(ctx);
    bool taken = false;
    s_.db.transact([&](db::Tx& tx) { taken = pins_.taken_by_other(tx, ctx.restaurant_id(), pin, user_id); });
    // A taken answer releases the wrong-try slots, but a free answer keeps them. Probing for
    // unused PINs therefore uses the same budget as wrong unlocks, and the per-minute count stays
    // either way.
    if (taken) forgive(attempt);
    return http::json_response(Status::ok, {{"taken", taken}});
  }

  Response own_pin(RequestContext& ctx) {
    require_owner(ctx);
    auto pin = checked_pin(ctx.json_body(), "pin", kPinFormat);
    // The hash is computed before the transaction, so the slow Argon2 work never runs while a
    // transaction is open.
    const auto pin_hash = PinBook::hash(pin);
    s_.db.transact([&](db::Tx& tx) { store_pin(tx, ctx.restaurant_id(), ctx.principal->user_id, pin, pin_hash); });
    return http::json_response(Status::ok, {{"ok", true}});
  }

  Response create(RequestContext& ctx) {
    require_owner(ctx);
    auto body = ctx.json_body();
    auto name = checked_name(body);
    auto email = checked_email(body);
    auto password = text_field(body, "password", kPassword);
    check_password(password);
    auto role = text_field(body, "roleCode", kRole);
    if (!is_staff_role(role)) throw HttpError(Status::bad_request, kRole);
    auto pin = checked_pin(body, "pin", kPinFormat);
    // The whole body is validated before check_manager_pin takes an attempt, so a malformed body
    // costs no PIN try.
    auto manager_pin = checked_pin(body, "managerPin", kManagerPinFormat);
    check_manager_pin(ctx, manager_pin);
    // Both Argon2 hashes are computed here, outside the transaction.
    const auto password_hash = auth::hash_password(password);
    const auto pin_hash = PinBook::hash(pin);
    const auto now = s_.now();
    s_.db.transact([&](db::Tx& tx) {
      auto existing = auth::find_user_by_email(tx, email);
      // Whether an e-mail has an account elsewhere is not this restaurant's to learn: such
      // an account simply joins with the role, and keeps its own name and password.
      if (existing && is_member(tx, ctx.restaurant_id(), existing->id)) throw HttpError(Status::conflict, kEmailTaken);
      // The empty user id matches no holder, so the PIN counts as taken whenever anyone in the
      // restaurant holds it.
      if (pins_.taken_by_other(tx, ctx.restaurant_id(), pin, "")) throw HttpError(Status::conflict, kPinTaken);
      // An existing account keeps its own name and password hash. A ConstraintError raised while
      // creating a new user is answered as a taken e-mail.
      auto user = existing ? *existing : create_user_or_refuse(tx, email, name, password_hash, now);
      auth::add_membership(tx, user.id, ctx.restaurant_id(), role, {}, now);
      store_pin(tx, ctx.restaurant_id(), user.id, pin, pin_hash);
    });
    return http::json_response(Status::created, {{"ok", true}});
  }

  Response update(RequestContext& ctx) {
    require_owner(ctx);
    const auto user_id = ctx.param("userId");
    auto body = ctx.json_body();
    auto name = checked_name(body);
    auto email = checked_email(body);
    auto password = text_field(body, "password", kPassword);
    if (!password.empty()) check_password(password);
    // An empty or absent roleCode leaves the role unchanged.
    auto role = text_field(body, "roleCode", kRole);
    std::string pin;
    // An absent, null or empty-string pin leaves the PIN unchanged; any other value must be a
    // valid four-digit PIN.
    if (given(body, "pin") && !(body["pin"].is_string() && body["pin"].get<std::string>().empty()))
      pin = checked_pin(body, "pin", kPinFormat);
    auto manager_pin = checked_pin(body, "managerPin", kManagerPinFormat);
    check_manager_pin(ctx, manager_pin);
    // Only values that will change are hashed, so an update without a password or pin does no
    // Argon2 work beyond the manager PIN check.
    const auto password_hash = password.empty() ? std::string() : auth::hash_password(password);
    const auto pin_hash = pin.empty() ? std::string() : PinBook::hash(pin);
    const auto& restaurant_id = ctx.restaurant_id();
    s_.db.transact([&](db::Tx& tx) {
      auto target = member(tx, restaurant_id, user_id);
      if (!target) throw HttpError(Status::not_found, kNotFound);
      if (!role.empty()) {
        // The owner's row accepts only the roleCode owner, and even then the role update below is
        // skipped. A staff member may get any role except owner.
        if (target->role_code == "owner") {
          if (role != "owner") throw HttpError(Status::bad_request, kOwnerRole);
        } else if (!is_staff_role(role)) {
          throw HttpError(Status::bad_request, kRole);
        }
      }
      // name and email are always required, so a change is judged against the stored values.
      // Sending them back unchanged with no password passes even for a shared account.
      const bool login_changes = name != target->name || email != target->email || !password.empty();
      // An account that also works for another business keeps its login under its own control.
      if (login_changes && user_id != ctx.principal->user_id && works_elsewhere(tx, user_id, restaurant_id))
        throw HttpError(Status::forbidden, kShared);
      // Only a changed e-mail is looked up, because the user's current address would otherwise
      // match itself.
      if (email != target->email && auth::find_user_by_email(tx, email)) throw HttpError(Status::conflict, kEmailTaken);
      // name and email are written every time, even when they are unchanged.
      tx.exec("UPDATE users SET name = $2, email = $3 WHERE id = $1", {user_id, name, email});
      if (!password_hash.empty()) auth::set_password_hash(tx, user_id, password_hash);
      if (!role.empty() && target->role_code != "owner")
        tx.exec("UPDATE memberships SET role_code = $3 WHERE user_id = $1 AND restaurant_id = $2",
                {user_id, restaurant_id, role});
      if (!pin.empty()) store_pin(tx, restaurant_id, user_id, pin, pin_hash);
    });
    return http::json_response(Status::ok, {{"ok", true}});
  }

  // Every role may unlock. The PIN alone picks the user: find resolves it through the lookup key,
  // and verify confirms it after the transaction.
  Response unlock(RequestContext& ctx) {
    auto pin = checked_pin(ctx.json_body(), "pin", kPinFormat);
    const auto attempt = take_attempt(ctx);
    std::optional<PinBook::Entry> entry;
    std::optional<Member> who;
    s_.db.transact([&](db::Tx& tx) {
      entry = pins_.find(tx, ctx.restaurant_id(), pin);
      if (entry) who = member(tx, ctx.restaurant_id(), entry->user_id);
    });
    // An unknown PIN and a wrong hash get the same refusal. who is only set when entry is, so
    // *entry is valid whenever who is.
    if (!who || !PinBook::verify(*entry, pin)) throw HttpError(Status::bad_request, kWrongPin);
    // Only a verified PIN releases the wrong-try slots; the per-minute count stays.
    forgive(attempt);
    json answer = {{"userId", who->user_id},
                   {"name", who->name},
                   {"roleCode", who->role_code},
                   {"roleName", auth::role_display_name(who->role_code)}};
    // The owner's PIN opens owner-only screens of this login session for a while.
    if (who->role_code == "owner") {
      // The grant is tied to this request's login session and restaurant, not to the user id
      // behind the PIN.
      auto grant = s_.operator_tokens.issue(ctx.principal->session_id, ctx.restaurant_id());
      answer["operatorToken"] = grant.token;
      answer["operatorTokenExpiresAt"] = grant.expires_at_ms;
    }
    return http::json_response(Status::ok, answer);
  }

private:
  json user_json(db::Tx& tx, const std::string& restaurant_id, const Member& m) const {
    return {{"userId", m.user_id},
            {"name", m.name},
            {"email", m.email},
            {"roleCode", m.role_code},
            {"roleName", auth::role_display_name(m.role_code)},
            {"hasPin", pins_.has_pin(tx, restaurant_id, m.user_id)}};
  }

  // This checks the role of the logged-in account in the request's scope, not the role of any user
  // named in the body.
  static void require_owner(RequestContext& ctx) {
    if (ctx.scope().role_code != "owner") throw HttpError(Status::forbidden, kOwnerOnly);
  }

  // A missing or null field reads as empty and fails is_pin, so a required PIN is refused with the
  // field's own message.
  static std::string checked_pin(const json& body, const char* field, const char* refusal) {
    auto pin = text_field(body, field, refusal);
    if (!is_pin(pin)) throw HttpError(Status::bad_request, refusal);
    return pin;
  }

  // Any membership, active or not: the restaurant's own people it may know.
  static bool is_member(db::Tx& tx, const std::string& restaurant_id, const std::string& user_id) {
    return !tx.query("SELECT 1 AS x FROM memberships WHERE user_id = $1 AND restaurant_id = $2", {user_id, restaurant_id})
                .empty();
  }

  // Counts memberships in any other restaurant, whether active or not.
  static bool works_elsewhere(db::Tx& tx, const std::string& user_id, const std::string& restaurant_id) {
    return !tx.query("SELECT 1 AS x FROM memberships WHERE user_id = $1 AND restaurant_id <> $2", {user_id, restaurant_id})
                .empty();
  }

  static auth::User create_user_or_refuse(db::Tx& tx, const std::string& email, const std::string& name,
                                          const std::string& hash, std::int64_t now) {
    try {
      return auth::create_user(tx, email, name, hash, now);
    } catch (const db::ConstraintError&) {
      throw HttpError(Status::conflict, kEmailTaken);
    }
  }

  void store_pin(db::Tx& tx, const std::string& restaurant_id, const std::string& user_id, const std::string& pin,
                 const std::string& pin_hash) {
    // Checked first: on PostgreSQL a refused write would spoil the whole transaction.
    if (pins_.taken_by_other(tx, restaurant_id, pin, user_id)) throw HttpError(Status::conflict, kPinTaken);
    // A ConstraintError from set, such as a PIN claimed between the check above and this write,
    // gets the same taken answer.
    try {
      pins_.set(tx, restaurant_id, user_id, pin, pin_hash, s_.now());
    } catch (const db::ConstraintError&) {
      throw HttpError(Status::conflict, kPinTaken);
    }
  }

  // The managing owner confirms with their own PIN; wrong tries count like unlock tries.
  void check_manager_pin(RequestContext& ctx, const std::string& manager_pin) {
    // The attempt is taken before any lookup, so even the refusal for a missing own PIN has used a
    // per-minute slot.
    const auto attempt = take_attempt(ctx);
    bool has = false;
    std::optional<PinBook::Entry> entry;
    s_.db.transact([&](db::Tx& tx) {
      has = pins_.has_pin(tx, ctx.restaurant_id(), ctx.principal->user_id);
      if (has) entry = pins_.find(tx, ctx.restaurant_id(), manager_pin);
    });
    // An owner without a PIN of their own is not guessing, so the wrong-try slots are released and
    // the message asks them to set one.
    if (!has) {
      forgive(attempt);
      throw HttpError(Status::bad_request, kManagerPinMissing);
    }
    // The PIN must resolve to the logged-in account. Another user's correct PIN is refused and
    // keeps its wrong-try slots.
    if (!entry || entry->user_id != ctx.principal->user_id || !PinBook::verify(*entry, manager_pin))
      throw HttpError(Status::forbidden, kManagerPinWrong);
    forgive(attempt);
  }

  // Every PIN try (unlock, manager PIN, pin-check) of a login session counts against a
  // per-minute limit, whatever its outcome, so a correct PIN cannot be looped either;
  // and it holds a wrong-try slot of its session and of its address until it turns
  // out right. A device is its login session; the address also counts so new logins
  // gain nothing. Counting comes before checking, in one step per limit, so concurrent
  // tries never get more checks than the limits allow.
  struct Attempt {
    std::string device, address;
  };
  Attempt take_attempt(RequestContext& ctx) {
    // Each key carries the restaurant and a kind letter, so session counters and address counters
    // never collide.
    Attempt a{ctx.restaurant_id() + "|s|" + ctx.principal->session_id, ctx.restaurant_id() + "|a|" + ctx.remote_address};
    const auto now = s_.now();
    // The per-minute slot is never given back, so tries refused further down still count toward
    // it.
    if (!per_minute_.try_record(a.device, now)) throw HttpError(Status::too_many_requests, kTooFast);
    if (!wrong_by_device_.try_record(a.device, now)) throw HttpError(Status::too_many_requests, kTooMany);
    if (!wrong_by_address_.try_record(a.address, now)) {
      // The session slot taken just before is forgiven, because this try never reaches a PIN
      // check.
      wrong_by_device_.forgive(a.device);
      throw HttpError(Status::too_many_requests, kTooMany);
    }
    return a;
  }
  // Only the wrong-try limiters are forgiven; the per-minute limiter keeps the try.
  void forgive(const Attempt& a) {
    wrong_by_device_.forgive(a.device);
    wrong_by_address_.forgive(a.address);
  }

  app::Services& s_;
  PinBook pins_;
  // These counters live in memory in the one Staff instance. The limits are 20 tries a minute per
  // session, plus 10 unforgiven tries per session and 30 per address within 5 minutes (300000 ms).
  http::RateLimiter per_minute_{kPinTriesPerMinute, 60 * 1000};
  http::RateLimiter wrong_by_device_{10, 5 * 60 * 1000};
  http::RateLimiter wrong_by_address_{30, 5 * 60 * 1000};
};

}  // namespace

void register_staff_routes(http::Router& router, app::Services& services) {
  // Every handler captures this shared_ptr, so all routes share one PinBook and one set of
  // limiters.
  auto staff = std::make_shared<Staff>(services);
  // Staff management stays with the owner's own account (require_owner): the manager
  // PIN it asks for is the logged-in account's.
  const http::RouteOptions opts{Access::restaurant, true, kBodyLimit};
  // every_role also admits three non-owner roles. Only list and unlock use it, and handlers that
  // manage staff still call require_owner.
  const http::RouteOptions every_role{Access::restaurant, true, kBodyLimit, {"garson", "kurye", "mutfak"}};
  // Calls that hash or verify with Argon2 run on the hashing pool.
  auto& pool = services.hashing;
  // list and pin-check neither hash nor verify, so they stay off the hashing pool.
  router.add(Verb::get, "/auth/business/staff", every_role, [staff](RequestContext& c) { return staff->list(c); });
  router.add(Verb::post, "/auth/business/staff/pin-check", opts, [staff](RequestContext& c) { return staff->pin_check(c); });
  router.add_on(pool, Verb::post, "/auth/business/staff/pin", opts, [staff](RequestContext& c) { return staff->own_pin(c); });
  router.add_on(pool, Verb::post, "/auth/business/staff/unlock", every_role,
                [staff](RequestContext& c) { return staff->unlock(c); });
  router.add_on(pool, Verb::post, "/auth/business/staff", opts, [staff](RequestContext& c) { return staff->create(c); });
  router.add_on(pool, Verb::patch, "/auth/business/staff/{userId}", opts,
                [staff](RequestContext& c) { return staff->update(c); });
}

}  // namespace velmor::staff
