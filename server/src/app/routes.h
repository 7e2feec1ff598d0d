#pragma once
#include "app/config.h"
#include "app/services.h"
#include "http/router.h"

namespace velmor::app {

// The one place where every area adds its routes.
void register_routes(http::Router& router, Services& services, const Config& config);

}  // namespace velmor::app
