#pragma once
// Users, restaurants, branches and memberships, and the session record built from them.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"

namespace velmor::auth {

// "owner" → "Yönetici", "garson" → "Garson", …; empty for an unknown code.
std::string role_display_name(const std::string& role_code);
bool is_role_code(const std::string& role_code);

std::string normalize_email(std::string_view email);  // trimmed, ASCII lower case
bool plausible_email(const std::string& email);
// A restaurant code: exactly five digits.
bool is_restaurant_code(const std::string& code);

struct User {
  std::string id;
  std::string email;
  std::string name;
  std::string password_hash;
};

std::optional<User> find_user_by_email(db::Tx& tx, const std::string& email);
std::optional<User> find_user(db::Tx& tx, const std::string& user_id);
// Creates a user; the e-mail must be free (ConstraintError otherwise).
User create_user(db::Tx& tx, const std::string& email, const std::string& name, const std::string& password_hash,
                 std::int64_t now);
void set_password_hash(db::Tx& tx, const std::string& user_id, const std::string& password_hash);

struct Restaurant {
  std::string id, name, code, city, district;
};
// A random unused five-digit code (10000–99999) when code is empty.
Restaurant create_restaurant(db::Tx& tx, const std::string& name, std::string code, const std::string& city,
                             const std::string& district, std::int64_t now);
std::optional<Restaurant> find_restaurant_by_code(db::Tx& tx, const std::string& code);
std::string create_branch(db::Tx& tx, const std::string& restaurant_id, const std::string& name, int position,
                          std::int64_t now);
// Branch ids of the restaurant by id or by name (case as stored).
std::optional<std::string> find_branch(db::Tx& tx, const std::string& restaurant_id, const std::string& id_or_name);
// branch_ids empty → every branch of the restaurant.
void add_membership(db::Tx& tx, const std::string& user_id, const std::string& restaurant_id,
                    const std::string& role_code, const std::vector<std::string>& branch_ids, std::int64_t now);

// The user's role code in the restaurant when the membership is active and, if a
// branch is given, that branch belongs to the restaurant and the user may use it.
std::optional<std::string> role_in(db::Tx& tx, const std::string& user_id, const std::string& restaurant_id,
                                   const std::optional<std::string>& branch_id);

struct Selection {
  std::string restaurant_id;
  std::optional<std::string> branch_id;
};

// The session record the interface reads: restaurants, selection, entry, profileName.
// A stored selection the user may no longer use is dropped.
nlohmann::json session_record(db::Tx& tx, const std::string& user_id, const std::optional<Selection>& selection);

}  // namespace velmor::auth
