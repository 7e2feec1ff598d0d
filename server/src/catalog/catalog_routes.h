#pragma once
#include "app/services.h"
#include "http/router.h"

namespace velmor::catalog {

// GET and PUT /auth/business/catalog for the session's restaurant.
void register_catalog_routes(http::Router& router, app::Services& services);

}  // namespace velmor::catalog
