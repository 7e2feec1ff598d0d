#pragma once
// The restaurant's sales book: one sale record per closed table ticket, quick sale,
// delivered order or refund, kept once by its id, and read back by period for the
// reports. A record is JSON in the reports' shape (amounts in kuruş, times as ISO text):
//   { "id", "kind": "SALE"|"REFUND", "source": "table"|"quick"|"package", "soldAt", …,
//     "payments": [{ "methodId", "name", "class", "amountMinor" }], "lines": [ … ] }
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "db/database.h"

namespace velmor::reports {

// Keeps one sale record in the caller's transaction, so the sale is kept exactly when
// the write that made it commits.
//   sale       the record; "id", "kind" ("SALE" or "REFUND"), "source" ("table", "quick"
//              or "package") and "soldAt" (ISO 8601 text, e.g. from
//              packages::format_iso_time) are required, the rest is kept as given.
//   branch_id  the branch the sale belongs to; when given it is written into the record
//              as "branchId" (a sale of a restaurant without branches passes nothing).
// Returns true when the record was kept now, false when the restaurant already has a
// record with this id (that one stays as it is: a repeated request books nothing).
// Throws std::invalid_argument for a record without a readable id, kind, source or
// soldAt; that is a fault of the caller, and its transaction rolls back.
bool record_sale(db::Tx& tx, const std::string& restaurant_id, const std::optional<std::string>& branch_id,
                 const nlohmann::ordered_json& sale);

// A payment method of the fixed list: its name and its class in the reports ("cash",
// "card", "online", "meal", "qr" or "cari").
struct PaymentMethod {
  int id;
  const char* name;
  const char* payment_class;
};

// The method with this id, or nothing for an id outside the list.
const PaymentMethod* payment_method(int id);

// The method id a delivery platform's payment name stands for: "Kapıda Nakit" and
// "Nakit" give 4, "Kapıda Kart" and "Kredi Kartı" 5, "Online" 6, any other name the
// method of exactly that name; nothing otherwise.
std::optional<int> payment_method_id_by_name(std::string_view name);

// One element of a record's "payments". The name and class come from the method list; an
// id outside it is kept with an empty name and the class "meal", which the reports read
// as "Yemek Kartı", the label of every class they do not know.
nlohmann::ordered_json payment_entry(int method_id, std::int64_t amount_minor);

// The most sales one period answer carries.
inline constexpr std::int64_t kMaxSalesPerAnswer = 250'000;

// The records sold between from and to (milliseconds, both included) in order of sale,
// as the JSON text {"sales":[…]} with the stored records joined unchanged; nothing when
// the period holds more than max_sales.
std::optional<std::string> sales_answer(db::Database& db, const std::string& restaurant_id, std::int64_t from,
                                        std::int64_t to, std::int64_t max_sales = kMaxSalesPerAnswer);

}  // namespace velmor::reports
