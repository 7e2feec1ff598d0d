#pragma once
#include "app/services.h"
#include "http/router.h"

namespace velmor::auth {

// Login, session, context, refresh, logout, new password; and the cookie reader
// that gives every other route its principal.
void register_session_routes(http::Router& router, app::Services& services);

}  // namespace velmor::auth
