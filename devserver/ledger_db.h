// The balance and its movements: every change of a member's balance is a ledger entry.
#pragma once

#include "money.h"
#include "sql.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zarnel::devserver {

struct LedgerEntry {
    Micros amount = 0;
    std::string type;
    Micros profit = 0; // the earning part of the amount, counted in today's profit
    std::int64_t t = 0;
    std::string note;
};

struct DayStats {
    std::int64_t orders = 0;
    Micros profit = 0;
};

class LedgerStore {
public:
    explicit LedgerStore(Connection& connection) : connection_(connection) {}

    // Adds the entry and moves the balance by its amount, both or neither.
    bool credit(std::int64_t member_id, const LedgerEntry& entry);
    // Newest first.
    std::vector<LedgerEntry> entries(std::int64_t member_id);
    // Orders ("task" entries) and profit of entries at or after `since`.
    DayStats stats_since(std::int64_t member_id, std::int64_t since);

private:
    Connection& connection_;
};

// credit inside a transaction that another store holds: the entry and the balance change are
// then part of that store's step.
bool credit_within(const Held& db, std::int64_t member_id, const LedgerEntry& entry);

} // namespace zarnel::devserver
