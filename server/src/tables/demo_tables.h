#pragma once
#include <cstdint>
#include <string>

#include "db/database.h"

namespace velmor::tables {

// The demo business's dining room: a hall "Salon" with eight tables and a garden
// "Bahçe" with four, and a few tables already ordering from the demo menu, so that the
// first look at "Masa Takibi" shows a working restaurant. Stored as revision 1 of the
// layout and of each ticket, inside the transaction that makes the business.
void seed_demo_tables(db::Tx& tx, const std::string& restaurant_id, std::int64_t now);

}  // namespace velmor::tables
