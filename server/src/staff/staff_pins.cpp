/*
 * Stores staff PINs per restaurant under two derived values. An HMAC lookup key lets plain
 * equality queries find a PIN's holder and test whether it is taken, and a password hash is what
 * verify checks. find, taken_by_other and has_pin only read. set updates the user's row and
 * inserts one only when no row changed. hash and verify are static and take no Tx, so callers run
 * them before opening a transaction and after closing it.
 */
#include "staff/staff_pins.h"

#include "auth/crypto.h"

namespace velmor::staff {

bool is_pin(const std::string& pin) {
  // Only the bytes '0' to '9' pass, so a PIN with a space, a sign or non-ASCII digits is refused;
  // there are 10,000 possible values.
  if (pin.size() != 4) return false;
  for (char c : pin)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string PinBook::lookup_key(const std::string& restaurant_id, const std::string& pin) const {
  // The restaurant id is part of the message, so one PIN yields different keys in different
  // restaurants. The result is deterministic, which is what lets SQL match on pin_key.
  return auth::base64url_encode(auth::hmac_sha256(key_, restaurant_id + "\n" + pin));
}

std::optional<PinBook::Entry> PinBook::find(db::Tx& tx, const std::string& restaurant_id,
                                           const std::string& pin) const {
  // The join drops the PINs of inactive members, so a deactivated user's PIN finds nothing. Only
  // the first row is used.
  auto rows = tx.query(
      "SELECT p.user_id, p.pin_hash FROM staff_pins p JOIN memberships m"
      " ON m.user_id = p.user_id AND m.restaurant_id = p.restaurant_id"
      " WHERE p.restaurant_id = $1 AND p.pin_key = $2 AND m.active = 1",
      {restaurant_id, lookup_key(restaurant_id, pin)});
  if (rows.empty()) return std::nullopt;
  return Entry{rows[0].text("user_id"), rows[0].text("pin_hash")};
}

bool PinBook::verify(const Entry& entry, const std::string& pin) { return auth::verify_password(entry.pin_hash, pin); }

std::string PinBook::hash(const std::string& pin) { return auth::hash_password(pin); }

bool PinBook::taken_by_other(db::Tx& tx, const std::string& restaurant_id, const std::string& pin,
                             const std::string& user_id) const {
  auto rows = tx.query("SELECT user_id FROM staff_pins WHERE restaurant_id = $1 AND pin_key = $2",
                       {restaurant_id, lookup_key(restaurant_id, pin)});
  // A PIN held by user_id itself counts as free, so setting one's own PIN again passes. An empty
  // user_id makes any holder count as taken.
  return !rows.empty() && rows[0].text("user_id") != user_id;
}

bool PinBook::has_pin(db::Tx& tx, const std::string& restaurant_id, const std::string& user_id) const {
  return !tx.query("SELECT 1 AS x FROM staff_pins WHERE restaurant_id = $1 AND user_id = $2", {restaurant_id, user_id})
              .empty();
}

void PinBook::set(db::Tx& tx, const std::string& restaurant_id, const std::string& user_id, const std::string& pin,
                  const std::string& hash, std::int64_t now) const {
  const auto key = lookup_key(restaurant_id, pin);
  // Update first and insert only when no row matched, so calling set again for the same user
  // replaces the PIN rather than adding a second one.
  auto changed = tx.exec("UPDATE staff_pins SET pin_key = $3, pin_hash = $4, updated_at = $5"
                         " WHERE restaurant_id = $1 AND user_id = $2",
                         {restaurant_id, user_id, key, hash, now});
  if (changed == 0)
    tx.exec("INSERT INTO staff_pins (restaurant_id, user_id, pin_key, pin_hash, updated_at) VALUES ($1, $2, $3, $4, $5)",
            {restaurant_id, user_id, key, hash, now});
}

}  // namespace velmor::staff
