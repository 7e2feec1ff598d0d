/*
 * Offers two ways of filling the sales book. read_sale_records checks sale records from a JSON
 * text field by field. generate_sales makes sample sales from the restaurant's catalog, or from a
 * built-in menu, with a random generator seeded by the plan. keep_sales stores either list through
 * record_sale in batches. Checking works by throwing a Fault that names the field path and the
 * rule, which read_sale_records turns into an invalid_argument carrying the record number.
 * Generation draws every choice from one mt19937, so the same plan, catalog and branches give the
 * same records.
 */
#include "reports/demo_sales.h"

#include <cmath>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>

#include "catalog/catalog_store.h"
#include "http/ids.h"
#include "packages/iso_time.h"
#include "reports/delivery_sale.h"
#include "reports/sales_store.h"
#include "tables/ticket_limits.h"

namespace velmor::reports {

using ojson = nlohmann::ordered_json;

namespace {

// ---- checking records read from a file ----

constexpr std::int64_t kMaxMinor = 2'147'483'647;  // what the devices' offline copies hold
// Text fields longer than 400 bytes are refused; record ids use the same bound.
constexpr std::size_t kMaxText = 400;

// The failing field's path, such as lines[2].qty, and the rule it broke. The checks throw it and
// read_sale_records catches it.
struct Fault {
  std::string field, rule;
};

bool is_text(const ojson& v) { return v.is_string() && http::is_plain_text(v.get_ref<const std::string&>()) &&
                                      v.get_ref<const std::string&>().size() <= kMaxText; }
// Amounts must be non-negative integers in minor units, up to the 32-bit signed maximum. A JSON
// float such as 100.0 is refused.
bool is_minor(const ojson& v) {
  return v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= kMaxMinor;
}
bool is_time(const ojson& v) { return v.is_string() && packages::parse_iso_time(v.get<std::string>()).has_value(); }
// Whole units, as every writer of the sales book keeps them.
bool is_quantity(const ojson& v) {
  return v.is_number_integer() && v.get<std::int64_t>() >= 1 && v.get<std::int64_t>() <= tables::kMaxLineQuantity;
}

using Rule = bool (*)(const ojson&);

// Every field of the object that the rules name must pass its rule; required ones must be there.
void check_fields(const ojson& o, const std::string& prefix, std::initializer_list<std::pair<const char*, Rule>> required,
                  std::initializer_list<std::pair<const char*, Rule>> optional) {
  // fail throws, so for a missing key the rule check on the next line is never reached.
  auto fail = [&](const char* key, const char* what) { throw Fault{prefix + key, what}; };
  for (const auto& [key, rule] : required) {
    auto it = o.find(key);
    if (it == o.end()) fail(key, "eksik");
    if (!rule(*it)) fail(key, "geçersiz");
  }
  for (const auto& [key, rule] : optional) {
    auto it = o.find(key);
    // An optional field set to null counts as absent.
    if (it != o.end() && !it->is_null() && !rule(*it)) fail(key, "geçersiz");
  }
}

// A missing or null list is allowed. Otherwise every element must be an object, and each is
// checked with a prefix such as payments[0]. .
void check_list(const ojson& record, const char* key, const std::function<void(const ojson&, const std::string&)>& check) {
  auto it = record.find(key);
  if (it == record.end() || it->is_null()) return;
  if (!it->is_array()) throw Fault{key, "liste olmalı"};
  for (std::size_t i = 0; i < it->size(); ++i) {
    const std::string prefix = std::string(key) + "[" + std::to_string(i) + "].";
    // The prefix without its trailing dot names the element itself, for example lines[3].
    if (!(*it)[i].is_object()) throw Fault{prefix.substr(0, prefix.size() - 1), "nesne olmalı"};
    check((*it)[i], prefix);
  }
}

// Compares with string literals, so values that are not strings simply fail.
bool is_kind(const ojson& v) { return v == "SALE" || v == "REFUND"; }
bool is_source(const ojson& v) { return v == "table" || v == "quick" || v == "package"; }
bool is_class(const ojson& v) {
  return v == "cash" || v == "card" || v == "online" || v == "meal" || v == "qr" || v == "cari";
}
bool is_record_id(const ojson& v) { return v.is_string() && http::is_id(v.get<std::string>(), kMaxText); }
bool is_guests(const ojson& v) { return v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= tables::kMaxGuests; }
// A method id must be an integer that payment_method knows.
bool is_method(const ojson& v) { return v.is_number_integer() && payment_method(v.get<int>()) != nullptr; }

// id, kind, source and soldAt are required. Every other field named here is checked only when
// present, and fields not named here pass unchecked.
void check_record(const ojson& r) {
  if (!r.is_object()) throw Fault{"", "kayıt nesne olmalı"};
  check_fields(r, "", {{"id", is_record_id}, {"kind", is_kind}, {"source", is_source}, {"soldAt", is_time}},
               {{"origin", is_text}, {"ref", is_text}, {"orderNumber", is_text}, {"openedAt", is_time},
                {"branchId", is_record_id}, {"salonName", is_text}, {"tableName", is_text}, {"guests", is_guests},
                {"openedBy", is_text}, {"closedBy", is_text}, {"customerName", is_text}, {"grossMinor", is_minor},
                {"discountMinor", is_minor}, {"paidMinor", is_minor}});
  check_list(r, "payments", [](const ojson& p, const std::string& prefix) {
    check_fields(p, prefix, {{"methodId", is_method}, {"name", is_text}, {"class", is_class}, {"amountMinor", is_minor}},
                 {});
  });
  check_list(r, "lines", [](const ojson& l, const std::string& prefix) {
    check_fields(l, prefix, {{"name", is_text}, {"qty", is_quantity}, {"unitMinor", is_minor}, {"lineMinor", is_minor}},
                 {{"productId", is_text}, {"portion", is_text}, {"categoryName", is_text}, {"addedBy", is_text},
                  {"addedAt", is_time}});
  });
  check_list(r, "cancelled", [](const ojson& c, const std::string& prefix) {
    check_fields(c, prefix, {{"name", is_text}, {"qty", is_quantity}, {"unitMinor", is_minor}},
                 {{"by", is_text}, {"at", is_time}});
  });
}

// ---- generating ----

constexpr std::int64_t kMinute = 60'000;
// Times here are epoch milliseconds, so a day is 86 400 000.
constexpr std::int64_t kDay = 24 * 60 * kMinute;
constexpr std::int64_t kIstanbulOffset = 3 * 60 * kMinute;  // UTC+3 all year

struct Portion {
  std::string name;
  std::int64_t unit_minor;
};

struct Product {
  std::string id, name, category;
  std::vector<Portion> portions;  // the plain price alone when it has no portions
};

// Converts lira to minor units, rounded to nearest, so 42.5 gives 4250. It returns -1 for
// non-numbers, non-finite values, zero, negatives and anything above 100 000 lira, and callers
// keep only positive results.
std::int64_t to_minor(const ojson& lira) {
  if (!lira.is_number()) return -1;
  double v = lira.get<double>();
  if (!std::isfinite(v) || v <= 0 || v > 100'000) return -1;
  return std::llround(v * 100);
}

// Skips products without a string name or without a positive price. Portions replace the plain
// price whenever at least one portion has a usable price.
std::vector<Product> catalog_products(db::Database& db, const std::string& restaurant_id) {
  std::vector<Product> out;
  auto categories = ojson::parse(catalog::load_catalog(db, restaurant_id).categories_json, nullptr, false);
  if (!categories.is_array()) return out;
  for (const auto& category : categories) {
    if (!category.is_object() || !category.contains("products") || !category["products"].is_array()) continue;
    const std::string category_name = category.value("name", "");
    for (const auto& p : category["products"]) {
      if (!p.is_object() || !p.contains("name") || !p["name"].is_string()) continue;
      Product product{p.value("id", ""), p["name"].get<std::string>(), category_name, {}};
      if (p.contains("portions") && p["portions"].is_array())
        for (const auto& portion : p["portions"])
          if (portion.is_object() && portion.contains("name") && portion["name"].is_string() && portion.contains("price"))
            if (auto minor = to_minor(portion["price"]); minor > 0)
              product.portions.push_back({portion["name"].get<std::string>(), minor});
      if (product.portions.empty() && p.contains("price"))
        if (auto minor = to_minor(p["price"]); minor > 0) product.portions.push_back({"", minor});
      if (!product.portions.empty()) out.push_back(std::move(product));
    }
  }
  return out;
}

// generate_sales uses this when the catalog yields no priced product, so the generator always has
// a non-empty menu to pick from.
const std::vector<Product>& fallback_menu() {
  static const std::vector<Product> menu = {
      {"demo-mercimek", "Mercimek Çorbası", "Çorbalar", {{"", 9500}}},
      {"demo-adana", "Adana Kebap", "Kebaplar", {{"1 Porsiyon", 42000}, {"1,5 Porsiyon", 59000}}},
      {"demo-iskender", "İskender", "Kebaplar", {{"", 48000}}},
      {"demo-lahmacun", "Lahmacun", "Pide ve Lahmacun", {{"", 12000}}},
      {"demo-kasarli", "Kaşarlı Pide", "Pide ve Lahmacun", {{"", 26000}}},
      {"demo-coban", "Çoban Salata", "Salatalar", {{"", 11000}}},
      {"demo-kunefe", "Künefe", "Tatlılar", {{"", 17000}}},
      {"demo-ayran", "Ayran", "İçecekler", {{"Küçük", 3500}, {"Büyük", 5000}}},
      {"demo-cay", "Çay", "İçecekler", {{"", 2000}}},
  };
  return menu;
}

std::vector<std::string> branch_ids(db::Database& db, const std::string& restaurant_id) {
  std::vector<std::string> out;
  // Branches are ordered by position and then id, so branch() favours the first of that order.
  for (const auto& row : db.query("SELECT id FROM branches WHERE restaurant_id = $1 ORDER BY position, id", {restaurant_id}))
    out.push_back(row.text("id"));
  return out;
}

const char* const kWaiters[] = {"Ayşe Kaya", "Mehmet Demir", "Elif Şahin", "Can Yıldız", "Zeynep Aydın"};
const char* const kCashiers[] = {"Hülya Koç", "Burak Çelik"};
const char* const kCustomers[] = {"Gülşen Doğan", "İbrahim Öztürk", "Selin Arslan", "Oğuz Kılıç", "Derya Ünal",
                                  "Şükrü Aksoy"};
struct Zone {
  const char* name;
  int tables;
};
// A table name is the zone name plus a number within the zone's table count, for example Salon 1
// to Salon 8.
const Zone kZones[] = {{"Salon", 8}, {"Bahçe", 4}};
// Sales per hour of the day: lunch and dinner are busy, the night is quiet.
const int kHourWeights[24] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 5, 10, 11, 6, 3, 3, 5, 8, 11, 11, 7, 4, 2};

class Generator {
public:
  // hours_ draws an hour from 0 to 23 with the weights in kHourWeights, so an hour weighted 0 is
  // never drawn.
  Generator(const SalesPlan& plan, std::vector<Product> menu, std::vector<std::string> branches)
      : plan_(plan), rng_(plan.seed), menu_(std::move(menu)), branches_(std::move(branches)),
        hours_(std::begin(kHourWeights), std::end(kHourWeights)) {
    // The start of the current UTC+3 day, in UTC milliseconds: shift to local time, round down to
    // a day, shift back. For example, now at 22:00 UTC is 01:00 the next local day, so today
    // starts at 21:00 UTC.
    today_start_ = (plan.now + kIstanbulOffset) / kDay * kDay - kIstanbulOffset;
  }

