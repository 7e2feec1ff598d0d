/*
 * Keeps a restaurant's delivery orders in the packages table, one row per id. Each row holds the
 * order's JSON text as body, beside its status and a table-wide increasing POS number. Creation
 * and status changes each run inside one database transaction. Creation answers an existing row
 * for a repeated id, renumbers clashing manual orders against the board list and adds print jobs.
 * A status change checks the allowed step and rewrites the server-owned fields in the body. In the
 * same transaction it may record a delivery sale, queue a platform forward and keep stock lines.
 */
#include "packages/package_store.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <cctype>
#include <set>

#include "packages/platform_forwards.h"
#include "print/package_jobs.h"
#include "reports/delivery_sale.h"
#include "stock/consumption.h"

namespace velmor::packages {

using ojson = nlohmann::ordered_json;

namespace {

// First POS id when the table is empty; later ones are the maximum across all restaurants plus
// one.
constexpr std::int64_t kFirstPosId = 1000000001;
// Tries per create_order before a constraint error is passed on to the caller.
constexpr int kCreateAttempts = 5;

std::vector<std::string> bodies(const db::Rows& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(row.text("body"));
  return out;
}

// Writes the server's fields into the stored JSON, keeping the rest as it came.
std::string with_server_fields(const std::string& order_json, const std::string& pos_id, int status,
                               const std::optional<std::string>& rejection_reason) {
  // Unlike the other parses in this file, this one throws on invalid JSON.
  auto order = ojson::parse(order_json);
  order["velmorPosId"] = pos_id;
  // Example for status 2: the Turkish dialect gets statusId 2 and status "hazırlandı", the other
  // gets status 2 and statusText "hazırlandı".
  if (order.contains("siparisNo") && !order.contains("orderNumber")) {
    // The Turkish dialect carries the id in statusId and the name in status.
    order["statusId"] = status;
    order["status"] = status_text(status);
  } else {
    order["status"] = status;
    order["statusText"] = status_text(status);
  }
  // Without a reason, any rejectionReason already in the body stays as it was.
  if (rejection_reason) order["rejectionReason"] = *rejection_reason;
  return order.dump();
}

// Examples: 0→1, 3→4 and 2→5 pass; 1→3, 4→5 and anything from 5 are refused.
bool allowed(int from, int to) { return from < 4 && (to == from + 1 || to == 5); }

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The number staff read out: orderNumber, or siparisNo in the Turkish dialect.
const char* number_key(const ojson& order) { return order.contains("siparisNo") && !order.contains("orderNumber") ? "siparisNo" : "orderNumber"; }

// Only plain digits, at most 15 of them, so stoll cannot overflow: "1006" gives 1006, while "A12"
// or "12.5" give nothing.
std::optional<long long> integer_number(const ojson& order) {
  auto it = order.find(number_key(order));
  if (it == order.end() || !it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return std::stoll(text);
}

// Both list_board and renumber_if_taken pass now minus the window as $2, so renumbering checks
// exactly the orders the board shows.
const std::string kBoardQuery =
    "SELECT body FROM packages WHERE restaurant_id = $1 AND (status < 4 OR updated_at >= $2) "
    "ORDER BY order_date DESC, id LIMIT " + std::to_string(kBoardLimit);

// Two computers number manual orders from the lists they hold and may both pick "1006":
// the second gets the next integer free in the board's list, which it then shows.
void renumber_if_taken(db::Tx& tx, const std::string& restaurant_id, ojson& order, std::int64_t now) {
  // On PostgreSQL, locking the restaurant row makes two creations for one restaurant check and
  // renumber one after the other, until the transaction ends.
  if (tx.driver() == db::Driver::postgres) {
    tx.query("SELECT id FROM restaurants WHERE id = $1 FOR UPDATE", {restaurant_id});
  }
  const char* key = number_key(order);
  std::set<std::string> taken;
  // Starting at 1000, a clash with no integer numbers on the board becomes "1001". Example: the
  // board has "1005" and "1006", and a new "1006" becomes "1007".
  long long highest = 1000;
  for (const auto& row : tx.query(kBoardQuery, {restaurant_id, now - kFinishedWindowMs})) {
    // A non-throwing parse: a stored body that is not an object is skipped rather than failing the
    // creation.
    auto other = ojson::parse(row.text("body"), nullptr, false);
    if (!other.is_object()) continue;
    auto number = other.find(number_key(other));
    if (number != other.end() && number->is_string()) taken.insert(number->get<std::string>());
    if (auto n = integer_number(other)) highest = std::max(highest, *n);
  }
  // The clash test compares exact text, while the replacement comes from the highest integer, so a
  // taken non-numeric number also becomes highest + 1.
  if (taken.count(order.value(key, std::string()))) order[key] = std::to_string(highest + 1);
}

}  // namespace

// 0 and every unknown value share the default text.
const char* status_text(int status) {
  switch (status) {
    case 1: return "Hazırlanıyor";
    case 2: return "hazırlandı";
    case 3: return "yolda";
    case 4: return "teslim edildi";
    case 5: return "iptal edildi";
    default: return "Sipariş onay aşaması";
  }
}

std::vector<std::string> list_board(db::Database& db, const std::string& restaurant_id, std::int64_t now) {
  return bodies(db.query(kBoardQuery, {restaurant_id, now - kFinishedWindowMs}));
}

bool is_platform_order(const std::string& order_json) {
  // A non-throwing parse: malformed text counts as not a platform order.
  auto order = ojson::parse(order_json, nullptr, false);
  if (!order.is_object()) return false;
  std::string platform;
  auto read = [&platform](const ojson& o, const char* key) {
    auto it = o.find(key);
    if (platform.empty() && it != o.end() && it->is_string()) platform = lower_ascii(it->get<std::string>());
  };
  // When orderSource is an object, its type is read first, then its platform, and the top-level
  // platform is never read. Values are compared in lower case, so "Manual" counts as manual.
  if (auto source = order.find("orderSource"); source != order.end() && source->is_object()) {
    read(*source, "type");
    read(*source, "platform");
  } else {
    read(order, "platform");
  }
  return !platform.empty() && platform != "manual" && platform != "manuel";
}

std::vector<std::string> list_period(db::Database& db, const std::string& restaurant_id, std::int64_t from,
                                     std::int64_t to) {
  return bodies(db.query(
      "SELECT body FROM packages WHERE restaurant_id = $1 AND order_date >= $2 AND order_date <= $3 "
      "ORDER BY order_date, id",
      {restaurant_id, from, to}));
}

Created create_order(db::Database& db, const std::string& restaurant_id, const std::string& id,
                     std::int64_t order_date, int status, const std::string& order_json, std::int64_t now,
                     const std::optional<std::string>& stock_lines) {
  // Two computers (or processes) may take the same next number: the unique column
  // refuses the second, which then tries again with the number after.
  for (int attempt = 1;; ++attempt) {
    try {
      Created result;
      db.transact([&](db::Tx& tx) {
        // A repeated id answers the stored body as it is; the new request's status, body and stock
        // lines are dropped.
        auto existing = tx.query("SELECT body FROM packages WHERE restaurant_id = $1 AND id = $2", {restaurant_id, id});
        if (!existing.empty()) {
          result = {existing.front().text("body"), false};
          return;
        }
        // The maximum spans every restaurant; two transactions reading the same maximum are
        // separated by the unique column and the retry loop.
        auto last = tx.query("SELECT MAX(velmor_pos_id) AS last FROM packages");
        std::int64_t next = kFirstPosId;
        if (!last.empty() && !last.front().is_null("last")) next = std::stoll(last.front().text("last")) + 1;
        std::string pos_id = std::to_string(next);
        std::string body = order_json;
        // Platform orders keep their number; only manual ones are checked for clashes.
        if (!is_platform_order(order_json)) {
          auto order = ojson::parse(order_json);
          renumber_if_taken(tx, restaurant_id, order, now);
          body = order.dump();
        }
        // Server fields are written last, so the stored POS id and status override whatever the
        // client sent.
        body = with_server_fields(body, pos_id, status, std::nullopt);
        // $7 fills both created_at and updated_at.
        tx.exec(
            "INSERT INTO packages (restaurant_id, id, velmor_pos_id, order_date, status, body, created_at, updated_at, "
            "stock_lines) VALUES ($1, $2, $3, $4, $5, $6, $7, $7, $8)",
            {restaurant_id, id, pos_id, order_date, status, body, now, stock_lines});
        // Print jobs share the transaction, so they vanish with a failed insert.
        print::add_package_jobs(tx, restaurant_id, id, body, now);
        result = {std::move(body), true};
      });
      return result;
    } catch (const db::ConstraintError&) {
      // On a retry, an id stored meanwhile by the competing request is found above and answered
      // with created false.
      if (attempt >= kCreateAttempts) throw;
    }
  }
}

StatusChange change_status(db::Database& db, const std::string& restaurant_id, const std::string& id, int status,
                           const std::optional<std::string>& rejection_reason, std::int64_t now,
                           const std::optional<std::string>& branch_id) {
  StatusChange result;
  db.transact([&](db::Tx& tx) {
    // SQLite's write transaction already runs alone; PostgreSQL holds the row.
    const char* lock = tx.driver() == db::Driver::postgres ? " FOR UPDATE" : "";
    auto rows = tx.query(std::string("SELECT velmor_pos_id, status, body, stock_lines FROM packages "
                                     "WHERE restaurant_id = $1 AND id = $2") + lock,
                         {restaurant_id, id});
    // A missing row leaves outcome not_found with an empty body.
    if (rows.empty()) return;
    const auto& row = rows.front();
    int current = static_cast<int>(row.integer("status"));
    result.body = row.text("body");
    if (current == status) {
      result.outcome = Change::unchanged;
      return;
    }
    if (!allowed(current, status)) {
      result.outcome = Change::refused;
      return;
    }
    const bool platform = is_platform_order(result.body);
    // A reason is kept only for cancellation; one sent with another status is ignored.
    const auto reason = status == 5 ? rejection_reason : std::nullopt;
    // Cancelling from 0 needs no reason, even for a platform order. Example: a platform order at 2
    // cancelled without a reason gives reason_needed and nothing is written.
    if (platform && status == 5 && current > 0 && !reason) {
      result.outcome = Change::reason_needed;
      return;
    }
    result.body = with_server_fields(result.body, row.text("velmor_pos_id"), status, reason);
    tx.exec("UPDATE packages SET status = $3, body = $4, updated_at = $5 WHERE restaurant_id = $1 AND id = $2",
            {restaurant_id, id, status, result.body, now});
    // The sale, the forward and the consumption share the update's transaction, so a failure in
    // any of them undoes the status change too.
    if (status == 4) reports::record_delivery_sale(tx, restaurant_id, branch_id, result.body, now);
    if (platform) queue_forward(tx, restaurant_id, id, status, reason, now);
    if (status == 4 && !row.is_null("stock_lines")) {
      // Already kept when the delivering computer sent them itself first.
      stock::keep_consumption(
          tx, restaurant_id, {reports::delivery_sale_id(id), id, ojson::parse(row.text("stock_lines"))}, now);
    }
    result.outcome = Change::updated;
  });
  return result;
}

}  // namespace velmor::packages
