#pragma once
#include "app/services.h"
#include "http/router.h"

namespace velmor::reports {

// GET /auth/business/reports/sales?from=&to= : the sales of the session's restaurant
// (every branch) in a period, for the owner's reports; not for waiters, couriers or
// the kitchen.
void register_report_routes(http::Router& router, app::Services& services);

}  // namespace velmor::reports
