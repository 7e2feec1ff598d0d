#pragma once
// Password recovery tokens: "header.payload.signature" (base64url, HMAC-SHA256 with a
// key the server generates and keeps in its database), single use, short-lived.
#include <optional>
#include <string>

#include "db/database.h"
#include "http/clock.h"

namespace velmor::auth {

class Recovery {
public:
  static constexpr std::int64_t kLifetimeMs = 30 * 60 * 1000;

  Recovery(db::Database& db, Clock now) : db_(db), now_(std::move(now)) {}

  std::string issue(const std::string& user_id);

  struct Claims {
    std::string token_id;
    std::string user_id;
  };
  // Signature, shape and expiry only; use() decides single use.
  std::optional<Claims> verify(const std::string& token);
  // Marks the token used inside tx; false when it was used (or never issued).
  bool use(db::Tx& tx, const Claims& claims);

  // The link that opens the interface's new-password screen.
  static std::string link(const std::string& base_url, const std::string& token);

private:
  std::string key();
  db::Database& db_;
  Clock now_;
};

// A key of the server by name, created at random on first use.
std::string server_secret(db::Database& db, const std::string& name);

}  // namespace velmor::auth
