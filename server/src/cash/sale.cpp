/*
 * Turns a collect request's JSON body into a SaleRequest, and later writes that request's
 * bookings. read_sale_request refuses the whole body with a 400 on the first check that fails. It
 * checks the kind and source, then the tenders, then the sale's lines, discount and cancellations,
 * then that the tenders add up to gross less discount, then the stock consumption and an optional
 * guest check. The sale and guest check fields are rebuilt key by key into new ordered JSON, so
 * keys in the body that are not read here are dropped. sale_record and book_sale only read what
 * read_sale_request built, and book_sale relies on the guest check keys that guest_check_of always
 * writes.
 */
#include "cash/sale.h"

#include "cash/amount.h"
#include "einvoice/pending_guest_checks.h"
#include "http/ids.h"
#include "http/message.h"
#include "http/text.h"
#include "packages/iso_time.h"
#include "reports/sales_store.h"
#include "tables/ticket_limits.h"

namespace velmor::cash {

using http::HttpError;
using http::Status;

namespace {

// Caps on list sizes and text lengths. kMaxLines also bounds every list read through list_at: sale
// lines, removed items, cancellations and guest check lines.
constexpr std::size_t kMaxTenders = 100;
constexpr std::size_t kMaxLines = 500;
constexpr std::size_t kMaxRemoved = 50;
constexpr std::size_t kMaxTextChars = 200;
constexpr std::size_t kMaxTableNameChars = 60;
constexpr std::size_t kMaxIdChars = 120;

const char* const kInvalidSale = "Geçersiz satış isteği.";
const char* const kInvalidTenders = "Ödeme tutarları geçersiz.";
const char* const kInvalidAmount = "Geçerli bir tutar girin.";
const char* const kInvalidMethod = "Geçersiz ödeme yöntemi.";
const char* const kTendersMismatch = "Ödemelerin toplamı satış tutarını tutmuyor.";
const char* const kInvalidLine = "Satış satırı geçersiz.";
const char* const kInvalidDiscount = "İndirim tutarı geçersiz.";
const char* const kInvalidRecord = "Satış kaydı geçersiz.";
const char* const kInvalidGuestCheckLine = "Adisyon satırı geçersiz.";
const char* const kTooManyLines = "Bir satışta en fazla 500 satır olabilir.";
const char* const kTooLarge = "Satış tutarı çok büyük.";

// Every refusal in this file goes through here, so a bad body ends as a 400 with one of the
// messages above and no partly built result is returned.
[[noreturn]] void refuse(const char* message) { throw HttpError(Status::bad_request, message); }

// Karma (32) is split into cash and card before it travels.
bool is_tender_method(std::int64_t id) {
  return id != 32 && id >= 0 && id <= 1000 && reports::payment_method(static_cast<int>(id)) != nullptr;
}

// "12.50": a tender travels as digits, a point and exactly two decimals.
std::optional<std::int64_t> tender_minor(const ojson& amount) {
  if (!amount.is_string()) return std::nullopt;
  const auto& text = amount.get_ref<const std::string&>();
  const auto point = text.find('.');
  // The point must not come first and must be followed by exactly two characters. "12.50" has its
  // point at 2 and size 5, so it passes, while "1.5", ".50" and "12.500" are refused. The loop
  // below then refuses signs, spaces and a second point such as "12..5".
  if (point == std::string::npos || point == 0 || point + 3 != text.size()) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != point && (text[i] < '0' || text[i] > '9')) return std::nullopt;
  // Only the shape is checked here; the value comes from parse_amount.
  return parse_amount(text);
}

// True only for a JSON integer within [min, max]. A float such as 2.0 or a numeric string is
// refused.
bool is_count(const ojson& v, std::int64_t min, std::int64_t max) {
  return v.is_number_integer() && v.get<std::int64_t>() >= min && v.get<std::int64_t>() <= max;
}

bool is_minor(const ojson& v) { return is_count(v, 0, kMaxAmountMinor); }

// An optional text: absent or null reads as empty; anything but plain text is refused.
std::string text_at(const ojson& object, const char* key, const char* refusal, std::size_t max_chars = kMaxTextChars) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return "";
  if (!it->is_string() || !http::is_plain_text(it->get<std::string>())) refuse(refusal);
  // The plain-text check runs on the raw value and the length limit on the trimmed one, so
  // surrounding spaces do not count towards max_chars. A value of only spaces comes back empty,
  // and callers treat it like an absent one.
  auto text = http::trimmed(it->get<std::string>());
  if (http::utf8_length(text) > max_chars) refuse(refusal);
  return text;
}

