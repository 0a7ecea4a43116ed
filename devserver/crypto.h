// Randomness, hashing and password storage for the local server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarnel::devserver {

using Bytes = std::vector<std::uint8_t>;

// Empty when the system random source fails.
Bytes random_bytes(std::size_t count);
std::string to_hex(const Bytes& bytes);
std::optional<Bytes> from_hex(std::string_view hex);
std::string sha256_hex(std::string_view text);
bool constant_time_equal(std::string_view a, std::string_view b);

// Stored form: "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>".
inline constexpr int kPasswordIterations = 100000;
std::string hash_password(std::string_view password, int iterations = kPasswordIterations);
bool verify_password(std::string_view password, std::string_view stored);

// A fresh session token (32 random bytes as hex); empty when randomness fails.
std::string new_session_token();

// A random code of `length` characters from A-Z and 0-9.
std::string random_code(std::size_t length);

} // namespace zarnel::devserver
