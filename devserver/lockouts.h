// Wrong passwords, PINs and authenticator codes, counted per account and per address. After a
// few failures the next try must wait, and each further failure doubles the wait: a guesser
// gets a handful of tries an hour instead of dozens a second. A right answer forgets the
// account's failures; a day without one forgets them too. Kept in memory: a restart forgets
// them, and so does a state reset of the control interface.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace zarnel::devserver {

struct LockoutRules {
    int free_failures = 5; // failures before the first wait
    std::int64_t first_wait = 30;
    std::int64_t longest_wait = 3600;
    std::int64_t forget_after = 24 * 3600;
};

inline constexpr LockoutRules kAccountLockout{};
// An address is shared by many honest members (a campus, a carrier's NAT), so it has more room;
// it still stops one machine from trying a few passwords on every account.
inline constexpr LockoutRules kAddressLockout{20, 30, 3600, 24 * 3600};

class Lockouts {
public:
    // Seconds before `account` may be tried again from `address` ("": none known); 0: now.
    std::int64_t wait(const std::string& account, const std::string& address, std::int64_t now);
    void failed(const std::string& account, const std::string& address, std::int64_t now);
    void succeeded(const std::string& account);
    void clear();

private:
    struct Failures {
        int count = 0;
        std::int64_t last = 0;
    };
    using Table = std::map<std::string, Failures>;

    static std::int64_t wait_in(Table& table, const std::string& key, const LockoutRules& rules,
                                std::int64_t now);
    static void count_in(Table& table, const std::string& key, const LockoutRules& rules,
                         std::int64_t now);

    std::mutex mutex_;
    Table accounts_;
    Table addresses_;
};

} // namespace zarnel::devserver
