/*
 * Builds the server's whole route table by handing the one router and the shared services to each
 * area's registration function in turn. Only the realtime area also gets a setting, the database
 * URL. Every other area works from the services alone.
 */
#include "app/routes.h"

#include "auth/session_routes.h"
#include "cash/cash_routes.h"
#include "realtime/realtime_routes.hpp"
#include "catalog/catalog_routes.h"
#include "packages/package_routes.h"
#include "print/print_routes.h"
#include "tables/table_routes.h"
#include "staff/staff_routes.h"
#include "stock/stock_routes.h"

namespace velmor::app {

// One line per area: register_<area>_routes(router, services). An area that writes
// data other computers must see calls services.signal_change(restaurant_id, area).
void register_routes(http::Router& router, Services& services, [[maybe_unused]] const Config& config) {
  // Besides adding its own routes, session registration installs the router's authenticator.
  auth::register_session_routes(router, services);
  realtime::register_realtime_routes(router, services, config.database_url);
  catalog::register_catalog_routes(router, services);
  packages::register_package_routes(router, services);
  print::register_print_routes(router, services);
  tables::register_table_routes(router, services);
  staff::register_staff_routes(router, services);
  cash::register_cash_routes(router, services);
  stock::register_stock_routes(router, services);
}

}  // namespace velmor::app