// Copies the optional text into out when it is set.
void copy_text(const ojson& from, const char* key, ojson& out, const char* refusal,
               std::size_t max_chars = kMaxTextChars) {
  auto text = text_at(from, key, refusal, max_chars);
  // Absent, null or blank text leaves the key out of out rather than writing an empty string.
  if (!text.empty()) out[key] = text;
}

// Copies an optional time; it has to be one the reports can read.
void copy_time(const ojson& from, const char* key, ojson& out, const char* refusal) {
  auto text = text_at(from, key, refusal);
  if (text.empty()) return;
  // Only a time that parse_iso_time accepts is kept, and it is stored as the trimmed text given,
  // not reformatted.
  if (!packages::parse_iso_time(text)) refuse(refusal);
  out[key] = text;
}

// When the list is not required, an absent or null one gives a shared static empty array, so the
// returned reference is valid as long as object is. Any list over kMaxLines is refused with
// kTooManyLines, whatever refusal the caller passed.
const ojson& list_at(const ojson& object, const char* key, const char* refusal, bool required) {
  static const ojson empty = ojson::array();
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) {
    if (required) refuse(refusal);
    return empty;
  }
  if (!it->is_array()) refuse(refusal);
  if (it->size() > kMaxLines) refuse(kTooManyLines);
  return *it;
}

std::vector<Tender> tenders_of(const ojson& body) {
  auto tenders = body.find("tenders");
  // Between one and kMaxTenders tenders are needed; an empty list is refused rather than read as a
  // zero payment.
  if (tenders == body.end() || !tenders->is_array() || tenders->empty() || tenders->size() > kMaxTenders) {
    refuse(kInvalidTenders);
  }
  std::vector<Tender> out;
  for (const auto& t : *tenders) {
    if (!t.is_object()) refuse(kInvalidTenders);
    auto method = t.find("methodId");
    auto amount = t.find("amount");
    // The method is checked before the amount, so a tender with both wrong reports kInvalidMethod.
    // The 0..1000 range in is_tender_method also makes the later get<int>() fit.
    if (method == t.end() || !method->is_number_integer() || !is_tender_method(method->get<std::int64_t>())) {
      refuse(kInvalidMethod);
    }
    auto minor = amount == t.end() ? std::nullopt : tender_minor(*amount);
    if (!minor) refuse(kInvalidAmount);
    out.push_back({method->get<int>(), *minor});
  }
  return out;
}

// gross is the caller's running total across all lines. Each line adds qty × unitMinor and the sum
// is checked after every add. For example, lines of 3×250 and 2×100 leave gross at 950, and the
// refusal comes at the first line that takes the total past kMaxAmountMinor.
ojson line_of(const ojson& line, std::int64_t& gross) {
  if (!line.is_object()) refuse(kInvalidLine);
  auto qty = line.find("qty");
  auto unit = line.find("unitMinor");
  if (qty == line.end() || !is_count(*qty, 1, tables::kMaxLineQuantity) || unit == line.end() || !is_minor(*unit)) {
    refuse(kInvalidLine);
  }
  const std::int64_t line_minor = qty->get<std::int64_t>() * unit->get<std::int64_t>();
  gross += line_minor;
  if (gross > kMaxAmountMinor) refuse(kTooLarge);
  auto id = line.find("productId");
  if (id == line.end() || !id->is_string() || !http::is_id(id->get<std::string>(), kMaxIdChars)) refuse(kInvalidLine);
  auto name = text_at(line, "name", kInvalidLine);
  if (name.empty()) refuse(kInvalidLine);
  ojson removed = ojson::array();
  const auto& given = list_at(line, "removed", kInvalidLine, false);
  // Removed items have their own cap, kMaxRemoved, which is tighter than list_at's kMaxLines. Each
  // must be plain text but is stored untrimmed.
  if (given.size() > kMaxRemoved) refuse(kInvalidLine);
  for (const auto& r : given) {
    if (!r.is_string() || !http::is_plain_text(r.get<std::string>()) ||
        http::utf8_length(r.get<std::string>()) > kMaxTextChars) {
      refuse(kInvalidLine);
    }
    removed.push_back(r);
  }
  // The optional category, portion and side fields are always written, as empty strings when
  // absent, while addedBy and addedAt below appear only when set. lineMinor is the product
  // computed above and is never taken from the body.
  ojson out = {{"productId", *id},
               {"name", name},
               {"categoryId", text_at(line, "categoryId", kInvalidLine, kMaxIdChars)},
               {"categoryName", text_at(line, "categoryName", kInvalidLine)},
               {"portion", text_at(line, "portion", kInvalidLine)},
               {"removed", std::move(removed)},
               {"side", text_at(line, "side", kInvalidLine)},
               {"qty", *qty},
               {"unitMinor", *unit},
               {"lineMinor", line_minor}};
  copy_text(line, "addedBy", out, kInvalidLine);
  copy_time(line, "addedAt", out, kInvalidLine);
  return out;
}

