// Sign-ins: the sessions (only the SHA-256 of each token is kept) and the addresses members were
// seen on, with the administrators' report of accounts sharing an address.
#pragma once

#include "money.h"
#include "sql.h"
#include "wallets_db.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarnel::devserver {

enum class SessionSwap { done, stale, failed };

// One account seen on an address, as the administrators' devices page lists it.
struct SeenAccount {
    std::int64_t id = 0;
    std::string email;
    Micros balance = 0;
    std::int64_t orders_done = 0;
    bool banned = false;
    bool frozen = false;
    std::int64_t created = 0;
    std::string reg_ip;
    std::string last_ip;        // where it was seen last, on any address
    std::int64_t last_seen = 0; // likewise
    std::int64_t times_here = 0;
    std::string device; // the device text of its last sighting
    std::string ref_email;
    std::vector<Wallet> wallets;
};

struct AddressGroup {
    std::string ip;
    std::int64_t count = 0; // accounts seen on it (all of them, even past the listed ones)
    std::vector<SeenAccount> accounts;
};

struct AddressReport {
    std::int64_t tracked = 0; // accounts with an address recorded
    std::int64_t total = 0;   // accounts
    std::vector<AddressGroup> groups;
};

class SessionsStore {
public:
    explicit SessionsStore(Connection& connection) : connection_(connection) {}

    bool open(std::int64_t member_id, const std::string& token_hash, const std::string& device,
              std::int64_t now, std::int64_t expires);
    // The member of a live session; an expired one is deleted on the way.
    std::optional<std::int64_t> member_of(const std::string& token_hash, std::int64_t now);
    bool end(const std::string& token_hash);
    bool end_all(std::int64_t member_id);
    std::int64_t count(std::int64_t member_id);
    // Ends every session of the member and opens a new one in its place, in one transaction that
    // needs `old_hash` to be one of them still (stale when it is gone).
    SessionSwap replace_all(std::int64_t member_id, const std::string& old_hash,
                            const std::string& new_hash, const std::string& device,
                            std::int64_t now, std::int64_t expires);

    bool record_sighting(std::int64_t member_id, const std::string& ip, const std::string& device,
                         std::int64_t now, std::int64_t times = 1);
    // Every address `member_id` was seen on (latest first, at most `max_groups`), each with the
    // accounts seen there (latest first, at most `max_accounts`).
    AddressReport address_report(std::int64_t member_id, std::size_t max_groups,
                                 std::size_t max_accounts);

private:
    Connection& connection_;
};

} // namespace zarnel::devserver
