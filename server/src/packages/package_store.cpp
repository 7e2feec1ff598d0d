#include "packages/package_store.h"

#include <nlohmann/json.hpp>

#include "print/package_jobs.h"
#include "reports/delivery_sale.h"

namespace velmor::packages {

using ojson = nlohmann::ordered_json;

namespace {

constexpr std::int64_t kFirstPosId = 1000000001;
constexpr int kCreateAttempts = 5;

std::vector<std::string> bodies(const db::Rows& rows) {
  std::vector<std::string> out;
  out.reserve(rows.size());
  for (const auto& row : rows) out.push_back(row.text("body"));
  return out;
}

// Writes the server's fields into the stored JSON, keeping the rest as it came.
std::string with_server_fields(const std::string& order_json, const std::string& pos_id, int status,
                               const std::optional<std::string>& rejection_reason) {
  auto order = ojson::parse(order_json);
  order["velmorPosId"] = pos_id;
  if (order.contains("siparisNo") && !order.contains("orderNumber")) {
    // The Turkish dialect carries the id in statusId and the name in status.
    order["statusId"] = status;
    order["status"] = status_text(status);
  } else {
    order["status"] = status;
    order["statusText"] = status_text(status);
  }
  if (rejection_reason) order["rejectionReason"] = *rejection_reason;
  return order.dump();
}

bool allowed(int from, int to) { return from < 4 && (to == from + 1 || to == 5); }

}  // namespace

const char* status_text(int status) {
  switch (status) {
    case 1: return "Hazırlanıyor";
    case 2: return "hazırlandı";
    case 3: return "yolda";
    case 4: return "teslim edildi";
    case 5: return "iptal edildi";
    default: return "Sipariş onay aşaması";
  }
}

std::vector<std::string> list_board(db::Database& db, const std::string& restaurant_id, std::int64_t finished_since) {
  return bodies(db.query(
      "SELECT body FROM packages WHERE restaurant_id = $1 AND (status < 4 OR updated_at >= $2) "
      "ORDER BY order_date DESC, id",
      {restaurant_id, finished_since}));
}

std::vector<std::string> list_period(db::Database& db, const std::string& restaurant_id, std::int64_t from,
                                     std::int64_t to) {
  return bodies(db.query(
      "SELECT body FROM packages WHERE restaurant_id = $1 AND order_date >= $2 AND order_date <= $3 "
      "ORDER BY order_date, id",
      {restaurant_id, from, to}));
}

Created create_order(db::Database& db, const std::string& restaurant_id, const std::string& id,
                     std::int64_t order_date, int status, const std::string& order_json, std::int64_t now) {
  // Two computers (or processes) may take the same next number: the unique column
  // refuses the second, which then tries again with the number after.
  for (int attempt = 1;; ++attempt) {
    try {
      Created result;
      db.transact([&](db::Tx& tx) {
        auto existing = tx.query("SELECT body FROM packages WHERE restaurant_id = $1 AND id = $2", {restaurant_id, id});
        if (!existing.empty()) {
          result = {existing.front().text("body"), false};
          return;
        }
        auto last = tx.query("SELECT MAX(velmor_pos_id) AS last FROM packages");
        std::int64_t next = kFirstPosId;
        if (!last.empty() && !last.front().is_null("last")) next = std::stoll(last.front().text("last")) + 1;
        std::string pos_id = std::to_string(next);
        std::string body = with_server_fields(order_json, pos_id, status, std::nullopt);
        tx.exec(
            "INSERT INTO packages (restaurant_id, id, velmor_pos_id, order_date, status, body, created_at, updated_at) "
            "VALUES ($1, $2, $3, $4, $5, $6, $7, $7)",
            {restaurant_id, id, pos_id, order_date, status, body, now});
        print::add_package_jobs(tx, restaurant_id, id, body, now);
        result = {std::move(body), true};
      });
      return result;
    } catch (const db::ConstraintError&) {
      if (attempt >= kCreateAttempts) throw;
    }
  }
}

StatusChange change_status(db::Database& db, const std::string& restaurant_id, const std::string& id, int status,
                           const std::optional<std::string>& rejection_reason, std::int64_t now,
                           const std::optional<std::string>& branch_id) {
  StatusChange result;
  db.transact([&](db::Tx& tx) {
    auto rows = tx.query("SELECT velmor_pos_id, status, body FROM packages WHERE restaurant_id = $1 AND id = $2",
                         {restaurant_id, id});
    if (rows.empty()) return;
    const auto& row = rows.front();
    int current = static_cast<int>(row.integer("status"));
    result.body = row.text("body");
    if (current == status) {
      result.outcome = Change::unchanged;
      return;
    }
    if (!allowed(current, status)) {
      result.outcome = Change::refused;
      return;
    }
    result.body = with_server_fields(result.body, row.text("velmor_pos_id"), status,
                                     status == 5 ? rejection_reason : std::nullopt);
    tx.exec("UPDATE packages SET status = $3, body = $4, updated_at = $5 WHERE restaurant_id = $1 AND id = $2",
            {restaurant_id, id, status, result.body, now});
    if (status == 4) reports::record_delivery_sale(tx, restaurant_id, branch_id, result.body, now);
    result.outcome = Change::updated;
  });
  return result;
}

}  // namespace velmor::packages
