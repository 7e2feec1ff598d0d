#pragma once
// Reading a request body that the interface sent as a JSON object.
#include <string>

#include <nlohmann/json.hpp>

namespace velmor::http {

// Parses body as a JSON object, keeping its key order and values, no deeper than
// max_depth (anything far deeper than a record only costs stack when it is written
// back out). Anything else throws HttpError 400 with refusal.
nlohmann::ordered_json parse_json_object(const std::string& body, int max_depth, const char* refusal);

}  // namespace velmor::http
