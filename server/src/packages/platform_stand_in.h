#pragma once
// A stand-in for the food platforms: realistic orders from Getir, Trendyol, Yemeksepeti
// and Migros, in both payload dialects, stored as if the integration had delivered them,
// so that the board and the printers can be tried without a platform.
#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"

namespace velmor::packages {

// count orders as JSON texts; the same seed gives the same orders.
std::vector<std::string> sample_platform_orders(int count, std::int64_t now, std::uint32_t seed);

// Stores count sample orders for the restaurant (status 0, waiting for approval) and
// gives their ids.
std::vector<std::string> inject_platform_orders(db::Database& db, const std::string& restaurant_id, int count,
                                                std::int64_t now, std::uint32_t seed);

}  // namespace velmor::packages
