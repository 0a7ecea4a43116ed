// Buy orders from the shared pool to completion, their test scenarios, the daily limits and the
// sell orders. Every step of a member's order is one transaction, so two requests racing for the
// same order or the same credit cannot both succeed.
#pragma once

#include "orders.h"
#include "sql.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zarnel::devserver {

class OrdersStore {
public:
    explicit OrdersStore(Connection& connection) : connection_(connection) {}

    std::int64_t next_id();
    // Stores the order under its id (0: a new one); nullopt when the id is taken.
    std::optional<std::int64_t> insert(const BuyOrder& order);
    std::vector<BuyOrder> open_orders(); // by amount
    std::optional<BuyOrder> by_id(std::int64_t order_id);
    // The member's orders (never open ones), newest first.
    std::vector<BuyOrder> of_member(std::int64_t member_id);
    // Orders taken at or after `since` and not cancelled.
    DayUsage usage_since(std::int64_t member_id, std::int64_t since);
    TakeResult take(std::int64_t member_id, std::int64_t order_id, const TakeRules& rules);
    // Takes the transaction hash of a pending order and moves it on by its scenario (`fallback`
    // when it has none); a `done` scenario completes it at once. Completing credits the member
    // and pays the referrers their commissions at `rates`, in the same transaction.
    OrderStep confirm(std::int64_t member_id, std::int64_t order_id, const std::string& txid,
                      const TaskScenario& fallback, const CommissionRates& rates, std::int64_t now);
    // One status poll: a `checking` order counts it and, after its polls, ends as its scenario
    // says. Other orders are only read.
    OrderStep poll(std::int64_t member_id, std::int64_t order_id, const CommissionRates& rates,
                   std::int64_t now);
    OrderStep cancel(std::int64_t member_id, std::int64_t order_id, const std::string& reason);
    // Approves (completes and credits) or rejects an order in review.
    OrderStep resolve_review(std::int64_t order_id, bool approve, const std::string& reason,
                             const CommissionRates& rates, std::int64_t now);
    bool set_scenario(std::int64_t order_id, const TaskScenario& scenario);

    DailyLimits limits(std::int64_t member_id);
    bool set_limits(std::int64_t member_id, const DailyLimits& limits);

    // Sell orders, newest first, and the dollars waiting to be sold.
    std::vector<SellOrder> sells(std::int64_t member_id);
    Micros sell_waiting(std::int64_t member_id);
    bool replace_sells(std::int64_t member_id, Micros waiting, const std::vector<SellOrder>& sells);

private:
    Connection& connection_;
};

} // namespace zarnel::devserver
