#pragma once
// Routes API requests to handlers after the shared checks (login cookie, restaurant
// scope, forgery guard), adds CORS headers, and serves the built interface for
// everything that is not an API path.
//
// Handlers:
//   router.add(Verb::get, "/auth/business/things/{id}", {Access::restaurant},
//              [](RequestContext& ctx) { return json_response(Status::ok, …); });
//   router.add_async(…, [](std::shared_ptr<RequestContext> ctx, Respond respond) {
//     … later, from any thread: respond(json_response(…)); });   // e.g. long polling
// A handler may throw HttpError for a refusal; any other exception becomes a 500.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "http/client_address.h"
#include "http/context.h"
#include "http/origin_policy.h"
#include "http/work_pool.h"

namespace velmor::http {

class StaticFiles;

enum class Access {
  open,        // anyone (health, login, …)
  session,     // a logged-in user; 401 otherwise
  restaurant,  // a logged-in user with a chosen business (ctx.scope()); 403 without one
  owner,       // restaurant, and the owner acts (ctx.acts_as_owner()); every management write
};

struct RouteOptions {
  Access access = Access::restaurant;
  // State-changing methods need the forgery guard; a route that browsers call without
  // the x-velmor-pos header (Socket.IO polling) turns it off and checks Origin itself.
  bool csrf = true;
  std::size_t body_limit = 1024 * 1024;
  // Which of the limited roles (is_limited_role) may use this restaurant route; the
  // owner and the cashier reach every restaurant route, the limited roles only those
  // that name them.
  std::vector<std::string> roles = {};
};

// Waiter ("garson"), courier ("kurye") and kitchen ("mutfak") sessions reach only what
// their screens use.
bool is_limited_role(std::string_view role_code);
// The refusal of a management write to anyone but the owner.
inline constexpr const char* kOwnerOnlyText =
    "Bu işlem için yönetici yetkisi gerekli. Ekranı yönetici pini ile yeniden açın.";

using Respond = std::function<void(Response)>;
using Handler = std::function<Response(RequestContext&)>;
using AsyncHandler = std::function<void(std::shared_ptr<RequestContext>, Respond)>;
// Reads the login cookie; gives the principal or nothing.
using Authenticator = std::function<std::optional<Principal>(const Request&)>;

// A WebSocket upgrade request whose path starts with the registered prefix is handed
// over with its stream (plain TCP or TLS), the parsed request and the connection's
// place under the server's connection caps (keep it as long as the stream); the
// HTTP connection object lets go of the stream. The Origin was already checked
// (allowed or absent).
using PlainStream = boost::beast::tcp_stream;
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
using ConnectionLease = std::shared_ptr<void>;
struct UpgradeHandler {
  std::function<void(PlainStream&&, Request&&, ConnectionLease)> plain;
  std::function<void(TlsStream&&, Request&&, ConnectionLease)> tls;
};

class Router {
public:
  explicit Router(OriginPolicy origins);
  ~Router();

  void add(Verb verb, std::string pattern, RouteOptions options, Handler handler);
  void add_async(Verb verb, std::string pattern, RouteOptions options, AsyncHandler handler);
  // A handler that runs on the pool's threads instead of a network thread (password and
  // PIN hashing); refusals and failures are answered as for add().
  void add_on(WorkPool& pool, Verb verb, std::string pattern, RouteOptions options, Handler handler);

  void set_authenticator(Authenticator auth) { authenticate_ = std::move(auth); }
  void set_static_dir(const std::string& dir);
  // How ctx.remote_address is found (the peer unless it is a trusted proxy).
  void set_client_address(ClientAddress client_address) { client_address_ = std::move(client_address); }
  // Registers the WebSocket hand-over for paths starting with prefix (e.g. "/socket.io/").
  void set_upgrade(std::string prefix, UpgradeHandler handler);

  // Body size limit for a request head (the route's, or the default).
  std::size_t body_limit(Verb verb, std::string_view target) const;
  // The upgrade handler for this request, if it is a WebSocket upgrade we take.
  const UpgradeHandler* upgrade_for(const Request& req) const;
  const OriginPolicy& origins() const { return origins_; }

  // Answers one request; respond is called exactly once, possibly from another thread.
  void dispatch(Request req, std::string remote_address, Respond respond) const;

private:
  struct Route {
    Verb verb;
    std::vector<std::string> segments;
    RouteOptions options;
    AsyncHandler handler;
  };
  const Route* match(Verb verb, std::string_view path, std::map<std::string, std::string>* params,
                     bool* path_known) const;

  OriginPolicy origins_;
  ClientAddress client_address_;
  std::vector<Route> routes_;
  Authenticator authenticate_;
  std::unique_ptr<StaticFiles> static_files_;
  std::string upgrade_prefix_;
  UpgradeHandler upgrade_;
};

// The handler's answer, with refusals and failures turned into error answers as add()
// does; for async handlers that run a plain handler later (on a pool, after a delay).
Response run_handler(const Handler& handler, RequestContext& ctx);

// Paths the API owns; everything else may be served from the built interface.
bool is_api_path(std::string_view path);

}  // namespace velmor::http
