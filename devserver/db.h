// The server's persistent state in one SQLite file. One connection shared by every request
// thread, serialised by a mutex: the traffic of a development server is small.
#pragma once

#include "money.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace zarnel::devserver {

struct Member {
    std::int64_t id = 0;
    std::string email;
    std::string password_hash;
    std::string totp_secret;
    bool totp_on = false;
    Micros balance = 0;
    std::string invite;
    std::int64_t referrer_id = 0; // 0: none
    std::string avatar;
    std::string avatar_id;
    std::string phone;
    std::string telegram;
    std::string pin_hash;
    bool is_admin = false;
    std::int64_t default_wallet = 0; // 0: none
    std::int64_t created = 0;
};

struct NewMember {
    std::string email;
    std::string password_hash;
    std::string invite;
    std::string totp_secret;
    bool totp_on = false;
    std::int64_t referrer_id = 0;
};

struct Wallet {
    std::int64_t id = 0;
    std::string type;
    std::string name;
    std::string address;
};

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

class Db {
public:
    Db() = default;
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    bool open(const std::string& path, std::string& error);

    std::optional<Member> member_by_id(std::int64_t id);
    std::optional<Member> member_by_email(const std::string& email);
    std::optional<Member> member_by_invite(const std::string& invite);
    bool invite_taken(const std::string& invite);
    // The new id, or nullopt when the e-mail or invite code is taken or the write fails.
    std::optional<std::int64_t> create_member(const NewMember& member);

    // Adds the entry and moves the balance by its amount, both or neither.
    bool credit(std::int64_t member_id, const LedgerEntry& entry);
    std::vector<LedgerEntry> ledger(std::int64_t member_id);
    // Orders ("task" entries) and profit of entries at or after `since`.
    DayStats stats_since(std::int64_t member_id, std::int64_t since);

    bool create_session(std::int64_t member_id, const std::string& token_hash,
                        const std::string& device, std::int64_t now, std::int64_t expires);
    // The member of a live session; an expired one is deleted on the way.
    std::optional<std::int64_t> session_member(const std::string& token_hash, std::int64_t now);
    bool delete_session(const std::string& token_hash);
    bool delete_member_sessions(std::int64_t member_id);
    std::int64_t session_count(std::int64_t member_id);

    bool add_push_token(std::int64_t member_id, const std::string& token, std::int64_t now);
    bool remove_push_token(std::int64_t member_id, const std::string& token);
    std::vector<std::string> push_tokens(std::int64_t member_id);

    std::optional<std::int64_t> add_wallet(std::int64_t member_id, const Wallet& wallet);
    std::vector<Wallet> wallets(std::int64_t member_id);
    bool set_default_wallet(std::int64_t member_id, std::int64_t wallet_id);
    // Removes one of the member's wallets; a default wallet stops being the default.
    bool delete_wallet(std::int64_t member_id, std::int64_t wallet_id);
    bool set_pin_hash(std::int64_t member_id, const std::string& pin_hash);

private:
    template <class Value>
    std::optional<Member> member_where(const char* where, const Value& value);
    bool exec(const char* sql);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

} // namespace zarnel::devserver
