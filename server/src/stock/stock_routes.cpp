#include "stock/stock_routes.h"

#include "http/json_body.h"
#include "stock/consumption.h"

namespace velmor::stock {

using http::RequestContext;
using http::Response;
using http::Status;
using http::Verb;

namespace {

constexpr std::size_t kBodyLimit = 256 * 1024;
constexpr int kMaxDepth = 16;

const char* const kInvalid = "Geçersiz stok tüketimi.";
const char* const kKept = "Stok tüketimi kaydedildi.";

// A repeat (the answer was lost) is answered like the first call and keeps nothing more.
Response post_consume(app::Services& s, RequestContext& ctx) {
  const auto consumption = read_consumption(http::parse_json_object(ctx.request.body(), kMaxDepth, kInvalid));
  s.db.transact([&](db::Tx& tx) { keep_consumption(tx, ctx.restaurant_id(), consumption, s.now()); });
  return http::json_response(Status::ok, {{"message", kKept}});
}

}  // namespace

void register_stock_routes(http::Router& router, app::Services& services) {
  auto& s = services;
  // The delivery board reports a delivery's consumption just before marking it delivered,
  // so whoever may mark it (courier, kitchen) may report it.
  const http::RouteOptions consume{.body_limit = kBodyLimit, .roles = {"kurye", "mutfak"}};
  router.add(Verb::post, "/auth/business/stock/consume", consume, [&s](RequestContext& c) { return post_consume(s, c); });
}

}  // namespace velmor::stock
