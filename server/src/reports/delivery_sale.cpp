/*
 * Turns a stored delivery order, in either of two JSON dialects, into a sale record and hands that
 * record to record_sale. read_order picks the dialect by which order-number key holds a string.
 * The two readers normalise products into Order, with money in integer minor units. delivery_sale
 * then joins each product to its catalog category, gives priced extras lines of their own, and
 * derives gross and discount from the line sum and the order total. Every read goes through
 * field() and clip(), so missing keys, wrong types and over-long text become empty values instead
 * of exceptions.
 */
#include "reports/delivery_sale.h"

#include <cfloat>
#include <cmath>
#include <map>

#include "catalog/catalog_store.h"
#include "http/text.h"
#include "packages/iso_time.h"
#include "reports/sales_store.h"
#include "tables/ticket_limits.h"

namespace velmor::reports {

// The same order id always yields the same sale id: order A1 gives package:A1.
std::string delivery_sale_id(const std::string& order_id) { return "package:" + order_id; }

using ojson = nlohmann::ordered_json;

namespace {

// The interface's limits on what it reads from one order.
constexpr std::size_t kMaxProducts = 200;

// A shared null, returned by reference for any missing key or non-object, so chained lookups such
// as field(field(x, "a"), "b") never throw.
const ojson kNone;

const ojson& field(const ojson& o, const char* key) {
  if (!o.is_object()) return kNone;
  auto it = o.find(key);
  return it == o.end() ? kNone : *it;
}

// Trimmed text cut to n characters; "" for anything but text.
std::string clip(const ojson& v, std::size_t n) {
  return v.is_string() ? http::utf8_cut(http::trimmed(v.get<std::string>()), n) : "";
}

// Like clip, with a number taken as the text of its whole part.
std::string clip_id(const ojson& v, std::size_t n) {
  if (v.is_number() && std::isfinite(v.get<double>())) {
    // Truncates toward zero: 1234.9 becomes "1234" and -7.5 becomes "-7".
    return clip(std::to_string(static_cast<long long>(std::trunc(v.get<double>()))), n);
  }
  return clip(v, n);
}

// NaN and infinity are refused, so the later conversions to integers work on ordinary numbers
// only.
bool finite(const ojson& v) { return v.is_number() && std::isfinite(v.get<double>()); }

// Lira to kuruş, half up, as the interface rounds money to two decimals.
std::int64_t minor(double lira) { return static_cast<std::int64_t>(std::floor((lira + DBL_EPSILON) * 100 + 0.5)); }

// A whole quantity within 1 … 999, or 0.
int quantity(const ojson& v) {
  if (!finite(v)) return 0;
  // Fractions are floored before the range check: 2.9 gives 2, and 0.5 gives 0 and is rejected.
  double q = std::floor(v.get<double>());
  return q >= 1 && q <= tables::kMaxLineQuantity ? static_cast<int>(q) : 0;
}

// The first of the keys holding a finite number that accept() takes.
template <class Accept>
std::optional<double> first_of(const ojson& o, std::initializer_list<const char*> keys, Accept accept) {
  // Keys are tried in the given order, and a present but rejected value falls through to the next
  // key. For example, count 0 with quantity 3 yields 3.
  for (const char* key : keys) {
    const ojson& v = field(o, key);
    if (finite(v) && accept(v.get<double>())) return v.get<double>();
  }
  return std::nullopt;
}

struct Extra {
  std::string name;
  std::int64_t minor = 0;
};

struct Product {
  std::string product, name, portion;
  int count = 0;
  std::int64_t unit_minor = 0;  // price with options
  std::vector<Extra> extras;    // priced once per entry, as the order total counts them
};

struct Order {
  std::string id, order_number, customer;
  std::vector<Product> products;
  std::int64_t total_minor = 0;
  std::optional<int> payment_method;
};

// The sum of unit price times count, plus each extra once. read_platform uses it when totalPrice
// is missing or negative; read_turkish uses it whenever any product was read.
std::int64_t products_minor(const std::vector<Product>& products) {
  std::int64_t sum = 0;
  for (const auto& p : products) {
    sum += p.unit_minor * p.count;
    for (const auto& e : p.extras) sum += e.minor;
  }
  return sum;
}

// The name of the chosen option in the "Porsiyon" group, or "".
std::string portion_of(const ojson& groups) {
  if (!groups.is_array()) return "";
  for (const auto& group : groups) {
    // Only a group whose tr name is exactly "Porsiyon" counts, and within it the first option with
    // a non-empty name wins.
    if (clip(field(field(group, "name"), "tr"), 80) != "Porsiyon" || !field(group, "options").is_array()) continue;
    for (const auto& option : group["options"]) {
      std::string name = clip(field(field(option, "name"), "tr"), 80);
      if (!name.empty()) return name;
    }
  }
  return "";
}

// Reads the platform dialect. It always returns an order; read_order does the rejecting.
std::optional<Order> read_platform(const ojson& p) {
  Order order;
  order.id = clip(field(p, "id"), 80);
  order.order_number = clip(field(p, "orderNumber"), 40);
  const ojson& client = field(p, "client");
  order.customer = clip(field(client, "name"), 160);
  // Falls back to first and last name joined by one space, or to whichever of the two is present.
  if (order.customer.empty()) {
    const ojson& customer = field(p, "customer");
    std::string first = clip(field(customer, "firstName"), 160), last = clip(field(customer, "lastName"), 160);
    order.customer = clip(first.empty() || last.empty() ? first + last : first + " " + last, 160);
  }
  const ojson& products = field(p, "products");
  if (products.is_array()) {
    // Looks at no more than the first 200 entries, skipped ones included. read_turkish instead
    // stops after 200 kept products.
    for (std::size_t i = 0; i < products.size() && i < kMaxProducts; ++i) {
      const ojson& e = products[i];
      if (!e.is_object()) continue;
      const ojson& name_field = field(e, "name");
      // A name object gives its tr text. Otherwise the display title's tr text is used, then the
      // name itself as plain text.
      std::string name = name_field.is_object() ? clip(field(name_field, "tr"), 160) : "";
      if (!name_field.is_object()) {
        name = clip(field(field(field(e, "displayInfo"), "title"), "tr"), 160);
        if (name.empty()) name = clip(name_field, 160);
      }
      // The reference falls back through product, productId and id, and finally to the entry's
      // index, so every kept product has one.
      std::string reference = clip_id(field(e, "product"), 80);
      if (reference.empty()) reference = clip_id(field(e, "productId"), 80);
      if (reference.empty()) reference = clip_id(field(e, "id"), 80);
      if (reference.empty()) reference = std::to_string(i);
      auto count = first_of(e, {"count", "quantity", "amount"}, [](double n) { return n >= 1; });
      auto price = first_of(e, {"price", "unitPrice", "sellingPrice", "paidPrice"}, [](double n) { return n >= 0; });
      // A count above the line limit gives 0 and skips the entry, rather than trying the next key.
      int qty = count ? quantity(*count) : 0;
      if (!price || name.empty() || qty < 1) continue;
      Product product{reference, name, portion_of(field(e, "optionCategories")), qty, minor(*price), {}};
      // optionPrice is added to the unit price, so it is charged once per counted item. For
      // example, unit 50.00 with option 5.00 and count 2 gives 5500 per unit and 11000 for the
      // line.
      if (const ojson& option = field(e, "optionPrice"); finite(option)) product.unit_minor += minor(option.get<double>());
      if (const ojson& extras = field(e, "extraIngredients"); extras.is_array()) {
        for (const auto& x : extras) {
          std::string extra = clip(field(x, "name"), 80);
          if (extra.empty()) continue;
          const ojson& extra_price = field(x, "price");
          // An extra without a finite price is kept at 0 minor units, and delivery_sale later
          // gives it no line.
          product.extras.push_back({extra, finite(extra_price) ? minor(extra_price.get<double>()) : 0});
        }
      }
      order.products.push_back(std::move(product));
    }
  }
  const ojson& total = field(p, "totalPrice");
  // totalPrice is used when it is present and non-negative. Otherwise the products' sum is used,
  // which makes the discount zero.
  order.total_minor = finite(total) && total.get<double>() >= 0 ? minor(total.get<double>()) : products_minor(order.products);
  // The method id is truncated to an int; delivery_sale checks it against the method list later.
  if (const ojson& method = field(p, "paymentMethod"); finite(method)) order.payment_method = static_cast<int>(method.get<double>());
  return order;
}

// Reads the Turkish-keyed dialect, where a line is kept only if id, productId and name are
// strings, and none of them, clipped, is empty.
std::optional<Order> read_turkish(const ojson& p) {
  Order order;
  order.id = clip(field(p, "id"), 80);
  order.order_number = clip(field(p, "siparisNo"), 40);
  order.customer = clip(field(p, "musteriAdi"), 160);
  const ojson& items = field(p, "kalemler");
  if (items.is_array()) {
    for (const auto& item : items) {
      // Stops once 200 products have been kept.
      if (order.products.size() >= kMaxProducts) break;
      if (!field(item, "id").is_string() || !field(item, "productId").is_string() || !field(item, "name").is_string())
        continue;
      const ojson& unit = field(item, "unitPrice");
      int qty = quantity(field(item, "qty"));
      std::string name = clip(item["name"], 160), product = clip(item["productId"], 80), line = clip(item["id"], 80);
      if (!finite(unit) || unit.get<double>() < 0 || qty < 1 || name.empty() || product.empty() || line.empty()) continue;
      std::string portion;
      // A line with a portion id but no portion name is labelled "Porsiyon".
      if (!clip(field(item, "portionId"), 80).empty()) {
        portion = clip(field(item, "portionName"), 80);
        if (portion.empty()) portion = "Porsiyon";
      }
      order.products.push_back({product, name, portion, qty, minor(unit.get<double>()), {}});
    }
  }
  const ojson& total = field(p, "toplamTutar");
  // The line sum wins over toplamTutar whenever any product was read. Since this dialect has no
  // extras, that sum equals gross, so discountMinor always comes out zero for these orders.
  order.total_minor = !order.products.empty()                        ? products_minor(order.products)
                      : finite(total) && total.get<double>() >= 0 ? minor(total.get<double>())
                                                                     : 0;
  const ojson& payment = field(p, "odemeTuru");
  if (payment.is_string() && !http::trimmed(payment.get<std::string>()).empty())
    order.payment_method = payment_method_id_by_name(http::trimmed(payment.get<std::string>()));
  return order;
}

std::optional<Order> read_order(const ojson& p) {
  if (!p.is_object()) return std::nullopt;
  std::optional<Order> order;
  // A string siparisNo without a string orderNumber selects the Turkish dialect. A string
  // orderNumber selects the platform dialect even when siparisNo is also present. Anything else
  // cannot be read.
  if (field(p, "siparisNo").is_string() && !field(p, "orderNumber").is_string()) order = read_turkish(p);
  else if (field(p, "orderNumber").is_string()) order = read_platform(p);
  // The sale id is built from the order id, so an order without an id, or without a number, yields
  // no sale.
  if (!order || order->id.empty() || order->order_number.empty()) return std::nullopt;
  return order;
}

// Maps catalog product ids to category names. emplace keeps the first category for a product that
// is listed twice.
std::map<std::string, std::string> categories_by_product(db::Tx& tx, const std::string& restaurant_id) {
  std::map<std::string, std::string> out;
  // A non-throwing parse: an unreadable catalog gives an empty map, and every line then gets an
  // empty category.
  auto categories = ojson::parse(catalog::load_catalog(tx, restaurant_id).categories_json, nullptr, false);
  if (!categories.is_array()) return out;
  for (const auto& category : categories) {
    const ojson& products = field(category, "products");
    if (!products.is_array()) continue;
    std::string name = clip(field(category, "name"), 200);
    for (const auto& product : products)
      if (field(product, "id").is_string()) out.emplace(product["id"].get<std::string>(), name);
  }
  return out;
}

}  // namespace

std::optional<ojson> delivery_sale(db::Tx& tx, const std::string& restaurant_id, const std::string& order_json,
                                   std::int64_t sold_at) {
  auto order = read_order(ojson::parse(order_json, nullptr, false));
  if (!order) return std::nullopt;
  const auto categories = categories_by_product(tx, restaurant_id);
  auto category_of = [&](const std::string& product) {
    auto it = categories.find(product);
    return it == categories.end() ? std::string() : it->second;
  };

  // Priced extras are lines of their own, so the lines add up to what the customer paid
  // for (an extra counts once per entry, as in the order's total).
  ojson lines = ojson::array();
  std::int64_t gross = 0;
  for (const auto& p : order->products) {
    // Extras take their product's category and have an empty productId.
    const std::string category = category_of(p.product);
    lines.push_back({{"productId", p.product}, {"name", p.name}, {"portion", p.portion}, {"categoryName", category},
                     {"qty", p.count}, {"unitMinor", p.unit_minor}, {"lineMinor", p.unit_minor * p.count}});
    gross += p.unit_minor * p.count;
    for (const auto& e : p.extras) {
      // Extras priced zero or below add nothing and get no line.
      if (e.minor <= 0) continue;
      lines.push_back({{"productId", ""}, {"name", e.name}, {"portion", ""}, {"categoryName", category},
                       {"qty", 1}, {"unitMinor", e.minor}, {"lineMinor", e.minor}});
      gross += e.minor;
    }
  }

  // The single payment carries the order total, not gross, so it matches what was charged after
  // any discount.
  ojson payments = ojson::array();
  // An id outside the method list says nothing about how it was paid.
  if (order->payment_method && payment_method(*order->payment_method))
    payments.push_back(payment_entry(*order->payment_method, order->total_minor));

  ojson sale = {{"id", delivery_sale_id(order->id)},
                {"kind", "SALE"},
                {"source", "package"},
                {"origin", "package"},
                {"ref", order->id},
                {"orderNumber", order->order_number},
                {"soldAt", packages::format_iso_time(sold_at)}};
  if (!order->customer.empty()) sale["customerName"] = order->customer;
  sale["grossMinor"] = gross;
  // The discount is how far the lines exceed the paid total, never negative. For example, gross
  // 12000 with a total of 10000 gives 2000, and a total above gross gives 0.
  sale["discountMinor"] = std::max<std::int64_t>(0, gross - order->total_minor);
  sale["payments"] = std::move(payments);
  sale["lines"] = std::move(lines);
  // Delivery orders have no cancelled items; the empty list keeps the record's shape.
  sale["cancelled"] = ojson::array();
  return sale;
}

void record_delivery_sale(db::Tx& tx, const std::string& restaurant_id, const std::optional<std::string>& branch_id,
                          const std::string& order_json, std::int64_t sold_at) {
  // An order that cannot be read is skipped without an error.
  if (auto sale = delivery_sale(tx, restaurant_id, order_json, sold_at)) record_sale(tx, restaurant_id, branch_id, *sale);
}

}  // namespace velmor::reports
