#pragma once
// Sales for trying and measuring the reports without weeks of real trade: records read
// from a file (checked one by one), or realistic ones made from a seed.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace velmor::reports {

// The sale records of a file: a JSON list of records, or an object whose "sales" is
// that list. Every record is checked against the record's shape (required fields,
// types, kuruş as whole numbers, readable times) and kept as written. Throws
// std::invalid_argument with a Turkish text naming the first faulty record.
std::vector<nlohmann::ordered_json> read_sale_records(const std::string& text);

struct SalesPlan {
  int count = 0;
  int days = 1;            // today and the days before it, Istanbul time
  std::uint32_t seed = 0;  // the same seed gives the same records (ids included)
  std::int64_t now = 0;    // nothing is sold after it
};

// count sales of the restaurant spread over the plan's days at the hours a restaurant
// is busy: its branches, table, quick and delivery sales, every payment class, split
// payments, discounts, cancelled items and a few refunds, with the products of its
// catalog (a small menu of its own when the catalog is empty).
std::vector<nlohmann::ordered_json> generate_sales(db::Database& db, const std::string& restaurant_id,
                                                   const SalesPlan& plan);

struct KeptSales {
  std::int64_t added = 0;
  std::int64_t present = 0;  // already kept under the same id
};

// Keeps the records (each under its own branchId) in batches.
KeptSales keep_sales(db::Database& db, const std::string& restaurant_id,
                     const std::vector<nlohmann::ordered_json>& records);

}  // namespace velmor::reports
