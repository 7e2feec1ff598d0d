#pragma once
// Lira amounts in records (catalog prices, ticket lines, discounts).
#include <nlohmann/json.hpp>

namespace velmor::http {

// The largest amount whose kuruş fit the 32-bit range that the cash register and
// its offline copy on each device keep (2,147,483,647 kuruş).
constexpr double kMaxLira = 21'474'836.47;

// A JSON number within 0 … kMaxLira, or within -kMaxLira … kMaxLira when negative is allowed.
bool is_lira(const nlohmann::ordered_json& value, bool negative_allowed = false);

}  // namespace velmor::http
