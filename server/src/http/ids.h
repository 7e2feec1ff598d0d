#pragma once
// Ids that arrive in paths and bodies. They end up as SQL parameters, where PostgreSQL
// cuts a text at a NUL (another record's id) and refuses invalid UTF-8, so every id
// is checked here before it reaches a query.
#include <cstddef>
#include <string_view>

namespace velmor::http {

// Valid UTF-8 without control characters (C0, DEL, C1).
bool is_plain_text(std::string_view text);

// A non-empty plain text of at most max_chars characters.
bool is_id(std::string_view text, std::size_t max_chars);

}  // namespace velmor::http
