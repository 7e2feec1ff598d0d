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

const char* const kPinFormat = "Pin 4 haneli sayı olmalı.";
const char* const kPinTaken = "Bu pin başka bir kullanıcıda kayıtlı. Farklı bir pin belirleyin.";
const char* const kWrongPin = "Pin hatalı.";
const char* const kTooMany = "Çok fazla yanlış pin denendi. Birkaç dakika sonra tekrar deneyin.";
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

constexpr std::size_t kBodyLimit = 16 * 1024;
constexpr std::size_t kMaxName = 120;
constexpr std::size_t kMaxPassword = 200;

// A text field; absent or null reads as empty, anything else is refused.
std::string text_field(const json& body, const char* name, const char* refusal) {
  if (!body.contains(name) || body[name].is_null()) return "";
  if (!body[name].is_string()) throw HttpError(Status::bad_request, refusal);
  return body[name].get<std::string>();
}

bool given(const json& body, const char* name) { return body.contains(name) && !body[name].is_null(); }

std::string checked_name(const json& body) {
  auto name = trimmed(text_field(body, "name", kName));
  if (utf8_length(name) < 2 || utf8_length(name) > kMaxName) throw HttpError(Status::bad_request, kName);
  return name;
}

std::string checked_email(const json& body) {
  auto email = auth::normalize_email(text_field(body, "email", kEmail));
  if (!auth::plausible_email(email)) throw HttpError(Status::bad_request, kEmail);
  return email;
}

void check_password(const std::string& password) {
  if (utf8_length(password) < 8 || password.size() > kMaxPassword) throw HttpError(Status::bad_request, kPassword);
}

bool is_staff_role(const std::string& code) { return code != "owner" && auth::is_role_code(code); }

