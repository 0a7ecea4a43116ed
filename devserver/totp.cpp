#include "totp.h"

#include <array>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace zarnel::devserver {

namespace {

constexpr std::string_view kBase32Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

const EVP_MD* digest_of(OtpHash hash) {
    switch (hash) {
    case OtpHash::Sha256:
        return EVP_sha256();
    case OtpHash::Sha512:
        return EVP_sha512();
    case OtpHash::Sha1:
        break;
    }
    return EVP_sha1();
}

int base32_value(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const auto at = kBase32Alphabet.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

bool is_six_digits(std::string_view code) {
    if (code.size() != kTotpDigits) return false;
    for (const char c : code)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

std::string base32_encode(const Bytes& bytes) {
    std::string out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const auto b : bytes) {
        buffer = (buffer << 8) | b;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out.push_back(kBase32Alphabet[(buffer >> bits) & 0x1f]);
        }
    }
    if (bits > 0) out.push_back(kBase32Alphabet[(buffer << (5 - bits)) & 0x1f]);
    return out;
}

std::optional<Bytes> base32_decode(std::string_view text) {
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    Bytes out;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        if (c == ' ') continue;
        const int value = base32_value(c);
        if (value < 0) return std::nullopt;
        buffer = (buffer << 5) | static_cast<std::uint32_t>(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
        }
    }
    return out;
}

std::string hotp(const Bytes& key, std::uint64_t counter, int digits, OtpHash hash) {
    std::array<unsigned char, 8> message{};
    for (int i = 7; i >= 0; --i) {
        message[static_cast<std::size_t>(i)] = static_cast<unsigned char>(counter & 0xff);
        counter >>= 8;
    }
    std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
    unsigned int mac_size = 0;
    if (!HMAC(digest_of(hash), key.data(), static_cast<int>(key.size()), message.data(),
              message.size(), mac.data(), &mac_size) ||
        mac_size < 20)
        return {};
    const unsigned offset = mac[mac_size - 1] & 0x0f;
    const std::uint32_t binary = (std::uint32_t(mac[offset] & 0x7f) << 24) |
                                 (std::uint32_t(mac[offset + 1]) << 16) |
                                 (std::uint32_t(mac[offset + 2]) << 8) | mac[offset + 3];
    std::uint32_t modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    std::string code = std::to_string(binary % modulus);
    return std::string(static_cast<std::size_t>(digits) - code.size(), '0') + code;
}

std::string totp(const Bytes& key, std::int64_t unix_seconds, int digits, OtpHash hash) {
    if (unix_seconds < 0) return {};
    return hotp(key, static_cast<std::uint64_t>(unix_seconds / kTotpStepSeconds), digits, hash);
}

bool totp_verify(std::string_view secret_base32, std::string_view code, std::int64_t unix_seconds) {
    const auto key = base32_decode(secret_base32);
    if (!key || key->empty() || !is_six_digits(code)) return false;
    bool matched = false;
    for (const std::int64_t skew : {-1, 0, 1}) {
        const std::string expected = totp(*key, unix_seconds + skew * kTotpStepSeconds);
        // Every window is compared so the time taken does not tell which one matched.
        matched = constant_time_equal(expected, code) || matched;
    }
    return matched;
}

std::string totp_now_code(std::string_view secret_base32, std::int64_t unix_seconds) {
    const auto key = base32_decode(secret_base32);
    if (!key || key->empty()) return {};
    return totp(*key, unix_seconds);
}

std::string new_totp_secret() {
    const Bytes key = random_bytes(20);
    return key.empty() ? std::string() : base32_encode(key);
}

} // namespace zarnel::devserver
