#pragma once
// Anyone who sells counts stock down (order entry saves the whole catalog with the new
// counts); changing anything else in the catalog is the owner's.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace velmor::catalog {

// True when sent differs from stored only in the products' `stock` counts.
bool only_count_stock_changed(const nlohmann::json& stored_categories, const nlohmann::json& sent_categories);

// 403 when a save based on the current revision changes more than count stock. A save
// based on an older revision passes: it ends in a conflict and the sender merges.
void refuse_unless_count_stock(db::Database& db, const std::string& restaurant_id, std::int64_t base_revision,
                               const nlohmann::json& sent_categories);

}  // namespace velmor::catalog
