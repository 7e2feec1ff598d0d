#pragma once
// Anyone who sells counts stock down: order entry saves the whole catalog with the new
// counts, from any login. Changing anything else in the catalog is the owner's.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace velmor::catalog {

// The stored categories with the products' `stock` counts taken from sent; nothing when
// sent is not the same catalog (other categories or products, or other names or prices).
// Everything else sent is ignored: the device's copy may carry its own defaults.
std::optional<nlohmann::json> with_counts_from(const nlohmann::json& stored, const nlohmann::json& sent);

// What a save by someone other than the owner stores: the current catalog with the sent
// counts, or 403. A save based on an older revision is passed on as it is: it ends in a
// conflict (nothing stored) and the device merges.
std::string count_stock_save(db::Database& db, const std::string& restaurant_id, std::int64_t base_revision,
                             const nlohmann::json& sent_categories);

}  // namespace velmor::catalog
