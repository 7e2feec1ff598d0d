#pragma once
// The sale side of a collect: the body read and checked in full before anything is
// stored, and its bookings (sale record, stock consumption, guest check) made in the
// drawer's transaction, under the request's key row, so that they happen exactly once.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "db/database.h"
#include "stock/consumption.h"

namespace velmor::cash {

using ojson = nlohmann::ordered_json;

struct Tender {
  int method_id = 0;
  std::int64_t amount_minor = 0;
};

struct SaleRequest {
  std::string request_id;
  std::string source;  // "table" or "quick"
  std::vector<Tender> tenders;
  std::int64_t gross_minor = 0, discount_minor = 0;
  ojson sale;  // the sale's own fields, checked: table fields, lines, cancellations
  stock::Consumption stock;
  std::optional<ojson> guest_check;  // table sales with a guest check, checked

  std::int64_t cash_minor() const;  // what the cash tenders (method 4) bring to the drawer
};

// Throws http::HttpError 400 with a Turkish message unless the body is a whole sale
// whose tenders add up, to the kuruş, to its lines less its discount.
SaleRequest read_sale_request(const ojson& body, const std::string& request_id);

// Where and when the sale was made: sold_at is the business time (a replay's occurredAt).
struct SalePlace {
  std::string restaurant_id;
  std::optional<std::string> branch_id;
  std::int64_t sold_at = 0, now = 0;
};

// The sale record as the reports read it (the branch is added when it is booked).
ojson sale_record(const SaleRequest& sale, const SalePlace& place);

// Books the record, keeps the stock consumption and the guest check; the caller's
// transaction holds the request's key row, so this runs once per request.
void book_sale(db::Tx& tx, const SaleRequest& sale, const SalePlace& place);

}  // namespace velmor::cash
