// The server's persistent state in one SQLite file. One connection shared by every request
// thread, serialised by a mutex: the traffic of a development server is small.
#pragma once

#include "money.h"
#include "orders.h"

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
    std::string totp_secret;  // the secret codes are checked against while totp_on
    std::string totp_pending; // made by totp_setup, waiting for totp_enable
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
    bool frozen = false;             // blocked by the member (account_freeze)
    bool banned = false;             // blocked by the operator
    std::string reg_ip;              // the address it registered from; "" when not known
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
    bool is_admin = false;
    std::string reg_ip;
};

struct Wallet {
    std::int64_t id = 0;
    std::string type;
    std::string name;
    std::string address;
};

enum class FirstWallet { added, pin_taken, failed };

struct LedgerEntry {
    Micros amount = 0;
    std::string type;
    Micros profit = 0; // the earning part of the amount, counted in today's profit
    std::int64_t t = 0;
    std::string note;
};

enum class Contact { phone, telegram };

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

struct DayStats {
    std::int64_t orders = 0;
    Micros profit = 0;
};

// A member of someone's referral team: level 1 joined with their code, level 2 with the code of
// a level-1 member.
struct TeamMember {
    std::int64_t id = 0;
    std::string email;
    std::int64_t joined = 0;
    int level = 1;
};

// A completed buy order of a team member, which pays the team's owner a commission.
struct TeamOrder {
    std::int64_t member_id = 0;
    int level = 1;
    Micros amount = 0;
    std::int64_t t = 0; // when it was taken
};

enum class ReferrerChange { set, already_set, self, in_team, failed };

// A goal of one member: a number of completed buy orders (`count`, target and progress plain
// counts) or their dollars (`volume`, in micros), counted from `starts` until `expires`
// (0: never).
struct Mission {
    std::int64_t id = 0;
    std::string title;
    std::string desc;
    std::string type = "count";
    std::int64_t target = 0;
    Micros reward = 0;
    std::int64_t starts = 0;
    std::int64_t expires = 0;
    // As read back: the progress so far and whether the reward was paid.
    std::int64_t progress = 0;
    bool claimed = false;
};

enum class MissionClaim { claimed, not_found, already_claimed, expired, not_ready, failed };

inline bool mission_expired(const Mission& m, std::int64_t now) {
    return !m.claimed && m.expires > 0 && now >= m.expires;
}

// A complaint as the member's list shows it: the latest message and who wrote it.
struct TicketSummary {
    std::int64_t id = 0;
    std::string subject;
    std::string status; // "open" or "closed"
    std::string last;
    std::int64_t updated = 0; // the latest message, or the closing
    bool last_from_support = false;
};

struct TicketMessage {
    bool from_support = false;
    std::string text;
    std::int64_t t = 0;
};

struct Ticket {
    std::int64_t id = 0;
    std::string subject;
    std::string status;
    std::int64_t updated = 0;
    std::vector<TicketMessage> messages; // oldest first
};

enum class TicketChange { done, not_found, closed, failed };

struct Notification {
    std::int64_t id = 0; // rising: a later notification has a higher number
    std::string title;
    std::string body;
    std::int64_t t = 0;
    bool read = false;
};

// The operator's announcement: one at a time, shown to each member `shows` times.
struct Announcement {
    std::int64_t v = 0; // its version; a new announcement has a higher one
    std::string image;
    std::string title;
    std::string text;
    std::string btn;
    std::int64_t shows = 1;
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

    // Adds the wallet; it becomes the default when the member has none.
    std::optional<std::int64_t> add_wallet(std::int64_t member_id, const Wallet& wallet);
    // add_wallet for a member without a transaction PIN, who takes `pin_hash` with it. Setting the
    // PIN and adding are one transaction that sets it only while the member has none, so of racing
    // first wallets exactly one sets it; the others get pin_taken and add nothing.
    FirstWallet add_first_wallet(std::int64_t member_id, const Wallet& wallet,
                                 const std::string& pin_hash);
    std::vector<Wallet> wallets(std::int64_t member_id);
    bool set_default_wallet(std::int64_t member_id, std::int64_t wallet_id);
    // Removes one of the member's wallets; a default wallet stops being the default.
    bool delete_wallet(std::int64_t member_id, std::int64_t wallet_id);
    bool set_pin_hash(std::int64_t member_id, const std::string& pin_hash);

