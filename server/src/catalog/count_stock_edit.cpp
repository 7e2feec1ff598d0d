#include "catalog/count_stock_edit.h"

#include "catalog/catalog_store.h"
#include "http/message.h"
#include "http/router.h"

namespace velmor::catalog {
namespace {

nlohmann::json without_counts(nlohmann::json categories) {
  if (!categories.is_array()) return categories;
  for (auto& category : categories) {
    if (!category.is_object() || !category.contains("products") || !category["products"].is_array()) continue;
    for (auto& product : category["products"])
      if (product.is_object()) product.erase("stock");
  }
  return categories;
}

}  // namespace

bool only_count_stock_changed(const nlohmann::json& stored_categories, const nlohmann::json& sent_categories) {
  return without_counts(stored_categories) == without_counts(sent_categories);
}

void refuse_unless_count_stock(db::Database& db, const std::string& restaurant_id, std::int64_t base_revision,
                               const nlohmann::json& sent_categories) {
  auto current = load_catalog(db, restaurant_id);
  if (current.revision != base_revision) return;
  auto stored = nlohmann::json::parse(current.categories_json, nullptr, false);
  if (!only_count_stock_changed(stored, sent_categories))
    throw http::HttpError(http::Status::forbidden, http::kOwnerOnlyText);
}

}  // namespace velmor::catalog
