#include "demo.h"

#include "accounts.h"
#include "crypto.h"
#include "demo_home.h"
#include "demo_orders.h"
#include "demo_profile.h"
#include "demo_support.h"
#include "demo_team.h"

namespace zarnel::devserver {

namespace {

constexpr double kDemoBalance = 125.5;
constexpr double kSecureBalance = 80;

// Two wallets, the first the default, and the transaction PIN that guards them.
bool add_demo_wallet(Db& db, std::int64_t member_id, const std::string& pin) {
    const auto wallet = db.wallets.add(member_id, {0, "bkash", "My bKash", "01712345678"});
    return wallet && db.wallets.set_default(member_id, *wallet) &&
           db.wallets.add(member_id, {0, "usdt_trc20", "Savings TRC20",
                                      "TQn9Y2khEsLJW1ChVWFMSMeRDow5KcbLSE"}) &&
           db.members.set_pin_hash(member_id, hash_password(pin));
}

} // namespace

const std::vector<DemoAccount>& demo_accounts() {
    static const std::vector<DemoAccount> accounts = {
        {"demo@zarnel.test", "Demo1234", "", "1234"},
        {"secure@zarnel.test", "Secure1234", "ZARNELDEMOSECRETKEYFORTOTPCODES2", ""},
        {"admin@zarnel.test", "Admin1234", "", ""}, // an administrator (devices page)
    };
    return accounts;
}

bool seed_demo(Db& db, std::int64_t now, std::string& error) {
    const auto& accounts = demo_accounts();
    std::int64_t demo_id = 0;
    if (const auto existing = db.members.by_email(accounts[0].email)) {
        demo_id = existing->id;
    } else {
        const auto created = create_account(
            db, {accounts[0].email, accounts[0].password, false, "", kDemoBalance, 0, false, ""},
            now);
        if (!created.id || !add_demo_wallet(db, *created.id, accounts[0].pin)) {
            error = "demo account: " + created.error;
            return false;
        }
        demo_id = *created.id;
        if (!add_demo_ledger(db, demo_id, now)) {
            error = "demo account: the ledger could not be written";
            return false;
        }
    }
    // Also for a demo member made before there were orders.
    if (!add_demo_orders(db, demo_id, now)) {
        error = "demo account: the orders could not be written";
        return false;
    }
    std::int64_t secure_id = 0;
    if (const auto existing = db.members.by_email(accounts[1].email)) {
        secure_id = existing->id;
    } else {
        // The second member was invited by the first, so the referrer field has something to
        // show.
        const auto created =
            create_account(db,
                           {accounts[1].email, accounts[1].password, true, accounts[1].totp_secret,
                            kSecureBalance, demo_id, false, ""},
                           now);
        if (!created.id) {
            error = "demo account: " + created.error;
            return false;
        }
        secure_id = *created.id;
    }
    // Also for demo members made before there was an administrator or a team.
    return seed_demo_people(db, demo_id, secure_id, now, error) &&
           seed_demo_team(db, demo_id, secure_id, now, error) &&
           seed_demo_support(db, demo_id, now, error);
}

} // namespace zarnel::devserver
