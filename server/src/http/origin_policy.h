#pragma once
// Which browser origins may use the API with the login cookies (CORS), and the
// guard against cross-site request forgery for state-changing calls.
#include <optional>
#include <set>
#include <string>

#include "http/message.h"

namespace velmor::http {

class OriginPolicy {
public:
  // The desktop host's origin and the interface's development servers are always allowed.
  explicit OriginPolicy(const std::set<std::string>& configured = {}, bool tls = false);

  // Allowed: a configured origin, or the server's own origin (scheme + the request's Host),
  // which is what a page served by this server sends.
  bool allowed(const Request& req, std::string_view origin) const;

  // CORS answer headers for an allowed Origin of req (nothing otherwise).
  void add_cors_headers(const Request& req, Response& res) const;

  // The preflight answer: 204 for an allowed origin, 403 otherwise.
  Response preflight(const Request& req) const;

  // Refusal text for a state-changing request that fails the guard, or nothing.
  // Rule: the x-velmor-pos header must be present (a cross-origin page can only add it
  // after a preflight we answer for allowed origins), and an Origin header, when the
  // browser sends one, must be allowed. Requests without Origin come from programs,
  // not from browsers acting for another site, so they pass on the header alone.
  std::optional<std::string> csrf_refusal(const Request& req) const;

  const std::set<std::string>& origins() const { return origins_; }

private:
  std::set<std::string> origins_;
  bool tls_;
};

}  // namespace velmor::http
