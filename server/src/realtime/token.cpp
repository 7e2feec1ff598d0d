/*
 * Issues and checks signed access tokens with libsodium. The constructor derives a 32-byte key as
 * the HMAC-SHA-256 of a fixed purpose string under the server secret. issue() serialises the
 * claims to JSON and joins the base64url payload and its MAC with a dot. verify() undoes those
 * steps in reverse, checking the MAC before any JSON is parsed, and reports why a token was
 * refused through the Verdict. Time comes from the caller and is compared in whole seconds since
 * the epoch.
 */
#include "realtime/token.hpp"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace velmor::realtime {

namespace {

// The URL-safe alphabet without '=' padding, used for both encoding and decoding, so the two
// halves of a token round-trip.
constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
// Tokens longer than this are refused before any decoding, which bounds the buffers and work
// verify() spends on one token.
constexpr std::size_t max_token_length = 2048;

std::string to_base64(const unsigned char* data, std::size_t size) {
  // The encoded length includes room for the terminating zero: 32 MAC bytes give 43 characters
  // plus one, 44 in all.
  std::string out(sodium_base64_ENCODED_LEN(size, variant), '\0');
  sodium_bin2base64(out.data(), out.size(), data, size, variant);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
  if (text.empty()) return std::nullopt;  // no part of a token is empty
  // Decoded bytes never outnumber the characters, so text.size() is a safe upper bound. For
  // example, 43 characters hold at most 32 bytes.
  std::vector<unsigned char> out(text.size());
  std::size_t length = 0;
  // With no ignore set and no end pointer, a character outside the URL-safe alphabet makes the
  // call fail instead of ending the decode early.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, nullptr, variant) != 0) {
    return std::nullopt;
  }
  // Shrinks to the number of bytes actually decoded.
  out.resize(length);
  return out;
}

// Truncates to whole seconds since the system clock's epoch, the unit the exp claim is kept in.
long long seconds(TokenSigner::Time time) {
  return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

// A negative sodium_init result means the library cannot be used, so construction fails instead of
// producing a signer that cannot sign.
TokenSigner::TokenSigner(std::string_view server_secret) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
  // Length is the only thing checked about the secret: anything of 16 bytes or more is accepted.
  if (server_secret.size() < 16) throw std::invalid_argument("server secret too short");
  // A key of its own, so a token MAC can never stand in for another use of the secret.
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(server_secret.data()),
                              server_secret.size());
  static constexpr std::string_view purpose = "velmor realtime access token v1";
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(purpose.data()), purpose.size());
  // The 32-byte HMAC output becomes key_, the key for every later MAC this signer makes or checks.
  crypto_auth_hmacsha256_final(&state, key_.data());
  // The HMAC state holds material derived from the secret, so it is wiped before the stack frame
  // is reused.
  sodium_memzero(&state, sizeof state);
}

// Clears the derived key when the signer is destroyed.
TokenSigner::~TokenSigner() { sodium_memzero(key_.data(), key_.size()); }

std::string TokenSigner::issue(std::string_view user_id, std::string_view session_id, Time now,
                               std::chrono::seconds life) const {
  // exp is the absolute expiry in seconds. For example, now at 1000 s with a life of 300 s gives
  // exp 1300.
  const std::string payload =
      nlohmann::json{{"sub", user_id}, {"sid", session_id}, {"exp", seconds(now + life)}}.dump();
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  // The MAC covers the exact serialised bytes, and those bytes travel unchanged in the token, so
  // verify never has to reproduce the serialisation.
  crypto_auth_hmacsha256(mac, reinterpret_cast<const unsigned char*>(payload.data()), payload.size(), key_.data());
  return to_base64(reinterpret_cast<const unsigned char*>(payload.data()), payload.size()) + "." +
         to_base64(mac, sizeof mac);
}

TokenSigner::Checked TokenSigner::verify(std::string_view token, Time now) const {
  // An empty token gets its own verdict, missing, rather than invalid.
  if (token.empty()) return {Verdict::missing, {}, {}};
  // Only the first dot splits the token. A second dot lands in the MAC part, whose alphabet has no
  // dot, so decoding that part fails.
  auto dot = token.find('.');
  if (token.size() > max_token_length || dot == std::string_view::npos) return {Verdict::invalid, {}, {}};
  auto payload = from_base64(token.substr(0, dot));
  auto mac = from_base64(token.substr(dot + 1));
  // The MAC must decode to exactly crypto_auth_hmacsha256_BYTES before it is compared.
  if (!payload || !mac || mac->size() != crypto_auth_hmacsha256_BYTES) return {Verdict::invalid, {}, {}};
  // The library comparison runs in constant time. On a mismatch the token is invalid and its
  // payload is never parsed.
  if (crypto_auth_hmacsha256_verify(mac->data(), payload->data(), payload->size(), key_.data()) != 0) {
    return {Verdict::invalid, {}, {}};
  }
  // A non-throwing parse: malformed JSON yields a discarded value, which then fails is_object
  // below.
  auto claims = nlohmann::json::parse(payload->begin(), payload->end(), nullptr, false);
  if (!claims.is_object() || !claims.contains("sub") || !claims["sub"].is_string() || !claims.contains("sid") ||
      !claims["sid"].is_string() || !claims.contains("exp") || !claims["exp"].is_number_integer()) {
    return {Verdict::invalid, {}, {}};
  }
  // A token is already expired at its exp second: exp 1300 checked at now = 1300 s gives expired.
  if (claims["exp"].get<long long>() <= seconds(now)) return {Verdict::expired, {}, {}};
  return {Verdict::ok, claims["sub"].get<std::string>(), claims["sid"].get<std::string>()};
}

}  // namespace velmor::realtime
