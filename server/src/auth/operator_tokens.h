#pragma once
// Operator tokens: proof that the restaurant's owner unlocked a screen with their PIN on
// a computer that is logged in with another account. A token names the login session
// and the restaurant it was issued for and lives a few minutes; it is signed, not
// stored, so every server process on the same database accepts it.
#include <cstdint>
#include <string>
#include <string_view>

#include "http/clock.h"

namespace velmor::auth {

inline constexpr const char* kOperatorHeader = "x-velmor-operator";

class OperatorTokens {
public:
  static constexpr std::int64_t kLifetimeMs = 20 * 60 * 1000;

  OperatorTokens(std::string key, Clock now) : key_(std::move(key)), now_(std::move(now)) {}

  struct Issued {
    std::string token;
    std::int64_t expires_at_ms = 0;
  };
  Issued issue(const std::string& session_id, const std::string& restaurant_id) const;
  // True for an unexpired token issued for exactly this session and restaurant.
  bool valid(std::string_view token, const std::string& session_id, const std::string& restaurant_id) const;

private:
  std::string sign(std::string_view payload) const;
  std::string key_;
  Clock now_;
};

}  // namespace velmor::auth