// A cancelled line is checked like a sale line but adds nothing to gross, so it never changes what
// the tenders must cover.
ojson cancellation_of(const ojson& c) {
  if (!c.is_object()) refuse(kInvalidLine);
  auto qty = c.find("qty");
  auto unit = c.find("unitMinor");
  if (qty == c.end() || !is_count(*qty, 1, tables::kMaxLineQuantity) || unit == c.end() || !is_minor(*unit)) refuse(kInvalidLine);
  auto name = text_at(c, "name", kInvalidLine);
  if (name.empty()) refuse(kInvalidLine);
  ojson out = {{"name", name}, {"qty", *qty}, {"unitMinor", *unit}};
  copy_text(c, "by", out, kInvalidLine);
  copy_time(c, "at", out, kInvalidLine);
  return out;
}

// The sale's own fields, checked, and its gross.
ojson sale_of(const ojson& body, std::int64_t& gross, std::int64_t& discount) {
  // Expects gross to arrive at zero; this function only adds to it.
  auto sale = body.find("sale");
  if (sale == body.end() || !sale->is_object()) refuse(kInvalidSale);
  const ojson& s = *sale;
  ojson out = ojson::object();
  // Table fields are copied only when set. ordered_json keeps them in this order, ahead of lines
  // and cancelled, in the stored record.
  copy_text(s, "tableName", out, kInvalidRecord, kMaxTableNameChars);
  copy_text(s, "salonName", out, kInvalidRecord);
  auto guests = s.find("guests");
  if (guests != s.end() && !guests->is_null()) {
    if (!is_count(*guests, 1, tables::kMaxGuests)) refuse(kInvalidRecord);
    out["guests"] = *guests;
  }
  copy_time(s, "openedAt", out, kInvalidRecord);
  copy_text(s, "openedBy", out, kInvalidRecord);
  copy_text(s, "closedBy", out, kInvalidRecord);
  copy_text(s, "customerName", out, kInvalidRecord);
  copy_text(s, "cariCustomerId", out, kInvalidRecord, kMaxIdChars);
  ojson lines = ojson::array();
  // lines must be present but may be empty. An empty list leaves gross at 0 and so forces a
  // discount of 0.
  for (const auto& line : list_at(s, "lines", kInvalidSale, true)) lines.push_back(line_of(line, gross));
  auto given = s.find("discountMinor");
  discount = 0;
  if (given != s.end() && !given->is_null()) {
    if (!given->is_number_integer()) refuse(kInvalidDiscount);
    discount = given->get<std::int64_t>();
  }
  // The discount is checked against the finished gross of all lines: with a gross of 950, any
  // discount from 0 to 950 passes.
  if (discount < 0 || discount > gross) refuse(kInvalidDiscount);
  out["lines"] = std::move(lines);
  ojson cancelled = ojson::array();
  for (const auto& c : list_at(s, "cancelled", kInvalidSale, false)) cancelled.push_back(cancellation_of(c));
  if (!cancelled.empty()) out["cancelled"] = std::move(cancelled);
  return out;
}

// A guest check carries its own lines, separate from the sale's. Its gross is the sum of each
// line's grossTotalMinor, and the same cap and discount rule apply.
ojson guest_check_of(const ojson& given) {
  if (!given.is_object()) refuse(kInvalidSale);
  ojson out = ojson::object();
  // tableName is always written, possibly empty, unlike in sale_of, where a blank one is left out.
  out["tableName"] = text_at(given, "tableName", kInvalidSale, kMaxTableNameChars);
  copy_time(given, "openedAt", out, kInvalidSale);
  ojson lines = ojson::array();
  std::int64_t gross = 0;
  for (const auto& l : list_at(given, "lines", kInvalidSale, true)) {
    if (!l.is_object()) refuse(kInvalidGuestCheckLine);
    auto quantity = l.find("quantity");
    auto total = l.find("grossTotalMinor");
    auto name = text_at(l, "name", kInvalidGuestCheckLine);
    if (name.empty() || quantity == l.end() || !is_count(*quantity, 1, tables::kMaxLineQuantity) || total == l.end() ||
        !is_minor(*total)) {
      refuse(kInvalidGuestCheckLine);
    }
    gross += total->get<std::int64_t>();
    if (gross > kMaxAmountMinor) refuse(kTooLarge);
    lines.push_back({{"name", name}, {"quantity", *quantity}, {"grossTotalMinor", *total}});
  }
  auto discount = given.find("discountMinor");
  std::int64_t d = 0;
  if (discount != given.end() && !discount->is_null()) {
    if (!discount->is_number_integer()) refuse(kInvalidDiscount);
    d = discount->get<std::int64_t>();
  }
  if (d < 0 || d > gross) refuse(kInvalidDiscount);
  out["lines"] = std::move(lines);
  // discountMinor is always written, as 0 when absent. book_sale reads it and lines back without
  // checking, so both keys must stay.
  out["discountMinor"] = d;
  return out;
}

}  // namespace

