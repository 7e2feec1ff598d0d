/*
 * Reads one named cookie out of the request's Cookie lines, and builds the Set-Cookie text for
 * login cookies from the policy.
 */
#include "http/cookies.h"

namespace velmor::http {

std::optional<std::string> read_cookie(const Request& req, std::string_view name) {
  // Iterates while the field is still Cookie, so every Cookie line of the request is searched, not
  // just the first.
  for (auto it = req.find(bhttp::field::cookie); it != req.end() && it->name() == bhttp::field::cookie; ++it) {
    std::string_view header = it->value();
    while (!header.empty()) {
      auto semi = header.find(';');
      auto part = header.substr(0, semi);
      while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
      auto eq = part.find('=');
      // The first match wins; the name is compared exactly and the value returned as written,
      // untrimmed and undecoded: "a=1; b=2" with name "b" gives "2".
      if (eq != std::string_view::npos && part.substr(0, eq) == name) return std::string(part.substr(eq + 1));
      if (semi == std::string_view::npos) break;
      header.remove_prefix(semi + 1);
    }
  }
  return std::nullopt;
}

std::string make_cookie(const CookiePolicy& policy, std::string_view name, std::string_view value,
                        std::int64_t max_age_seconds) {
  std::string c;
  c.append(name).append("=").append(value);
  c.append("; Max-Age=").append(std::to_string(max_age_seconds));
  c.append("; Path=/; HttpOnly");
  if (policy.secure) c.append("; Secure");
  c.append("; SameSite=").append(policy.same_site);
  return c;
}

}  // namespace velmor::http
