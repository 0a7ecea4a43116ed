// The member's balance movements, newest first.
#include "actions.h"
#include "money.h"

namespace zarnel::devserver {

namespace {

json entry_json(const LedgerEntry& entry) {
    return {{"amount", from_micros(entry.amount)}, {"type", entry.type}, {"t", entry.t}};
}

json action_ledger(ActionContext& ctx, const json&, const Envelope& envelope) {
    const auto member = signed_in_member(ctx, envelope);
    if (!member) return error_reply(kAuthError);
    json entries = json::array();
    for (const LedgerEntry& entry : ctx.db.ledger(member->id))
        entries.push_back(entry_json(entry));
    return ok_reply({{"ledger", std::move(entries)}});
}

} // namespace

void add_ledger_actions(ActionTable& table) {
    table["ledger"] = action_ledger;
}

} // namespace zarnel::devserver