  // For each sale, 1.5% become refunds. Of the rest, 55% are table sales, 20% quick sales and 25%
  // package sales.
  ojson next() {
    const std::int64_t sold_at = sale_time();
    if (chance(0.015)) return refund(sold_at);
    const double source = uniform();
    if (source < 0.55) return table_sale(sold_at);
    if (source < 0.75) return quick_sale(sold_at);
    return package_sale(sold_at);
  }

private:
  double uniform() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
  bool chance(double p) { return uniform() < p; }
  // Returns a uniform index from 0 to n-1; every caller passes an n of at least 1.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
  template <class T, std::size_t N>
  const T& pick_of(const T (&items)[N]) { return items[pick(N)]; }

  // Makes random text in UUID form, with version digit 4 and a variant digit of 8, 9, a or b. It
  // is drawn from rng_, so it repeats with the seed.
  std::string uuid() {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 32; ++i) {
      if (i == 8 || i == 12 || i == 16 || i == 20) out += '-';
      char c = hex[rng_() % 16];
      if (i == 12) c = '4';
      if (i == 16) c = hex[8 + rng_() % 4];
      out += c;
    }
    return out;
  }

  // Picks one of the last plan.days days, a weighted hour and a millisecond within that hour. It
  // retries until the time is not after now.
  std::int64_t sale_time() {
    for (;;) {
      const std::int64_t day_start = today_start_ - static_cast<std::int64_t>(pick(static_cast<std::size_t>(plan_.days))) * kDay;
      const std::int64_t at = day_start + static_cast<std::int64_t>(hours_(rng_)) * 60 * kMinute +
                              static_cast<std::int64_t>(pick(static_cast<std::size_t>(60 * kMinute)));
      if (at <= plan_.now) return at;
      // Later today has not happened yet: an earlier hour of today when only today is asked for.
      if (plan_.days == 1) return day_start + static_cast<std::int64_t>(pick(static_cast<std::size_t>(plan_.now - day_start + 1)));
    }
  }

