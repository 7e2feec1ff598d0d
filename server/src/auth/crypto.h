#pragma once
// Small wrappers over libsodium: random ids and tokens, hashes, HMAC, Argon2id.
#include <optional>
#include <string>
#include <string_view>

namespace velmor::auth {

void init_crypto();  // call once before anything else (idempotent)

std::string new_uuid();                              // random UUID v4 text
std::string random_token(std::size_t bytes = 32);    // base64url, no padding
std::string sha256_hex(std::string_view data);       // how cookie tokens are stored

std::string base64url_encode(std::string_view data);
std::optional<std::string> base64url_decode(std::string_view text);

std::string hmac_sha256(std::string_view key, std::string_view data);  // raw 32 bytes
bool constant_time_equal(std::string_view a, std::string_view b);

std::string hash_password(std::string_view password);  // Argon2id string
bool verify_password(const std::string& hash, std::string_view password);

}  // namespace velmor::auth
