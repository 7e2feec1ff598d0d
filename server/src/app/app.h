#pragma once
// The wired server: shared services plus the router with every area's routes.
#include "app/config.h"
#include "app/services.h"
#include "http/router.h"
#include "http/server.h"

namespace velmor::app {

class App {
public:
  App(db::Database& db, const Config& config, Clock clock = system_now_ms);

  http::Router& router() { return router_; }
  Services& services() { return services_; }
  http::ServerOptions server_options() const;

private:
  Config config_;
  Services services_;
  http::Router router_;
};

}  // namespace velmor::app
