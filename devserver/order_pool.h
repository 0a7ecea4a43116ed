// The shared pool of open buy orders: for every payment method, a few orders in each size
// class, with amounts, rewards and receiving addresses derived from the order id so that the
// pool looks the same on every fresh start.
#pragma once

#include "db.h"

#include <array>
#include <cstdint>
#include <string>

namespace zarnel::devserver {

// The payment-method keys, in the wallet table's order.
inline constexpr std::array<const char*, 6> kOrderMethods = {
    "bkash", "nagad", "binance", "usdt_bep20", "usdt_pol", "usdt_trc20"};
inline constexpr int kSizeClasses = 3;
inline constexpr int kOpenPerClass = 3;
inline constexpr int kPaymentMinutes = 30;

// 0 below 50 dollars, 1 from 50 to below 200, 2 from 200.
int size_class(Micros amount);

// A platform receiving address that suits the method, the same for the same seed.
std::string platform_address(const std::string& method, std::int64_t seed);
// The instruction shown under the address; empty for methods that need none.
std::string method_note(const std::string& method);
// The reward for an amount at `permille` of it, rounded to cents.
Micros reward_for(Micros amount, int permille);

// The open order with this id in this method and size class.
BuyOrder pool_order(std::int64_t id, const std::string& method, int size_class);
// Adds open orders until every method has kOpenPerClass of them in each size class; returns
// how many were added.
int top_up_pool(Db& db);

} // namespace zarnel::devserver
