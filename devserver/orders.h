// Buy and sell orders as the store keeps them. A buy order starts `open` in the shared pool,
// is taken by one member (`pending`), and ends `done`, `failed`, `cancelled` or `rejected`
// after `checking` or `review`.
#pragma once

#include "json_util.h"
#include "money.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace zarnel::devserver {

// How a confirmed order proceeds: completed at once (`done`), verified over a number of
// status polls (`checking`, ending in `outcome`), or left to an administrator (`review`).
struct TaskScenario {
    std::string mode = "checking";
    int polls = 2;
    std::string outcome = "done";
    std::string msg; // what a failed check reports; a built-in text when empty
};

struct BuyOrder {
    std::int64_t id = 0;
    std::int64_t member_id = 0; // 0 while open
    std::string method;
    Micros amount = 0;
    Micros reward = 0;
    std::string status = "open";
    std::string address;
    int minutes = 30;
    std::int64_t taken_at = 0;
    std::string txid;
    std::string reason;
    std::string detail;
    std::string chk_msg;
    // Empty mode: not chosen yet; the default scenario applies when the order is taken.
    TaskScenario scenario{"", 0, "", ""};
    int polls_done = 0;
};

struct SellOrder {
    std::int64_t id = 0;
    std::string method;
    Micros amount = 0;
    std::string status = "pending";
    std::string reason;
    std::string txid;
    std::string detail;
    std::string chk_msg;
    std::string wallet_json; // the `wallet` value as JSON text; empty: no `wallet` field
    std::int64_t time = 0;
};

// A limit of 0 means none.
struct DailyLimits {
    std::int64_t tasks = 10;
    Micros amount = to_micros(1000);
};

struct DayUsage {
    std::int64_t tasks = 0;
    Micros amount = 0;
};

struct TakeRules {
    std::int64_t now = 0;
    std::int64_t day_start = 0; // orders taken since then count against the limits
    DailyLimits limits;
    int max_in_progress = 3;
    TaskScenario scenario; // for an order without a scenario of its own
};

// What a completed buy order pays the referrers of its member, in percent of its amount: level 1
// the member's referrer, level 2 that member's referrer.
struct CommissionRates {
    double l1 = 5;
    double l2 = 2;
};

inline Micros commission_of(Micros amount, double percent) {
    return std::llround(static_cast<double>(amount) * percent / 100);
}

enum class TakeResult { taken, gone, count_limit, amount_limit, too_many_in_progress, failed };

enum class OrderError { none, not_found, wrong_status, failed };

// The outcome of one step of a member's order, with the order as it stands afterwards.
struct OrderStep {
    OrderError error = OrderError::none;
    BuyOrder order;
};

inline bool in_progress(const std::string& status) {
    return status == "pending" || status == "checking" || status == "review";
}

} // namespace zarnel::devserver
