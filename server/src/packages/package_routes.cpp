/*
 * Serves the three delivery-order routes. Each handler checks the query or JSON body and hands the
 * work to the package store. It then wraps the stored JSON texts the store returns into the
 * response. Listing reads either the board or a closed period. Creating stores an order, with
 * optional consumption lines, and answers an existing order for a repeated id. The status patch
 * maps each store outcome to an HTTP status. Bad input is reported as an HttpError carrying one
 * fixed Turkish message for each kind of fault.
 */
#include "packages/package_routes.h"
#include "http/ids.h"
#include "http/json_body.h"
#include "http/text.h"

#include <cmath>
#include <set>

#include "packages/iso_time.h"
#include "packages/package_store.h"
#include "reports/delivery_sale.h"
#include "stock/consumption.h"

namespace velmor::packages {

using http::Access;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;
using http::trimmed;
using http::Verb;
using ojson = nlohmann::ordered_json;

namespace {

// Only the create route gets this larger body limit, set in register_package_routes.
constexpr std::size_t kOrderBodyLimit = 2 * 1024 * 1024;
constexpr std::size_t kMaxIdChars = 80;
// Byte bound for a trimmed orderNumber: 160 bytes, room for 40 characters of up to four UTF-8
// bytes each; the id likewise gets kMaxIdChars * 4 bytes before is_id checks it.
constexpr std::size_t kMaxNumberBytes = 40 * 4;
// Milliseconds a JavaScript date can hold on either side of 1970.
constexpr double kMaxTime = 8.64e15;
constexpr int kMaxDepth = 32;

const char* const kInvalidOrder = "Geçersiz sipariş.";
const char* const kInvalidStatus = "Geçersiz sipariş aşaması.";
const char* const kInvalidPeriod = "Geçersiz tarih aralığı.";
const char* const kNotFound = "Sipariş bulunamadı.";
const char* const kRefused = "Sipariş bu aşamaya geçirilemez.";
const char* const kReasonNeeded = "Onaylanmış platform siparişi iptal sebebi seçilmeden iptal edilemez.";

// The only rejection reasons the status route accepts; any other string, or a non-string, is a
// 400.
const std::set<std::string> kReasons = {"out_of_stock", "restaurant_closed", "too_busy", "other"};

// Missing key, non-string and blank-after-trim all give nothing, so callers treat the three alike;
// only a non-empty value of at most max_bytes bytes is returned.
std::optional<std::string> text_field(const ojson& o, const char* key, std::size_t max_bytes) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  auto value = trimmed(it->get<std::string>());
  if (value.empty() || value.size() > max_bytes) return std::nullopt;
  return value;
}

// An integer status id in [min, max], or nothing.
std::optional<int> status_field(const ojson& o, const char* key, int min, int max) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_number()) return std::nullopt;
  double v = it->get<double>();
  // Example with [0, 5]: 3.0 gives 3, while 2.5, NaN, infinity, -1 and 6 give nothing.
  if (!std::isfinite(v) || v != std::floor(v) || v < min || v > max) return std::nullopt;
  return static_cast<int>(v);
}

// Stored bodies are already JSON texts, so they are joined by text rather than parsed again;
// json_response only builds the response, its body is replaced, and prepare_payload must follow
// the replacement.
Response orders_response(const std::vector<std::string>& orders) {
  std::string body = "{\"orders\":[";
  for (std::size_t i = 0; i < orders.size(); ++i) body += (i ? "," : "") + orders[i];
  body += "]}";
  Response res = http::json_response(Status::ok, http::json::object());
  res.body() = std::move(body);
  res.prepare_payload();
  return res;
}

// Same pattern as orders_response, wrapping one stored text as {"order": ...}.
Response order_response(Status status, const std::string& order) {
  Response res = http::json_response(status, http::json::object());
  res.body() = "{\"order\":" + order + "}";
  res.prepare_payload();
  return res;
}

Response get_packages(app::Services& s, RequestContext& ctx) {
  auto from = ctx.query.find("from");
  auto to = ctx.query.find("to");
  // With neither bound the board list is answered; giving only one of from and to leaves the other
  // empty and is a 400.
  if (from == ctx.query.end() && to == ctx.query.end()) {
    return orders_response(list_board(s.db, ctx.restaurant_id(), s.now()));
  }
  std::optional<std::int64_t> begin, end;
  if (from != ctx.query.end()) begin = parse_iso_time(from->second);
  if (to != ctx.query.end()) end = parse_iso_time(to->second);
  // Equal bounds are accepted; a reversed range or an unparseable time is a 400.
  if (!begin || !end || *begin > *end) throw HttpError(Status::bad_request, kInvalidPeriod);
  return orders_response(list_period(s.db, ctx.restaurant_id(), *begin, *end));
}

