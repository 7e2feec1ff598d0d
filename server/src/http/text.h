#pragma once
// Text fields of requests: UTF-8 counted in characters, as the interface counts them.
#include <cstddef>
#include <string>

namespace velmor::http {

// Without leading and trailing spaces, tabs and line breaks.
std::string trimmed(const std::string& text);

// Characters of UTF-8 text (bytes that do not continue a sequence).
std::size_t utf8_length(const std::string& text);

// The first max_chars characters, never splitting one.
std::string utf8_cut(const std::string& text, std::size_t max_chars);

}  // namespace velmor::http
