#pragma once
// Text rules shared by the native commands: trimming and lossy UTF-8/UTF-16 decoding.
#include <cstddef>
#include <string>
#include <string_view>

namespace velmor {

// Removes Unicode white space (UTF-8 encoded) at both ends.
std::string trim_whitespace(std::string_view text);

// Re-encodes UTF-8 text, replacing every invalid sequence with U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Reads a NUL-terminated UTF-16 text of at most max_units units (null gives
// ""), replaces unpaired surrogates with U+FFFD, returns UTF-8.
std::string utf16_to_utf8_lossy(const char16_t* text, std::size_t max_units);

}  // namespace velmor
