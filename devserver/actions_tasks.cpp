// The buy-order road of a member: the marketplace (`tasks`), taking an order, confirming the
// payment with its transaction hash, following the verification, cancelling, and the history
// of buy and sell orders. A member only ever reaches their own orders: any other id is
// "Order not found".
#include "action_handlers.h"
#include "bounded_list.h"
#include "http_util.h"
#include "order_pool.h"
#include "team_rules.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace zarnel::devserver {

namespace {

constexpr std::int64_t kDaySeconds = 24 * 3600;
constexpr int kMaxInProgress = 3;
constexpr std::size_t kHashDigits = 64;
constexpr std::size_t kMaxTxid = 2048;
constexpr const char* kNotFound = "Order not found";
constexpr const char* kTryAgain = "The order could not be updated, please try again";
constexpr const char* kCancelReason = "Cancelled by member";

std::int64_t day_start(std::int64_t now) {
    return now - now % kDaySeconds;
}

// ---------------------------------------------------------------- replies

json task_json(const BuyOrder& o) {
    return {{"id", o.id},
            {"method", o.method},
            {"amount", from_micros(o.amount)},
            {"reward", from_micros(o.reward)},
            {"status", o.status},
            {"address", o.address},
            {"note", method_note(o.method)},
            {"minutes", o.minutes},
            {"taken_at", o.taken_at},
            {"chk_msg", o.chk_msg}};
}

json open_json(const BuyOrder& o) {
    return {{"id", o.id},
            {"method", o.method},
            {"amount", from_micros(o.amount)},
            {"reward", from_micros(o.reward)}};
}

json buy_json(const BuyOrder& o) {
    return {{"id", o.id},
            {"method", o.method},
            {"time", o.taken_at},
            {"amount", from_micros(o.amount)},
            {"status", o.status},
            {"reason", o.reason},
            {"income", o.status == "done" ? from_micros(o.reward) : 0.0},
            {"address", o.address},
            {"txid", o.txid},
            {"chk_msg", o.chk_msg},
            {"detail", o.detail}};
}

json sell_json(const SellOrder& s) {
    json out = {{"id", s.id},          {"method", s.method},
                {"time", s.time},      {"amount", from_micros(s.amount)},
                {"status", s.status},  {"reason", s.reason},
                {"txid", s.txid},      {"detail", s.detail},
                {"chk_msg", s.chk_msg}};
    // Kept as it was seeded: an object, null or anything else, or no field at all.
    if (s.wallet_json.empty()) return out;
    if (json wallet = json::parse(s.wallet_json, nullptr, false); !wallet.is_discarded())
        out["wallet"] = std::move(wallet);
    return out;
}

json limit_json(const DailyLimits& limits, const DayUsage& used) {
    return {{"tasks", limits.tasks},
            {"used_tasks", used.tasks},
            {"amount", from_micros(limits.amount)},
            {"used_amount", from_micros(used.amount)}};
}

// What a status poll reports for an order in this state.
std::string status_message(const BuyOrder& o) {
    if (o.status == "checking") return o.chk_msg;
    if (o.status == "done") return "Payment confirmed";
    if (o.status == "review") return "Sent for admin review";
    if (o.status == "pending") return "Waiting for your payment";
    return o.reason;
}

// ---------------------------------------------------------------- transaction hashes

bool is_hex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool all_hex(std::string_view text) {
    for (const char c : text)
        if (!is_hex(c)) return false;
    return true;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

bool bare_hash(std::string_view text) {
    if (starts_with_ignoring_case(text, "0x")) text.remove_prefix(2);
    return text.size() == kHashDigits && all_hex(text);
}

// True when the text holds a run of exactly 64 hexadecimal digits.
bool holds_hash(std::string_view text) {
    std::size_t run = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && is_hex(text[i])) {
            ++run;
            continue;
        }
        if (run == kHashDigits) return true;
        run = 0;
    }
    return false;
}

// An http(s) link whose path or query (not its host, not its fragment) carries a hash.
bool explorer_link(std::string_view text) {
    for (const char c : text)
        if (std::isspace(static_cast<unsigned char>(c))) return false;
    for (std::string_view scheme : {"https://", "http://"}) {
        if (!starts_with_ignoring_case(text, scheme)) continue;
        const std::string_view rest = text.substr(scheme.size());
        const std::size_t host_end = std::min(rest.find_first_of("/?#"), rest.size());
        if (host_end == 0) return false;
        const std::string_view tail = rest.substr(host_end);
        return holds_hash(tail.substr(0, tail.find('#')));
    }
    return false;
}

