#pragma once
#include <cstdint>
#include <string>

#include "db/database.h"

namespace velmor::catalog {

// The demo business's menu: a small Turkish restaurant with portions, removable
// ingredients, side products, a few counted products and barcodes.
std::string demo_catalog_json();

// Stores the demo menu as the restaurant's first catalog (revision 1).
void seed_demo_catalog(db::Tx& tx, const std::string& restaurant_id, std::int64_t now);

}  // namespace velmor::catalog
