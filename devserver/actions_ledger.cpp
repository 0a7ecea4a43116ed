// The member's balance movements, newest first.
#include "action_handlers.h"
#include "bounded_list.h"
#include "money.h"

namespace zarnel::devserver {

namespace {

json entry_json(const LedgerEntry& entry) {
    return {{"amount", from_micros(entry.amount)}, {"type", entry.type}, {"t", entry.t}};
}

} // namespace

json action_ledger(ActionContext& ctx, const json&) {
    return ok_reply({{"ledger", newest_that_fit(ctx.db.ledger.entries(ctx.me().id), entry_json)}});
}

} // namespace zarnel::devserver
