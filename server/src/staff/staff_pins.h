#pragma once
// Where staff PINs are kept: a keyed hash finds the holder and keeps PINs unique
// within a restaurant, an Argon2id hash verifies. A PIN is never stored in clear.
// Argon2 is slow on purpose: it runs outside transactions (hash() before, verify()
// after), so the database writer is never held while it works.
#include <optional>
#include <string>

#include "db/database.h"

namespace velmor::staff {

bool is_pin(const std::string& pin);  // exactly four ASCII digits

class PinBook {
public:
  explicit PinBook(std::string key) : key_(std::move(key)) {}

  struct Entry {
    std::string user_id, pin_hash;
  };
  // The entry whose keyed hash matches pin, of an active member; confirm with verify().
  std::optional<Entry> find(db::Tx& tx, const std::string& restaurant_id, const std::string& pin) const;
  static bool verify(const Entry& entry, const std::string& pin);
  static std::string hash(const std::string& pin);
  // True when pin belongs to someone in the restaurant other than user_id.
  bool taken_by_other(db::Tx& tx, const std::string& restaurant_id, const std::string& pin,
                      const std::string& user_id) const;
  bool has_pin(db::Tx& tx, const std::string& restaurant_id, const std::string& user_id) const;
  // Sets or replaces the user's PIN (pin_hash from hash(pin)); ConstraintError when
  // another user holds it.
  void set(db::Tx& tx, const std::string& restaurant_id, const std::string& user_id, const std::string& pin,
           const std::string& pin_hash, std::int64_t now) const;

private:
  std::string lookup_key(const std::string& restaurant_id, const std::string& pin) const;
  std::string key_;
};

}  // namespace velmor::staff