struct Member {
  std::string user_id, name, email, role_code;
};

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
  explicit Staff(app::Services& s) : s_(s), pins_(auth::server_secret(s.db, "staff-pin-key")) {}

  Response list(RequestContext& ctx) {
    const auto& scope = ctx.scope();
    const bool manage = scope.role_code == "owner";
    json out = {{"canManage", manage}, {"users", json::array()}};
    s_.db.transact([&](db::Tx& tx) {
      auto me = member(tx, scope.restaurant_id, ctx.principal->user_id);
      out["me"] = me ? user_json(tx, scope.restaurant_id, *me) : json(nullptr);
      if (!manage) return;
      auto rows = tx.query(
          "SELECT u.id, u.name, u.email, m.role_code FROM memberships m JOIN users u ON u.id = m.user_id"
          " WHERE m.restaurant_id = $1 AND m.active = 1 ORDER BY m.created_at, u.name",
          {scope.restaurant_id});
      for (const auto& r : rows)
        out["users"].push_back(
            user_json(tx, scope.restaurant_id, {r.text("id"), r.text("name"), r.text("email"), r.text("role_code")}));
    });
    return http::json_response(Status::ok, out);
  }

  Response pin_check(RequestContext& ctx) {
    require_owner(ctx);
    auto body = ctx.json_body();
    auto pin = checked_pin(body, "pin", kPinFormat);
    auto user_id = text_field(body, "userId", kNotFound);
    bool taken = false;
    s_.db.transact([&](db::Tx& tx) { taken = pins_.taken_by_other(tx, ctx.restaurant_id(), pin, user_id); });
    return http::json_response(Status::ok, {{"taken", taken}});
  }

  Response own_pin(RequestContext& ctx) {
    require_owner(ctx);
    auto pin = checked_pin(ctx.json_body(), "pin", kPinFormat);
    s_.db.transact([&](db::Tx& tx) { store_pin(tx, ctx.restaurant_id(), ctx.principal->user_id, pin); });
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
    auto manager_pin = checked_pin(body, "managerPin", kManagerPinFormat);
    check_manager_pin(ctx, manager_pin);
    const auto password_hash = auth::hash_password(password);
    const auto now = s_.now();
    s_.db.transact([&](db::Tx& tx) {
      if (auth::find_user_by_email(tx, email)) throw HttpError(Status::conflict, kEmailTaken);
      if (pins_.taken_by_other(tx, ctx.restaurant_id(), pin, "")) throw HttpError(Status::conflict, kPinTaken);
      auto user = create_user_or_refuse(tx, email, name, password_hash, now);
      auth::add_membership(tx, user.id, ctx.restaurant_id(), role, {}, now);
      store_pin(tx, ctx.restaurant_id(), user.id, pin);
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
    auto role = text_field(body, "roleCode", kRole);
    std::string pin;
    if (given(body, "pin") && !(body["pin"].is_string() && body["pin"].get<std::string>().empty()))
      pin = checked_pin(body, "pin", kPinFormat);
    auto manager_pin = checked_pin(body, "managerPin", kManagerPinFormat);
    check_manager_pin(ctx, manager_pin);
    const auto password_hash = password.empty() ? std::string() : auth::hash_password(password);
    const auto& restaurant_id = ctx.restaurant_id();
    s_.db.transact([&](db::Tx& tx) {
      auto target = member(tx, restaurant_id, user_id);
      if (!target) throw HttpError(Status::not_found, kNotFound);
      if (!role.empty()) {
        if (target->role_code == "owner") {
          if (role != "owner") throw HttpError(Status::bad_request, kOwnerRole);
        } else if (!is_staff_role(role)) {
          throw HttpError(Status::bad_request, kRole);
        }
      }
      const bool login_changes = name != target->name || email != target->email || !password.empty();
      // An account that also works for another business keeps its login under its own control.
      if (login_changes && user_id != ctx.principal->user_id && works_elsewhere(tx, user_id, restaurant_id))
        throw HttpError(Status::forbidden, kShared);
      if (email != target->email && auth::find_user_by_email(tx, email)) throw HttpError(Status::conflict, kEmailTaken);
      tx.exec("UPDATE users SET name = $2, email = $3 WHERE id = $1", {user_id, name, email});
      if (!password_hash.empty()) auth::set_password_hash(tx, user_id, password_hash);
      if (!role.empty() && target->role_code != "owner")
        tx.exec("UPDATE memberships SET role_code = $3 WHERE user_id = $1 AND restaurant_id = $2",
                {user_id, restaurant_id, role});
      if (!pin.empty()) store_pin(tx, restaurant_id, user_id, pin);
    });
    return http::json_response(Status::ok, {{"ok", true}});
  }

  Response unlock(RequestContext& ctx) {
    const auto keys = guard_keys(ctx);
    refuse_when_blocked(keys);
    auto pin = checked_pin(ctx.json_body(), "pin", kPinFormat);
    std::optional<Member> who;
    s_.db.transact([&](db::Tx& tx) {
      auto holder = pins_.holder(tx, ctx.restaurant_id(), pin);
      if (holder) who = member(tx, ctx.restaurant_id(), *holder);
    });
    if (!who) {
      record_failure(keys);
      throw HttpError(Status::bad_request, kWrongPin);
    }
    return http::json_response(Status::ok, {{"userId", who->user_id},
                                            {"name", who->name},
                                            {"roleCode", who->role_code},
                                            {"roleName", auth::role_display_name(who->role_code)}});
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

  static void require_owner(RequestContext& ctx) {
    if (ctx.scope().role_code != "owner") throw HttpError(Status::forbidden, kOwnerOnly);
  }

  static std::string checked_pin(const json& body, const char* field, const char* refusal) {
    auto pin = text_field(body, field, refusal);
    if (!is_pin(pin)) throw HttpError(Status::bad_request, refusal);
    return pin;
  }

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

  void store_pin(db::Tx& tx, const std::string& restaurant_id, const std::string& user_id, const std::string& pin) {
    // Checked first: on PostgreSQL a refused write would spoil the whole transaction.
    if (pins_.taken_by_other(tx, restaurant_id, pin, user_id)) throw HttpError(Status::conflict, kPinTaken);
    try {
      pins_.set(tx, restaurant_id, user_id, pin, s_.now());
    } catch (const db::ConstraintError&) {
      throw HttpError(Status::conflict, kPinTaken);
    }
  }

  // The managing owner confirms with their own PIN; wrong tries count like unlock tries.
  void check_manager_pin(RequestContext& ctx, const std::string& manager_pin) {
    const auto keys = guard_keys(ctx);
    refuse_when_blocked(keys);
    bool has = false, matches = false;
    s_.db.transact([&](db::Tx& tx) {
      has = pins_.has_pin(tx, ctx.restaurant_id(), ctx.principal->user_id);
      if (has) matches = pins_.holder(tx, ctx.restaurant_id(), manager_pin) == ctx.principal->user_id;
    });
    if (!has) throw HttpError(Status::bad_request, kManagerPinMissing);
    if (!matches) {
      record_failure(keys);
      throw HttpError(Status::forbidden, kManagerPinWrong);
    }
  }

  // A device is its login session; the address also counts so new logins gain nothing.
  struct GuardKeys {
    std::string device, address;
  };
  static GuardKeys guard_keys(RequestContext& ctx) {
    return {ctx.restaurant_id() + "|s|" + ctx.principal->session_id,
            ctx.restaurant_id() + "|a|" + ctx.remote_address};
  }
  void refuse_when_blocked(const GuardKeys& k) {
    const auto now = s_.now();
    if (by_device_.blocked(k.device, now) || by_address_.blocked(k.address, now))
      throw HttpError(Status::too_many_requests, kTooMany);
  }
  void record_failure(const GuardKeys& k) {
    const auto now = s_.now();
    by_device_.record_failure(k.device, now);
    by_address_.record_failure(k.address, now);
  }

  app::Services& s_;
  PinBook pins_;
  http::RateLimiter by_device_{10, 5 * 60 * 1000};
  http::RateLimiter by_address_{30, 5 * 60 * 1000};
};

}  // namespace

void register_staff_routes(http::Router& router, app::Services& services) {
  auto staff = std::make_shared<Staff>(services);
  const http::RouteOptions opts{Access::restaurant, true, kBodyLimit};
  router.add(Verb::get, "/auth/business/staff", opts, [staff](RequestContext& c) { return staff->list(c); });
  router.add(Verb::post, "/auth/business/staff/pin-check", opts, [staff](RequestContext& c) { return staff->pin_check(c); });
  router.add(Verb::post, "/auth/business/staff/pin", opts, [staff](RequestContext& c) { return staff->own_pin(c); });
  router.add(Verb::post, "/auth/business/staff/unlock", opts, [staff](RequestContext& c) { return staff->unlock(c); });
  router.add(Verb::post, "/auth/business/staff", opts, [staff](RequestContext& c) { return staff->create(c); });
  router.add(Verb::patch, "/auth/business/staff/{userId}", opts, [staff](RequestContext& c) { return staff->update(c); });
}

}  // namespace velmor::staff
