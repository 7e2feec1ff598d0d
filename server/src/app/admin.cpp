#include "app/admin.h"

#include <sodium.h>

#include "auth/crypto.h"
#include "auth/recovery.h"
#include "catalog/demo_catalog.h"
#include "packages/platform_stand_in.h"
#include "staff/staff_pins.h"
#include "tables/demo_tables.h"

namespace velmor::app {

using namespace velmor::auth;

namespace {

// The business an account owns first: for the demo owner, the demo business.
std::string first_owned_code(db::Tx& tx, const std::string& user_id) {
  // Picks the oldest business in which the user holds the owner role. The empty string for "none"
  // is what restaurant_id_for treats as a missing demo business.
  auto rows = tx.query("SELECT r.code FROM memberships m JOIN restaurants r ON r.id = m.restaurant_id "
                       "WHERE m.user_id = $1 AND m.role_code = 'owner' ORDER BY r.created_at",
                       {user_id});
  return rows.empty() ? "" : rows[0].text("code");
}

std::string demo_owner_email(const std::string& chosen) {
  // An empty choice falls back to the default demo owner address, and either address goes through
  // normalize_email.
  return normalize_email(chosen.empty() ? "owner@demo.velmor" : chosen);
}

}  // namespace

std::string generate_password() {
  static const std::string alphabet = "abcdefghjkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::string out;
  for (int i = 0; i < 14; ++i) out.push_back(alphabet[randombytes_uniform(static_cast<uint32_t>(alphabet.size()))]);
  return out;
}

std::string assign_new_pin(db::Database& db, const std::string& restaurant_code, const std::string& email,
                           std::int64_t now) {
  // The PIN book is keyed with the stored "staff-pin-key" secret, read before the transaction
  // begins.
  staff::PinBook pins(server_secret(db, "staff-pin-key"));
  std::string pin;
  db.transact([&](db::Tx& tx) {
    auto restaurant = find_restaurant_by_code(tx, restaurant_code);
    auto user = find_user_by_email(tx, normalize_email(email));
    if (!restaurant || !user) throw AdminError("Personel pini verilemedi: işletme ya da hesap bulunamadı");
    do {
      // Draws from 1000 to 9999, so every PIN has four digits. It draws again while another user
      // of the same business holds the PIN, and the user's own current PIN may come up again.
      pin = std::to_string(1000 + randombytes_uniform(9000));
    } while (pins.taken_by_other(tx, restaurant->id, pin, user->id));
    pins.set(tx, restaurant->id, user->id, pin, staff::PinBook::hash(pin), now);
  });
  return pin;
}

// Counts bytes, not characters, so each Turkish letter such as ş counts twice toward the 8 to 256
// range.
bool acceptable_password(const std::string& password) { return password.size() >= 8 && password.size() <= 256; }

DemoResult seed_demo(db::Database& db, const std::string& owner_email_in, const std::optional<std::string>& password,
                     std::int64_t now) {
  DemoResult r;
  std::string owner_email = demo_owner_email(owner_email_in);
  if (!plausible_email(owner_email)) throw AdminError("Geçersiz demo e-postası: " + owner_email);
  std::string waiter_email = "garson@demo.velmor";
  if (!owner_email_in.empty()) {
    auto at = owner_email.find('@');
    waiter_email = owner_email.substr(0, at) + "+garson" + owner_email.substr(at);
  }
  if (password && !acceptable_password(*password)) throw AdminError("VELMOR_DEMO_PASSWORD en az 8 karakter olmalı");
  // With a given password both accounts share it and the returned passwords stay empty. Otherwise
  // each account gets its own generated password.
  r.owner = {owner_email, password ? "" : generate_password()};
  r.waiter = {waiter_email, password ? "" : generate_password()};
  // Hashing is slow; do it before the transaction.
  std::string owner_hash = hash_password(password ? *password : r.owner.password);
  std::string waiter_hash = hash_password(password ? *password : r.waiter.password);

  db.transact([&](db::Tx& tx) {
    // An existing owner makes the call a no-op that reports the owner's first business, leaves
    // created false and does not check the password.
    if (auto existing = find_user_by_email(tx, owner_email)) {
      r.restaurant_code = first_owned_code(tx, existing->id);
      return;
    }
    // A waiter account without its owner is refused, not reused.
    if (find_user_by_email(tx, waiter_email)) throw AdminError("Demo garson hesabı zaten var: " + waiter_email);
    auto restaurant = create_restaurant(tx, "Demo Restoran", "", "İstanbul", "Kadıköy", now);
    catalog::seed_demo_catalog(tx, restaurant.id, now);
    tables::seed_demo_tables(tx, restaurant.id, now);
    // Merkez Şube, at position 0, becomes the waiter's only branch.
    auto b1 = create_branch(tx, restaurant.id, "Merkez Şube", 0, now);
    create_branch(tx, restaurant.id, "Moda Şube", 1, now);
    auto owner = create_user(tx, owner_email, "Demo Yönetici", owner_hash, now);
    auto waiter = create_user(tx, waiter_email, "Demo Garson", waiter_hash, now);
    add_membership(tx, owner.id, restaurant.id, "owner", {}, now);
    add_membership(tx, waiter.id, restaurant.id, "garson", {b1}, now);
    r.created = true;
    r.restaurant_code = restaurant.code;
  });
  return r;
}

Restaurant add_business(db::Database& db, const NewBusiness& b, const std::optional<std::string>& password,
                        std::int64_t now) {
  // An empty code is passed on to create_restaurant, but a code that is given must pass
  // is_restaurant_code and be unused.
  if (b.name.empty()) throw AdminError("İşletme adı gerekli (--name)");
  if (b.city.empty() || b.district.empty()) throw AdminError("İl ve ilçe gerekli (--city, --district)");
  if (!b.code.empty() && !is_restaurant_code(b.code)) throw AdminError("Restoran kodu tam beş rakam olmalı (--code)");
  std::string email = normalize_email(b.owner_email);
  if (!plausible_email(email)) throw AdminError("Geçerli bir yönetici e-postası gerekli (--owner-email)");
  std::optional<std::string> hash;
  if (password) {
    if (!acceptable_password(*password)) throw AdminError("Şifre en az 8 karakter olmalı");
    hash = hash_password(*password);
  }
  Restaurant out;
  db.transact([&](db::Tx& tx) {
    if (!b.code.empty() && find_restaurant_by_code(tx, b.code)) throw AdminError("Bu restoran kodu kullanımda: " + b.code);
    auto user = find_user_by_email(tx, email);
    // An existing account becomes the owner unchanged and any password is ignored. Only a new
    // account needs one.
    if (!user) {
      if (!hash) throw AdminError("Yeni yönetici hesabı için şifre gerekli (VELMOR_PASSWORD ya da standart girdi)");
      user = create_user(tx, email, b.owner_name.empty() ? "Yönetici" : b.owner_name, *hash, now);
    }
    out = create_restaurant(tx, b.name, b.code, b.city, b.district, now);
    int position = 0;
    // Branches take positions 0, 1, 2, … in the order given.
    for (const auto& name : b.branches) create_branch(tx, out.id, name, position++, now);
    add_membership(tx, user->id, out.id, "owner", {}, now);
  });
  return out;
}

void add_user(db::Database& db, const NewMember& m, const std::optional<std::string>& password, std::int64_t now) {
  // Staff roles only: the owner role is refused even though is_role_code accepts it.
  if (!is_role_code(m.role_code) || m.role_code == "owner")
    throw AdminError("Rol garson, kurye, mutfak ya da kasa olmalı (--role)");
  std::string email = normalize_email(m.email);
  if (!plausible_email(email)) throw AdminError("Geçerli bir e-posta gerekli (--email)");
  std::optional<std::string> hash;
  if (password) {
    if (!acceptable_password(*password)) throw AdminError("Şifre en az 8 karakter olmalı");
    hash = hash_password(*password);
  }
  db.transact([&](db::Tx& tx) {
    auto restaurant = find_restaurant_by_code(tx, m.restaurant_code);
    if (!restaurant) throw AdminError("Restoran bulunamadı: " + m.restaurant_code);
    std::vector<std::string> branch_ids;
    // Every branch name must exist in the business, or nothing is added.
    for (const auto& b : m.branches) {
      auto id = find_branch(tx, restaurant->id, b);
      if (!id) throw AdminError("Şube bulunamadı: " + b);
      branch_ids.push_back(*id);
    }
    auto user = find_user_by_email(tx, email);
    if (!user) {
      if (!hash) throw AdminError("Yeni hesap için şifre gerekli (VELMOR_PASSWORD ya da standart girdi)");
      if (m.name.size() < 2) throw AdminError("Ad en az 2 karakter olmalı (--name)");
      user = create_user(tx, email, m.name, *hash, now);
    }
    // Any earlier membership in this business is refused, even one with a different role.
    if (
        !tx.query("SELECT 1 AS x FROM memberships WHERE user_id = $1 AND restaurant_id = $2", {user->id, restaurant->id})
             .empty())
      throw AdminError("Bu hesap bu restoranda zaten tanımlı");
    add_membership(tx, user->id, restaurant->id, m.role_code, branch_ids, now);
  });
}

std::string restaurant_id_for(db::Database& db, const std::string& restaurant_code, const std::string& demo_email) {
  std::string restaurant_id;
  db.transact([&](db::Tx& tx) {
    std::string code = restaurant_code;
    // Without a code, the demo owner's first business is used, and a missing owner or business is
    // an error.
    if (code.empty()) {
      auto owner = find_user_by_email(tx, demo_owner_email(demo_email));
      if (owner) code = first_owned_code(tx, owner->id);
      if (code.empty()) throw AdminError("Demo işletmesi yok: önce seed-demo ya da --restaurant-code verin");
    }
    auto restaurant = find_restaurant_by_code(tx, code);
    if (!restaurant) throw AdminError("Bu koda ait işletme yok: " + code);
    restaurant_id = restaurant->id;
  });
  return restaurant_id;
}

std::vector<std::string> add_stand_in_orders(db::Database& db, const std::string& restaurant_code,
                                             const std::string& demo_email, int count, std::int64_t now) {
  // The 32-bit truncation of now seeds the generator.
  if (count < 1 || count > 50) throw AdminError("--count 1 ile 50 arasında olmalı");
  std::string restaurant_id = restaurant_id_for(db, restaurant_code, demo_email);
  // The clock seeds the orders, so every run brings new ones.
  return packages::inject_platform_orders(db, restaurant_id, count, now, static_cast<std::uint32_t>(now));
}

}  // namespace velmor::app
