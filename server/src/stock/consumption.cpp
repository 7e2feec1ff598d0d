/*
 * Validates a stock consumption body into a Consumption and stores it once per restaurant and sale
 * id. read_consumption checks the sale id, the optional ref and each line. It rebuilds every line
 * as a new object holding only the known fields in a fixed order, so unknown fields are dropped.
 * Every refusal is a bad_request HttpError. keep_consumption writes the lines as JSON text and
 * reports whether the row is new.
 */
#include "stock/consumption.h"

#include "http/ids.h"
#include "http/message.h"
#include "tables/ticket_limits.h"

namespace velmor::stock {

using http::HttpError;
using http::Status;
using ojson = nlohmann::ordered_json;

namespace {

// These bounds cap how large a stored consumption can grow. The text of kTooManyLines repeats the
// 500 of kMaxLines, so the two must change together.
constexpr std::size_t kMaxIdChars = 120;
constexpr std::size_t kMaxLines = 500;
constexpr std::size_t kMaxListItems = 100;
constexpr std::size_t kMaxDecimalChars = 16;
constexpr std::size_t kMaxUnitChars = 20;

const char* const kInvalidConsumption = "Geçersiz stok tüketimi.";
const char* const kInvalidSaleId = "Stok tüketiminin satış numarası geçersiz.";
const char* const kInvalidLine = "Stok tüketim satırı geçersiz.";
const char* const kTooManyLines = "Bir satışta en fazla 500 stok tüketim satırı olabilir.";

// [[noreturn]] lets callers use refuse on paths where a value would otherwise have to be returned.
[[noreturn]] void refuse(const char* message) { throw HttpError(Status::bad_request, message); }

std::string id_at(const ojson& object, const char* key, const char* refusal) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string() || !http::is_id(it->get<std::string>(), kMaxIdChars)) refuse(refusal);
  return it->get<std::string>();
}

// "1", "0.5", "250": digits with an optional point and decimals.
bool is_decimal(const ojson& value) {
  if (!value.is_string()) return false;
  const auto& text = value.get_ref<const std::string&>();
  if (text.empty() || text.size() > kMaxDecimalChars) return false;
  bool point = false, digits_before = false, digits_after = false;
  for (char c : text) {
    // A second point is refused, and so are signs and exponents. ".5" fails for lack of digits
    // before the point, and "5." for lack of digits after it.
    if (c == '.' && !point) point = true;
    else if (c >= '0' && c <= '9') (point ? digits_after : digits_before) = true;
    else return false;
  }
  return digits_before && (!point || digits_after);
}

ojson ids_of(const ojson& line) {
  ojson out = ojson::array();
  auto it = line.find("removedItemIds");
  // An absent or null list gives an empty array, so every stored line has removedItemIds.
  if (it == line.end() || it->is_null()) return out;
  if (!it->is_array() || it->size() > kMaxListItems) refuse(kInvalidLine);
  for (const auto& id : *it) {
    if (!id.is_string() || !http::is_id(id.get<std::string>(), kMaxIdChars)) refuse(kInvalidLine);
    out.push_back(id);
  }
  return out;
}

ojson overrides_of(const ojson& line) {
  ojson out = ojson::array();
  auto it = line.find("overrides");
  if (it == line.end() || it->is_null()) return out;
  if (!it->is_array() || it->size() > kMaxListItems) refuse(kInvalidLine);
  for (const auto& o : *it) {
    if (!o.is_object()) refuse(kInvalidLine);
    auto amount = o.find("amount");
    auto unit = o.find("unit");
    if (amount == o.end() || !is_decimal(*amount) || unit == o.end() || !unit->is_string() ||
        !http::is_id(unit->get<std::string>(), kMaxUnitChars)) {
      refuse(kInvalidLine);
    }
    // stockItemId is checked only after amount and unit pass. amount is kept as decimal text such
    // as "0.5", never converted to a number.
    out.push_back({{"stockItemId", id_at(o, "stockItemId", kInvalidLine)}, {"amount", *amount}, {"unit", *unit}});
  }
  return out;
}

ojson line_of(const ojson& line) {
  if (!line.is_object()) refuse(kInvalidLine);
  auto qty = line.find("qty");
  // qty must be a JSON integer within 1 to kMaxLineQuantity, so 2.0 or "2" is refused.
  if (qty == line.end() || !qty->is_number_integer() || qty->get<std::int64_t>() < 1 ||
      qty->get<std::int64_t>() > tables::kMaxLineQuantity) {
    refuse(kInvalidLine);
  }
  auto mode = line.find("mode");
  // Comparing a non-string JSON value with a string literal is false, so a numeric mode is refused
  // as well.
  if (mode == line.end() || (*mode != "recipe" && *mode != "direct" && *mode != "none")) refuse(kInvalidLine);
  // A missing or null portionFactor becomes the text "1", so every stored line has one.
  ojson factor = "1";
  auto given = line.find("portionFactor");
  if (given != line.end() && !given->is_null()) {
    if (!is_decimal(*given)) refuse(kInvalidLine);
    factor = *given;
  }
  return {{"productKey", id_at(line, "productKey", kInvalidLine)},
          {"qty", qty->get<std::int64_t>()},
          {"mode", *mode},
          {"portionFactor", factor},
          {"removedItemIds", ids_of(line)},
          {"overrides", overrides_of(line)}};
}

}  // namespace

Consumption read_consumption(const ojson& body) {
  if (!body.is_object()) refuse(kInvalidConsumption);
  Consumption out;
  out.sale_id = id_at(body, "saleId", kInvalidSaleId);
  auto ref = body.find("ref");
  // ref is optional. When present and non-null it must be an id; otherwise out.ref is left as
  // constructed.
  if (ref != body.end() && !ref->is_null()) out.ref = id_at(body, "ref", kInvalidConsumption);
  auto lines = body.find("lines");
  // An empty lines array is accepted.
  if (lines == body.end() || !lines->is_array()) refuse(kInvalidConsumption);
  if (lines->size() > kMaxLines) refuse(kTooManyLines);
  for (const auto& line : *lines) out.lines.push_back(line_of(line));
  return out;
}

bool keep_consumption(db::Tx& tx, const std::string& restaurant_id, const Consumption& c, std::int64_t now) {
  // A second consumption for the same sale id is ignored and returns false, and the first row's
  // lines stay as they were.
  return tx.exec("INSERT INTO stock_consumptions (restaurant_id, sale_id, ref, lines, created_at) "
                 "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (restaurant_id, sale_id) DO NOTHING",
                 {restaurant_id, c.sale_id, c.ref, c.lines.dump(), now}) > 0;
}

}  // namespace velmor::stock
