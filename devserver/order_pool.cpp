#include "order_pool.h"

#include <map>
#include <mutex>
#include <string_view>
#include <utility>

namespace zarnel::devserver {

namespace {

constexpr Micros kMediumFrom = 50'000'000;
constexpr Micros kLargeFrom = 200'000'000;
constexpr Micros kCent = 10'000;
constexpr std::string_view kBase58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr std::string_view kHex = "0123456789abcdef";

// A well-mixed 64-bit value for each input (SplitMix64's finaliser).
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// `count` characters of `alphabet`, each drawn from the seed's own stream.
std::string drawn(std::string_view alphabet, std::size_t count, std::uint64_t seed) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(alphabet[mix(seed * 131 + i) % alphabet.size()]);
    return out;
}

// FNV-1a: unlike std::hash, the same on every build.
std::uint64_t text_hash(std::string_view text) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : text)
        h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    return h;
}

std::string digits(std::size_t count, std::uint64_t seed) {
    return drawn("0123456789", count, seed);
}

// Amount steps per size class: half dollars from 5, whole dollars from 50, fives from 200.
Micros pool_amount(int size_class, std::uint64_t h) {
    switch (size_class) {
    case 0:
        return 5'000'000 + 500'000 * Micros(h % 90);
    case 1:
        return kMediumFrom + 1'000'000 * Micros(h % 150);
    default:
        return kLargeFrom + 5'000'000 * Micros(h % 121);
    }
}

} // namespace

int size_class(Micros amount) {
    if (amount < kMediumFrom) return 0;
    return amount < kLargeFrom ? 1 : 2;
}

std::string platform_address(const std::string& method, std::int64_t seed) {
    const std::uint64_t s = mix(std::uint64_t(seed) ^ text_hash(method));
    if (method == "bkash") return "017" + digits(8, s);
    if (method == "nagad") return "019" + digits(8, s);
    if (method == "binance") return std::to_string(100'000'000 + s % 900'000'000);
    if (method == "usdt_trc20") return "T" + drawn(kBase58, 33, s);
    return "0x" + drawn(kHex, 40, s);
}

std::string method_note(const std::string& method) {
    if (method == "bkash" || method == "nagad") return "Send Money only, not Cash Out";
    if (method == "usdt_trc20") return "Use the TRC20 network only";
    if (method == "usdt_bep20") return "Use the BEP20 (BNB Smart Chain) network only";
    if (method == "usdt_pol") return "Use the Polygon network only";
    return "";
}

Micros reward_for(Micros amount, int permille) {
    const Micros exact_thousandths = amount * permille; // micros times 1000
    return (exact_thousandths + 1000 * kCent / 2) / (1000 * kCent) * kCent;
}

BuyOrder pool_order(std::int64_t id, const std::string& method, int size_class) {
    const std::uint64_t h = mix(std::uint64_t(id));
    BuyOrder order;
    order.id = id;
    order.method = method;
    order.amount = pool_amount(size_class, h);
    order.reward = reward_for(order.amount, 15 + int((h >> 24) % 16)); // 1.5 % to 3 %
    order.address = platform_address(method, id);
    order.minutes = kPaymentMinutes;
    return order;
}

int top_up_pool(Db& db) {
    // Ids are chosen here, so two requests topping up at once must take turns.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::map<std::pair<std::string, int>, int> have;
    for (const BuyOrder& o : db.orders.open_orders())
        ++have[{o.method, size_class(o.amount)}];
    int added = 0;
    for (const char* method : kOrderMethods) {
        for (int c = 0; c < kSizeClasses; ++c) {
            for (int n = have[{method, c}]; n < kOpenPerClass; ++n) {
                if (!db.orders.insert(pool_order(db.orders.next_id(), method, c))) return added;
                ++added;
            }
        }
    }
    return added;
}

} // namespace zarnel::devserver
