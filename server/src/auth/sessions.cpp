/*
 * Keeps login sessions in three tables. Each login_sessions row owns access and refresh token rows
 * keyed by the SHA-256 hex of the token, so raw tokens exist only in the returned IssuedTokens.
 * create opens a session and issue mints a token pair; refresh rotates the pair, and authenticate
 * maps an access token to a principal. A session counts only while revoked_at is null and
 * expires_at lies ahead, and every lookup checks this beside the token's own expiry. Methods
 * taking a db::Tx join the caller's transaction; the others open their own through db_.transact.
 */
#include "auth/sessions.h"

#include "auth/crypto.h"

namespace velmor::auth {

// The session row is inserted before issue, so issue's token rows and its UPDATE of expires_at
// refer to an existing id.
IssuedTokens Sessions::create(db::Tx& tx, const std::string& user_id, bool remember) {
  auto now = now_();
  std::string id = new_uuid();
  auto ttl = remember ? times_.refresh_remember_ms : times_.refresh_short_ms;
  tx.exec("INSERT INTO login_sessions (id, user_id, remember, created_at, expires_at) VALUES ($1, $2, $3, $4, $5)",
          {id, user_id, remember, now, now + ttl});
  return issue(tx, id, remember, now);
}

// Each call slides the session's end forward: with remember and now = N, the session and the new
// refresh token both expire at N plus 30 days under the default SessionTimes.
IssuedTokens Sessions::issue(db::Tx& tx, const std::string& session_id, bool remember, std::int64_t now) {
  IssuedTokens t;
  t.session_id = session_id;
  t.access = random_token();
  t.refresh = random_token();
  auto refresh_ttl = remember ? times_.refresh_remember_ms : times_.refresh_short_ms;
  t.access_max_age_s = times_.access_ms / 1000;
  t.refresh_max_age_s = refresh_ttl / 1000;
  tx.exec("INSERT INTO access_tokens (token_hash, session_id, expires_at) VALUES ($1, $2, $3)",
          {sha256_hex(t.access), session_id, now + times_.access_ms});
  tx.exec("INSERT INTO refresh_tokens (token_hash, session_id, created_at, expires_at) VALUES ($1, $2, $3, $4)",
          {sha256_hex(t.refresh), session_id, now, now + refresh_ttl});
  tx.exec("UPDATE login_sessions SET expires_at = $1 WHERE id = $2", {now + refresh_ttl, session_id});
  // Old tokens of this session: expired ones, and rotated refresh tokens older than a day.
  tx.exec("DELETE FROM access_tokens WHERE session_id = $1 AND expires_at <= $2", {session_id, now});
  // Rotated refresh tokens are kept up to a day so that a replay still finds its row in refresh
  // and ends the session; once the row is deleted, a replay only gets nothing back.
  tx.exec("DELETE FROM refresh_tokens WHERE session_id = $1 AND (expires_at <= $2 OR rotated_at < $3)",
          {session_id, now, now - 24LL * 3600 * 1000});
  return t;
}

// A session with a restaurant but no current role in it still authenticates, with its scope left
// empty.
std::optional<http::Principal> Sessions::authenticate(const std::string& access_token) {
  std::optional<http::Principal> out;
  auto now = now_();
  db_.transact([&](db::Tx& tx) {
    auto rows = tx.query(
        "SELECT s.id, s.user_id, s.restaurant_id, s.branch_id FROM access_tokens a "
        "JOIN login_sessions s ON s.id = a.session_id "
        "WHERE a.token_hash = $1 AND a.expires_at > $2 AND s.revoked_at IS NULL AND s.expires_at > $2",
        {sha256_hex(access_token), now});
    if (rows.empty()) return;
    const auto& r = rows[0];
    http::Principal p{r.text("user_id"), r.text("id"), std::nullopt};
    if (auto restaurant = r.get("restaurant_id")) {
      if (auto role = role_in(tx, p.user_id, *restaurant, r.get("branch_id")))
        p.scope = http::Scope{*restaurant, r.get("branch_id"), *role};
    }
    out = std::move(p);
  });
  return out;
}

std::optional<IssuedTokens> Sessions::refresh(const std::string& refresh_token) {
  std::optional<IssuedTokens> out;
  auto now = now_();
  auto hash = sha256_hex(refresh_token);
  db_.transact([&](db::Tx& tx) {
    auto rows = tx.query(
        "SELECT r.session_id, r.rotated_at, s.remember FROM refresh_tokens r "
        "JOIN login_sessions s ON s.id = r.session_id "
        "WHERE r.token_hash = $1 AND r.expires_at > $2 AND s.revoked_at IS NULL AND s.expires_at > $2",
        {hash, now});
    if (rows.empty()) return;
    std::string session_id = rows[0].text("session_id");
    bool remember = rows[0].integer("remember") != 0;
    // The UPDATE with rotated_at IS NULL lets only one caller claim the token; a zero count means
    // another request rotated it first.
    if (tx.exec("UPDATE refresh_tokens SET rotated_at = $1 WHERE token_hash = $2 AND rotated_at IS NULL", {now, hash}) ==
        0) {
      // Already rotated (possibly by a request that committed a moment ago).
      auto again = tx.query("SELECT rotated_at FROM refresh_tokens WHERE token_hash = $1", {hash});
      // Example: first rotation at 1 000 000 ms; a second use at 1 020 000 is 20 000 ms later and
      // within the 30 000 ms grace, so it gets its own new pair; a use at 1 040 000 revokes the
      // session. Revocation keeps the refresh rows, but the revoked_at filter refuses them
      // afterwards.
      if (again.empty() || now - again[0].integer("rotated_at") > times_.rotation_grace_ms) {
        revoke_session(tx, session_id, now);
        return;
      }
    }
    out = issue(tx, session_id, remember, now);
  });
  return out;
}

// Only the first revocation sets revoked_at, while access tokens are deleted on every call;
// refresh tokens are left to the caller.
void Sessions::revoke_session(db::Tx& tx, const std::string& session_id, std::int64_t now) {
  tx.exec("UPDATE login_sessions SET revoked_at = $1 WHERE id = $2 AND revoked_at IS NULL", {now, session_id});
  tx.exec("DELETE FROM access_tokens WHERE session_id = $1", {session_id});
}

// The access token is tried first and its expiry is not checked, so an expired one still names its
// session while its row remains; unknown tokens change nothing.
void Sessions::revoke(const std::optional<std::string>& access_token, const std::optional<std::string>& refresh_token) {
  auto now = now_();
  db_.transact([&](db::Tx& tx) {
    std::optional<std::string> session_id;
    if (access_token) {
      auto rows = tx.query("SELECT session_id FROM access_tokens WHERE token_hash = $1", {sha256_hex(*access_token)});
      if (!rows.empty()) session_id = rows[0].text("session_id");
    }
    if (!session_id && refresh_token) {
      auto rows = tx.query("SELECT session_id FROM refresh_tokens WHERE token_hash = $1", {sha256_hex(*refresh_token)});
      if (!rows.empty()) session_id = rows[0].text("session_id");
    }
    if (!session_id) return;
    revoke_session(tx, *session_id, now);
    tx.exec("DELETE FROM refresh_tokens WHERE session_id = $1", {*session_id});
  });
}

// Runs in the caller's transaction, so the revocation commits or rolls back with the caller's
// other writes.
void Sessions::revoke_all_for_user(db::Tx& tx, const std::string& user_id) {
  auto now = now_();
  for (const auto& r : tx.query("SELECT id FROM login_sessions WHERE user_id = $1 AND revoked_at IS NULL", {user_id})) {
    revoke_session(tx, r.text("id"), now);
    tx.exec("DELETE FROM refresh_tokens WHERE session_id = $1", {r.text("id")});
  }
}

bool Sessions::is_live(const std::string& session_id) {
  bool live = false;
  auto now = now_();
  db_.transact([&](db::Tx& tx) {
    live = !tx.query("SELECT 1 FROM login_sessions WHERE id = $1 AND revoked_at IS NULL AND expires_at > $2",
                     {session_id, now})
                .empty();
  });
  return live;
}

// Gives nothing for an unknown session or one without a restaurant; the branch may be absent.
std::optional<Selection> Sessions::selection(db::Tx& tx, const std::string& session_id) {
  auto rows = tx.query("SELECT restaurant_id, branch_id FROM login_sessions WHERE id = $1", {session_id});
  if (rows.empty() || rows[0].is_null("restaurant_id")) return std::nullopt;
  return Selection{rows[0].text("restaurant_id"), rows[0].get("branch_id")};
}

// Overwrites both fields, so a missing branch clears any earlier one; the session's revocation is
// not checked here.
void Sessions::set_selection(db::Tx& tx, const std::string& session_id, const Selection& selection) {
  tx.exec("UPDATE login_sessions SET restaurant_id = $1, branch_id = $2 WHERE id = $3",
          {selection.restaurant_id, selection.branch_id, session_id});
}

}  // namespace velmor::auth
