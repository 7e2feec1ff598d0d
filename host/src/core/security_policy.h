#pragma once
// The content security policy of the built-in pages. Qt's scheme handler
// cannot send response headers, so the build writes the policy into every
// page as a <meta http-equiv> element (host/tools/embed_ui).

#include <stdexcept>
#include <string>
#include <string_view>

namespace velmor {

struct PolicySettings {
  std::string api_origin = "http://127.0.0.1:3001";  // VITE_VELMOR_API_ORIGIN
  std::string picture_origin;                        // product pictures (HTTPS); empty: none
  bool development = false;                          // Vite (5173) and a local back end (3001)
};

class PolicyError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Throws PolicyError for an origin that is not scheme://host[:port] (a
// mistyped build setting must stop the build, not weaken the policy).
std::string security_policy(const PolicySettings& settings);

// The page with the policy as the first element of its <head>, before any
// script or style can load.
std::string with_policy_meta(std::string_view html, std::string_view policy);

}  // namespace velmor