    // Profile and security (members_db.cpp). Each change is one statement or one transaction;
    // the compare-and-set ones change nothing (false) when the stored value is no longer
    // `expected`, so of two racing changes only one lands.
    bool set_avatar(std::int64_t member_id, const std::string& avatar_id, const std::string& url);
    bool set_contact(std::int64_t member_id, Contact field, const std::string& value);
    bool replace_pin_hash(std::int64_t member_id, const std::string& expected,
                          const std::string& pin_hash);
    bool replace_password_hash(std::int64_t member_id, const std::string& expected,
                               const std::string& password_hash);
    // Blocks the account and ends its sessions and push registrations, all or nothing.
    bool freeze_member(std::int64_t member_id);
    bool set_banned(std::int64_t member_id, bool banned);
    bool set_admin(std::int64_t member_id, bool admin);
    // A new pending secret, for a member whose codes are off.
    bool set_totp_pending(std::int64_t member_id, const std::string& secret);
    // The pending secret becomes the active one and codes are on, if it is still `pending`.
    bool enable_totp(std::int64_t member_id, const std::string& pending);
    // Codes off and every secret dropped, if `secret` is still the active one.
    bool disable_totp(std::int64_t member_id, const std::string& secret);
    // Ends every session of the member and opens a new one in its place, in one transaction that
    // needs `old_hash` to be one of them still (stale when it is gone).
    SessionSwap replace_sessions(std::int64_t member_id, const std::string& old_hash,
                                 const std::string& new_hash, const std::string& device,
                                 std::int64_t now, std::int64_t expires);

    // The addresses requests came from (members_db.cpp).
    bool record_sighting(std::int64_t member_id, const std::string& ip, const std::string& device,
                         std::int64_t now, std::int64_t times = 1);
    // Every address `member_id` was seen on (latest first, at most `max_groups`), each with the
    // accounts seen there (latest first, at most `max_accounts`).
    AddressReport address_report(std::int64_t member_id, std::size_t max_groups,
                                 std::size_t max_accounts);

    // Buy orders (orders_db.cpp). Every step of a member's order is one transaction, so two
    // requests racing for the same order or the same credit cannot both succeed.
    std::int64_t next_order_id();
    // Stores the order under its id (0: a new one); nullopt when the id is taken.
    std::optional<std::int64_t> insert_order(const BuyOrder& order);
    std::vector<BuyOrder> open_orders(); // by amount
    std::optional<BuyOrder> order_by_id(std::int64_t order_id);
    // The member's orders (never open ones), newest first.
    std::vector<BuyOrder> member_orders(std::int64_t member_id);
    // Orders taken at or after `since` and not cancelled.
    DayUsage usage_since(std::int64_t member_id, std::int64_t since);
    TakeResult take_order(std::int64_t member_id, std::int64_t order_id, const TakeRules& rules);
    // Takes the transaction hash of a pending order and moves it on by its scenario
    // (`fallback` when it has none); a `done` scenario credits at once.
    OrderStep confirm_order(std::int64_t member_id, std::int64_t order_id, const std::string& txid,
                            const TaskScenario& fallback, std::int64_t now);
    // One status poll: a `checking` order counts it and, after its polls, ends as its scenario
    // says. Other orders are only read.
    OrderStep poll_order(std::int64_t member_id, std::int64_t order_id, std::int64_t now);
    OrderStep cancel_order(std::int64_t member_id, std::int64_t order_id,
                           const std::string& reason);
    // Approves (completes and credits) or rejects an order in review.
    OrderStep resolve_review(std::int64_t order_id, bool approve, const std::string& reason,
                             std::int64_t now);
    bool set_order_scenario(std::int64_t order_id, const TaskScenario& scenario);

    DailyLimits daily_limits(std::int64_t member_id);
    bool set_daily_limits(std::int64_t member_id, const DailyLimits& limits);

