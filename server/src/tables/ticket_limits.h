#pragma once
// What one ticket line and one visit may hold: a line's units and a table's guests.
// Sales, their stock consumption and delivered orders are read by the same bounds.
#include <cstdint>

namespace velmor::tables {

inline constexpr std::int64_t kMaxLineQuantity = 999;
inline constexpr std::int64_t kMaxGuests = 999;

}  // namespace velmor::tables
