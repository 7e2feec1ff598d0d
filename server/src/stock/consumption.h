#pragma once
// A sale's consumption lines, kept once per (restaurant, sale id) for the stock book to
// apply later. The server never counts a catalog's stock down from them: order entry
// does that on the device, and doing it here as well would count table sales twice.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace velmor::stock {

struct Consumption {
  std::string sale_id;
  std::string ref;
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();  // checked and normalised
};

// Reads {saleId, ref, lines} as a sale or the delivery board sends it; throws
// http::HttpError 400 with a Turkish message when the body or any line is malformed.
Consumption read_consumption(const nlohmann::ordered_json& body);

// Keeps the lines inside the caller's transaction unless this sale's lines are kept
// already; gives whether they were kept now.
bool keep_consumption(db::Tx& tx, const std::string& restaurant_id, const Consumption& consumption, std::int64_t now);

}  // namespace velmor::stock
