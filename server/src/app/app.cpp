/*
 * Wires the server from the configuration: the services and a router with the origin policy are
 * built, then the router gets its static directory, client-address rule and every area's routes,
 * and server_options copies out the listening settings.
 */
#include "app/app.h"

#include "app/routes.h"

namespace velmor::app {

App::App(db::Database& db, const Config& config, Clock clock)
    : config_(config),
      services_(db, std::move(clock), config.cookies),
      router_(http::OriginPolicy(config.allowed_origins, config.tls())) {
  router_.set_static_dir(config.static_dir);
  router_.set_client_address(http::ClientAddress(config.trusted_proxies));
  // Runs last, so the routes see a router whose static directory and client-address rule are
  // already set.
  register_routes(router_, services_, config_);
}

http::ServerOptions App::server_options() const {
  http::ServerOptions o;
  o.host = config_.host();
  o.port = config_.port();
  o.threads = config_.threads;
  o.tls_cert_file = config_.tls_cert;
  o.tls_key_file = config_.tls_key;
  o.max_connections = config_.max_connections;
  o.max_connections_per_address = config_.max_connections_per_address;
  return o;
}

}  // namespace velmor::app
