#include "demo_orders.h"

#include "order_pool.h"

#include <string>
#include <vector>

namespace zarnel::devserver {

namespace {

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;
constexpr std::int64_t kCreditDelay = 12 * kMinute; // from taking an order to its credit

struct DemoBuy {
    const char* method;
    double amount;
    int reward_permille;
    const char* status;
    std::int64_t ago;
    const char* txid;
    const char* reason;
    const char* detail;
    const char* chk_msg;
    TaskScenario scenario;
    int polls_done;
};

const std::vector<DemoBuy>& demo_buys() {
    const TaskScenario checking{"checking", 2, "done", ""};
    static const std::vector<DemoBuy> buys = {
        {"bkash", 35, 20, "pending", 4 * kMinute, "", "", "", "", checking, 0},
        // Half verified: the next status poll completes it.
        {"usdt_trc20", 120, 20, "checking", 25 * kMinute,
         "1e064009600f9d464d783aa7b466d2bfa1ef530539908e059b0191199fbf43e5", "", "",
         "Waiting for confirmations (1/2)", checking, 1},
        {"nagad", 60, 25, "review", 3 * kHour, "8N7K2L5Q1P", "", "", "", {"review", 0, "", ""}, 0},
        {"binance", 250, 25, "done", kDay,
         "86716970125c09aff9b78d59cc667f36273509e9fd6be7034a4afa3a8823a45d", "", "", "", checking,
         2},
        {"usdt_bep20", 45.5, 20, "done", 2 * kDay,
         "0x28658877e81504d4e6732aec4cf9da0d7d1b81afe5e3ab190938152ac8c028e9", "", "", "", checking,
         2},
        {"usdt_pol", 80, 22, "failed", 2 * kDay + 5 * kHour,
         "https://polygonscan.com/tx/"
         "0x33e0752ebf5e7d4ba7b5f1be6dea6f51319742162b58d0a622d9e89bb236fb1f",
         "Transaction not found on the blockchain",
         "polygon-rpc: request timed out after 3 retries", "Checked 3 times, no matching transfer",
         checking, 3},
        {"bkash", 20, 20, "cancelled", 3 * kDay, "", "Cancelled by member", "", "", checking, 0},
        {"nagad",
         150,
         24,
         "rejected",
         4 * kDay,
         "7H3J9K2M4N",
         "The amount sent does not match the order",
         "",
         "",
         {"review", 0, "", ""},
         0},
        {"usdt_trc20", 500, 20, "expired", 5 * kDay, "", "The payment window ended", "", "",
         checking, 0},
    };
    return buys;
}

BuyOrder buy_order(const DemoBuy& d, std::int64_t member_id, std::int64_t now, int seed) {
    BuyOrder o;
    o.member_id = member_id;
    o.method = d.method;
    o.amount = to_micros(d.amount);
    o.reward = reward_for(o.amount, d.reward_permille);
    o.status = d.status;
    o.address = platform_address(d.method, 1000 + seed);
    o.minutes = kPaymentMinutes;
    o.taken_at = now - d.ago;
    o.txid = d.txid;
    o.reason = d.reason;
    o.detail = d.detail;
    o.chk_msg = d.chk_msg;
    o.scenario = d.scenario;
    o.polls_done = d.polls_done;
    return o;
}

// The member's wallet of this type as a sell order shows it; empty when there is none.
std::string wallet_json(const std::vector<Wallet>& wallets, const std::string& type) {
    for (const Wallet& w : wallets)
        if (w.type == type)
            return json{{"name", w.name}, {"type", w.type}, {"address", w.address}}.dump();
    return "";
}

std::vector<SellOrder> demo_sells(const std::vector<Wallet>& wallets, Micros sold,
                                  std::int64_t now) {
    const std::string bkash = wallet_json(wallets, "bkash");
    const std::string tron = wallet_json(wallets, "usdt_trc20");
    return {
        {0, "bkash", to_micros(30), "pending", "", "", "", "", bkash, now - kHour},
        {0, "usdt_trc20", to_micros(50), "processing", "", "", "",
         "Payout queued for the TRON network", tron, now - 6 * kHour},
        {0, "bkash", sold, "success", "", "BK7Q2M9X4L", "", "", bkash, now - 20 * kHour},
        {0, "usdt_trc20", to_micros(40), "failed", "The wallet address was refused by the network",
         "", "TRON node: account not activated", "", tron, now - 3 * kDay},
        {0, "bkash", to_micros(25), "rejected", "Only one sell request per day is allowed", "", "",
         "", bkash, now - 4 * kDay},
    };
}

bool has_orders(Db& db, std::int64_t member_id) {
    return !db.orders.of_member(member_id).empty();
}

} // namespace

bool add_demo_orders(Db& db, std::int64_t member_id, std::int64_t now) {
    top_up_pool(db);
    if (has_orders(db, member_id)) return true;
    Micros credited = 0;
    int seed = 0;
    for (const DemoBuy& d : demo_buys()) {
        const BuyOrder order = buy_order(d, member_id, now, ++seed);
        const auto id = db.orders.insert(order);
        if (!id) return false;
        if (order.status != "done") continue;
        const Micros total = order.amount + order.reward;
        if (!db.ledger.credit(member_id,
                              {total, "task", order.reward, order.taken_at + kCreditDelay,
                               "order #" + std::to_string(*id)}))
            return false;
        credited += total;
    }
    // The proceeds were sold: the sale takes them back out of the balance.
    return db.ledger.credit(member_id, {-credited, "sell", 0, now - 20 * kHour, "sell"}) &&
           db.orders.replace_sells(member_id, to_micros(35.25),
                                   demo_sells(db.wallets.of_member(member_id), credited, now));
}

} // namespace zarnel::devserver
