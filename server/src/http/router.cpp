/*
 * Routes requests by verb and path segments, then applies what the route asks for, in order: the
 * CSRF guard, login, restaurant scope and role, before its handler runs. dispatch puts everything
 * in a shared RequestContext and funnels every outcome, whether refusal, handler answer or thrown
 * error, through one finish callback that adds CORS and keep-alive, strips HEAD bodies and sends
 * at most once. Synchronous handlers are wrapped as async ones, run inline or posted to a
 * WorkPool, and unmatched GET or HEAD requests for non-API paths fall through to static files.
 */
#include "http/router.h"

#include <atomic>
#include <boost/beast/websocket/rfc6455.hpp>
#include <iostream>

#include "http/static_files.h"

namespace velmor::http {
namespace {

std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> out;
  size_t i = 0;
  // "<=" makes the text after the last slash a segment too; empty segments are skipped, so
  // "/a//b/" gives {"a", "b"}.
  while (i <= path.size()) {
    auto slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    if (slash > i) out.emplace_back(path.substr(i, slash - i));
    i = slash + 1;
  }
  return out;
}

}  // namespace

Response run_handler(const Handler& handler, RequestContext& ctx) {
  try {
    // Catches here because a pooled handler runs after dispatch's try block has returned;
    // HttpError text reaches the client, any other error is logged and answered with a generic
    // 500.
    return handler(ctx);
  } catch (const HttpError& e) {
    return error_response(e.status, e.what());
  } catch (const std::exception& e) {
    std::cerr << "istek hatası " << ctx.path << ": " << e.what() << "\n";
    return error_response(Status::internal_server_error, "Sunucu hatası. Lütfen tekrar deneyin.");
  }
}

namespace {

// Every verb but GET, HEAD and OPTIONS counts as state-changing, so unlisted verbs get the CSRF
// guard too.
bool changes_state(Verb v) { return v != Verb::get && v != Verb::head && v != Verb::options; }

const char* const kRoleRefused = "Bu işlem için yetkiniz yok.";

// The refusal for a restaurant route the principal's role may not use, or nothing.
const char* role_refusal(const RouteOptions& options, const RequestContext& ctx) {
  // Owner routes ignore the roles list and pass only when the owner acts.
  if (options.access == Access::owner) return ctx.acts_as_owner() ? nullptr : kOwnerOnlyText;
  // dispatch calls this only after checking that the principal and its scope are present.
  const auto& role = ctx.principal->scope->role_code;
  // Roles outside the three limited ones pass any restaurant route; a limited role passes only
  // when the route lists it.
  if (!is_limited_role(role)) return nullptr;
  for (const auto& allowed : options.roles)
    if (allowed == role) return nullptr;
  return kRoleRefused;
}

}  // namespace

bool is_limited_role(std::string_view role_code) {
  return role_code == "garson" || role_code == "kurye" || role_code == "mutfak";
}

bool is_api_path(std::string_view path) {
  for (std::string_view prefix : {"/auth/", "/socket.io/", "/product-images/"})
    if (path.substr(0, prefix.size()) == prefix) return true;
  // The exact matches cover the bare prefixes, so "/auth" gets a JSON 404 instead of a static
  // file.
  return path == "/health" || path == "/auth" || path == "/socket.io";
}

Router::Router(OriginPolicy origins) : origins_(std::move(origins)) {}
Router::~Router() = default;

void Router::add(Verb verb, std::string pattern, RouteOptions options, Handler handler) {
  // Runs on the dispatching thread, so an exception from the handler reaches dispatch's catch.
  add_async(verb, std::move(pattern), options,
            [h = std::move(handler)](std::shared_ptr<RequestContext> ctx, Respond respond) { respond(h(*ctx)); });
}

void Router::add_on(WorkPool& pool, Verb verb, std::string pattern, RouteOptions options, Handler handler) {
  add_async(verb, std::move(pattern), options,
            [&pool, h = std::move(handler)](std::shared_ptr<RequestContext> ctx, Respond respond) {
              // The posted task keeps its own copy of ctx, so the context stays alive until the
              // handler has run.
              pool.post([h, ctx, respond = std::move(respond)] { respond(run_handler(h, *ctx)); });
            });
}

void Router::add_async(Verb verb, std::string pattern, RouteOptions options, AsyncHandler handler) {
  // Routes stay in registration order and match returns the first fit, so where patterns overlap
  // the earlier one wins.
  routes_.push_back(Route{verb, split_path(pattern), options, std::move(handler)});
}

void Router::set_static_dir(const std::string& dir) { static_files_ = std::make_unique<StaticFiles>(dir); }

void Router::set_upgrade(std::string prefix, UpgradeHandler handler) {
  upgrade_prefix_ = std::move(prefix);
  upgrade_ = std::move(handler);
}

