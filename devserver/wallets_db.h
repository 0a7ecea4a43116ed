// Payout wallets and the transaction PIN that guards them.
#pragma once

#include "sql.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarnel::devserver {

struct Wallet {
    std::int64_t id = 0;
    std::string type;
    std::string name;
    std::string address;
};

enum class FirstWallet { added, pin_taken, failed };

class WalletsStore {
public:
    explicit WalletsStore(Connection& connection) : connection_(connection) {}

    // Adds the wallet; it becomes the default when the member has none.
    std::optional<std::int64_t> add(std::int64_t member_id, const Wallet& wallet);
    // add for a member without a transaction PIN, who takes `pin_hash` with it. Setting the PIN
    // and adding are one transaction that sets it only while the member has none, so of racing
    // first wallets exactly one sets it; the others get pin_taken and add nothing.
    FirstWallet add_first(std::int64_t member_id, const Wallet& wallet,
                          const std::string& pin_hash);
    std::vector<Wallet> of_member(std::int64_t member_id);
    bool set_default(std::int64_t member_id, std::int64_t wallet_id);
    // Removes one of the member's wallets; a default wallet stops being the default.
    bool remove(std::int64_t member_id, std::int64_t wallet_id);

private:
    Connection& connection_;
};

// The member's wallets in the order they were added, for a store that holds the connection.
std::vector<Wallet> wallets_of(const Held& db, std::int64_t member_id);

} // namespace zarnel::devserver
