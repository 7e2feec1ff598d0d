/*
 * Walks a catalog's category list and stops at the first rule it breaks, returning a message that
 * quotes the offending name or id where it can. The helpers throw the file-local Refusal, and
 * catalog_refusal is the only place that catches it, turning it into the returned message, so a
 * check can stop the walk from any depth. Ids must be unique within their own scope: categories
 * across the catalog, products within one category, and portions and removables each within one
 * product.
 */
#include "catalog/catalog_check.h"

#include <cmath>
#include <set>

#include "http/ids.h"
#include "http/money.h"
#include "http/text.h"

namespace velmor::catalog {

using ojson = nlohmann::ordered_json;

namespace {

constexpr std::size_t kMaxIdChars = 100;
constexpr std::size_t kMaxNameChars = 120;
constexpr std::size_t kMaxDescriptionChars = 500;
// Names quoted in a refusal are cut so the message stays short.
constexpr std::size_t kQuotedChars = 60;

const char* const kInvalid = "Geçersiz katalog.";

struct Refusal {
  std::string message;
};

[[noreturn]] void refuse(std::string message) { throw Refusal{std::move(message)}; }

// The text is cut to kQuotedChars before quoting, so a refusal never echoes more than that much of
// a name or id.
std::string quoted(const std::string& text) { return "\"" + http::utf8_cut(text, kQuotedChars) + "\""; }

const ojson* field(const ojson& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// The id must pass http::is_id and must not be blank once trimmed. It is returned as given,
// untrimmed, so uniqueness is checked on the raw text.
std::string id_of(const ojson& object) {
  const ojson* id = field(object, "id");
  if (!id || !id->is_string() || !http::is_id(id->get<std::string>(), kMaxIdChars) ||
      http::trimmed(id->get<std::string>()).empty()) {
    refuse("Katalogda kimliği geçersiz bir kayıt var.");
  }
  return id->get<std::string>();
}

std::string name_of(const ojson& object, const char* what) {
  const ojson* name = field(object, "name");
  if (!name || !name->is_string() || http::trimmed(name->get<std::string>()).empty()) {
    refuse(std::string("Katalogda adı olmayan bir ") + what + " var.");
  }
  // The length limit applies to the trimmed name, and the trimmed name is returned, but the
  // refusal quotes the untrimmed one.
  if (http::utf8_length(http::trimmed(name->get<std::string>())) > kMaxNameChars) {
    refuse("Ad en fazla 120 karakter olabilir: " + quoted(name->get<std::string>()) + ".");
  }
  return http::trimmed(name->get<std::string>());
}

void expect(bool ok) {
  if (!ok) refuse(kInvalid);
}

// Fields that may be absent; when present they must have their type.
void optional_text(const ojson& object, const char* key, std::size_t max_chars) {
  const ojson* value = field(object, key);
  if (!value) return;
  // Unlike optional_list, these refuse a null, since null is neither text nor a boolean.
  expect(value->is_string() && http::utf8_length(http::trimmed(value->get<std::string>())) <= max_chars);
}

void optional_bool(const ojson& object, const char* key) {
  const ojson* value = field(object, key);
  expect(!value || value->is_boolean());
}

const ojson* optional_list(const ojson& object, const char* key) {
  const ojson* value = field(object, key);
  // A null is accepted and handled like an absent list; a nullptr result means there is nothing to
  // walk.
  expect(!value || value->is_null() || value->is_array());
  return value && value->is_array() ? value : nullptr;
}

void unique(std::set<std::string>& seen, const std::string& id) {
  // insert's second is false when the id is already in this set, which is what turns a repeat into
  // a refusal.
  if (!seen.insert(id).second) refuse("Katalogda aynı kimlik iki kez kullanılmış: " + quoted(id) + ".");
}

void check_portion(const ojson& portion, const std::string& product, std::set<std::string>& ids) {
  expect(portion.is_object());
  unique(ids, id_of(portion));
  name_of(portion, "porsiyon");
  const ojson* price = field(portion, "price");
  // Unlike a product's price, a portion's price is required.
  if (!price || !http::is_lira(*price)) refuse("Porsiyon fiyatı geçersiz: " + quoted(product) + ".");
  const ojson* factor = field(portion, "factor");
  // factor may be absent or null; otherwise it must be a finite number above zero, so 0, negatives
  // and non-numbers are refused.
  expect(!factor || factor->is_null() ||
         (factor->is_number() && std::isfinite(factor->get<double>()) && factor->get<double>() > 0));
}

void check_product(const ojson& product, std::set<std::string>& ids) {
  expect(product.is_object());
  unique(ids, id_of(product));
  const std::string name = name_of(product, "ürün");
  if (const ojson* price = field(product, "price"); price && !http::is_lira(*price)) {
    refuse("Ürün fiyatı geçersiz: " + quoted(name) + ". Fiyat 0 ile 21.474.836,47 TL arasında bir sayı olmalı.");
  }
  if (const ojson* stock = field(product, "stock"); stock && !stock->is_null()) {
    // nlohmann reads non-negative whole numbers as unsigned, so 0 passes while -1 or 2.5 is
    // refused.
    if (!stock->is_number_unsigned()) refuse("Stok adedi geçersiz: " + quoted(name) + ".");
  }
  optional_text(product, "description", kMaxDescriptionChars);
  for (const char* flag : {"active", "showOnTable", "showInQuickSale", "showInDelivery", "sideRequired"}) {
    optional_bool(product, flag);
  }
  // Portion ids are unique within this product only; another product may reuse them.
  std::set<std::string> parts;
  if (const ojson* portions = optional_list(product, "portions")) {
    for (const auto& portion : *portions) check_portion(portion, name, parts);
  }
  // When removables is present, only it is checked and contents is ignored; otherwise contents is
  // checked.
  const char* removables_key = field(product, "removables") ? "removables" : "contents";
  if (const ojson* removables = optional_list(product, removables_key)) {
    std::set<std::string> removable_ids;
    for (const auto& removable : *removables) {
      expect(removable.is_object());
      unique(removable_ids, id_of(removable));
      name_of(removable, "çıkarılabilir malzeme");
    }
  }
  if (const ojson* sides = optional_list(product, "sideProductIds")) {
    // Side ids only need to be strings; they are not matched against products here.
    for (const auto& side : *sides) expect(side.is_string());
  }
}

void check_category(const ojson& category, std::set<std::string>& category_ids) {
  expect(category.is_object());
  unique(category_ids, id_of(category));
  name_of(category, "kategori");
  const ojson* products = field(category, "products");
  // products is required and must be a list, unlike the optional lists inside a product.
  expect(products && products->is_array());
  const ojson* order = field(category, "order");
  expect(!order || order->is_null() || (order->is_number() && std::isfinite(order->get<double>())));
  optional_bool(category, "active");
  optional_text(category, "description", kMaxDescriptionChars);
  // A product may stand in more than one category, but only once in each.
  std::set<std::string> product_ids;
  for (const auto& product : *products) check_product(product, product_ids);
}

}  // namespace

std::optional<std::string> catalog_refusal(const ojson& categories) {
  try {
    // The top level must itself be a list. Categories are checked in order, so the message
    // returned belongs to the first item that fails.
    expect(categories.is_array());
    std::set<std::string> category_ids;
    for (const auto& category : categories) check_category(category, category_ids);
    return std::nullopt;
  } catch (const Refusal& refusal) {
    return refusal.message;
  }
}

}  // namespace velmor::catalog