  // With no branches the sale gets no branchId.
  std::optional<std::string> branch() {
    if (branches_.empty()) return std::nullopt;
    // The first branch is the busy one.
    if (branches_.size() == 1 || chance(0.65)) return branches_.front();
    // Otherwise the pick is uniform among the branches after the first. With three branches, the
    // first gets 65% and each of the others 17.5%.
    return branches_[1 + pick(branches_.size() - 1)];
  }

  // Adds the line total to *gross. qty is 1 with 70% odds, otherwise 2 to 4.
  ojson line(const std::string& added_by, std::int64_t added_at, std::int64_t* gross) {
    const Product& p = menu_[pick(menu_.size())];
    const Portion& portion = p.portions[pick(p.portions.size())];
    const int qty = chance(0.7) ? 1 : 2 + static_cast<int>(pick(3));
    const std::int64_t line_minor = portion.unit_minor * qty;
    *gross += line_minor;
    ojson out = {{"productId", p.id}, {"name", p.name}, {"portion", portion.name}, {"categoryName", p.category},
                 {"qty", qty}, {"unitMinor", portion.unit_minor}, {"lineMinor", line_minor}};
    // Lines with an adder get addedBy and addedAt. Package and refund lines pass an empty name and
    // get neither.
    if (!added_by.empty()) {
      out["addedBy"] = added_by;
      out["addedAt"] = packages::format_iso_time(added_at);
    }
    return out;
  }

