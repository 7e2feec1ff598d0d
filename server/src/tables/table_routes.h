#pragma once
#include "app/services.h"
#include "http/router.h"

namespace velmor::tables {

// GET /auth/business/tables, PUT /auth/business/tables/layout and
// POST /auth/business/tables/tickets for the session's restaurant.
void register_table_routes(http::Router& router, app::Services& services);

}  // namespace velmor::tables
