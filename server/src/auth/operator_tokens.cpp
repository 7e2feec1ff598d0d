/*
 * Issues and checks operator tokens of the form "<expiry ms>.<base64url HMAC>". Only the expiry
 * travels in the token, while the session id and the restaurant id go into the signature, so
 * valid() must be given the same pair to rebuild it.
 */
#include "auth/operator_tokens.h"

#include "auth/crypto.h"

namespace velmor::auth {
namespace {

std::string payload_of(const std::string& session_id, const std::string& restaurant_id, std::int64_t expires) {
  return session_id + "\n" + restaurant_id + "\n" + std::to_string(expires);
}

}  // namespace

std::string OperatorTokens::sign(std::string_view payload) const {
  return base64url_encode(hmac_sha256(key_, std::string("operator\n").append(payload)));
}

OperatorTokens::Issued OperatorTokens::issue(const std::string& session_id, const std::string& restaurant_id) const {
  const auto expires = now_() + kLifetimeMs;
  const auto payload = std::to_string(expires);
  return {payload + "." + sign(payload_of(session_id, restaurant_id, expires)), expires};
}

bool OperatorTokens::valid(std::string_view token, const std::string& session_id,
                           const std::string& restaurant_id) const {
  const auto dot = token.find('.');
  // Allows at most 18 digits, so the sum below stays at or under 999,999,999,999,999,999 and
  // cannot overflow int64.
  if (dot == std::string_view::npos || dot == 0 || dot > 18) return false;
  const auto expiry_text = token.substr(0, dot);
  std::int64_t expires = 0;
  for (char c : expiry_text) {
    if (c < '0' || c > '9') return false;
    expires = expires * 10 + (c - '0');
  }
  // An expiry more than one lifetime ahead is refused, just as a past one is.
  if (expires <= now_() || expires > now_() + kLifetimeMs) return false;
  return constant_time_equal(token.substr(dot + 1), sign(payload_of(session_id, restaurant_id, expires)));
}

}  // namespace velmor::auth