  std::int64_t discount(std::int64_t gross) {
    if (!chance(0.1)) return 0;
    // Ten per cent rounded down to whole lira, or a round fifty lira off.
    std::int64_t off = chance(0.5) ? gross / 10 / 100 * 100 : 5000;
    // The discount never exceeds gross: 5000 off a gross of 3000 gives 3000 and a sale with
    // nothing due.
    return std::min(off, gross);
  }

  ojson payments(std::int64_t due, bool delivery) {
    ojson out = ojson::array();
    // A fully discounted sale has no payments.
    if (due == 0) return out;
    const double r = uniform();
    if (delivery) {
      // A delivery sale pays the whole amount due with one method drawn from a fixed set.
      const int method = r < 0.3 ? 4 : r < 0.5 ? 5 : r < 0.9 ? 6 : (chance(0.5) ? 10 : 25);
      out.push_back(payment_entry(method, due));
      return out;
    }
    // A split needs at least 200 minor units due. For example, 12345 splits into 6100 and 6245.
    if (r < 0.07 && due >= 200) {
      // Split between cash and card, as a mixed payment is kept.
      const std::int64_t cash = due / 2 / 100 * 100;
      out.push_back(payment_entry(4, cash));
      out.push_back(payment_entry(5, due - cash));
      return out;
    }
    static const int kMeal[] = {7, 9, 11, 13, 19};
    static const int kQr[] = {26, 27};
    const int method = r < 0.5 ? 4 : r < 0.91 ? 5 : r < 0.96 ? pick_of(kMeal) : r < 0.99 ? pick_of(kQr) : 33;
    out.push_back(payment_entry(method, due));
    return out;
  }

