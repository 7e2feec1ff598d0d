// Short-lived realtime access tokens: "<payload>.<mac>", both base64url, the
// payload naming the user, the login session it was fetched with and the
// expiry, the MAC an HMAC-SHA-256 under a key derived from the server secret.
#pragma once

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velmor::realtime {

class TokenSigner {
 public:
  using Time = std::chrono::system_clock::time_point;

  explicit TokenSigner(std::string_view server_secret);
  ~TokenSigner();

  std::string issue(std::string_view user_id, std::string_view session_id, Time now, std::chrono::seconds life) const;

  enum class Verdict { ok, missing, invalid, expired };
  struct Checked {
    Verdict verdict;
    std::string user_id;
    std::string session_id;
  };
  Checked verify(std::string_view token, Time now) const;

 private:
  std::array<unsigned char, 32> key_{};
};

}  // namespace velmor::realtime
