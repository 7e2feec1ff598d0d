/*
 * Registers the two report routes and turns their "from" and "to" query values into a checked
 * period in milliseconds before handing it to sales_answer or summary_answer. A missing or
 * unreadable end, or a start after the end, is answered with 400. The sales route also answers 422
 * when sales_answer gives nothing for a valid period. Each answer is JSON text placed straight
 * into the body, then gzipped when the request accepts it.
 */
#include "reports/report_routes.h"

#include "http/gzip.h"
#include "packages/iso_time.h"
#include "reports/sale_figures.h"
#include "reports/sales_store.h"

namespace velmor::reports {

using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;
using http::Verb;

namespace {

const char* const kInvalidPeriod = "Geçersiz tarih aralığı.";
const char* const kPeriodTooLong = "Seçilen aralık çok geniş; daha kısa bir aralık seçin.";

// A missing key and an unparsable value fail alike, so "from" left out and "from=abc" get the same
// 400 with the same text.
std::int64_t period_end(const RequestContext& ctx, const char* name) {
  auto it = ctx.query.find(name);
  auto at = it == ctx.query.end() ? std::nullopt : packages::parse_iso_time(it->second);
  if (!at) throw HttpError(Status::bad_request, kInvalidPeriod);
  return *at;
}

// An empty answer from sales_answer means the period was readable but too wide for it, so the
// status is 422 rather than 400. The ready JSON text replaces the placeholder body, and
// prepare_payload runs after that swap and before gzip.
Response get_sales(app::Services& s, RequestContext& ctx) {
  const std::int64_t from = period_end(ctx, "from"), to = period_end(ctx, "to");
  if (from > to) throw HttpError(Status::bad_request, kInvalidPeriod);
  auto answer = sales_answer(s.db, ctx.restaurant_id(), from, to);
  if (!answer) throw HttpError(Status::unprocessable_entity, kPeriodTooLong);
  Response res = http::json_response(Status::ok, http::json::object());
  res.body() = std::move(*answer);
  res.prepare_payload();
  http::gzip_if_accepted(ctx.request, res);
  return res;
}

// Same period checks as get_sales, but summary_answer always gives text, so there is no width
// limit here.
Response get_summary(app::Services& s, RequestContext& ctx) {
  const std::int64_t from = period_end(ctx, "from"), to = period_end(ctx, "to");
  if (from > to) throw HttpError(Status::bad_request, kInvalidPeriod);
  Response res = http::json_response(Status::ok, http::json::object());
  res.body() = summary_answer(s.db, ctx.restaurant_id(), from, to);
  res.prepare_payload();
  http::gzip_if_accepted(ctx.request, res);
  return res;
}

}  // namespace

// The lambdas hold s by reference, so the services must outlive the router.
void register_report_routes(http::Router& router, app::Services& services) {
  auto& s = services;
  // No limited role is named: waiters, couriers and the kitchen are refused.
  router.add(Verb::get, "/auth/business/reports/sales", {http::Access::restaurant},
             [&s](RequestContext& c) { return get_sales(s, c); });
  router.add(Verb::get, "/auth/business/reports/summary", {http::Access::restaurant},
             [&s](RequestContext& c) { return get_summary(s, c); });
}

}  // namespace velmor::reports
