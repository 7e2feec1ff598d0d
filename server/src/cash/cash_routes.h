#pragma once
#include "app/services.h"
#include "http/router.h"

namespace velmor::cash {

// The cash drawer of the session's branch under /auth/business/cash: its state, opening,
// movements, closing, sale collection, interim counts, settings, history and ledger.
void register_cash_routes(http::Router& router, app::Services& services);

}  // namespace velmor::cash
