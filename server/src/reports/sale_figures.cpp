/*
 * Reads each sale record once into a row of figures plus one row per sold line (sale_figures and
 * sale_figure_lines), then sums those rows for a period. figures_of applies the reading helpers
 * (text, minor, quantity, list) and line_nets to a JSON record, and keep writes the rows. keep
 * runs either as the sale is kept (keep_sale_figures) or later, in batches, for sales that have no
 * figures (fill_missing_sale_figures). summary_answer runs three grouped queries in one
 * transaction, merges them into Group values keyed by branch id and payment-class bit set, and
 * writes the JSON answer. Inserts ignore conflicts, so the first figures kept for a sale id stay.
 */
#include "reports/sale_figures.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

#include "packages/iso_time.h"

namespace velmor::reports {

using ojson = nlohmann::ordered_json;

namespace {

// ---- the interface's reading rules for the fields the overview sums ----

// Decodes the code point at s[i] (the texts are valid UTF-8: JSON reading checked them).
char32_t code_point(const std::string& s, std::size_t i, std::size_t& size) {
  // The lead byte sets the length (from 0xF0 four bytes, from 0xE0 three, else two), and the mask
  // keeps its payload bits. Example: "ş" is C5 9F, so size 2, cp = 0x05, then (0x05 << 6) | 0x1F =
  // 0x15F.
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return size = 1, b;
  size = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
  char32_t cp = b & (0x3F >> (size - 1));
  for (std::size_t k = 1; k < size && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

// What String.prototype.trim removes.
bool is_js_space(char32_t c) {
  return c == 0x09 || c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x20 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 ||
         c == 0xFEFF;
}

// Leading spaces are skipped first; end then follows the byte just past the last non-space code
// point, so trailing spaces drop without scanning UTF-8 backward. An all-space text gives "".
std::string js_trim(const std::string& s) {
  std::size_t begin = 0, size = 0;
  while (begin < s.size() && is_js_space(code_point(s, begin, size))) begin += size;
  std::size_t end = begin, i = begin;
  while (i < s.size()) {
    const bool space = is_js_space(code_point(s, i, size));
    i += size;
    if (!space) end = i;
  }
  return s.substr(begin, end - begin);
}

// Counts the way JavaScript's length does: a code point from U+10000 up is a surrogate pair and
// counts 2, so one emoji counts 2.
std::size_t utf16_length(const std::string& s) {
  std::size_t n = 0, size = 0;
  for (std::size_t i = 0; i < s.size(); i += size) n += code_point(s, i, size) >= 0x10000 ? 2 : 1;
  return n;
}

// Gives the byte prefix that holds at most max code points.
std::string first_code_points(const std::string& s, std::size_t max) {
  std::size_t i = 0, size = 0;
  for (std::size_t n = 0; i < s.size() && n < max; ++n) {
    code_point(s, i, size);
    i += size;
  }
  return s.substr(0, i);
}

// A text field: trimmed, cut to max characters; a number as its text; anything else "".
std::string text(const ojson& record, const char* key, std::size_t max = 200) {
  auto it = record.find(key);
  if (it == record.end()) return "";
  if (it->is_string()) {
    const auto& s = it->get_ref<const std::string&>();
    // A text within max UTF-16 units is only trimmed; a longer one is trimmed, then cut to its
    // first max code points.
    return utf16_length(s) <= max ? js_trim(s) : first_code_points(js_trim(s), max);
  }
  if (it->is_number_integer()) return it->dump();
  if (it->is_number_float()) {
    const double v = it->get<double>();
    if (!std::isfinite(v)) return "";
    // A whole float below 1e21 prints without a fraction, so 12.0 gives "12"; other finite floats
    // use fixed notation.
    if (v == std::floor(v) && std::fabs(v) < 1e21) return std::to_string(static_cast<long long>(v));
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    return std::string(buffer, r.ptr);
  }
  return "";
}

constexpr double kMaxSafeInteger = 9'007'199'254'740'991.0;

// An amount in kuruş: a whole number from 0 to 2^53 − 1, else 0.
std::int64_t minor(const ojson& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return 0;
  // Unsigned and signed integers are checked apart so a huge unsigned value is refused rather than
  // wrapped negative. A float must be whole: 1200.0 gives 1200, 12.5 gives 0.
  if (it->is_number_unsigned()) {
    auto v = it->get<std::uint64_t>();
    return v <= static_cast<std::uint64_t>(kMaxSafeInteger) ? static_cast<std::int64_t>(v) : 0;
  }
  if (it->is_number_integer()) {
    auto v = it->get<std::int64_t>();
    return v >= 0 && v <= static_cast<std::int64_t>(kMaxSafeInteger) ? v : 0;
  }
  const double v = it->get<double>();
  return std::isfinite(v) && v == std::floor(v) && v >= 0 && v <= kMaxSafeInteger ? static_cast<std::int64_t>(v) : 0;
}

// A quantity: a finite number above zero, else 0 (the line is dropped). Every writer of
// the sales book keeps whole units.
double quantity(const ojson& record, const char* key) {
  auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return 0;
  const double v = it->get<double>();
  return std::isfinite(v) && v > 0 ? v : 0;
}

const ojson& list(const ojson& record, const char* key) {
  // The static empty array lets a missing or non-array key be iterated as empty and returned by
  // reference without a copy.
  static const ojson empty = ojson::array();
  auto it = record.find(key);
  return it != record.end() && it->is_array() ? *it : empty;
}

// The overview's classes: QR and unknown classes are meal cards.
constexpr std::array<const char*, 5> kClasses = {"cash", "card", "online", "meal", "cari"};
// overview_class skips index kMeal in its loop and returns it as the fallback, so "meal", "qr", ""
// and any unknown class all land on bit 3.
constexpr std::size_t kMeal = 3;

std::size_t overview_class(const std::string& cls) {
  for (std::size_t i = 0; i < kClasses.size(); ++i)
    if (i != kMeal && cls == kClasses[i]) return i;
  return kMeal;
}

struct Line {
  std::string product, category;
  std::int64_t qty, net_minor;
};

// classes is a bit set with bit i for kClasses[i]; cash plus card gives 0b11 = 3. For a refund,
// by_class holds negative amounts.
struct Figures {
  std::string branch_id, table_name;
  int classes = 0;
  bool refund = false;
  std::int64_t net_minor = 0, items = 0;
  std::array<std::int64_t, 5> by_class{};
  std::vector<Line> lines;
};

// Line totals less their share of the discount, spread in proportion with the leftover
// kuruş going to the largest remainders (earlier lines first on ties).
std::vector<std::int64_t> line_nets(const std::vector<std::int64_t>& totals, std::int64_t discount_minor) {
  // Example: totals {100, 100, 100}, discount 100. base 300, each share 33 with rest 100, so 1
  // kuruş is left; the stable sort keeps ties in order, so the first line takes it. Nets are 66,
  // 67, 67. The discount is capped at base, so nets never go below 0.
  std::int64_t base = 0;
  for (auto t : totals) base += t;
  const std::int64_t discount = std::min(discount_minor, base);
  if (base <= 0 || discount <= 0) return totals;
  std::vector<std::int64_t> shares(totals.size());
  std::vector<std::pair<std::int64_t, std::size_t>> rests;
  std::int64_t left = discount;
  for (std::size_t i = 0; i < totals.size(); ++i) {
    // The 128-bit product keeps total × discount from overflowing before the division.
    const __int128 product = static_cast<__int128>(totals[i]) * discount;
    shares[i] = static_cast<std::int64_t>(product / base);
    rests.push_back({static_cast<std::int64_t>(product % base), i});
    left -= shares[i];
  }
  std::stable_sort(rests.begin(), rests.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t k = 0; k < rests.size() && left > 0; ++k, --left) shares[rests[k].second] += 1;
  std::vector<std::int64_t> nets(totals.size());
  for (std::size_t i = 0; i < totals.size(); ++i) nets[i] = totals[i] - shares[i];
  return nets;
}

std::optional<Figures> figures_of(const ojson& sale) {
  if (!sale.is_object() || text(sale, "id", 120).empty()) return std::nullopt;
  auto sold = sale.find("soldAt");
  if (sold != sale.end() && sold->is_string() && utf16_length(sold->get_ref<const std::string&>()) > 40)
    return std::nullopt;
  Figures f;
  auto kind = sale.find("kind");
  // A refund's net is minus paidMinor and its payments count negative. It returns before the
  // lines, so refunds add no products, categories or items.
  f.refund = kind != sale.end() && *kind == "REFUND";
  auto source = sale.find("source");
  // A sale with no source, or any source other than "package" or "quick", counts as a table sale;
  // only those keep a table name.
  const bool table = source == sale.end() || (*source != "package" && *source != "quick");
  f.branch_id = text(sale, "branchId", 80);
  // Example: gross 12000 and discount 1500 give a net of 10500. A discount above gross gives a
  // negative net.
  f.net_minor = f.refund ? -minor(sale, "paidMinor") : minor(sale, "grossMinor") - minor(sale, "discountMinor");
  const int sign = f.refund ? -1 : 1;
  for (const auto& p : list(sale, "payments")) {
    if (!p.is_object()) continue;
    const std::size_t cls = overview_class(text(p, "class", 20));
    // The class bit is set even when the amount is unreadable and counts 0.
    f.classes |= 1 << cls;
    f.by_class[cls] += sign * minor(p, "amountMinor");
  }
  if (f.refund) return f;
  std::vector<std::int64_t> totals;
  for (const auto& l : list(sale, "lines")) {
    const double qty = l.is_object() ? quantity(l, "qty") : 0;
    // A dropped line pushes no total, so totals and f.lines stay index-aligned for the loop after
    // line_nets.
    if (qty <= 0) continue;
    std::string name = text(l, "name"), category = text(l, "categoryName", 120);
    f.lines.push_back({name.empty() ? "—" : name, category.empty() ? "Kategorisiz" : category,
                       static_cast<std::int64_t>(std::llround(qty)), 0});
    totals.push_back(minor(l, "lineMinor"));
    f.items += f.lines.back().qty;
  }
  const auto nets = line_nets(totals, minor(sale, "discountMinor"));
  for (std::size_t i = 0; i < nets.size(); ++i) f.lines[i].net_minor = nets[i];
  if (table) f.table_name = text(sale, "tableName", 120);
  return f;
}

// line_no is the index among the kept lines, not the line's place in the record.
void keep(db::Tx& tx, const std::string& restaurant_id, const std::string& sale_id, std::int64_t sold_at,
          const Figures& f) {
  tx.exec(
      "INSERT INTO sale_figures (restaurant_id, sale_id, sold_at, branch_id, classes, refund, net_minor, items, "
      "table_name, cash_minor, card_minor, online_minor, meal_minor, cari_minor) "
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14) "
      "ON CONFLICT (restaurant_id, sale_id) DO NOTHING",
      {restaurant_id, sale_id, sold_at, f.branch_id, f.classes, f.refund, f.net_minor, f.items, f.table_name,
       f.by_class[0], f.by_class[1], f.by_class[2], f.by_class[3], f.by_class[4]});
  for (std::size_t i = 0; i < f.lines.size(); ++i) {
    const Line& l = f.lines[i];
    tx.exec(
        "INSERT INTO sale_figure_lines (restaurant_id, sale_id, line_no, sold_at, branch_id, classes, product, "
        "category, qty, net_minor) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) "
        "ON CONFLICT (restaurant_id, sale_id, line_no) DO NOTHING",
        {restaurant_id, sale_id, i, sold_at, f.branch_id, f.classes, l.product, l.category, l.qty, l.net_minor});
  }
}

// ---- sums of a period ----

struct Ranked {
  std::int64_t qty = 0, amount_minor = 0;
};

struct Group {
  std::int64_t total_minor = 0, count = 0, items = 0;
  std::map<std::int64_t, std::pair<std::int64_t, std::int64_t>> hours;  // hour → (amount, count)
  std::array<std::int64_t, 5> by_class{};
  std::map<std::string, Ranked> products, categories, tables;
};

ojson ranked_list(const std::map<std::string, Ranked>& map) {
  // The rows start in name order and the stable sort keeps it on equal amounts.
  std::vector<std::pair<std::string, Ranked>> rows(map.begin(), map.end());
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.second.amount_minor > b.second.amount_minor; });
  ojson out = ojson::array();
  for (const auto& [name, r] : rows) out.push_back({{"name", name}, {"qty", r.qty}, {"amountMinor", r.amount_minor}});
  return out;
}

}  // namespace

