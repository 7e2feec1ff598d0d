#include "core/origins.h"

#include <algorithm>
#include <cctype>

namespace velmor {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool starts_with_scheme(std::string_view url, std::string_view scheme) {
  // Case-insensitive and requires the colon right after the scheme, so "BLOB:x" matches "blob" but
  // "blobx:y" does not.
  return url.size() > scheme.size() && url[scheme.size()] == ':' && lower(url.substr(0, scheme.size())) == scheme;
}

}  // namespace

std::string origin_of(std::string_view url) {
  if (starts_with_scheme(url, "blob")) return origin_of(url.substr(5));
  const auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return "";
  const std::string scheme = lower(url.substr(0, sep));
  if (!std::all_of(scheme.begin(), scheme.end(),
                   [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; })) {
    return "";
  }
  std::string_view rest = url.substr(sep + 3);
  std::string authority = lower(rest.substr(0, rest.find_first_of("/?#")));
  // A user name in front of the host hides where the address really goes.
  if (authority.empty() || authority.find('@') != std::string::npos || authority.find('\\') != std::string::npos) {
    return "";
  }
  const auto colon = authority.rfind(':');
  if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    const std::string port = authority.substr(colon + 1);
    if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443") || port.empty()) {
      authority.erase(colon);
    }
  }
  return scheme + "://" + authority;
}

bool frame_allowed(std::string_view url) {
  if (origin_of(url) == kAppOrigin) return true;
  const std::string text = lower(url);
  return text == "about:blank" || text == "about:srcdoc";
}

bool download_allowed(std::string_view url, std::string_view api_origin) {
  if (starts_with_scheme(url, "data")) return true;
  const std::string origin = origin_of(url);
  if (origin.empty()) return false;
  std::string api(api_origin);
  while (!api.empty() && api.back() == '/') api.pop_back();
  return origin == kAppOrigin || origin == origin_of(api + "/");
}

}  // namespace velmor
