// Devices: ending every other sign-in of the member, and for administrators the accounts seen on
// the same addresses as theirs.
#include "action_handlers.h"
#include "bounded_list.h"
#include "crypto.h"
#include "json_util.h"

namespace zarnel::devserver {

namespace {

constexpr std::size_t kMaxAddresses = 50;
constexpr std::size_t kMaxAccountsPerAddress = 200;

json account_json(const SeenAccount& a) {
    json wallets = json::array();
    for (const Wallet& w : a.wallets)
        wallets.push_back({{"type", w.type}, {"address", w.address}});
    return {{"id", a.id},
            {"email", a.email},
            {"balance", from_micros(a.balance)},
            {"orders", a.orders_done},
            {"banned", a.banned},
            {"frozen", a.frozen},
            {"created", a.created},
            {"reg_ip", a.reg_ip},
            {"last_ip", a.last_ip},
            {"last_seen", a.last_seen},
            {"times_here", a.times_here},
            {"dev", a.device},
            {"ref_email", a.ref_email},
            {"wallets", std::move(wallets)}};
}

} // namespace

json action_logout_all(ActionContext& ctx, const json&) {
    const Member& member = ctx.me();
    const std::string token = new_session_token();
    if (token.empty()) return error_reply("Could not start a session, please try again");
    switch (ctx.db.sessions.replace_all(member.id, sha256_hex(ctx.envelope.token),
                                        sha256_hex(token), ctx.envelope.device, ctx.now,
                                        ctx.now + kSessionLifetimeSeconds)) {
    case SessionSwap::done:
        break;
    case SessionSwap::stale: // ended by another request meanwhile
        return error_reply(kAuthError);
    case SessionSwap::failed:
        return error_reply("Could not log out the other devices, please try again");
    }
    note_sighting(ctx, member.id);
    return ok_reply({{"token", token}});
}

json action_admin_devices(ActionContext& ctx, const json&) {
    const Member& member = ctx.me();
    // Not "auth": that would sign the member out, and the session is fine.
    if (!member.is_admin) return error_reply("This list is for administrators only");
    const AddressReport report =
        ctx.db.sessions.address_report(member.id, kMaxAddresses, kMaxAccountsPerAddress);
    json ips = json::array();
    // One budget for every group's accounts; `count` still says how many each address has.
    std::size_t budget = kListBudgetBytes;
    for (const AddressGroup& group : report.groups) {
        BoundedList accounts(budget);
        for (const SeenAccount& a : group.accounts)
            if (!accounts.add(account_json(a))) break;
        budget -= accounts.used();
        ips.push_back({{"ip", group.ip},
                       {"count", group.count},
                       {"accounts", std::move(accounts.entries())}});
    }
    return ok_reply({{"tracked", report.tracked},
                     {"total", report.total},
                     {"self", member.id},
                     {"ips", std::move(ips)}});
}

} // namespace zarnel::devserver
