/*
 * Keeps two tables of failure counts, one keyed by account and one by address, and derives waiting
 * times from them on demand. Asking for the wait records nothing, so a caller asks first and
 * reports the outcome afterwards. One mutex covers both tables; the helpers that take a table
 * expect it to be held.
 */
#include "lockouts.h"

#include <algorithm>

namespace zarnel::devserver {

namespace {

// Guessed e-mails each leave an entry: past this many, the forgotten ones go, then the oldest.
constexpr std::size_t kMostEntries = 100000;

bool forgotten(const auto& failures, const LockoutRules& rules, std::int64_t now) {
    return now - failures.last >= rules.forget_after;
}

// With the account rules, 4 failures give 0, the 5th gives 30 seconds, the 6th 60, the 11th 1920,
// and the 12th 3840, cut to 3600. The loop stops once the limit is reached, so a huge count cannot
// overflow.
std::int64_t wait_after(int failures, const LockoutRules& rules) {
    const int doublings = failures - rules.free_failures;
    if (doublings < 0) return 0;
    std::int64_t wait = rules.first_wait;
    for (int i = 0; i < doublings && wait < rules.longest_wait; ++i)
        wait *= 2;
    return std::min(wait, rules.longest_wait);
}

template <class Table> void make_room(Table& table, const LockoutRules& rules, std::int64_t now) {
    if (table.size() < kMostEntries) return;
    std::erase_if(table, [&](const auto& entry) { return forgotten(entry.second, rules, now); });
    if (table.size() < kMostEntries) return;
    const auto oldest =
        std::min_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
            return a.second.last < b.second.last;
        });
    // One removal is enough, because the caller adds a single entry.
    table.erase(oldest);
}

} // namespace

std::int64_t Lockouts::wait_in(Table& table, const std::string& key, const LockoutRules& rules,
                               std::int64_t now) {
    const auto it = table.find(key);
    if (it == table.end() || forgotten(it->second, rules, now)) return 0;
    const std::int64_t until = it->second.last + wait_after(it->second.count, rules);
    return std::max<std::int64_t>(0, until - now);
}

void Lockouts::count_in(Table& table, const std::string& key, const LockoutRules& rules,
                        std::int64_t now) {
    // Room is made before the new entry exists, so it cannot be the one evicted and the reference
    // below stays valid.
    if (!table.contains(key)) make_room(table, rules, now);
    Failures& failures = table[key];
    if (forgotten(failures, rules, now)) failures.count = 0;
    ++failures.count;
    // A clock that steps back must not move the last failure earlier and so shorten the wait.
    failures.last = std::max(failures.last, now);
}

std::int64_t Lockouts::wait(const std::string& account, const std::string& address,
                            std::int64_t now) {
    const std::lock_guard lock(mutex_);
    const std::int64_t for_account = wait_in(accounts_, account, kAccountLockout, now);
    const std::int64_t for_address =
        address.empty() ? 0 : wait_in(addresses_, address, kAddressLockout, now);
    return std::max(for_account, for_address);
}

void Lockouts::failed(const std::string& account, const std::string& address, std::int64_t now) {
    const std::lock_guard lock(mutex_);
    count_in(accounts_, account, kAccountLockout, now);
    if (!address.empty()) count_in(addresses_, address, kAddressLockout, now);
}

// The address keeps its count, so signing in to one account does not reset the limit on guessing
// at others.
void Lockouts::succeeded(const std::string& account) {
    const std::lock_guard lock(mutex_);
    accounts_.erase(account);
}

void Lockouts::clear() {
    const std::lock_guard lock(mutex_);
    accounts_.clear();
    addresses_.clear();
}

} // namespace zarnel::devserver
