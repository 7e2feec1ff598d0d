/*
 * Holds the allowed origins and uses them for three answers: the CORS headers added to every
 * response, the preflight reply and the cross-site refusal for state-changing calls. allowed() is
 * the single check behind all three, and besides the set it accepts the server's own origin, built
 * from the Host header and whether TLS is on.
 */
#include "http/origin_policy.h"

namespace velmor::http {

OriginPolicy::OriginPolicy(const std::set<std::string>& configured, bool tls)
    : origins_{"velmor://app", "http://localhost:5173", "http://127.0.0.1:5173"}, tls_(tls) {
  for (auto o : configured) {
    while (!o.empty() && o.back() == '/') o.pop_back();
    if (!o.empty()) origins_.insert(o);
  }
}

bool OriginPolicy::allowed(const Request& req, std::string_view origin) const {
  // "null" is refused before the set is consulted, so it never passes even if configured.
  if (origin.empty() || origin == "null") return false;
  if (origins_.count(std::string(origin))) return true;
  auto host = req[bhttp::field::host];
  if (host.empty()) return false;
  std::string own = std::string(tls_ ? "https://" : "http://") + std::string(host);
  return origin == own;
}

void OriginPolicy::add_cors_headers(const Request& req, Response& res) const {
  // Kept beside what the handler already varies on (Accept-Encoding of gzip answers).
  std::string vary(res[bhttp::field::vary]);
  if (vary.empty()) res.set(bhttp::field::vary, "Origin");
  else if (vary.find("Origin") == std::string::npos) res.set(bhttp::field::vary, vary + ", Origin");
  auto origin = req[bhttp::field::origin];
  if (!allowed(req, origin)) return;
  // The exact origin is echoed rather than "*", since credentialed requests need a named origin.
  res.set(bhttp::field::access_control_allow_origin, origin);
  res.set(bhttp::field::access_control_allow_credentials, "true");
}

Response OriginPolicy::preflight(const Request& req) const {
  if (!allowed(req, req[bhttp::field::origin])) {
    auto res = error_response(Status::forbidden, "Bu adresten erişime izin verilmiyor.");
    res.set(bhttp::field::vary, "Origin");
    return res;
  }
  Response res{Status::no_content, 11};
  add_cors_headers(req, res);
  res.set(bhttp::field::access_control_allow_methods, "GET, POST, PUT, PATCH, DELETE, OPTIONS");
  res.set(bhttp::field::access_control_allow_headers, "content-type, x-velmor-pos, x-velmor-operator, authorization");
  res.set(bhttp::field::access_control_max_age, "600");
  res.prepare_payload();
  return res;
}

std::optional<std::string> OriginPolicy::csrf_refusal(const Request& req) const {
  if (req.find("x-velmor-pos") == req.end()) return "İstek bu uygulamadan gelmiyor.";
  auto origin = req.find(bhttp::field::origin);
  // No Origin passes on the header alone; an Origin that is present must be allowed.
  if (origin != req.end() && !allowed(req, origin->value())) return "Bu adresten erişime izin verilmiyor.";
  return std::nullopt;
}

}  // namespace velmor::http
