/*
 * Builds a demo restaurant's dining room and stores it as that restaurant's first tables. layout()
 * turns the fixed zone list into zones JSON, visits() lists a few occupied tables, and line()
 * prices each order from the demo catalog. seed_demo_tables joins these into one ticket per visit
 * and hands the layout and tickets to store_first_tables inside the caller's transaction, which
 * throws if the restaurant already has tables. An id missing from the catalog throws
 * std::logic_error, so the orders here must name products, portions and sides the demo catalog
 * holds.
 */
#include "tables/demo_tables.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "catalog/demo_catalog.h"
#include "packages/iso_time.h"
#include "tables/table_store.h"

namespace velmor::tables {

namespace {

using ojson = nlohmann::ordered_json;

constexpr std::int64_t kMinute = 60 * 1000;
const char* const kWaiter = "Demo Garson";

struct Zone {
  const char* id;
  const char* name;
  int tables;
};
const Zone kZones[] = {{"alan-salon", "Salon", 8}, {"alan-bahce", "Bahçe", 4}};

std::string table_id(const Zone& zone, int number) {
  // Overwrites the zone id's first four characters with "masa", so zone "alan-salon" and number 3
  // give "masa-salon-3"; the layout and the tickets both use this, so their table ids agree.
  return std::string(zone.id).replace(0, 4, "masa") + "-" + std::to_string(number);
}

ojson layout() {
  ojson zones = ojson::array();
  for (const auto& zone : kZones) {
    ojson tables = ojson::array();
    for (int n = 1; n <= zone.tables; ++n) {
      tables.push_back({{"id", table_id(zone, n)}, {"name", std::string(zone.name) + " " + std::to_string(n)}, {"active", true}});
    }
    zones.push_back({{"id", zone.id}, {"name", zone.name}, {"tables", std::move(tables)}});
  }
  return zones;
}

// One ordered item: a product of the demo menu with its portion, side and choices.
struct Order {
  const char* product;
  const char* portion;  // nullptr: the product's own price
  const char* side;     // nullptr: none
  int qty;
  std::vector<std::string> removed;
  const char* note;  // nullptr: none
};

struct Visit {
  int zone, table;
  int minutes_ago;
  int guests;
  bool bill_requested;
  std::vector<Order> orders;
};

const ojson& find_by_id(const ojson& list, const std::string& id) {
  for (const auto& item : list) {
    if (item.value("id", "") == id) return item;
  }
  // Throws instead of returning an empty value, so an order naming an id the catalog lacks fails
  // the whole seeding transaction.
  throw std::logic_error("demo menu has no " + id);
}

// Scans every category's products in order and returns the first with a matching id; used both for
// the ordered product and for its side.
const ojson& find_product(const ojson& menu, const std::string& id) {
  for (const auto& category : menu) {
    for (const auto& product : category["products"]) {
      if (product["id"] == id) return product;
    }
  }
  throw std::logic_error("demo menu has no " + id);
}

// Adds 0.5 to the value in kuruş and truncates, e.g. 42.5 + 7.25 = 49.75 → 4975.5 → 4975 → 49.75,
// which rounds halves up for the non-negative prices used here.
double round_lira(double value) { return static_cast<double>(static_cast<std::int64_t>(value * 100 + 0.5)) / 100; }

// The line as order entry writes it: the unit price from the menu, with a charged side.
ojson line(const ojson& menu, const Order& order, const std::string& id, const std::string& at) {
  const ojson& product = find_product(menu, order.product);
  ojson out = {{"id", id}, {"productId", order.product}, {"name", product["name"]}};
  // The product's own price is the default; a portion's price replaces it rather than adding to
  // it.
  double price = product["price"].get<double>();
  if (order.portion) {
    const ojson& portion = find_by_id(product["portions"], order.portion);
    out["portionId"] = order.portion;
    out["portionName"] = portion["name"];
    price = portion["price"].get<double>();
  } else {
    out["portionId"] = nullptr;
    out["portionName"] = "";
  }
  std::string side_name;
  if (order.side) {
    const ojson& side = find_product(menu, order.side);
    side_name = side["name"].get<std::string>();
    // The side's price is added only when the product's sidePricing is "extra"; otherwise the side
    // is named on the line but costs nothing.
    if (product.value("sidePricing", "") == "extra") price = round_lira(price + side["price"].get<double>());
  }
  out["unitPrice"] = price;
  out["qty"] = order.qty;
  out["removed"] = order.removed;
  // An absent portion or side is written as an explicit null with an empty name, so every line
  // carries the same keys.
  out["sideProductId"] = order.side ? ojson(order.side) : ojson(nullptr);
  out["sideName"] = side_name;
  out["addedBy"] = kWaiter;
  out["addedAt"] = at;
  if (order.note) out["note"] = order.note;
  return out;
}

// zone indexes kZones and table is a 1-based number within that zone, e.g. {1, 1, ...} is the
// first garden table; nothing checks these against the zone's table count.
std::vector<Visit> visits() {
  return {
      {0, 2, 35, 2, false,
       {{"urn-adana", "prs-adana-tek", nullptr, 2, {"Soğan"}, "Biri acısız olsun"},
        {"urn-ayran", nullptr, nullptr, 2, {}, nullptr}}},
      {0, 5, 12, 4, false,
       {{"urn-mercimek", "prs-mercimek-tam", nullptr, 4, {}, nullptr},
        {"urn-lahmacun", nullptr, nullptr, 4, {}, nullptr},
        {"urn-cay", nullptr, nullptr, 4, {}, nullptr}}},
      {0, 7, 5, 1, false, {{"urn-turk-kahvesi", nullptr, nullptr, 1, {}, "Orta şekerli"}}},
      {1, 1, 70, 3, true,
       {{"urn-iskender", nullptr, nullptr, 1, {}, nullptr},
        {"urn-tavuk-durum", nullptr, "urn-ayran", 2, {}, nullptr},
        {"urn-baklava", "prs-baklava-4", nullptr, 1, {}, nullptr}}},
  };
}

}  // namespace

void seed_demo_tables(db::Tx& tx, const std::string& restaurant_id, std::int64_t now) {
  const ojson menu = ojson::parse(catalog::demo_catalog_json());
  std::vector<TicketChange> tickets;
  for (const auto& visit : visits()) {
    const std::string table = table_id(kZones[visit.zone], visit.table);
    // Opened minutes_ago before now, e.g. 35 gives now − 2,100,000; every line of the visit
    // carries this same time as addedAt.
    const std::string opened_at = packages::format_iso_time(now - visit.minutes_ago * kMinute);
    ojson lines = ojson::array();
    for (std::size_t i = 0; i < visit.orders.size(); ++i) {
      // Line ids are the table id plus "-satir-" and a 1-based index, e.g. "masa-salon-3-satir-1".
      lines.push_back(line(menu, visit.orders[i], table + "-satir-" + std::to_string(i + 1), opened_at));
    }
    ojson ticket = {{"openedAt", opened_at}, {"lines", std::move(lines)}, {"guests", visit.guests}};
    if (visit.bill_requested) ticket["billRequested"] = true;
    ticket["openedBy"] = kWaiter;
    // Base revision 0 with no write id, so store_first_tables inserts each ticket as revision 1.
    tickets.push_back({table, 0, ticket.dump(), std::nullopt});
  }
  // Layout and tickets are written in the same transaction as the business, so a failure here
  // undoes both.
  store_first_tables(tx, restaurant_id, layout().dump(), tickets, now);
}

}  // namespace velmor::tables
