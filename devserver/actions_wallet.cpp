// Payout wallets: adding (which also sets a first transaction PIN), deleting with the PIN,
// choosing the default.
#include "action_handlers.h"
#include "crypto.h"
#include "json_util.h"
#include "rules.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace zarnel::devserver {

namespace {

constexpr std::size_t kMaxWalletName = 60;
constexpr const char* kPinFormatError = kPinRule;
constexpr std::string_view kBase58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

bool all_of(std::string_view text, int (*test)(int)) {
    return std::all_of(text.begin(), text.end(),
                       [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

// A Bangladeshi mobile number: 01 and nine digits, optionally after the country code.
bool phone_number(std::string_view a) {
    if (a.starts_with("+88")) a.remove_prefix(3);
    return a.size() == 11 && a.starts_with("01") && all_of(a, isdigit);
}

bool evm_address(std::string_view a) {
    return a.size() == 42 && a.starts_with("0x") && all_of(a.substr(2), isxdigit);
}

bool tron_address(std::string_view a) {
    return a.size() == 34 && a.front() == 'T' && std::all_of(a.begin(), a.end(), [](char c) {
               return kBase58.find(c) != std::string_view::npos;
           });
}

bool binance_pay(std::string_view a) {
    const bool pay_id = a.size() >= 6 && a.size() <= 12 && all_of(a, isdigit);
    return pay_id || looks_like_email(a);
}

// The error text for an address that does not suit its type; empty when it does.
std::string address_error(const std::string& type, const std::string& address) {
    if (type == "bkash" || type == "nagad")
        return phone_number(address) ? "" : "Enter an 11-digit mobile number starting with 01";
    if (type == "usdt_bep20" || type == "usdt_pol")
        return evm_address(address) ? "" : "Enter a 0x address of 40 hexadecimal characters";
    if (type == "usdt_trc20")
        return tron_address(address) ? "" : "Enter a TRON address: T and 33 more characters";
    if (type == "binance")
        return binance_pay(address) ? "" : "Enter a Binance Pay ID (6-12 digits) or e-mail";
    return "Unknown wallet type";
}

// Empty when the PIN is the member's; a wrong one counts against the member's lock-out.
std::string pin_error(ActionContext& ctx, const Member& m, const std::string& pin) {
    if (!acceptable_pin(pin)) return kPinFormatError;
    if (m.pin_hash.empty()) return "Set a transaction PIN first";
    const Attempts attempts = attempts_of(ctx, m);
    if (const auto error = attempts.check(pin, m.pin_hash, "Wrong PIN")) return *error;
    attempts.right();
    return "";
}

std::string add_under_pin(ActionContext& ctx, const Member& m, const Wallet& w,
                          const std::string& pin) {
    if (const std::string e = pin_error(ctx, m, pin); !e.empty()) return e;
    return ctx.db.wallets.add(m.id, w) ? "" : "Could not save the wallet";
}

// Empty when added. The member, who has no PIN yet, takes this one with the wallet; when a racing
// request set the first PIN meanwhile, this one is judged by that PIN like any later wallet.
std::string add_first_wallet(ActionContext& ctx, const Member& m, const Wallet& w,
                             const std::string& pin) {
    const std::string pin_hash = hash_password(pin);
    if (pin_hash.empty()) return "Could not save the PIN";
    const FirstWallet first = ctx.db.wallets.add_first(m.id, w, pin_hash);
    if (first != FirstWallet::pin_taken)
        return first == FirstWallet::added ? "" : "Could not save the wallet";
    const auto with_pin = ctx.db.members.by_id(m.id);
    return with_pin ? add_under_pin(ctx, *with_pin, w, pin) : "Could not save the wallet";
}

std::string add_with_pin(ActionContext& ctx, const Member& m, const Wallet& w,
                         const std::string& pin) {
    if (!acceptable_pin(pin)) return kPinFormatError;
    return m.pin_hash.empty() ? add_first_wallet(ctx, m, w, pin) : add_under_pin(ctx, m, w, pin);
}

} // namespace

json action_wallet_add(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const std::string type = text_field(fields, "type");
    const std::string name = trimmed(text_field(fields, "name"));
    const std::string address = trimmed(text_field(fields, "address"));
    if (name.empty()) return error_reply("Enter a name for the wallet");
    if (name.size() > kMaxWalletName) return error_reply("The wallet name is too long");
    if (const std::string e = address_error(type, address); !e.empty()) return error_reply(e);
    const Wallet wallet{0, type, name, address};
    if (const std::string e = add_with_pin(ctx, member, wallet, text_field(fields, "pin"));
        !e.empty())
        return error_reply(e);
    return ok_reply();
}

json action_wallet_del(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    if (const std::string e = pin_error(ctx, member, text_field(fields, "pin")); !e.empty())
        return error_reply(e);
    if (!ctx.db.wallets.remove(member.id, id_field(fields))) return error_reply("Wallet not found");
    return ok_reply();
}

json action_wallet_default(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    if (!ctx.db.wallets.set_default(member.id, id_field(fields)))
        return error_reply("Wallet not found");
    return ok_reply();
}

} // namespace zarnel::devserver
