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

// The board's list: every unfinished order (status 0–3) and the orders finished
// since `finished_since`, newest first, as stored JSON texts.
std::vector<std::string> list_board(db::Database& db, const std::string& restaurant_id, std::int64_t finished_since);

// Orders placed between from and to (inclusive, milliseconds), oldest first.
std::vector<std::string> list_period(db::Database& db, const std::string& restaurant_id, std::int64_t from,
                                     std::int64_t to);

struct Created {
  std::string body;
  bool created = false;  // false: an order with this id was already stored and is answered as it is
};

// Stores order_json (an object with a valid id, orderNumber and orderDate, already
// checked) under a new ten-digit velmorPosId, with its "package" print jobs.
// Idempotent by id within the restaurant.
Created create_order(db::Database& db, const std::string& restaurant_id, const std::string& id,
                     std::int64_t order_date, int status, const std::string& order_json, std::int64_t now);

enum class Change { updated, unchanged, not_found, refused };

struct StatusChange {
  Change outcome = Change::not_found;
  std::string body;  // the order after the change (also for unchanged)
};

// Forward one step (0→1→2→3→4) or cancel (0–3 → 5); asking for the current status
// again answers the order unchanged, so computers racing each other do not fail.
// Delivered (4) keeps the order's sale for the reports, once, under branch_id.
StatusChange change_status(db::Database& db, const std::string& restaurant_id, const std::string& id, int status,
                           const std::optional<std::string>& rejection_reason, std::int64_t now,
                           const std::optional<std::string>& branch_id = std::nullopt);

}  // namespace velmor::packages
