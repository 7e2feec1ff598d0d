#pragma once
#include "app/services.h"
#include "http/router.h"

namespace velmor::reports {

// GET /auth/business/reports/sales?from=&to= : the sales of the session's restaurant
// (every branch) in a period, for the owner's reports; not for waiters, couriers or
// the kitchen.
// GET /auth/business/reports/summary?from=&to= : the overview's figures of the same
// sales, summed on the server (see sale_figures.h); same period rules and access.
void register_report_routes(http::Router& router, app::Services& services);

}  // namespace velmor::reports
