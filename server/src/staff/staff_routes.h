#pragma once
// Staff users of a restaurant and their four-digit PINs: the list, PIN checks,
// own PIN, adding and changing users (owner only) and the PIN unlock.
#include "app/services.h"
#include "http/router.h"

namespace velmor::staff {

void register_staff_routes(http::Router& router, app::Services& services);

}  // namespace velmor::staff
