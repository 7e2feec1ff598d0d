#pragma once
// Puts the realtime channel into the server: Socket.IO polling and the
// WebSocket hand-over under /socket.io/, GET /auth/business/realtime/access,
// heartbeats, and services.signal_change for every area's writes. On
// PostgreSQL, changes also reach the other server processes on the database.
#include <string>

#include "app/services.h"
#include "http/router.h"

namespace velmor::realtime {

void register_realtime_routes(http::Router& router, app::Services& services, const std::string& database_url);

}  // namespace velmor::realtime