  // ref defaults to the sale id; package_sale then replaces it with the order id.
  ojson base(const std::string& id, const char* kind, const char* source, std::int64_t sold_at) {
    ojson out = {{"id", id}, {"kind", kind}, {"source", source}};
    if (std::string(source) == "package") out["origin"] = "package";
    out["ref"] = id;
    out["soldAt"] = packages::format_iso_time(sold_at);
    // branch() draws from rng_ when there are several branches, so the order of these steps shapes
    // every later value for a given seed.
    if (auto b = branch()) out["branchId"] = *b;
    return out;
  }

  // The discount is drawn after the lines so it can be taken from their gross, and the payments
  // cover gross minus discount.
  void add_amounts(ojson& sale, ojson lines, std::int64_t gross, bool delivery) {
    const std::int64_t off = discount(gross);
    sale["grossMinor"] = gross;
    sale["discountMinor"] = off;
    sale["payments"] = payments(gross - off, delivery);
    sale["lines"] = std::move(lines);
  }

  ojson table_sale(std::int64_t sold_at) {
    const Zone& zone = pick_of(kZones);
    const std::string opener = pick_of(kWaiters);
    // The table opened 20 to 139 minutes before the sale.
    const std::int64_t opened_at = sold_at - (20 + static_cast<std::int64_t>(pick(120))) * kMinute;
    ojson sale = base(uuid(), "SALE", "table", sold_at);
    sale["openedAt"] = packages::format_iso_time(opened_at);
    sale["salonName"] = zone.name;
    sale["tableName"] = std::string(zone.name) + " " + std::to_string(1 + pick(static_cast<std::size_t>(zone.tables)));
    sale["guests"] = 1 + static_cast<int>(pick(6));
    sale["openedBy"] = opener;
    sale["closedBy"] = pick_of(kCashiers);
    std::int64_t gross = 0;
    ojson lines = ojson::array();
    const int count = 1 + static_cast<int>(pick(5));
    for (int i = 0; i < count; ++i) {
      const std::string adder = chance(0.8) ? opener : pick_of(kWaiters);
      // Lines are spread evenly over the stay. With 3 lines they fall at 0, 1/4 and 2/4 of the
      // time from opening to sale.
      lines.push_back(line(adder, opened_at + (sold_at - opened_at) * i / (count + 1), &gross));
    }
    ojson cancelled = ojson::array();
    if (chance(0.06)) {
      const Product& p = menu_[pick(menu_.size())];
      // The cancelled item is priced at its first portion and is not counted in gross.
      cancelled.push_back({{"name", p.name}, {"qty", 1}, {"unitMinor", p.portions.front().unit_minor},
                           {"by", opener}, {"at", packages::format_iso_time(opened_at + 5 * kMinute)}});
    }
    add_amounts(sale, std::move(lines), gross, false);
    sale["cancelled"] = std::move(cancelled);
    return sale;
  }

  ojson quick_sale(std::int64_t sold_at) {
    ojson sale = base(uuid(), "SALE", "quick", sold_at);
    const std::string cashier = pick_of(kCashiers);
    sale["closedBy"] = cashier;
    std::int64_t gross = 0;
    ojson lines = ojson::array();
    const int count = 1 + static_cast<int>(pick(3));
    for (int i = 0; i < count; ++i) lines.push_back(line(cashier, sold_at, &gross));
    add_amounts(sale, std::move(lines), gross, false);
    sale["cancelled"] = ojson::array();
    return sale;
  }

  ojson package_sale(std::int64_t sold_at) {
    const std::string order_id = uuid();
    // A package sale gets the same id form as a delivered order's sale.
    ojson sale = base(delivery_sale_id(order_id), "SALE", "package", sold_at);
    sale["ref"] = order_id;
    // A six-digit number from 100000 to 999999.
    sale["orderNumber"] = std::to_string(100000 + pick(900000));
    sale["customerName"] = pick_of(kCustomers);
    std::int64_t gross = 0;
    ojson lines = ojson::array();
    const int count = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < count; ++i) lines.push_back(line("", sold_at, &gross));
    add_amounts(sale, std::move(lines), gross, true);
    sale["cancelled"] = ojson::array();
    return sale;
  }