// A record that figures_of refuses gets no rows at all.
void keep_sale_figures(db::Tx& tx, const std::string& restaurant_id, std::int64_t sold_at, const ojson& sale) {
  if (auto f = figures_of(sale)) keep(tx, restaurant_id, sale.at("id").get<std::string>(), sold_at, *f);
}

// Pages by (restaurant_id, id), up to 1000 rows per transaction. The cursor moves past every row
// read, including unparsable bodies (parse without exceptions gives a value figures_of refuses),
// so refused rows are not read again in this run. The count is rows read, not rows kept.
std::size_t fill_missing_sale_figures(db::Database& db) {
  std::size_t read = 0;
  std::string after_restaurant, after_id;
  for (;;) {
    std::size_t batch = 0;
    db.transact([&](db::Tx& tx) {
      auto rows = tx.query(
          "SELECT s.restaurant_id, s.id, s.sold_at, s.body FROM sales s WHERE (s.restaurant_id > $1 OR "
          "(s.restaurant_id = $1 AND s.id > $2)) AND NOT EXISTS (SELECT 1 FROM sale_figures f WHERE "
          "f.restaurant_id = s.restaurant_id AND f.sale_id = s.id) ORDER BY s.restaurant_id, s.id LIMIT 1000",
          {after_restaurant, after_id});
      for (const auto& row : rows) {
        after_restaurant = row.text("restaurant_id");
        after_id = row.text("id");
        auto body = ojson::parse(row.text("body"), nullptr, false);
        if (auto f = figures_of(body)) keep(tx, after_restaurant, after_id, row.integer("sold_at"), *f);
      }
      batch = rows.size();
    });
    read += batch;
    if (batch < 1000) return read;
  }
}

