#pragma once
#include "app/services.h"
#include "http/router.h"

namespace velmor::packages {

// GET /auth/business/packages (board list, or ?from=&to= for a period),
// POST /auth/business/packages (idempotent by id) and
// PATCH /auth/business/packages/{id}/status for the session's restaurant.
void register_package_routes(http::Router& router, app::Services& services);

}  // namespace velmor::packages
