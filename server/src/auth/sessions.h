#pragma once
// Login sessions behind two cookies: a short-lived access token and a refresh token
// that rotates on every use. Only hashes of both are stored.
#include <optional>
#include <string>

#include "auth/accounts.h"
#include "db/database.h"
#include "http/clock.h"
#include "http/context.h"

namespace velmor::auth {

inline constexpr const char* kAccessCookie = "velmor_access";
inline constexpr const char* kRefreshCookie = "velmor_refresh";

struct SessionTimes {
  std::int64_t access_ms = 15 * 60 * 1000;
  std::int64_t refresh_remember_ms = 30LL * 24 * 3600 * 1000;
  // Without "remember" the login still needs a lifetime: the desktop host keeps only
  // cookies with Max-Age, so a browser-session cookie would not work there.
  std::int64_t refresh_short_ms = 12LL * 3600 * 1000;
  // Two requests of one device may refresh with the same token at once; both succeed
  // within this window after the first rotation. Later the old token is refused.
  std::int64_t rotation_grace_ms = 30 * 1000;
};

struct IssuedTokens {
  std::string session_id;
  std::string access;
  std::string refresh;
  std::int64_t access_max_age_s = 0;
  std::int64_t refresh_max_age_s = 0;
};

class Sessions {
public:
  Sessions(db::Database& db, Clock now, SessionTimes times = {}) : db_(db), now_(std::move(now)), times_(times) {}

  IssuedTokens create(db::Tx& tx, const std::string& user_id, bool remember);
  // The principal of a valid access token, with its scope re-checked against the memberships.
  std::optional<http::Principal> authenticate(const std::string& access_token);
  // New tokens for a valid refresh token; nothing when it is unknown, expired or replayed.
  // A replay after the grace window ends the whole session (the token was stolen or
  // the device is confused; both need a fresh login).
  std::optional<IssuedTokens> refresh(const std::string& refresh_token);
  // Ends the session that either token belongs to.
  void revoke(const std::optional<std::string>& access_token, const std::optional<std::string>& refresh_token);
  void revoke_all_for_user(db::Tx& tx, const std::string& user_id);
  // Whether the session is still open: neither logged out nor expired.
  bool is_live(const std::string& session_id);

  std::optional<Selection> selection(db::Tx& tx, const std::string& session_id);
  void set_selection(db::Tx& tx, const std::string& session_id, const Selection& selection);

private:
  IssuedTokens issue(db::Tx& tx, const std::string& session_id, bool remember, std::int64_t now);
  void revoke_session(db::Tx& tx, const std::string& session_id, std::int64_t now);

  db::Database& db_;
  Clock now_;
  SessionTimes times_;
};

}  // namespace velmor::auth