// Each Group collects the rows of one (branch id, class set) pair. The hour shifts milliseconds by
// 3 h, then takes the hour of the day: 21:30 UTC gives 00:30, hour 0.
std::string summary_answer(db::Database& db, const std::string& restaurant_id, std::int64_t from, std::int64_t to) {
  std::map<std::pair<std::string, std::int64_t>, Group> groups;
  db.transact([&](db::Tx& tx) {
    const db::Params period = {restaurant_id, from, to};
    const char* const where = " WHERE restaurant_id = $1 AND sold_at >= $2 AND sold_at <= $3 ";
    // Istanbul keeps UTC+3 all year.
    for (const auto& r : tx.query(std::string("SELECT branch_id, classes, ((sold_at + 10800000) % 86400000) / 3600000 "
                                              "AS hour, COUNT(*) - SUM(refund) AS sales, SUM(net_minor) AS net, "
                                              "SUM(items) AS items, SUM(cash_minor) AS c0, SUM(card_minor) AS c1, "
                                              "SUM(online_minor) AS c2, SUM(meal_minor) AS c3, SUM(cari_minor) AS c4 "
                                              "FROM sale_figures") +
                                      where + "GROUP BY branch_id, classes, hour",
                                  period)) {
      // Rows also differ by hour, so one Group is added to once per hour.
      Group& g = groups[{r.text("branch_id"), r.integer("classes")}];
      const std::int64_t net = r.integer("net"), sales = r.integer("sales");
      g.total_minor += net;
      g.count += sales;
      g.items += r.integer("items");
      auto& hour = g.hours[r.integer("hour")];
      hour.first += net;
      hour.second += sales;
      for (std::size_t c = 0; c < kClasses.size(); ++c) g.by_class[c] += r.integer("c" + std::to_string(c));
    }
    for (const auto& r : tx.query(std::string("SELECT branch_id, classes, product, category, SUM(qty) AS qty, "
                                              "SUM(net_minor) AS net FROM sale_figure_lines") +
                                      where + "GROUP BY branch_id, classes, product, category",
                                  period)) {
      Group& g = groups[{r.text("branch_id"), r.integer("classes")}];
      for (Ranked* e : {&g.products[r.text("product")], &g.categories[r.text("category")]}) {
        e->qty += r.integer("qty");
        e->amount_minor += r.integer("net");
      }
    }
    // Refunds and empty table names are left out, and quick and package sales never keep a table
    // name.
    for (const auto& r : tx.query(std::string("SELECT branch_id, classes, table_name, COUNT(*) AS n, "
                                              "SUM(net_minor) AS net FROM sale_figures") +
                                      where + "AND refund = 0 AND table_name <> '' GROUP BY branch_id, classes, table_name",
                                  period)) {
      Ranked& e = groups[{r.text("branch_id"), r.integer("classes")}].tables[r.text("table_name")];
      e.qty += r.integer("n");
      e.amount_minor += r.integer("net");
    }
  });

  ojson out = ojson::array();
  // std::map order gives the groups sorted by branch id, then class bits, and the hours ascending.
  for (const auto& [key, g] : groups) {
    ojson classes = ojson::array(), hours = ojson::array(), by_class = ojson::object();
    for (std::size_t c = 0; c < kClasses.size(); ++c) {
      // classes lists only the set bits, while byClass always holds all five keys.
      if (key.second & (1 << c)) classes.push_back(kClasses[c]);
      by_class[kClasses[c]] = g.by_class[c];
    }
    for (const auto& [hour, v] : g.hours) hours.push_back({{"hour", hour}, {"amountMinor", v.first}, {"count", v.second}});
    out.push_back({{"branchId", key.first},
                   {"classes", classes},
                   {"totalMinor", g.total_minor},
                   {"count", g.count},
                   {"items", g.items},
                   {"hours", hours},
                   {"byClass", by_class},
                   {"products", ranked_list(g.products)},
                   {"categories", ranked_list(g.categories)},
                   {"tables", ranked_list(g.tables)}});
  }
  return ojson{{"groups", out}}.dump();
}

}  // namespace velmor::reports
