// The one-time codes are Debian's liboath (OATH Toolkit): HOTP, TOTP and base32 come from it;
// this file adapts its C interface to the server's types and keeps the comparison constant-time.
#include "totp.h"

#include <cstdlib>
#include <liboath/oath.h>
#include <limits>
#include <memory>
#include <mutex>

namespace zarnel::devserver {

namespace {

constexpr std::uint64_t kLargestTime =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

bool oath_ready() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = oath_init() == OATH_OK; });
    return ready;
}

int totp_flags(OtpHash hash) {
    switch (hash) {
    case OtpHash::Sha256:
        return OATH_TOTP_HMAC_SHA256;
    case OtpHash::Sha512:
        return OATH_TOTP_HMAC_SHA512;
    case OtpHash::Sha1:
        break;
    }
    return 0;
}

const char* chars(const Bytes& bytes) {
    return reinterpret_cast<const char*>(bytes.data());
}

// liboath's own check compares with strcmp; this one takes the same time for any wrong code.
struct Candidate {
    std::string_view code;
};

int compare_code(void* handle, const char* expected) {
    const auto* candidate = static_cast<const Candidate*>(handle);
    return constant_time_equal(expected, candidate->code) ? 0 : 1;
}

struct FreeOath {
    void operator()(char* p) const { std::free(p); }
};
using OathText = std::unique_ptr<char, FreeOath>;

} // namespace

std::string base32_encode(const Bytes& bytes) {
    if (bytes.empty() || !oath_ready()) return {};
    char* out = nullptr;
    std::size_t size = 0;
    if (oath_base32_encode(chars(bytes), bytes.size(), &out, &size) != OATH_OK) return {};
    const OathText owned(out);
    std::string text(out, size);
    // Secrets are shown without the '=' padding, as authenticator apps write them.
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}

std::optional<Bytes> base32_decode(std::string_view text) {
    if (!oath_ready()) return std::nullopt;
    // liboath skips spaces and accepts lower case; it wants whole groups, so missing padding is
    // put back first (a text that cannot be padded to a whole group is refused below).
    std::string padded;
    for (const char c : text)
        if (c != ' ') padded.push_back(c);
    if (padded.find('=') == std::string::npos)
        while (padded.size() % 8 != 0)
            padded.push_back('=');
    if (padded.empty()) return Bytes{};
    char* out = nullptr;
    std::size_t size = 0;
    if (oath_base32_decode(padded.data(), padded.size(), &out, &size) != OATH_OK)
        return std::nullopt;
    const OathText owned(out);
    const auto* begin = reinterpret_cast<const std::uint8_t*>(out);
    return Bytes(begin, begin + size);
}

std::string hotp(const Bytes& key, std::uint64_t counter, int digits, OtpHash hash) {
    if (!oath_ready() || digits < 6 || digits > 8) return {};
    char code[16] = {};
    int rc = OATH_OK;
    if (hash == OtpHash::Sha1) {
        rc = oath_hotp_generate(chars(key), key.size(), counter, unsigned(digits), false,
                                OATH_HOTP_DYNAMIC_TRUNCATION, code);
    } else {
        // liboath offers SHA-256 and SHA-512 for TOTP only; a TOTP with one-second steps from
        // the epoch is the HOTP of the counter.
        if (counter > kLargestTime) return {};
        rc = oath_totp_generate2(chars(key), key.size(), static_cast<time_t>(counter), 1, 0,
                                 unsigned(digits), totp_flags(hash), code);
    }
    return rc == OATH_OK ? std::string(code) : std::string();
}

std::string totp(const Bytes& key, std::int64_t unix_seconds, int digits, OtpHash hash) {
    if (unix_seconds < 0 || !oath_ready() || digits < 6 || digits > 8) return {};
    char code[16] = {};
    if (oath_totp_generate2(chars(key), key.size(), static_cast<time_t>(unix_seconds),
                            kTotpStepSeconds, OATH_TOTP_DEFAULT_START_TIME, unsigned(digits),
                            totp_flags(hash), code) != OATH_OK)
        return {};
    return code;
}

bool looks_like_code(std::string_view code) {
    if (code.size() != kTotpDigits) return false;
    for (const char c : code)
        if (c < '0' || c > '9') return false;
    return true;
}

std::optional<std::int64_t> totp_matching_step(std::string_view secret_base32,
                                               std::string_view code, std::int64_t unix_seconds) {
    const auto key = base32_decode(secret_base32);
    if (!key || key->empty() || !looks_like_code(code) || unix_seconds < 0) return std::nullopt;
    Candidate candidate{code};
    int position = 0;
    std::uint64_t counter = 0;
    // A window of 1: the step before, this step and the step after.
    const int rc =
        oath_totp_validate3_callback(chars(*key), key->size(), static_cast<time_t>(unix_seconds),
                                     kTotpStepSeconds, OATH_TOTP_DEFAULT_START_TIME, kTotpDigits, 1,
                                     &position, &counter, compare_code, &candidate);
    if (rc < 0 || counter > kLargestTime) return std::nullopt;
    return static_cast<std::int64_t>(counter);
}

bool totp_verify(std::string_view secret_base32, std::string_view code, std::int64_t unix_seconds) {
    return totp_matching_step(secret_base32, code, unix_seconds).has_value();
}

std::string totp_now_code(std::string_view secret_base32, std::int64_t unix_seconds) {
    const auto key = base32_decode(secret_base32);
    if (!key || key->empty()) return {};
    return totp(*key, unix_seconds);
}

std::string new_totp_secret() {
    // OpenSSL's CSPRNG (RAND_bytes).
    const Bytes key = random_bytes(20);
    return key.empty() ? std::string() : base32_encode(key);
}

} // namespace zarnel::devserver
