/*
 * Builds the JSON answers handlers send and decodes URL-encoded path and query text.
 */
#include "http/message.h"

namespace velmor::http {

Response json_response(Status status, const json& body) {
  // 11 is HTTP/1.1 in Beast's version numbering.
  Response res{status, 11};
  res.set(bhttp::field::content_type, "application/json; charset=utf-8");
  res.set(bhttp::field::cache_control, "no-store");
  // The replace handler turns invalid UTF-8 in strings into U+FFFD instead of letting dump throw
  // while the answer is built.
  res.body() = body.dump(-1, ' ', false, json::error_handler_t::replace);
  res.prepare_payload();
  return res;
}

Response error_response(Status status, std::string_view message) {
  return json_response(status, json{{"message", std::string(message)}});
}

void add_set_cookie(Response& res, const std::string& cookie) { res.insert(bhttp::field::set_cookie, cookie); }

std::string url_decode(std::string_view in, bool plus_is_space) {
  std::string out;
  out.reserve(in.size());
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  for (size_t i = 0; i < in.size(); ++i) {
    // A '%' is decoded only when two hex digits follow: "%41" becomes 'A', while "%4" or "%zz"
    // stay as written.
    if (in[i] == '%' && i + 2 < in.size() && hex(in[i + 1]) >= 0 && hex(in[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(in[i + 1]) * 16 + hex(in[i + 2])));
      i += 2;
    } else if (in[i] == '+' && plus_is_space) {
      out.push_back(' ');
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

std::map<std::string, std::string> parse_query(std::string_view query) {
  std::map<std::string, std::string> out;
  while (!query.empty()) {
    auto amp = query.find('&');
    auto part = query.substr(0, amp);
    auto eq = part.find('=');
    // Empty parts, as from "a=1&&b=2", are skipped.
    if (!part.empty()) {
      std::string key = url_decode(part.substr(0, eq));
      // A later repeat of a key replaces the earlier one, and a part without '=' maps to empty:
      // "a=1&a=2&b" gives a=2 and b="".
      out[key] = eq == std::string_view::npos ? "" : url_decode(part.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

}  // namespace velmor::http
