#pragma once
// A new delivery order prints by itself: "package" jobs by the routing, made in the same
// transaction that stores the order, so an order is never stored without its jobs.
#include <cstdint>
#include <string>

#include "db/database.h"
#include "print/print_store.h"

namespace velmor::print {

// Idempotent by the order id. order_json is the stored order (platform or Turkish dialect).
Submitted add_package_jobs(db::Tx& tx, const std::string& restaurant_id, const std::string& order_id,
                           const std::string& order_json, std::int64_t now);

}  // namespace velmor::print