const Router::Route* Router::match(Verb verb, std::string_view path, std::map<std::string, std::string>* params,
                                   bool* path_known) const {
  auto segments = split_path(path);
  for (const auto& r : routes_) {
    if (r.segments.size() != segments.size()) continue;
    std::map<std::string, std::string> found;
    bool ok = true;
    for (size_t i = 0; i < segments.size() && ok; ++i) {
      const auto& s = r.segments[i];
      // Each segment is decoded with '+' kept, and literal segments are compared after decoding;
      // "{}" is treated as a literal, since a name needs at least one character.
      if (s.size() > 2 && s.front() == '{' && s.back() == '}') found[s.substr(1, s.size() - 2)] = url_decode(segments[i], false);
      else ok = s == url_decode(segments[i], false);
    }
    if (!ok) continue;
    // Set before the verb check, so a path that exists under another verb gets 405 instead of 404.
    if (path_known) *path_known = true;
    // HEAD is served by GET routes; finish strips the body afterwards.
    if (r.verb != verb && !(verb == Verb::head && r.verb == Verb::get)) continue;
    if (params) *params = std::move(found);
    return &r;
  }
  return nullptr;
}

std::size_t Router::body_limit(Verb verb, std::string_view target) const {
  // Query removed before matching; a target without a route gets the default limit.
  auto path = target.substr(0, target.find('?'));
  if (const Route* r = match(verb, path, nullptr, nullptr)) return r->options.body_limit;
  return RouteOptions{}.body_limit;
}

const UpgradeHandler* Router::upgrade_for(const Request& req) const {
  if (upgrade_prefix_.empty() || !boost::beast::websocket::is_upgrade(req)) return nullptr;
  // The prefix is compared with the raw target, query included.
  if (req.target().substr(0, upgrade_prefix_.size()) != upgrade_prefix_) return nullptr;
  return &upgrade_;
}

void Router::dispatch(Request req, std::string remote_address, Respond respond) const {
  auto ctx = std::make_shared<RequestContext>();
  ctx->remote_address = client_address_.of(req, remote_address);
  std::string_view target = req.target();
  auto qpos = target.find('?');
  ctx->path = std::string(target.substr(0, qpos));
  if (qpos != std::string_view::npos) ctx->query = parse_query(target.substr(qpos + 1));
  // The path and query are copied out first because target views the request that is moved here.
  ctx->request = std::move(req);
  const Request& r = ctx->request;

  // Every answer, from any path, gets the CORS headers and is sent once.
  auto once = std::make_shared<std::atomic<bool>>(false);
  Respond finish = [this, ctx, once, respond = std::move(respond)](Response res) {
    if (once->exchange(true)) return;
    origins_.add_cors_headers(ctx->request, res);
    res.keep_alive(ctx->request.keep_alive());
    // HEAD keeps the Content-Length a GET would have sent but no body.
    if (ctx->request.method() == Verb::head) {
      auto len = res.body().size();
      res.body().clear();
      res.content_length(len);
    }
    respond(std::move(res));
  };

  try {
    // OPTIONS is answered as a preflight for any path, before routing.
    if (r.method() == Verb::options) return finish(origins_.preflight(r));

    bool path_known = false;
    const Route* route = match(r.method(), ctx->path, &ctx->params, &path_known);
    if (!route) {
      if (path_known) return finish(error_response(Status::method_not_allowed, "Bu işlem desteklenmiyor."));
      // Only GET and HEAD for non-API paths reach static files, and only when a static directory
      // was set.
      if (!is_api_path(ctx->path) && static_files_ && (r.method() == Verb::get || r.method() == Verb::head))
        return finish(static_files_->serve(ctx->path));
      return finish(error_response(Status::not_found, "Bulunamadı."));
    }

    if (route->options.csrf && changes_state(r.method()))
      if (auto refusal = origins_.csrf_refusal(r)) return finish(error_response(Status::forbidden, *refusal));

    if (route->options.access != Access::open) {
      // Without an authenticate_ callback the principal stays empty, so every non-open route
      // answers 401.
      if (authenticate_) ctx->principal = authenticate_(r);
      if (!ctx->principal) return finish(error_response(Status::unauthorized, "Oturum açılmamış."));
      const bool scoped = route->options.access == Access::restaurant || route->options.access == Access::owner;
      if (scoped && !ctx->principal->scope) return finish(error_response(Status::forbidden, "Önce bir işletme seçin."));
      if (scoped)
        if (const char* refusal = role_refusal(route->options, *ctx)) return finish(error_response(Status::forbidden, refusal));
    }

    // The handler may answer later through finish; only exceptions thrown before it returns are
    // caught below.
    route->handler(ctx, finish);
  } catch (const HttpError& e) {
    finish(error_response(e.status, e.what()));
  } catch (const std::exception& e) {
    std::cerr << "istek hatası " << ctx->path << ": " << e.what() << "\n";
    finish(error_response(Status::internal_server_error, "Sunucu hatası. Lütfen tekrar deneyin."));
  }
}

}  // namespace velmor::http