Response post_package(app::Services& s, RequestContext& ctx) {
  auto body = http::parse_json_object(ctx.request.body(), kMaxDepth, kInvalidOrder);
  auto order_it = body.find("order");
  if (order_it == body.end() || !order_it->is_object()) throw HttpError(Status::bad_request, kInvalidOrder);
  ojson order = *order_it;
  auto id = text_field(order, "id", kMaxIdChars * 4);
  auto number = text_field(order, "orderNumber", kMaxNumberBytes);
  auto date_it = order.find("orderDate");
  // A missing or non-numeric orderDate becomes NaN, so the single isfinite check below rejects it
  // together with infinities.
  const double date = date_it != order.end() && date_it->is_number() ? date_it->get<double>() : NAN;
  if (!id || !http::is_id(*id, kMaxIdChars) || id->rfind("sample-", 0) == 0 || !number || !std::isfinite(date) ||
      std::fabs(date) > kMaxTime) {
    throw HttpError(Status::bad_request, kInvalidOrder);
  }
  // The record's id is the trimmed one the interface reads back.
  order["id"] = *id;
  order["packageId"] = *id;
  // An order uploaded from an old device list keeps the stage it had reached; one it
  // could not have reached is refused rather than quietly made new.
  int status = 0;
  // A missing or null status means 0; any other value must be an integer 0–5, and failing that
  // gives kInvalidStatus rather than kInvalidOrder.
  if (auto given = order.find("status"); given != order.end() && !given->is_null()) {
    auto known = status_field(order, "status", 0, 5);
    if (!known) throw HttpError(Status::bad_request, kInvalidStatus);
    status = *known;
  }
  // Consumption lines of a manual order, kept with it and recorded when it is delivered,
  // whichever computer (or automatic step) delivers it.
  std::optional<std::string> stock_lines;
  // The stock section sits beside order in the body, not inside it; null counts as absent, and a
  // non-object is a 400.
  if (auto stock = body.find("stock"); stock != body.end() && !stock->is_null()) {
    if (!stock->is_object()) throw HttpError(Status::bad_request, kInvalidOrder);
    auto lines = stock->find("lines");
    // The consumption is keyed by a sale id derived from the order id; only a non-empty list of
    // lines is stored with the order.
    auto consumption = stock::read_consumption(
        {{"saleId", reports::delivery_sale_id(*id)}, {"ref", *id}, {"lines", lines == stock->end() ? ojson() : *lines}});
    if (!consumption.lines.empty()) stock_lines = consumption.lines.dump();
  }
  // The date is truncated toward zero to whole milliseconds.
  auto created = create_order(s.db, ctx.restaurant_id(), *id, static_cast<std::int64_t>(date), status,
                              order.dump(), s.now(), stock_lines);
  // A repeated id is answered 200 with the stored body and signals nothing; a new order answers
  // 201 and signals both channels.
  if (created.created) {
    s.signal_change(ctx.restaurant_id(), "packages");
    s.signal_change(ctx.restaurant_id(), "print");
  }
  return order_response(created.created ? Status::created : Status::ok, created.body);
}

Response patch_status(app::Services& s, RequestContext& ctx) {
  auto body = http::parse_json_object(ctx.request.body(), kMaxDepth, kInvalidStatus);
  // Unlike creation, status 0 cannot be requested here: statusId must be 1–5. The reason is
  // checked before the status, and both faults give kInvalidStatus.
  auto status = status_field(body, "statusId", 1, 5);
  std::optional<std::string> reason;
  auto r = body.find("rejectionReason");
  if (r != body.end() && !r->is_null()) {
    if (!r->is_string() || !kReasons.count(r->get<std::string>())) throw HttpError(Status::bad_request, kInvalidStatus);
    reason = r->get<std::string>();
  }
  if (!status) throw HttpError(Status::bad_request, kInvalidStatus);
  // The order id comes from the path; the scope's branch_id is where a delivered order's sale is
  // recorded.
  auto change = change_status(s.db, ctx.restaurant_id(), ctx.param("id"), *status, reason, s.now(), ctx.scope().branch_id);
  // Refused and reason_needed both map to 409; unchanged answers 200 with the body but signals
  // nothing.
  switch (change.outcome) {
    case Change::not_found: throw HttpError(Status::not_found, kNotFound);
    case Change::refused: throw HttpError(Status::conflict, kRefused);
    case Change::reason_needed: throw HttpError(Status::conflict, kReasonNeeded);
    case Change::updated: s.signal_change(ctx.restaurant_id(), "packages"); break;
    case Change::unchanged: break;
  }
  return order_response(Status::ok, change.body);
}

}  // namespace

// The handlers capture services by reference, so it must outlive the router. GET and PATCH are
// limited to the listed roles; POST instead needs restaurant access.
void register_package_routes(http::Router& router, app::Services& services) {
  auto& s = services;
  router.add(Verb::get, "/auth/business/packages", {.roles = {"kurye", "mutfak"}},
             [&s](RequestContext& c) { return get_packages(s, c); });
  http::RouteOptions create_options{Access::restaurant};
  create_options.body_limit = kOrderBodyLimit;
  router.add(Verb::post, "/auth/business/packages", create_options,
             [&s](RequestContext& c) { return post_package(s, c); });
  router.add(Verb::patch, "/auth/business/packages/{id}/status", {.roles = {"kurye", "mutfak"}},
             [&s](RequestContext& c) { return patch_status(s, c); });
}

}  // namespace velmor::packages
