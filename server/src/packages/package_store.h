#pragma once
// A restaurant's delivery orders: stored as JSON text (platform dialect) with the
// system's ten-digit order number and the status the server keeps.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"

namespace velmor::packages {

// The status names, written exactly so (lower-case first letters included).
const char* status_text(int status);

// Finished orders stay in the board's list for a day, and the list holds the newest 300.
constexpr std::int64_t kFinishedWindowMs = 24LL * 60 * 60 * 1000;
constexpr int kBoardLimit = 300;

// The board's list: every unfinished order (status 0–3) and the orders finished
// since now − kFinishedWindowMs, newest first, at most kBoardLimit, as stored JSON texts.
std::vector<std::string> list_board(db::Database& db, const std::string& restaurant_id, std::int64_t now);

// Whether a stored order came from a food platform (and so has one to tell of its changes).
bool is_platform_order(const std::string& order_json);

// Orders placed between from and to (inclusive, milliseconds), oldest first.
std::vector<std::string> list_period(db::Database& db, const std::string& restaurant_id, std::int64_t from,
                                     std::int64_t to);

struct Created {
  std::string body;
  bool created = false;  // false: an order with this id was already stored and is answered as it is
};

// Stores order_json (an object with a valid id, orderNumber and orderDate, already
// checked) under a new ten-digit velmorPosId, with its "package" print jobs.
// Idempotent by id within the restaurant. A manual order whose number another order
// of the board's list already has gets the next free integer. stock_lines (a JSON
// array, or nothing) are the consumption lines recorded when the order is delivered.
Created create_order(db::Database& db, const std::string& restaurant_id, const std::string& id,
                     std::int64_t order_date, int status, const std::string& order_json, std::int64_t now,
                     const std::optional<std::string>& stock_lines = std::nullopt);

// reason_needed: a platform order already approved is cancelled only with a reason,
// which the platform needs.
enum class Change { updated, unchanged, not_found, refused, reason_needed };

struct StatusChange {
  Change outcome = Change::not_found;
  std::string body;  // the order after the change (also for unchanged)
};

// Forward one step (0→1→2→3→4) or cancel (0–3 → 5); asking for the current status
// again answers the order unchanged, so computers racing each other do not fail. The
// order's row is held for the change, so of simultaneous requests one changes it; a
// platform order's change is queued for the platform in the same transaction.
// Delivered (4) keeps the order's sale for the reports, once, under branch_id.
StatusChange change_status(db::Database& db, const std::string& restaurant_id, const std::string& id, int status,
                           const std::optional<std::string>& rejection_reason, std::int64_t now,
                           const std::optional<std::string>& branch_id = std::nullopt);

}  // namespace velmor::packages
