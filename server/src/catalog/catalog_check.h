#pragma once
// The server's check of a whole catalog before it is stored: the catalog record's
// rules, refusing what the interface's normaliser would drop or replace, so that every
// device reads back exactly what was saved. Absent optional fields are fine.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace velmor::catalog {

// Nothing when the category list may be stored; otherwise the Turkish reason.
std::optional<std::string> catalog_refusal(const nlohmann::ordered_json& categories);

}  // namespace velmor::catalog
