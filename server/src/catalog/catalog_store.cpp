/*
 * Reads and writes a restaurant's single catalog row. The Database overloads each wrap the
 * matching Tx version in a transaction of their own. Saves are compare-and-swap on the revision:
 * base 0 means create, and any other base must equal the stored revision. A refused save returns
 * the stored copy, read in the same transaction.
 */
#include "catalog/catalog_store.h"

namespace velmor::catalog {

CatalogCopy load_catalog(db::Tx& tx, const std::string& restaurant_id) {
  auto rows = tx.query("SELECT revision, categories FROM catalogs WHERE restaurant_id = $1", {restaurant_id});
  // With no row yet, the default copy is returned: revision 0 with "[]". That 0 is what a first
  // save must name as its base.
  if (rows.empty()) return {};
  return {rows[0].integer("revision"), rows[0].text("categories")};
}

CatalogCopy load_catalog(db::Database& db, const std::string& restaurant_id) {
  CatalogCopy out;
  db.transact([&](db::Tx& tx) { out = load_catalog(tx, restaurant_id); });
  return out;
}

SaveOutcome save_catalog(db::Tx& tx, const std::string& restaurant_id, std::int64_t base_revision,
                         const std::string& categories_json, std::int64_t now) {
  // The revision test sits in the write itself, so two concurrent saves on the same
  // base cannot both succeed on either database.
  std::int64_t changed = 0;
  if (base_revision == 0) {
    changed = tx.exec(
        "INSERT INTO catalogs (restaurant_id, revision, categories, updated_at) VALUES ($1, 1, $2, $3) "
        "ON CONFLICT (restaurant_id) DO NOTHING",
        {restaurant_id, categories_json, now});
  } else {
    changed = tx.exec(
        "UPDATE catalogs SET revision = revision + 1, categories = $3, updated_at = $4 "
        "WHERE restaurant_id = $1 AND revision = $2",
        {restaurant_id, base_revision, categories_json, now});
  }
  // Exactly one changed row means the write won, so a base of 4 leaves the row at revision 5.
  if (changed == 1) return {true, {base_revision + 1, categories_json}};
  // Zero changed rows means a row already existed for a create, or the revision had moved. Reading
  // back inside this transaction gives the copy that is stored now.
  return {false, load_catalog(tx, restaurant_id)};
}

SaveOutcome save_catalog(db::Database& db, const std::string& restaurant_id, std::int64_t base_revision,
                         const std::string& categories_json, std::int64_t now) {
  SaveOutcome out;
  db.transact([&](db::Tx& tx) { out = save_catalog(tx, restaurant_id, base_revision, categories_json, now); });
  return out;
}

}  // namespace velmor::catalog
