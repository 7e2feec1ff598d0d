#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "http/message.h"

namespace velmor::http {

// How login cookies are marked. The desktop host's page reaches the API cross-site,
// so the default is SameSite=None; Secure (browsers accept Secure on http://localhost
// and 127.0.0.1 too).
struct CookiePolicy {
  std::string same_site = "None";  // None, Lax or Strict
  bool secure = true;
};

// Value of one cookie of the request's Cookie header(s), if present.
std::optional<std::string> read_cookie(const Request& req, std::string_view name);

// "name=value; Max-Age=…; Path=/; HttpOnly; Secure; SameSite=…". A max_age of 0 deletes it.
std::string make_cookie(const CookiePolicy& policy, std::string_view name, std::string_view value,
                        std::int64_t max_age_seconds);

}  // namespace velmor::http