// bKash and Nagad give a transaction ID of letters and digits instead of a hash.
bool mobile_transaction_id(const std::string& method, std::string_view text) {
    if (method != "bkash" && method != "nagad") return false;
    if (text.size() < 8 || text.size() > 12) return false;
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Empty when the text can stand as the payment's reference for this method.
std::string txid_error(const std::string& method, const std::string& txid) {
    if (txid.empty()) return "Enter the transaction hash";
    const bool accepted = txid.size() <= kMaxTxid && (bare_hash(txid) || explorer_link(txid) ||
                                                      mobile_transaction_id(method, txid));
    return accepted ? "" : "That is not a transaction hash or explorer link";
}

// ---------------------------------------------------------------- actions

std::string take_error(TakeResult result) {
    switch (result) {
    case TakeResult::taken:
        return "";
    case TakeResult::gone:
        return "This order is no longer available";
    case TakeResult::count_limit:
        return "Today's order limit is reached";
    case TakeResult::amount_limit:
        return "Today's amount limit would be exceeded";
    case TakeResult::too_many_in_progress:
        return "Finish your orders in progress first";
    case TakeResult::failed:
        break;
    }
    return "The order could not be taken, please try again";
}

// The error text of a failed step; `wrong_status` names what the order cannot do now.
std::string step_error(OrderError error, const char* wrong_status) {
    switch (error) {
    case OrderError::none:
        return "";
    case OrderError::not_found:
        return kNotFound;
    case OrderError::wrong_status:
        return wrong_status;
    case OrderError::failed:
        break;
    }
    return kTryAgain;
}

} // namespace

json action_tasks(ActionContext& ctx, const json&) {
    const Member& member = ctx.me();
    top_up_pool(ctx.db);
    json mine = json::array();
    for (const BuyOrder& o : ctx.db.orders.of_member(member.id))
        if (in_progress(o.status)) mine.push_back(task_json(o));
    json open = json::array();
    for (const BuyOrder& o : ctx.db.orders.open_orders())
        open.push_back(open_json(o));
    const json limit = limit_json(ctx.db.orders.limits(member.id),
                                  ctx.db.orders.usage_since(member.id, day_start(ctx.now)));
    return ok_reply({{"limit", limit}, {"mine", std::move(mine)}, {"open", std::move(open)}});
}

json action_task_take(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const std::int64_t id = id_field(fields);
    const TakeRules rules{ctx.now, day_start(ctx.now), ctx.db.orders.limits(member.id),
                          kMaxInProgress, ctx.scenario.task_default()};
    const TakeResult result = ctx.db.orders.take(member.id, id, rules);
    if (result != TakeResult::taken) return error_reply(take_error(result));
    top_up_pool(ctx.db); // the taken order is replaced
    const auto order = ctx.db.orders.by_id(id);
    if (!order) return error_reply(kTryAgain);
    return ok_reply({{"task", task_json(*order)}});
}

json action_task_status(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const OrderStep step =
        ctx.db.orders.poll(member.id, id_field(fields), team_rules(ctx.scenario).rates, ctx.now);
    if (step.error != OrderError::none) return error_reply(step_error(step.error, ""));
    return ok_reply({{"status", step.order.status}, {"msg", status_message(step.order)}});
}

json action_task_confirm(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const std::int64_t id = id_field(fields);
    const auto order = ctx.db.orders.by_id(id);
    if (!order || order->member_id != member.id) return error_reply(kNotFound);
    const std::string txid = trimmed(text_field(fields, "txid"));
    if (const std::string e = txid_error(order->method, txid); !e.empty()) return error_reply(e);
    const OrderStep step = ctx.db.orders.confirm(member.id, id, txid, ctx.scenario.task_default(),
                                                 team_rules(ctx.scenario).rates, ctx.now);
    if (step.error != OrderError::none)
        return error_reply(step_error(step.error, "This order cannot be confirmed now"));
    const std::string& state = step.order.status;
    const char* msg = state == "done"     ? "Payment confirmed"
                      : state == "review" ? "Sent for admin review"
                                          : "Verifying on the blockchain";
    return ok_reply({{"state", state}, {"msg", msg}});
}

json action_task_cancel(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const OrderStep step = ctx.db.orders.cancel(member.id, id_field(fields), kCancelReason);
    if (step.error != OrderError::none)
        return error_reply(step_error(step.error, "This order cannot be cancelled now"));
    return ok_reply();
}

json action_orders(ActionContext& ctx, const json&) {
    const Member& member = ctx.me();
    return ok_reply({{"buys", newest_that_fit(ctx.db.orders.of_member(member.id), buy_json)},
                     {"sells", newest_that_fit(ctx.db.orders.sells(member.id), sell_json)},
                     {"waiting", from_micros(ctx.db.orders.sell_waiting(member.id))}});
}

} // namespace zarnel::devserver
