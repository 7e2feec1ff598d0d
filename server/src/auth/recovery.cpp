/*
 * Creates, checks and redeems password-recovery tokens shaped like an HS256 JWT. issue() records
 * the token id and its expiry in recovery_tokens. verify() checks only the signature, the shape
 * and the exp claim. use() consumes the row inside the caller's transaction, so each token works
 * once. The HMAC key is read from server_secrets on every call.
 */
#include "auth/recovery.h"

#include <nlohmann/json.hpp>

#include "auth/crypto.h"

namespace velmor::auth {

using nlohmann::json;

std::string server_secret(db::Database& db, const std::string& name) {
  std::string value;
  db.transact([&](db::Tx& tx) {
    // ON CONFLICT DO NOTHING keeps the first stored value, so every process that reads the same
    // database ends up with the same key.
    tx.exec("INSERT INTO server_secrets (name, value) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING",
            {name, random_token(32)});
    value = tx.query("SELECT value FROM server_secrets WHERE name = $1", {name})[0].text("value");
  });
  return value;
}

std::string Recovery::key() { return server_secret(db_, "recovery-hmac"); }

std::string Recovery::issue(const std::string& user_id) {
  auto now = now_();
  Claims c{new_uuid(), user_id};
  db_.exec("INSERT INTO recovery_tokens (id, user_id, expires_at) VALUES ($1, $2, $3)",
           {c.token_id, c.user_id, now + kLifetimeMs});
  std::string header = base64url_encode(json{{"alg", "HS256"}, {"typ", "JWT"}}.dump());
  std::string payload = base64url_encode(
      json{{"sub", user_id}, {"jti", c.token_id}, {"typ", "recovery"}, {"exp", (now + kLifetimeMs) / 1000}}.dump());
  std::string signing_input = header + "." + payload;
  return signing_input + "." + base64url_encode(hmac_sha256(key(), signing_input));
}

std::optional<Recovery::Claims> Recovery::verify(const std::string& token) {
  auto d1 = token.find('.');
  auto d2 = d1 == std::string::npos ? d1 : token.find('.', d1 + 1);
  // Requires exactly two dots and at most 2048 characters.
  if (d2 == std::string::npos || token.find('.', d2 + 1) != std::string::npos || token.size() > 2048)
    return std::nullopt;
  auto signature = base64url_decode(std::string_view(token).substr(d2 + 1));
  if (!signature || !constant_time_equal(*signature, hmac_sha256(key(), token.substr(0, d2)))) return std::nullopt;
  auto payload_text = base64url_decode(std::string_view(token).substr(d1 + 1, d2 - d1 - 1));
  if (!payload_text) return std::nullopt;
  auto payload = json::parse(*payload_text, nullptr, false);
  if (!payload.is_object() || payload.value("typ", "") != "recovery" || !payload["exp"].is_number_integer() ||
      !payload["sub"].is_string() || !payload["jti"].is_string())
    return std::nullopt;
  // exp is turned back into milliseconds here, and the token is dead once exp·1000 is at or before
  // now.
  if (payload["exp"].get<std::int64_t>() * 1000 <= now_()) return std::nullopt;
  return Claims{payload["jti"].get<std::string>(), payload["sub"].get<std::string>()};
}

bool Recovery::use(db::Tx& tx, const Claims& claims) {
  // Exactly one row changes only for an unused, unexpired token of that user, so a second use
  // matches nothing.
  return tx.exec("UPDATE recovery_tokens SET used_at = $1 WHERE id = $2 AND user_id = $3 AND used_at IS NULL "
                 "AND expires_at > $1",
                 {now_(), claims.token_id, claims.user_id}) == 1;
}

std::string Recovery::link(const std::string& base_url, const std::string& token) {
  std::string base = base_url;
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + "/#type=recovery&access_token=" + token;
}

}  // namespace velmor::auth
