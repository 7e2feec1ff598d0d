/*
 * Checks that a JSON value is a finite number within the lira range, with the lower end at zero
 * unless negatives are allowed.
 */
#include "http/money.h"

#include <cmath>

namespace velmor::http {

bool is_lira(const nlohmann::ordered_json& value, bool negative_allowed) {
  if (!value.is_number()) return false;
  const double v = value.get<double>();
  return std::isfinite(v) && v <= kMaxLira && v >= (negative_allowed ? -kMaxLira : 0.0);
}

}  // namespace velmor::http
