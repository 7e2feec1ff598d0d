/*
 * Turns a stored delivery order into a "package" print submission keyed by the order id, so a
 * repeat with the same id reaches submit's existing-key path and adds no jobs. The title comes
 * from orderNumber, else siparisNo, taken as a string or integer; the order itself is stored
 * wrapped as {"order": ...}.
 */
#include "print/package_jobs.h"

#include <nlohmann/json.hpp>

namespace velmor::print {

Submitted add_package_jobs(db::Tx& tx, const std::string& restaurant_id, const std::string& order_id,
                           const std::string& order_json, std::int64_t now) {
  auto order = nlohmann::ordered_json::parse(order_json);
  Submission submission{"package", order_id, std::nullopt, ""};
  // The job list names the order by the number the staff see on the board.
  for (const char* key : {"orderNumber", "siparisNo"}) {
    auto it = order.find(key);
    if (it == order.end()) continue;
    std::string number = it->is_string() ? it->get<std::string>() : it->is_number_integer() ? it->dump() : "";
    if (!number.empty()) {
      submission.title = "Sipariş " + number;
      break;
    }
  }
  nlohmann::ordered_json payload = {{"order", std::move(order)}};
  submission.payload_json = payload.dump();
  return submit(tx, restaurant_id, submission, now);
}

}  // namespace velmor::print
