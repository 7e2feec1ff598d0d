#pragma once
// What every area's handlers share. One instance per server process.
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "auth/operator_tokens.h"
#include "auth/recovery.h"
#include "auth/sessions.h"
#include "db/database.h"
#include "http/clock.h"
#include "http/cookies.h"
#include "http/rate_limiter.h"
#include "http/work_pool.h"

namespace velmor::app {

// Called after a write that the restaurant's other computers should see at once;
// area is "packages", "print", "tables" or "callerid". The channel carries no data,
// so a missed call loses nothing (every screen also polls). The realtime module
// installs the real function when it registers; until then it does nothing.
using ChangeSignal = std::function<void(const std::string& restaurant_id, std::string_view area)>;

struct Services {
  Services(db::Database& database, Clock clock, http::CookiePolicy cookie_policy)
      : db(database),
        now(clock),
        cookies(std::move(cookie_policy)),
        sessions(database, clock),
        recovery(database, clock),
        operator_tokens(auth::server_secret(database, "operator-token"), clock) {}

  db::Database& db;
  Clock now;
  http::CookiePolicy cookies;
  auth::Sessions sessions;
  auth::Recovery recovery;
  auth::OperatorTokens operator_tokens;
  // Failed logins in a 15-minute window. An account and address pair is refused after
  // five, an address after thirty; the account alone only slows down (auth::login_delay),
  // so a stranger who knows the owner's e-mail cannot lock the owner out.
  http::RateLimiter login_failures_by_pair{5, 15 * 60 * 1000};
  http::RateLimiter login_failures_by_address{30, 15 * 60 * 1000};
  http::RateLimiter login_failures_by_account{std::numeric_limits<int>::max(), 15 * 60 * 1000};

  ChangeSignal signal_change = [](const std::string&, std::string_view) {};

  // Argon2 (passwords, PINs) runs here, two at a time, never on a network thread.
  // Last member: it finishes its work before the others go.
  http::WorkPool hashing{2};
};

}  // namespace velmor::app
