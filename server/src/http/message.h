#pragma once
// Request/response types and the helpers every handler uses for JSON answers.
#include <boost/beast/http.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmor::http {

namespace bhttp = boost::beast::http;
using Request = bhttp::request<bhttp::string_body>;
using Response = bhttp::response<bhttp::string_body>;
using Status = bhttp::status;
using Verb = bhttp::verb;
using nlohmann::json;

// Thrown by handlers for a refusal; becomes {"message": text} with the status.
// Texts are Turkish, at most 200 characters, and never name tokens or passwords.
struct HttpError : std::runtime_error {
  HttpError(Status s, std::string message) : std::runtime_error(std::move(message)), status(s) {}
  Status status;
};

Response json_response(Status status, const json& body);
Response error_response(Status status, std::string_view message);

// Adds one Set-Cookie line.
void add_set_cookie(Response& res, const std::string& cookie);

std::string url_decode(std::string_view in, bool plus_is_space = true);
std::map<std::string, std::string> parse_query(std::string_view query);

}  // namespace velmor::http