// Sums only the tenders with method 4; a sale with none of them yields 0.
std::int64_t SaleRequest::cash_minor() const {
  std::int64_t cash = 0;
  for (const auto& t : tenders)
    if (t.method_id == 4) cash += t.amount_minor;
  return cash;
}

SaleRequest read_sale_request(const ojson& body, const std::string& request_id) {
  auto kind = body.find("kind");
  auto source = body.find("source");
  // kind must be exactly "SALE" and source one of the two values; any other body is refused before
  // the tenders are read.
  if (kind == body.end() || *kind != "SALE" || source == body.end() || (*source != "table" && *source != "quick")) {
    refuse(kInvalidSale);
  }
  SaleRequest out;
  out.request_id = request_id;
  out.source = source->get<std::string>();
  out.tenders = tenders_of(body);
  // sale_of fills gross_minor and discount_minor in place, starting from their zero defaults.
  out.sale = sale_of(body, out.gross_minor, out.discount_minor);
  std::int64_t paid = 0;
  // The running sum is capped at each step, so many tenders cannot add up past kMaxAmountMinor;
  // this cap reuses the mismatch message.
  for (const auto& t : out.tenders) {
    paid += t.amount_minor;
    if (paid > kMaxAmountMinor) refuse(kTendersMismatch);
  }
  // The tenders must equal the net to the minor unit. Lines of 950 with a discount of 50 need
  // tenders totalling 900, for example 600 and 300; paying more is refused just as paying less is.
  if (paid != out.gross_minor - out.discount_minor) refuse(kTendersMismatch);
  auto stock = body.find("stock");
  if (stock == body.end()) refuse(kInvalidSale);
  out.stock = stock::read_consumption(*stock);
  // Consumption is kept once per sale: it has to be this sale's.
  if (out.stock.sale_id != request_id) refuse("Stok tüketiminin satış numarası geçersiz.");
  auto guest_check = body.find("guestCheck");
  if (guest_check != body.end() && !guest_check->is_null()) {
    // A guest check is accepted only on table sales; on a quick sale it refuses the whole body
    // even when the check itself is valid.
    if (out.source != "table") refuse(kInvalidSale);
    out.guest_check = guest_check_of(*guest_check);
  }
  return out;
}

ojson sale_record(const SaleRequest& s, const SalePlace& place) {
  ojson payments = ojson::array();
  for (const auto& t : s.tenders) payments.push_back(reports::payment_entry(t.method_id, t.amount_minor));
  // id and ref both carry the request id. The sale's own fields are appended after these fixed
  // keys, and the keys sale_of writes differ from them, so none is overwritten.
  ojson record = {{"id", s.request_id},
                  {"kind", "SALE"},
                  {"source", s.source},
                  {"ref", s.request_id},
                  {"soldAt", packages::format_iso_time(place.sold_at)},
                  {"grossMinor", s.gross_minor},
                  {"discountMinor", s.discount_minor},
                  {"payments", std::move(payments)}};
  for (const auto& [key, value] : s.sale.items()) record[key] = value;
  return record;
}

void book_sale(db::Tx& tx, const SaleRequest& s, const SalePlace& place) {
  // Bookings run in this order: the sale record, then the stock consumption, then the guest check,
  // all on the caller's tx.
  reports::record_sale(tx, place.restaurant_id, place.branch_id, sale_record(s, place));
  stock::keep_consumption(tx, place.restaurant_id, s.stock, place.now);
  if (s.guest_check) {
    // The guest check's net is recomputed from its stored lines and discount. guest_check_of kept
    // the discount at or below the line sum, so the net is never negative.
    const std::int64_t gross = [&] {
      std::int64_t sum = 0;
      for (const auto& l : (*s.guest_check)["lines"]) sum += l["grossTotalMinor"].get<std::int64_t>();
      return sum - (*s.guest_check)["discountMinor"].get<std::int64_t>();
    }();
    einvoice::keep_guest_check(tx, place.restaurant_id, s.request_id, *s.guest_check, gross, place.now);
  }
}

}  // namespace velmor::cash
