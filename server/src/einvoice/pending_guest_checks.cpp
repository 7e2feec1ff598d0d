/*
 * Stores a paid table's guest check once per sale; a repeat of the same sale id leaves the first
 * stored row unchanged. A check with no tableName stores "".
 */
#include "einvoice/pending_guest_checks.h"

namespace velmor::einvoice {

void keep_guest_check(db::Tx& tx, const std::string& restaurant_id, const std::string& sale_id,
                      const nlohmann::ordered_json& guest_check, std::int64_t gross_minor, std::int64_t now) {
  tx.exec("INSERT INTO pending_guest_checks (restaurant_id, sale_id, table_name, gross_minor, body, created_at) "
          "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (restaurant_id, sale_id) DO NOTHING",
          {restaurant_id, sale_id, guest_check.value("tableName", ""), gross_minor, guest_check.dump(), now});
}

}  // namespace velmor::einvoice
