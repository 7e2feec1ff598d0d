/*
 * Stores and reads users, restaurants, branches and memberships through the caller's transaction,
 * and turns them into the session record the interface reads. E-mails are normalized both on write
 * and on lookup, so one address in any letter case finds the same row. Branch access follows one
 * rule that role_in and session_record share: a membership covers either every branch of its
 * restaurant or only the branches listed in membership_branches. A choice with no branch is valid
 * only where the user has no branches at all. Nothing here commits; each function only issues
 * statements on the given tx.
 */
#include "auth/accounts.h"

#include <sodium.h>

#include "auth/crypto.h"

namespace velmor::auth {

using nlohmann::json;

// Any code other than these five yields an empty string, and is_role_code relies on that to reject
// it.
std::string role_display_name(const std::string& role_code) {
  if (role_code == "owner") return "Yönetici";
  if (role_code == "garson") return "Garson";
  if (role_code == "kurye") return "Kurye";
  if (role_code == "mutfak") return "Mutfak";
  if (role_code == "kasa") return "Kasa";
  return "";
}

bool is_role_code(const std::string& role_code) { return !role_display_name(role_code).empty(); }

std::string normalize_email(std::string_view email) {
  while (!email.empty() && std::isspace(static_cast<unsigned char>(email.front()))) email.remove_prefix(1);
  while (!email.empty() && std::isspace(static_cast<unsigned char>(email.back()))) email.remove_suffix(1);
  std::string out(email);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Accepts at most 254 characters with exactly one @ that is neither first nor last, and no space,
// tab, CR or LF. So "a@b" passes, while "@b", "a@" and "a@b@c" fail; nothing else about the domain
// or the characters is checked.
bool plausible_email(const std::string& email) {
  auto at = email.find('@');
  return email.size() <= 254 && at != std::string::npos && at > 0 && at + 1 < email.size() &&
         email.find('@', at + 1) == std::string::npos && email.find_first_of(" \t\r\n") == std::string::npos;
}

bool is_restaurant_code(const std::string& code) {
  return code.size() == 5 && code.find_first_not_of("0123456789") == std::string::npos;
}

namespace {
User to_user(const db::Row& r) {
  return User{r.text("id"), r.text("email"), r.text("name"), r.text("password_hash")};
}
}  // namespace

std::optional<User> find_user_by_email(db::Tx& tx, const std::string& email) {
  // The argument is normalized so the lookup matches the form create_user stores.
  auto rows = tx.query("SELECT id, email, name, password_hash FROM users WHERE email = $1", {normalize_email(email)});
  if (rows.empty()) return std::nullopt;
  return to_user(rows[0]);
}

std::optional<User> find_user(db::Tx& tx, const std::string& user_id) {
  auto rows = tx.query("SELECT id, email, name, password_hash FROM users WHERE id = $1", {user_id});
  if (rows.empty()) return std::nullopt;
  return to_user(rows[0]);
}

User create_user(db::Tx& tx, const std::string& email, const std::string& name, const std::string& password_hash,
                 std::int64_t now) {
  // Only the e-mail is normalized; the name and the hash are stored as given.
  User u{new_uuid(), normalize_email(email), name, password_hash};
  tx.exec("INSERT INTO users (id, email, name, password_hash, created_at) VALUES ($1, $2, $3, $4, $5)",
          {u.id, u.email, u.name, u.password_hash, now});
  return u;
}

void set_password_hash(db::Tx& tx, const std::string& user_id, const std::string& password_hash) {
  tx.exec("UPDATE users SET password_hash = $1 WHERE id = $2", {password_hash, user_id});
}

Restaurant create_restaurant(db::Tx& tx, const std::string& name, std::string code, const std::string& city,
                             const std::string& district, std::int64_t now) {
  // With no code given, it draws 10000 + uniform(0..89999), that is 10000–99999, and keeps the
  // first draw that no restaurant holds, for up to 200 tries. A supplied code is used without this
  // check.
  if (code.empty()) {
    for (int attempt = 0; attempt < 200 && code.empty(); ++attempt) {
      std::string candidate = std::to_string(10000 + randombytes_uniform(90000));
      if (!find_restaurant_by_code(tx, candidate)) code = candidate;
    }
    if (code.empty()) throw db::DatabaseError("boş restoran kodu bulunamadı");
  }
  Restaurant r{new_uuid(), name, code, city, district};
  tx.exec("INSERT INTO restaurants (id, name, code, city, district, active, created_at) VALUES ($1, $2, $3, $4, $5, 1, $6)",
          {r.id, r.name, r.code, r.city, r.district, now});
  return r;
}

std::optional<Restaurant> find_restaurant_by_code(db::Tx& tx, const std::string& code) {
  auto rows = tx.query("SELECT id, name, code, city, district FROM restaurants WHERE code = $1", {code});
  if (rows.empty()) return std::nullopt;
  const auto& r = rows[0];
  return Restaurant{r.text("id"), r.text("name"), r.text("code"), r.text("city"), r.text("district")};
}

std::string create_branch(db::Tx& tx, const std::string& restaurant_id, const std::string& name, int position,
                          std::int64_t now) {
  std::string id = new_uuid();
  tx.exec("INSERT INTO branches (id, restaurant_id, name, position, created_at) VALUES ($1, $2, $3, $4, $5)",
          {id, restaurant_id, name, position, now});
  return id;
}

std::optional<std::string> find_branch(db::Tx& tx, const std::string& restaurant_id, const std::string& id_or_name) {
  // Matches either the id or the name; if several branches match, the one with the lowest position
  // wins.
  auto rows = tx.query("SELECT id FROM branches WHERE restaurant_id = $1 AND (id = $2 OR name = $2) ORDER BY position",
                       {restaurant_id, id_or_name});
  if (rows.empty()) return std::nullopt;
  return rows[0].text("id");
}

void add_membership(db::Tx& tx, const std::string& user_id, const std::string& restaurant_id,
                    const std::string& role_code, const std::vector<std::string>& branch_ids, std::int64_t now) {
  // all_branches is true exactly when branch_ids is empty, and in that case no membership_branches
  // rows are written.
  tx.exec("INSERT INTO memberships (user_id, restaurant_id, role_code, all_branches, active, created_at) "
          "VALUES ($1, $2, $3, $4, 1, $5)",
          {user_id, restaurant_id, role_code, branch_ids.empty(), now});
  for (const auto& b : branch_ids)
    tx.exec("INSERT INTO membership_branches (user_id, restaurant_id, branch_id) VALUES ($1, $2, $3)",
            {user_id, restaurant_id, b});
}

namespace {

struct BranchRow {
  std::string id, name;
};

// Branches of a restaurant the user may use, in their display order.
std::vector<BranchRow> allowed_branches(db::Tx& tx, const std::string& user_id, const std::string& restaurant_id,
                                        bool all_branches) {
  // For an all-branches membership every branch of the restaurant counts. Otherwise only the
  // branches joined through this user's membership_branches rows count, and both tables are
  // limited to this restaurant.
  db::Rows rows = all_branches
                      ? tx.query("SELECT id, name FROM branches WHERE restaurant_id = $1 ORDER BY position, name",
                                 {restaurant_id})
                      : tx.query("SELECT b.id, b.name FROM branches b JOIN membership_branches mb ON mb.branch_id = b.id "
                                 "WHERE b.restaurant_id = $1 AND mb.restaurant_id = $1 AND mb.user_id = $2 "
                                 "ORDER BY b.position, b.name",
                                 {restaurant_id, user_id});
  std::vector<BranchRow> out;
  for (const auto& r : rows) out.push_back({r.text("id"), r.text("name")});
  return out;
}

}  // namespace

std::optional<std::string> role_in(db::Tx& tx, const std::string& user_id, const std::string& restaurant_id,
                                   const std::optional<std::string>& branch_id) {
  // An inactive membership or an inactive restaurant yields no role.
  auto rows = tx.query("SELECT m.role_code, m.all_branches FROM memberships m JOIN restaurants r ON r.id = m.restaurant_id "
                       "WHERE m.user_id = $1 AND m.restaurant_id = $2 AND m.active = 1 AND r.active = 1",
                       {user_id, restaurant_id});
  if (rows.empty()) return std::nullopt;
  // Without a branch only a restaurant that has none for this user; with one, it must be allowed.
  auto allowed = allowed_branches(tx, user_id, restaurant_id, rows[0].integer("all_branches") != 0);
  // Example: an all-branches member of a restaurant with two branches gets no role without a
  // branch id and gets the role with either branch id. In a restaurant with no branches, only the
  // call without a branch succeeds.
  bool ok = !branch_id && allowed.empty();
  for (const auto& b : allowed) ok = ok || (branch_id && b.id == *branch_id);
  if (!ok) return std::nullopt;
  return rows[0].text("role_code");
}

json session_record(db::Tx& tx, const std::string& user_id, const std::optional<Selection>& selection) {
  auto user = find_user(tx, user_id);
  json restaurants = json::array();
  bool selection_valid = false;
  auto rows = tx.query(
      "SELECT r.id, r.name, r.code, r.city, r.district, m.role_code, m.all_branches FROM memberships m "
      "JOIN restaurants r ON r.id = m.restaurant_id WHERE m.user_id = $1 AND m.active = 1 AND r.active = 1 "
      "ORDER BY r.name, r.id",
      {user_id});
  for (const auto& r : rows) {
    std::string role = role_display_name(r.text("role_code"));
    json branches = json::array();
    auto allowed = allowed_branches(tx, user_id, r.text("id"), r.integer("all_branches") != 0);
    // Each branch carries the membership's display role, so every branch of one restaurant shows
    // the same role.
    for (const auto& b : allowed) branches.push_back({{"id", b.id}, {"name", b.name}, {"role", role}});
    // The stored selection is checked with the same rule as role_in, and a restaurant that matches
    // no row leaves it invalid.
    if (selection && selection->restaurant_id == r.text("id")) {
      if (!selection->branch_id) selection_valid = allowed.empty();
      for (const auto& b : allowed) selection_valid = selection_valid || b.id == selection->branch_id;
    }
    restaurants.push_back({{"id", r.text("id")},
                           {"name", r.text("name")},
                           {"code", r.text("code")},
                           {"role", role},
                           {"roleCode", r.text("role_code")},
                           {"branches", branches},
                           {"city", r.text("city")},
                           {"district", r.text("district")}});
  }
  // profileName is empty when the user row is missing.
  json out = {{"restaurants", restaurants}, {"profileName", user ? user->name : ""}};
  if (selection_valid) {
    out["selection"] = {{"restaurantId", selection->restaurant_id},
                        {"branchId", selection->branch_id ? json(*selection->branch_id) : json(nullptr)}};
  } else {
    // An invalid or absent selection becomes null, and entry is set to "choose" only when the user
    // has at least one restaurant to choose from.
    out["selection"] = nullptr;
    if (!restaurants.empty()) out["entry"] = "choose";
  }
  return out;
}

}  // namespace velmor::auth