    // Sell orders, newest first, and the dollars waiting to be sold.
    std::vector<SellOrder> sell_orders(std::int64_t member_id);
    Micros sell_waiting(std::int64_t member_id);
    bool replace_sells(std::int64_t member_id, Micros waiting, const std::vector<SellOrder>& sells);

    // The referral team (team_db.cpp): levels 1 and 2, level first, newest first.
    std::vector<TeamMember> team_members(std::int64_t member_id);
    std::vector<TeamOrder> team_orders(std::int64_t member_id);
    // Sets the referrer once. One transaction, so racing changes cannot build a loop: the
    // referrer may be nobody below the member, at any depth.
    ReferrerChange set_referrer(std::int64_t member_id, std::int64_t referrer_id);

    // Missions (team_db.cpp), in the order they were given, with their progress.
    std::vector<Mission> missions(std::int64_t member_id);
    // Replaces the member's missions (and forgets claims of the old ones); the new ids in order.
    std::optional<std::vector<std::int64_t>> replace_missions(std::int64_t member_id,
                                                              const std::vector<Mission>& list);
    // Checks the goal, records the claim and credits the reward with a ledger entry, all in one
    // transaction; the claim's primary key makes a second one impossible. `reward` is set when
    // claimed.
    MissionClaim claim_mission(std::int64_t member_id, std::int64_t mission_id, std::int64_t now,
                               Micros& reward);

    // Support tickets (support_db.cpp). A member sees only their own; another member's ticket
    // is not_found, the same as a missing one.
    // The new ticket with its first message, both or neither.
    std::optional<std::int64_t> create_ticket(std::int64_t member_id, const std::string& subject,
                                              const std::string& message, std::int64_t now);
    // Latest activity first.
    std::vector<TicketSummary> tickets(std::int64_t member_id);
    std::optional<Ticket> ticket(std::int64_t member_id, std::int64_t ticket_id);
    // The member's message on an open ticket; the status is checked in the same transaction that
    // writes, so a reply racing a close cannot land on the closed ticket.
    TicketChange reply_ticket(std::int64_t member_id, std::int64_t ticket_id,
                              const std::string& text, std::int64_t now);
    // Support's side: an answer (none when `answer` is empty) and/or closing, in one transaction.
    // An answer needs the ticket open; closing a closed ticket changes nothing and is done.
    TicketChange support_ticket(std::int64_t ticket_id, const std::string& answer, bool close,
                                std::int64_t now);

    // The notification inbox (support_db.cpp).
    std::optional<std::int64_t> add_notification(std::int64_t member_id, const Notification& n);
    // Newest first, each as it was before this read; marks them all read in the same
    // transaction, so a notification that arrives meanwhile stays unread.
    std::optional<std::vector<Notification>> read_notifications(std::int64_t member_id);
    std::int64_t unread_notifications(std::int64_t member_id);
    bool has_notifications(std::int64_t member_id);
    // What arrived after number `since`: the newest `limit` of them, oldest first.
    std::optional<std::vector<Notification>>
    notifications_after(std::int64_t member_id, std::int64_t since, std::size_t limit);
    // The member's highest notification number; 0 for none.
    std::int64_t last_notification(std::int64_t member_id);

    // The announcement and how often each member has seen it (notices_db.cpp).
    // Replaces the current one; its version when `a.v` is 0: one past the last.
    std::optional<std::int64_t> set_announcement(Announcement a);
    bool clear_announcement();
    std::optional<Announcement> announcement();
    std::int64_t announcement_seen(std::int64_t member_id, std::int64_t v);
    // Counts one showing to the member, for the current version only; false otherwise.
    bool note_announcement_seen(std::int64_t member_id, std::int64_t v);

private:
    template <class Value>
    std::optional<Member> member_where(const char* where, const Value& value);
    bool exec(const char* sql);
    bool add_missing_columns();
    // Within a transaction the caller holds.
    std::optional<std::int64_t> insert_wallet(std::int64_t member_id, const Wallet& wallet);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

} // namespace zarnel::devserver
