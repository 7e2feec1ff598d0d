/*
 * Builds pseudo-random delivery orders as JSON text from fixed tables of platforms, dishes,
 * customers and addresses, and can store them as new orders. sample_platform_orders drives one
 * mt19937 seeded by the caller, so the same count, now and seed give the same texts. Every third
 * order uses Turkish keys with a kalemler item list; the others use English keys with products, a
 * total, client and address. inject_platform_orders parses each text only to read its id and date,
 * then stores the unchanged text through create_order with status 0. The order of the pick calls
 * fixes the output for a seed, so adding, removing or moving a draw changes every later order.
 */
#include "packages/platform_stand_in.h"

#include <nlohmann/json.hpp>
#include <ctime>
#include <iterator>
#include <random>

#include "packages/iso_time.h"
#include "packages/package_store.h"

namespace velmor::packages {

using ojson = nlohmann::ordered_json;

namespace {

// One row per source platform. In English-keyed orders, payment is written as paymentMethod. In
// Turkish-keyed orders, only the value 4 selects the first payment text; every other value gives
// "Online".
struct Platform {
  const char* name;
  const char* app;
  int payment;  // payment method id
};

const Platform kPlatforms[] = {
    {"Getir", "GetirYemek", 6}, {"Trendyol", "Trendyol Go", 6}, {"Yemeksepeti", "Yemeksepeti", 5}, {"Migros", "Migros Yemek", 4}};

// option is nullptr when the dish has no choice. with_option then stays false, and option_price is
// never added to a price or total.
struct Dish {
  const char* name;
  double price;
  const char* option;  // a priced choice, or nullptr
  double option_price;
};

const Dish kDishes[] = {
    {"Adana Dürüm", 185, "Acılı", 0},      {"Tavuk Şiş Porsiyon", 240, "Büyük Boy", 40},
    {"Lahmacun", 75, nullptr, 0},           {"İçli Köfte (2 adet)", 120, nullptr, 0},
    {"Mercimek Çorbası", 70, "Limonlu", 0}, {"Ayran", 25, "Büyük Boy", 10},
    {"Künefe", 140, "Dondurmalı", 25},      {"Çoban Salata", 80, nullptr, 0},
};

const char* const kNames[] = {"Ayşe Yılmaz", "Mehmet Öztürk", "Zeynep Çelik", "Ali Şahin", "Gülşen Doğan", "İbrahim Kaya"};
// kStreets, kDistricts and kCities are all indexed by the same draw `where`, so the three tables
// must keep the same length. kNames is indexed by `who`, which also becomes the last digit of the
// phone number.
const char* const kStreets[] = {"Bağdat Cad. No: 12 D: 4", "Atatürk Mah. Gül Sok. No: 7", "İstiklal Cad. No: 201 Kat: 3",
                                "Cumhuriyet Bulvarı No: 48 D: 11"};
const char* const kDistricts[] = {"Kadıköy", "Beşiktaş", "Çankaya", "Karşıyaka"};
const char* const kCities[] = {"İstanbul", "İstanbul", "Ankara", "İzmir"};
const char* const kNotes[] = {"", "Zili çalmayın, bebek uyuyor.", "Kapıya bırakın.", "Servis istemiyorum."};

// Rounds to cents by adding half a cent and truncating. For example, 412.344 gives 41234.4 + 0.5 =
// 41234.9, truncated to 41234, so 412.34; 412.345 gives 41235, so 412.35.
double money(double x) { return static_cast<double>(static_cast<long long>(x * 100 + 0.5)) / 100; }

}  // namespace

std::vector<std::string> sample_platform_orders(int count, std::int64_t now, std::uint32_t seed) {
  std::mt19937 rng(seed);
  // Maps the next generator value into 0..n-1. Each call advances the shared generator, so the
  // sequence of calls, not only their results, decides every later value.
  auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    const Platform& platform = kPlatforms[pick(std::size(kPlatforms))];
    std::size_t who = pick(std::size(kNames)), where = pick(std::size(kStreets));
    // The id joins a prefix, the seed and the index with dashes; seed 7 and i 2 end in "-7-2". Ids
    // are unique within one call, and two calls with the same seed repeat them.
    std::string id = std::string("stand-in-") + std::to_string(seed) + "-" + std::to_string(i);
    // Always six digits, from 100000 to 999999.
    std::string number = std::to_string(100000 + rng() % 900000);
    // now is taken as milliseconds, so the order time falls 0 to 9 whole minutes before now.
    std::int64_t date = now - static_cast<std::int64_t>(pick(10)) * 60'000;
    const char* note = kNotes[pick(std::size(kNotes))];
    // Each order gets 1 to 4 lines.
    int lines = 1 + static_cast<int>(pick(4));

    // With count 6, orders 2 and 5 take this shape. These orders carry no total and no option
    // data.
    if (i % 3 == 2) {
      // The Turkish dialect, as some integrations deliver it.
      ojson items = ojson::array();
      for (int l = 0; l < lines; ++l) {
        const Dish& dish = kDishes[pick(std::size(kDishes))];
        items.push_back({{"id", id + "-" + std::to_string(l)}, {"productId", "urun-" + std::to_string(l)},
                         {"name", dish.name}, {"unitPrice", dish.price}, {"qty", 1 + static_cast<int>(pick(3))}});
      }
      // The sub-second part of date is dropped before formatting. Parsing siparisZamani back in
      // inject_platform_orders therefore gives a whole-second time.
      ojson order = {{"id", id}, {"siparisNo", number}, {"musteriAdi", kNames[who]}, {"adres", kStreets[where]},
                     {"ilce", kDistricts[where]}, {"il", kCities[where]}, {"telefon", "0532 000 00 0" + std::to_string(who)},
                     {"siparisZamani", format_iso_time(date - date % 1000)}, {"odemeTuru", platform.payment == 4 ? "Kapıda Nakit" : "Online"},
                     {"platform", platform.name}, {"musteriNotu", note}, {"kalemler", items}};
      out.push_back(order.dump());
      continue;
    }

    ojson products = ojson::array();
    double total = 0;
    for (int l = 0; l < lines; ++l) {
      const Dish& dish = kDishes[pick(std::size(kDishes))];
      int count_of = 1 + static_cast<int>(pick(3));
      // Only dishes that have an option can get one, and then in about half the cases.
      bool with_option = dish.option && pick(2) == 0;
      ojson product = {{"id", id + "-p" + std::to_string(l)}, {"product", "kod-" + std::to_string(l)},
                       {"count", count_of}, {"name", {{"tr", dish.name}, {"en", dish.name}}}, {"price", dish.price},
                       {"optionPrice", with_option ? dish.option_price : 0}};
      if (with_option) {
        product["optionCategories"] = ojson::array(
            {{{"name", {{"tr", "Seçim"}, {"en", "Choice"}}},
              {"options", ojson::array({{{"name", {{"tr", dish.option}, {"en", dish.option}}}, {"price", dish.option_price}}})}}});
      }
      // Both ingredient draws happen on every line whether or not they add anything, which keeps
      // the random sequence aligned.
      if (pick(4) == 0) product["removedIngredients"] = ojson::array({"Soğan"});
      if (pick(5) == 0) product["extraIngredients"] = ojson::array({{{"name", "Ekstra Kaşar"}, {"price", 15}}});
      // The extra ingredient adds 15 once per line and is not multiplied by the count. For
      // example, price 140 with option 25, count 2 and an extra gives (140 + 25) * 2 + 15 = 345.
      total += (dish.price + (with_option ? dish.option_price : 0)) * count_of +
               (product.contains("extraIngredients") ? 15 : 0);
      products.push_back(product);
    }
    std::string first(kNames[who]);
    // Orders start at status 0 with its status_text. totalPrice is the cent-rounded total.
    // Latitude and longitude each fall in 41.000..41.099 and 29.000..29.099.
    ojson order = {
        {"id", id}, {"orderNumber", number}, {"orderDate", date}, {"status", 0}, {"statusText", status_text(0)},
        {"paymentMethod", platform.payment}, {"totalPrice", money(total)},
        {"orderSource", {{"type", platform.name}, {"platform", platform.name}, {"sourceApp", platform.app},
                         {"platformOrderId", number}}},
        {"client", {{"name", kNames[who]}, {"phone", "0533 000 00 0" + std::to_string(who)},
                    {"location", {{"lat", 41.0 + pick(100) / 1000.0}, {"lon", 29.0 + pick(100) / 1000.0}}}}},
        {"address", {{"address1", kStreets[where]}, {"district", kDistricts[where]}, {"city", kCities[where]}}},
        {"customerNote", note}, {"products", products}};
    out.push_back(order.dump());
  }
  return out;
}

// Returns the ids in generation order. Each order is stored with status 0, and the raw text is
// kept exactly as generated.
std::vector<std::string> inject_platform_orders(db::Database& db, const std::string& restaurant_id, int count,
                                                std::int64_t now, std::uint32_t seed) {
  std::vector<std::string> ids;
  for (const auto& text : sample_platform_orders(count, now, seed)) {
    auto order = ojson::parse(text);
    std::string id = order["id"];
    // English-keyed orders carry orderDate in milliseconds. Turkish-keyed ones carry an ISO text
    // instead, and now is used if that text does not parse.
    std::int64_t date = order.contains("orderDate") ? order["orderDate"].get<std::int64_t>()
                                                    : parse_iso_time(order["siparisZamani"].get<std::string>()).value_or(now);
    create_order(db, restaurant_id, id, date, 0, text, now);
    ids.push_back(id);
  }
  return ids;
}

}  // namespace velmor::packages
