#pragma once
#include "app/services.h"
#include "http/router.h"

namespace velmor::print {

// The print queue under /auth/business/print/ for the session's restaurant: the device
// announcement and list, the routing, and the jobs (submit, claim, result, list, detail,
// retry). Every change raises the "print" area.
void register_print_routes(http::Router& router, app::Services& services);

}  // namespace velmor::print
