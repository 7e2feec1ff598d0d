#pragma once
// Guest checks of paid tables, kept once per sale until the e-invoice book creates them
// (its id is the sale's request id, so a sale never gets two).
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace velmor::einvoice {

// guest_check is the checked guestCheck of the sale: tableName, openedAt, lines,
// discountMinor; gross_minor is what it comes to after the discount.
void keep_guest_check(db::Tx& tx, const std::string& restaurant_id, const std::string& sale_id,
                      const nlohmann::ordered_json& guest_check, std::int64_t gross_minor, std::int64_t now);

}  // namespace velmor::einvoice
