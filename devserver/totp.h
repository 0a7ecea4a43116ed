// One-time codes: HOTP (RFC 4226), TOTP (RFC 6238) and the base32 text form of secrets, on
// Debian's liboath (package liboath-dev).
#pragma once

#include "crypto.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarnel::devserver {

enum class OtpHash { Sha1, Sha256, Sha512 };

inline constexpr std::int64_t kTotpStepSeconds = 30;
inline constexpr int kTotpDigits = 6;

// RFC 4648 base32 without padding, upper case; empty for no bytes or on failure.
std::string base32_encode(const Bytes& bytes);
// Accepts either case, ignores spaces, padding optional; nullopt on any other character or a
// length that no encoding has.
std::optional<Bytes> base32_decode(std::string_view text);

// The zero-padded decimal code of 6 to 8 digits; empty when it cannot be computed.
std::string hotp(const Bytes& key, std::uint64_t counter, int digits = kTotpDigits,
                 OtpHash hash = OtpHash::Sha1);
std::string totp(const Bytes& key, std::int64_t unix_seconds, int digits = kTotpDigits,
                 OtpHash hash = OtpHash::Sha1);

// Six decimal digits, the form of every code this server hands out.
bool looks_like_code(std::string_view code);
// The time step (Unix seconds / 30) whose six-digit SHA-1 code for the base32 secret is `code`,
// looked for one step early or late for clock skew; nullopt when none is.
std::optional<std::int64_t> totp_matching_step(std::string_view secret_base32,
                                               std::string_view code, std::int64_t unix_seconds);
// Whether totp_matching_step finds a step.
bool totp_verify(std::string_view secret_base32, std::string_view code, std::int64_t unix_seconds);
std::string totp_now_code(std::string_view secret_base32, std::int64_t unix_seconds);

// A new 160-bit secret in base32; empty when randomness fails.
std::string new_totp_secret();

} // namespace zarnel::devserver
