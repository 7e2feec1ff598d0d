/*
 * Wires the realtime channel into the router. Each call builds one Module holding the Channel, an
 * optional PostgreSQL bus and a ticker. Route handlers and WebSocket connections hold it by
 * shared_ptr, and services.signal_change holds it by weak_ptr. On PostgreSQL the bus feeds changes
 * from other processes into the channel, and the channel publishes its own changes through the
 * bus. Polling GET and POST pass an Origin check before reaching the engine. Upgrades on
 * /socket.io/ hand plain or TLS streams to WsConnection.
 */
#include "realtime/realtime_routes.hpp"

#include "auth/accounts.h"
#include "auth/recovery.h"
#include "realtime/channel.hpp"
#include "realtime/pg_bus.hpp"
#include "realtime/ticker.hpp"
#include "realtime/websocket.hpp"

#include <boost/beast/websocket/ssl.hpp>

namespace velmor::realtime {

namespace {

// channel.tick runs at this period, so heartbeat and timeout checks act up to 250 ms after they
// fall due.
constexpr auto tick_period = std::chrono::milliseconds(250);

// Everything the channel of one server process owns. Route handlers and open
// WebSocket connections keep it alive.
struct Module {
  Module(ChannelOptions options, MayUse may_use, SessionLive session_live)
      : channel(std::move(options), std::move(may_use), std::move(session_live)) {}

  Channel channel;
  std::unique_ptr<PgChangeBus> bus;
  // Members are destroyed in reverse order: ticker, then bus, then channel, so the bus's listener,
  // which calls channel through a reference, is gone before the channel.
  std::unique_ptr<Ticker> ticker;  // last: stops first
};

// An error, such as a peer that already went away, gives an empty address instead of throwing.
template <class Stream>
std::string remote_of(Stream& stream) {
  boost::system::error_code error;
  auto endpoint = boost::beast::get_lowest_layer(stream).socket().remote_endpoint(error);
  return error ? std::string() : endpoint.address().to_string();
}

http::Response to_response(const PollReply& reply) {
  // The 11 is Beast's encoding of HTTP/1.1; the engine's numeric status is cast straight to the
  // router's Status.
  http::Response response{static_cast<http::Status>(reply.status), 11};
  if (!reply.content_type.empty()) response.set(http::bhttp::field::content_type, reply.content_type);
  // Polling replies carry one-time packets, so none may be cached.
  response.set(http::bhttp::field::cache_control, "no-store");
  response.body() = reply.body;
  // Sets Content-Length from the body.
  response.prepare_payload();
  return response;
}

}  // namespace

void register_realtime_routes(http::Router& router, app::Services& services, const std::string& database_url) {
  ChannelOptions options;
  options.secret = auth::server_secret(services.db, "realtime-token");
  // Runs one transaction per check; it is true when any restaurant in the user's session record
  // has a matching id.
  auto may_use = [&db = services.db](const std::string& user_id, const std::string& restaurant_id) {
    // The same list the session shows: every business the user may work for.
    bool allowed = false;
    db.transact([&](db::Tx& tx) {
      const auto session = auth::session_record(tx, user_id, std::nullopt);
      for (const auto& restaurant : session["restaurants"]) {
        allowed = allowed || restaurant.value("id", std::string()) == restaurant_id;
      }
    });
    return allowed;
  };
  auto session_live = [&sessions = services.sessions](const std::string& session_id) {
    return sessions.is_live(session_id);
  };
  auto module = std::make_shared<Module>(std::move(options), std::move(may_use), std::move(session_live));
  Channel& channel = module->channel;

  // Without PostgreSQL no bus or publisher is set, and changes stay within this process.
  if (services.db.driver() == db::Driver::postgres) {
    module->bus = std::make_unique<PgChangeBus>(
        database_url, [&channel](const std::string& restaurant_id, const std::string& area) {
          channel.deliver_change(restaurant_id, area);
        });
    // A raw pointer is enough here, because the bus lives in the same Module as the channel that
    // holds this publisher.
    channel.set_publisher([bus = module->bus.get()](const std::string& restaurant_id, const std::string& area) {
      bus->publish(restaurant_id, area);
    });
  }
  module->ticker = std::make_unique<Ticker>(tick_period, [&channel] { channel.tick(); });

  // Through the weak pointer, services do not keep the module alive; once it is destroyed, signals
  // are dropped.
  services.signal_change = [weak = std::weak_ptr<Module>(module)](const std::string& restaurant_id,
                                                                   std::string_view area) {
    if (auto alive = weak.lock()) alive->channel.signal_change(restaurant_id, area);
  };

  router.add(http::Verb::get, "/auth/business/realtime/access", {http::Access::session},
             [module](http::RequestContext& ctx) {
               const auto& principal = *ctx.principal;
               auto response = http::json_response(
                   http::Status::ok, {{"accessToken", module->channel.issue_token(principal.user_id, principal.session_id)}});
               response.set(http::bhttp::field::cache_control, "no-store");
               return response;
             });

  // Browsers poll without the x-velmor-pos header, so the forgery guard is the
  // Origin check here; the router adds the CORS headers for allowed origins.
  http::RouteOptions polling{http::Access::open, false, module->channel.engine().options().max_payload + 1};
  auto poll = [module, &router](std::shared_ptr<http::RequestContext> ctx, http::Respond respond) {
    const auto& request = ctx->request;
    auto origin = request[http::bhttp::field::origin];
    // Requests with no Origin pass through; a browser Origin that is not on the router's allowed
    // list gets 403.
    if (!origin.empty() && !router.origins().allowed(request, origin)) {
      return respond(http::error_response(http::Status::forbidden, "Bu adresten bağlantıya izin verilmiyor."));
    }
    PollRequest poll_request{std::string(request.method_string()), std::string(request.target()), request.body(),
                             ctx->remote_address};
    // Long-polling may answer later, so respond is moved into the continuation.
    module->channel.engine().handle_polling(std::move(poll_request), [respond = std::move(respond)](PollReply reply) {
      respond(to_response(reply));
    });
  };
  router.add_async(http::Verb::get, "/socket.io", polling, poll);
  router.add_async(http::Verb::post, "/socket.io", polling, poll);

  // Each connection gets the module and the lease, so the channel outlives every open socket.
  router.set_upgrade("/socket.io/", http::UpgradeHandler{
      [module](http::PlainStream&& stream, http::Request&& request, http::ConnectionLease lease) {
        // Read before the stream is moved into the connection.
        auto remote = remote_of(stream);
        WsConnection<http::PlainStream>::start(module->channel.engine(), std::move(stream), std::move(request),
                                               std::move(remote), {module, std::move(lease)});
      },
      [module](http::TlsStream&& stream, http::Request&& request, http::ConnectionLease lease) {
        auto remote = remote_of(stream);
        WsConnection<http::TlsStream>::start(module->channel.engine(), std::move(stream), std::move(request),
                                             std::move(remote), {module, std::move(lease)});
      }});
}

}  // namespace velmor::realtime
