#pragma once
#include "app/services.h"
#include "http/router.h"

namespace velmor::stock {

// The restaurant's stock under /auth/business/stock: for now the consumption of sales
// the devices report (deliveries before they are marked delivered).
void register_stock_routes(http::Router& router, app::Services& services);

}  // namespace velmor::stock
