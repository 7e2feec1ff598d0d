#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmor::packages {

// "2025-03-14T16:05:00Z", with optional fractions of a second and a "+03:00" style
// offset instead of Z, as milliseconds since 1970; nothing for anything else.
std::optional<std::int64_t> parse_iso_time(std::string_view text);

// Milliseconds since 1970 as "2025-03-14T13:05:00.000Z".
std::string format_iso_time(std::int64_t ms);

}  // namespace velmor::packages
