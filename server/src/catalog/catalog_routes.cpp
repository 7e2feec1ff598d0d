#include "catalog/catalog_routes.h"
#include "http/json_body.h"

#include <limits>

#include "catalog/catalog_check.h"
#include "catalog/catalog_store.h"
#include "catalog/count_stock_edit.h"

namespace velmor::catalog {

using http::Access;
using http::HttpError;
using http::RequestContext;
using http::Response;
using http::Status;
using http::Verb;

namespace {

// A whole menu travels in one request; 2,000 products with pictures stay far below this.
constexpr std::size_t kCatalogBodyLimit = 8 * 1024 * 1024;
// A catalog nests about ten levels; anything far deeper is not a catalog and would
// only cost stack when it is written back out.
constexpr int kMaxDepth = 32;

const char* const kInvalidCatalog = "Geçersiz katalog.";

Response catalog_answer(Status status, const CatalogCopy& copy) {
  // The stored list is already JSON text: answer it as it is.
  Response res = http::json_response(status, http::json::object());
  res.body() = "{\"revision\":" + std::to_string(copy.revision) + ",\"categories\":" + copy.categories_json + "}";
  res.prepare_payload();
  return res;
}

Response get_catalog(app::Services& s, RequestContext& ctx) {
  return catalog_answer(Status::ok, load_catalog(s.db, ctx.restaurant_id()));
}

Response put_catalog(app::Services& s, RequestContext& ctx) {
  auto body = http::parse_json_object(ctx.request.body(), kMaxDepth, kInvalidCatalog);
  auto revision = body.find("revision");
  auto categories = body.find("categories");
  if (revision == body.end() || !(revision->is_number_unsigned() || revision->is_number_integer()) ||
      categories == body.end() || !categories->is_array()) {
    throw HttpError(Status::bad_request, kInvalidCatalog);
  }
  auto base = revision->get<std::int64_t>();
  if (base < 0 || (revision->is_number_unsigned() &&
                   revision->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
    throw HttpError(Status::bad_request, kInvalidCatalog);
  }
  if (auto refusal = catalog_refusal(*categories)) throw HttpError(Status::bad_request, *refusal);
  auto to_store = ctx.acts_as_owner() ? categories->dump() : count_stock_save(s.db, ctx.restaurant_id(), base, *categories);
  auto outcome = save_catalog(s.db, ctx.restaurant_id(), base, to_store, s.now());
  if (!outcome.saved) return catalog_answer(Status::conflict, outcome.current);
  return http::json_response(Status::ok, {{"revision", outcome.current.revision}});
}

}  // namespace

void register_catalog_routes(http::Router& router, app::Services& services) {
  auto& s = services;
  router.add(Verb::get, "/auth/business/catalog", {.roles = {"garson", "kurye", "mutfak"}},
             [&s](RequestContext& c) { return get_catalog(s, c); });
  // Order entry counts stock down from any screen that sells, so waiters save too;
  // anyone but the owner may change nothing else (checked in put_catalog).
  http::RouteOptions put_options{.roles = {"garson"}};
  put_options.body_limit = kCatalogBodyLimit;
  router.add(Verb::put, "/auth/business/catalog", put_options, [&s](RequestContext& c) { return put_catalog(s, c); });
}

}  // namespace velmor::catalog
