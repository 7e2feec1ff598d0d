/*
 * Stores sale records as JSON bodies in the sales table, one per restaurant and id, and reads a
 * period's records back as one JSON text. record_sale validates the required fields and adds the
 * branch id when one is given. It then inserts the row with a conflict guard and, only when the
 * row is new, passes the same record to keep_sale_figures in the caller's transaction.
 * payment_method, payment_method_id_by_name and payment_entry all scan the fixed kMethods table.
 * sales_answer counts a period before reading it and joins the stored bodies without parsing them
 * again.
 */
#include "reports/sales_store.h"

#include <iterator>
#include <stdexcept>

#include "packages/iso_time.h"
#include "reports/sale_figures.h"

namespace velmor::reports {

using ojson = nlohmann::ordered_json;

namespace {

// The fixed list in display order; the ids are what every device and this server store.
const PaymentMethod kMethods[] = {
    {4, "Nakit", "cash"},
    {5, "Kredi Kartı", "card"},
    {6, "Online", "online"},
    {7, "Ticket", "meal"},
    {8, "Ticket Online", "online"},
    {9, "Multinet", "meal"},
    {10, "Multinet Online", "online"},
    {11, "Sodexo", "meal"},
    {12, "Sodexo Online", "online"},
    {13, "SetCard", "meal"},
    {14, "SetCard Online", "online"},
    {15, "Metropol", "meal"},
    {16, "TokenFlex", "meal"},
    {17, "Paye", "meal"},
    {18, "CIO", "meal"},
    {19, "Pluxee", "meal"},
    {20, "Pluxee Online", "online"},
    {21, "IWallet", "meal"},
    {22, "Winwin POS", "card"},
    {23, "Cüzdan", "meal"},
    {24, "Yemekmatik", "meal"},
    {25, "Iyzico Online", "online"},
    {26, "Multinet QR Kod", "qr"},
    {27, "Ticket QR Kod", "qr"},
    {28, "SetCard QR Kod", "qr"},
    {29, "Metropol QR Kod", "qr"},
    {30, "Paye QR Kod", "qr"},
    {31, "TokenFlex QR Kod", "qr"},
    // A mixed payment is split into cash and card before it is kept; a record that
    // names it anyway is read with the label of unknown classes.
    {32, "Karma", "meal"},
    {33, "Cari Hesap", "cari"},
};

// Returns the value only when it is present, is a string, is non-empty and is at most max_bytes
// long. Anything else throws, so a numeric id such as 42 or an empty string is refused rather than
// converted.
std::string required_text(const ojson& sale, const char* key, std::size_t max_bytes = 1000) {
  auto it = sale.find(key);
  if (it == sale.end() || !it->is_string() || it->get_ref<const std::string&>().empty() ||
      it->get_ref<const std::string&>().size() > max_bytes) {
    throw std::invalid_argument(std::string("sale record without a readable ") + key);
  }
  return it->get<std::string>();
}

}  // namespace

bool record_sale(db::Tx& tx, const std::string& restaurant_id, const std::optional<std::string>& branch_id,
                 const ojson& sale) {
  // Without this check a non-object would still fail in required_text, because find on it returns
  // end(). The error would then speak of the id instead of the record itself.
  if (!sale.is_object()) throw std::invalid_argument("sale record is not an object");
  // The id is capped at 400 bytes, which is tighter than the 1000-byte default used for the other
  // text fields.
  const std::string id = required_text(sale, "id", 400);
  const std::string kind = required_text(sale, "kind");
  const std::string source = required_text(sale, "source");
  // The comparison is case-sensitive, so "sale" or "Refund" is refused.
  if (kind != "SALE" && kind != "REFUND") throw std::invalid_argument("sale record of unknown kind " + kind);
  if (source != "table" && source != "quick" && source != "package")
    throw std::invalid_argument("sale record of unknown source " + source);
  // soldAt stays as text in the body but goes into the sold_at column as the parsed value.
  // sales_answer filters and orders by that column.
  const auto sold_at = packages::parse_iso_time(required_text(sale, "soldAt"));
  if (!sold_at) throw std::invalid_argument("sale record with an unreadable soldAt");

  ojson with_branch;
  const ojson* record = &sale;
  // The caller's record is copied only when a branch is given; otherwise record points at sale
  // itself. A branchId already present in the record is overwritten by branch_id.
  if (branch_id) {
    with_branch = sale;
    with_branch["branchId"] = *branch_id;
    record = &with_branch;
  }
  // ordered_json keeps the caller's key order, so the stored body matches the input, with a new
  // branchId added last.
  const std::string body = record->dump();
  // A repeat (a replayed request, a second computer's status change) meets the key and
  // changes nothing; PostgreSQL waits for a concurrent insert of the same key to settle.
  const bool kept = tx.exec(
                        "INSERT INTO sales (restaurant_id, id, sold_at, kind, source, branch_id, body) "
                        "VALUES ($1, $2, $3, $4, $5, $6, $7) ON CONFLICT (restaurant_id, id) DO NOTHING",
                        {restaurant_id, id, *sold_at, kind, source, branch_id, body}) == 1;
  // Figures are kept only for a newly inserted row, so a repeated record is never counted twice.
  // Both writes share tx, so they commit or roll back together.
  if (kept) keep_sale_figures(tx, restaurant_id, *sold_at, *record);
  return kept;
}

// Linear scan over the 30 entries. The returned pointer refers to the static table and stays valid
// for the life of the program.
const PaymentMethod* payment_method(int id) {
  for (const auto& m : kMethods)
    if (m.id == id) return &m;
  return nullptr;
}

std::optional<int> payment_method_id_by_name(std::string_view name) {
  // These two names are not in the list and map onto cash and card before the scan. All matching
  // is an exact byte comparison, so a difference in case or spacing gives nothing.
  if (name == "Kapıda Nakit") return 4;
  if (name == "Kapıda Kart") return 5;
  for (const auto& m : kMethods)
    if (name == m.name) return m.id;
  return std::nullopt;
}

ojson payment_entry(int method_id, std::int64_t amount_minor) {
  const PaymentMethod* m = payment_method(method_id);
  return {{"methodId", method_id},
          {"name", m ? m->name : ""},
          {"class", m ? m->payment_class : "meal"},
          {"amountMinor", amount_minor}};
}

std::optional<std::string> sales_answer(db::Database& db, const std::string& restaurant_id, std::int64_t from,
                                        std::int64_t to, std::int64_t max_sales) {
  std::optional<std::string> answer;
  db.transact([&](db::Tx& tx) {
    // Counted first from the index alone, so a period too long is refused without
    // reading its records.
    auto counted = tx.query(
        "SELECT COUNT(*) AS n FROM (SELECT 1 FROM sales WHERE restaurant_id = $1 AND sold_at >= $2 "
        "AND sold_at <= $3 LIMIT $4) AS period",
        {restaurant_id, from, to, max_sales + 1});
    // Because of the LIMIT, n is at most max_sales + 1. With the default of 250000, a larger
    // period stops counting at 250001 and is refused, while exactly 250000 rows still pass.
    if (counted.front().integer("n") > max_sales) return;
    // Ordering by id after sold_at gives a stable order when two sales share the same time.
    auto rows = tx.query(
        "SELECT body FROM sales WHERE restaurant_id = $1 AND sold_at >= $2 AND sold_at <= $3 ORDER BY sold_at, id",
        {restaurant_id, from, to});
    // The 12 covers the 10 bytes of {"sales":[ and the 2 bytes of ]}. Each body also reserves one
    // byte for a comma, which is one more than the n - 1 commas needed, so the reserve is never
    // short.
    std::size_t size = 12;
    for (const auto& row : rows) size += row.get("body")->size() + 1;
    std::string out;
    out.reserve(size);
    out += "{\"sales\":[";
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (i) out += ',';
      // Bodies are appended as stored text, so each one must already be a complete JSON object as
      // written by record_sale.
      out += *rows[i].get("body");
    }
    out += "]}";
    answer = std::move(out);
  });
  return answer;
}

}  // namespace velmor::reports
