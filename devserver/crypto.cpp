#include "crypto.h"

#include <charconv>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace zarnel::devserver {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

std::optional<Bytes> pbkdf2(std::string_view password, const Bytes& salt, int iterations) {
    Bytes out(kHashBytes);
    const int ok = PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                                     salt.data(), static_cast<int>(salt.size()), iterations,
                                     EVP_sha256(), static_cast<int>(out.size()), out.data());
    if (ok != 1) return std::nullopt;
    return out;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const auto at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? at : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

Bytes random_bytes(std::size_t count) {
    Bytes out(count);
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) return {};
    return out;
}

std::string to_hex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const auto b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0f]);
    }
    return out;
}

std::optional<Bytes> from_hex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    Bytes out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = hex_value(hex[i]);
        const int low = hex_value(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return out;
}

std::string sha256_hex(std::string_view text) {
    Bytes digest(SHA256_DIGEST_LENGTH);
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return to_hex(digest);
}

bool constant_time_equal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hash_password(std::string_view password, int iterations) {
    const Bytes salt = random_bytes(kSaltBytes);
    if (salt.empty()) return {};
    const auto hash = pbkdf2(password, salt, iterations);
    if (!hash) return {};
    return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + to_hex(salt) + "$" +
           to_hex(*hash);
}

bool verify_password(std::string_view password, std::string_view stored) {
    const auto parts = split(stored, '$');
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    int iterations = 0;
    const auto [end, err] =
        std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), iterations);
    if (err != std::errc() || end != parts[1].data() + parts[1].size() || iterations < 1)
        return false;
    const auto salt = from_hex(parts[2]);
    if (!salt || salt->empty()) return false;
    const auto hash = pbkdf2(password, *salt, iterations);
    return hash && constant_time_equal(to_hex(*hash), parts[3]);
}

std::string new_session_token() {
    const Bytes bytes = random_bytes(32);
    return bytes.empty() ? std::string() : to_hex(bytes);
}

std::string random_code(std::size_t length) {
    static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    while (out.size() < length) {
        const Bytes bytes = random_bytes(length);
        if (bytes.empty()) return {};
        for (const auto b : bytes) {
            // Rejection sampling keeps every character equally likely (252 = 7 * 36).
            if (b < 252 && out.size() < length) out.push_back(kAlphabet[b % kAlphabet.size()]);
        }
    }
    return out;
}

} // namespace zarnel::devserver
