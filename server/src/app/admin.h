#pragma once
// Operator tasks of the command line: demo data, new businesses and users.
#include <optional>
#include <string>
#include <vector>

#include "auth/accounts.h"
#include "db/database.h"
#include "http/clock.h"

namespace velmor::app {

struct AdminError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct DemoAccount {
  std::string email;
  std::string password;  // empty when it came from the environment
};

struct DemoResult {
  bool created = false;  // false: the demo business already existed, nothing changed
  std::string restaurant_code;
  DemoAccount owner, waiter;
};

// owner e-mail "owner@demo.velmor" by default; the waiter gets "garson@demo.velmor",
// or local+garson@domain for a chosen owner e-mail. Passwords: the given one for both,
// otherwise one generated for each.
DemoResult seed_demo(db::Database& db, const std::string& owner_email, const std::optional<std::string>& password,
                     std::int64_t now);

// Gives the account (by e-mail) a random four-digit staff PIN that nobody in the
// restaurant (by code) holds yet, and returns it. The owner-only screens open
// with the owner's PIN, so a new business's owner needs one from the start.
std::string assign_new_pin(db::Database& db, const std::string& restaurant_code, const std::string& email,
                           std::int64_t now);

struct NewBusiness {
  std::string name, code, city, district;
  std::vector<std::string> branches;
  std::string owner_email, owner_name;
};

// Creates the restaurant with its branches and makes the owner (new or existing
// account; a new one needs the password) its "owner".
auth::Restaurant add_business(db::Database& db, const NewBusiness& business, const std::optional<std::string>& password,
                              std::int64_t now);

struct NewMember {
  std::string restaurant_code, email, name, role_code;
  std::vector<std::string> branches;  // ids or names; empty = every branch
};
// Adds an account (new, with the password; or existing) to a restaurant with a role.
void add_user(db::Database& db, const NewMember& member, const std::optional<std::string>& password, std::int64_t now);

// The id of the restaurant with the code, or of the demo business when the code is empty.
std::string restaurant_id_for(db::Database& db, const std::string& restaurant_code, const std::string& demo_email);

// Stores count orders of the food-platform stand-in (both payload dialects, waiting for
// approval) for the restaurant with the code, or for the demo business when the code is
// empty; gives their ids. Every call brings new orders.
std::vector<std::string> add_stand_in_orders(db::Database& db, const std::string& restaurant_code,
                                             const std::string& demo_email, int count, std::int64_t now);

std::string generate_password();
// Length rule for passwords set by the operator or through recovery.
bool acceptable_password(const std::string& password);

}  // namespace velmor::app
