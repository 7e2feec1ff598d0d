#pragma once
// The sale a delivery order makes when it is delivered: read from the stored order in
// either payload dialect, by the same rules the interface reads orders with, so the
// reports show what the board showed.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace velmor::reports {

// A delivered order's sale and its stock consumption are kept under this id.
std::string delivery_sale_id(const std::string& order_id);

// The sale record of a delivered order (id delivery_sale_id), sold at sold_at;
// nothing for an order the interface could not read either. Line categories come from
// the restaurant's catalog by product id.
std::optional<nlohmann::ordered_json> delivery_sale(db::Tx& tx, const std::string& restaurant_id,
                                                    const std::string& order_json, std::int64_t sold_at);

// Keeps the sale of a delivered order in the caller's transaction, once per order.
void record_delivery_sale(db::Tx& tx, const std::string& restaurant_id, const std::optional<std::string>& branch_id,
                          const std::string& order_json, std::int64_t sold_at);

}  // namespace velmor::reports
