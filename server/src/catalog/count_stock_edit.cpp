/*
 * Lets a save from someone other than the owner change only stock counts. count_stock_save loads
 * the current catalog, and with_counts_from walks the stored and sent copies in step, category by
 * category and product by product. Any difference in position, id, name or price refuses the
 * merge; otherwise only each product's stock is copied onto the stored copy. A refused merge
 * becomes a 403, and the result is JSON text for the ordinary save, which still checks the
 * revision in its write.
 */
#include "catalog/count_stock_edit.h"

#include <cmath>

#include "catalog/catalog_store.h"
#include "http/message.h"
#include "http/router.h"

namespace velmor::catalog {
namespace {

using nlohmann::json;

// A missing key reads as one shared null, so an id that is absent on both sides counts as equal.
const json& field(const json& object, const char* name) {
  static const json none;
  auto it = object.find(name);
  return it == object.end() ? none : *it;
}

// Prices in kuruş, as the devices round them; an absent price reads as 0.
std::optional<long long> kurus(const json& price) {
  if (price.is_null()) return 0;
  if (!price.is_number()) return std::nullopt;
  // Rounding to whole kuruş makes 95, 95.0 and 94.999999 all come out as 9500.
  return std::llround(price.get<double>() * 100);
}

bool same_entry(const json& a, const json& b) {
  return a.is_object() && b.is_object() && field(a, "id") == field(b, "id") && field(a, "name") == field(b, "name");
}

// Accepts either no count (null) or a whole number from 0 up; 2.5, -1 and "3" are all refused.
bool is_count(const json& stock) {
  return stock.is_null() || (stock.is_number_integer() && stock.get<std::int64_t>() >= 0) ||
         (stock.is_number_unsigned() && stock.get<std::uint64_t>() <= INT64_MAX);
}

}  // namespace

std::optional<json> with_counts_from(const json& stored, const json& sent) {
  if (!stored.is_array() || !sent.is_array() || stored.size() != sent.size()) return std::nullopt;
  json out = stored;
  for (std::size_t c = 0; c < stored.size(); ++c) {
    if (!same_entry(stored[c], sent[c])) return std::nullopt;
    const json& have = field(stored[c], "products");
    const json& got = field(sent[c], "products");
    if (!have.is_array() || !got.is_array() || have.size() != got.size()) return std::nullopt;
    for (std::size_t p = 0; p < have.size(); ++p) {
      if (!same_entry(have[p], got[p])) return std::nullopt;
      auto before = kurus(field(have[p], "price")), after = kurus(field(got[p], "price"));
      if (!before || !after || *before != *after) return std::nullopt;
      const json& stock = field(got[p], "stock");
      if (!is_count(stock)) return std::nullopt;
      // A null stock in the sent copy removes the stored count rather than writing a null.
      if (!stock.is_null()) out[c]["products"][p]["stock"] = stock;
      else out[c]["products"][p].erase("stock");
    }
  }
  return out;
}

std::string count_stock_save(db::Database& db, const std::string& restaurant_id, std::int64_t base_revision,
                             const json& sent_categories) {
  auto current = load_catalog(db, restaurant_id);
  // A stale base is not merged here, because the stored copy differs from the one the device
  // edited.
  if (current.revision != base_revision) return sent_categories.dump();
  // Parsing without exceptions turns unreadable stored JSON into a discarded value. That value is
  // not an array, so it also ends as a 403.
  auto merged = with_counts_from(json::parse(current.categories_json, nullptr, false), sent_categories);
  if (!merged) throw http::HttpError(http::Status::forbidden, http::kOwnerOnlyText);
  return merged->dump();
}

}  // namespace velmor::catalog