  // A returned item paid back in cash or to the card.
  ojson refund(std::int64_t sold_at) {
    // A refund repays one line in full, with no discount, and paidMinor equals gross.
    ojson sale = base(uuid(), "REFUND", chance(0.7) ? "table" : "quick", sold_at);
    sale["closedBy"] = pick_of(kCashiers);
    std::int64_t gross = 0;
    ojson lines = ojson::array({line("", sold_at, &gross)});
    sale["grossMinor"] = gross;
    sale["discountMinor"] = 0;
    sale["paidMinor"] = gross;
    sale["payments"] = ojson::array({payment_entry(chance(0.6) ? 4 : 5, gross)});
    sale["lines"] = std::move(lines);
    sale["cancelled"] = ojson::array();
    return sale;
  }

  SalesPlan plan_;
  std::mt19937 rng_;
  std::vector<Product> menu_;
  std::vector<std::string> branches_;
  std::discrete_distribution<int> hours_;
  std::int64_t today_start_ = 0;
};

}  // namespace

// Accepts either a bare array or an object with a sales array.
std::vector<ojson> read_sale_records(const std::string& text) {
  auto doc = ojson::parse(text, nullptr, false);
  if (doc.is_discarded()) throw std::invalid_argument("Dosya okunabilir JSON değil.");
  const ojson* list = &doc;
  if (doc.is_object() && doc.contains("sales")) list = &doc["sales"];
  if (!list->is_array()) throw std::invalid_argument("Dosya bir satış listesi ya da {\"sales\": [...]} olmalı.");
  std::vector<ojson> out;
  std::set<std::string> ids;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const ojson& record = (*list)[i];
    const std::string which = "Kayıt " + std::to_string(i + 1);
    try {
      // Records are checked in order, and the first failure rejects the whole text, reported with
      // the 1-based record number and the field path.
      check_record(record);
    } catch (const Fault& f) {
      throw std::invalid_argument(which + (f.field.empty() ? "" : ", " + f.field) + ": " + f.rule);
    }
    // check_record has made sure id is a string. A repeated id rejects the whole text.
    if (!ids.insert(record["id"].get<std::string>()).second)
      throw std::invalid_argument(which + ": aynı id iki kez (" + record["id"].get<std::string>() + ")");
    out.push_back(record);
  }
  return out;
}

std::vector<ojson> generate_sales(db::Database& db, const std::string& restaurant_id, const SalesPlan& plan) {
  // A count of zero is allowed and gives an empty list.
  if (plan.count < 0 || plan.days < 1) throw std::invalid_argument("Geçersiz satış planı.");
  auto menu = catalog_products(db, restaurant_id);
  // A catalog without priced products leads to the fallback menu, so pick(menu_.size()) never gets
  // zero.
  Generator generator(plan, menu.empty() ? fallback_menu() : std::move(menu), branch_ids(db, restaurant_id));
  std::vector<ojson> out;
  out.reserve(static_cast<std::size_t>(plan.count));
  for (int i = 0; i < plan.count; ++i) out.push_back(generator.next());
  return out;
}

KeptSales keep_sales(db::Database& db, const std::string& restaurant_id, const std::vector<ojson>& records) {
  // Batches keep one transaction from holding the database for a whole month of sales.
  constexpr std::size_t kBatch = 2000;
  KeptSales kept;
  // Each batch is its own transaction: 4500 records run as 2000, 2000 and 500.
  for (std::size_t start = 0; start < records.size(); start += kBatch) {
    const std::size_t end = std::min(records.size(), start + kBatch);
    db.transact([&](db::Tx& tx) {
      for (std::size_t i = start; i < end; ++i) {
        const auto& r = records[i];
        std::optional<std::string> branch;
        // A missing or non-string branchId stores the sale without a branch.
        if (auto it = r.find("branchId"); it != r.end() && it->is_string()) branch = it->get<std::string>();
        // record_sale's result decides whether a record counts as added or as already present.
        if (record_sale(tx, restaurant_id, branch, r)) ++kept.added;
        else ++kept.present;
      }
    });
  }
  return kept;
}

}  // namespace velmor::reports
