/*
 * Admits each connection against the caps under one mutex and returns a lease whose deleter gives
 * the place back, so the counts come down however and whenever the connection ends.
 */
#include "http/connection_limits.h"

namespace velmor::http {

ConnectionLimits::ConnectionLimits(Caps caps) : caps_(caps), counts_(std::make_shared<Counts>()) {}

std::optional<ConnectionLimits::Admission> ConnectionLimits::admit(const std::string& address) {
  Counts& c = *counts_;
  std::lock_guard lock(c.mutex);
  Kind kind = Kind::normal;
  auto from_address = c.per_address.find(address);
  const std::size_t open_here = from_address == c.per_address.end() ? 0 : from_address->second;
  // The per-address cap is checked first, so with caps {100, 10, 5} the 11th connection from one
  // address goes to the reserve as over_address even while total room remains.
  if (caps_.per_address != 0 && open_here >= caps_.per_address) kind = Kind::over_address;
  else if (c.normal >= caps_.total) kind = Kind::over_total;

  if (kind == Kind::normal) {
    ++c.normal;
    ++c.per_address[address];
  } else if (c.reserve < caps_.reserve) {
    ++c.reserve;
  } else {
    return std::nullopt;
  }
  // The deleter carries its own copy of counts_, the kind and the address, so it frees exactly the
  // bucket admit filled, even after the limits are gone.
  auto release = [counts = counts_, kind, address](void*) {
    std::lock_guard lock(counts->mutex);
    if (kind != Kind::normal) {
      --counts->reserve;
      return;
    }
    --counts->normal;
    auto it = counts->per_address.find(address);
    if (it != counts->per_address.end() && --it->second == 0) counts->per_address.erase(it);
  };
  return Admission{kind, Lease(static_cast<void*>(counts_.get()), std::move(release))};
}

bool ConnectionLimits::full() const {
  std::lock_guard lock(counts_->mutex);
  // Full only when both are used up: with every normal place taken but the reserve free, admit
  // still answers.
  return counts_->normal >= caps_.total && counts_->reserve >= caps_.reserve;
}

}  // namespace velmor::http
