/*
 * Keeps members' payout wallets in the SQL database, together with the default wallet and PIN hash
 * stored on the member's row. Each store method takes hold of the connection first and passes that
 * Held to the helpers, which do not lock for themselves. Methods that write more than one
 * statement wrap them in a Transaction and commit last, so an early return leaves nothing half
 * done. A default_wallet of 0 means that the member has none.
 */
#include "wallets_db.h"

namespace zarnel::devserver {

namespace {

// Within a transaction the caller holds.
std::optional<std::int64_t> insert_wallet(const Held& db, std::int64_t member_id, const Wallet& w) {
    Statement insert(
        db, "INSERT INTO wallets (member_id, type, name, address) VALUES (?1, ?2, ?3, ?4)");
    insert.bind(1, member_id).bind(2, w.type).bind(3, w.name).bind(4, w.address);
    if (!insert.run()) return std::nullopt;
    const std::int64_t id = db.last_insert_id();
    // The condition keeps an existing default: a member at 0 who adds wallet 7 gets 7, and adding
    // wallet 8 later changes nothing here.
    Statement first(db,
                    "UPDATE members SET default_wallet = ?2 WHERE id = ?1 AND default_wallet = 0");
    first.bind(1, member_id).bind(2, id);
    if (!first.run()) return std::nullopt;
    return id;
}

} // namespace

std::vector<Wallet> wallets_of(const Held& db, std::int64_t member_id) {
    Statement q(db, "SELECT id, type, name, address FROM wallets WHERE member_id = ?1 ORDER BY id");
    q.bind(1, member_id);
    std::vector<Wallet> list;
    while (q.next())
        list.push_back({q.integer(0), q.text(1), q.text(2), q.text(3)});
    return list;
}

std::optional<std::int64_t> WalletsStore::add(std::int64_t member_id, const Wallet& w) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return std::nullopt;
    const auto id = insert_wallet(db, member_id, w);
    if (!id || !tx.commit()) return std::nullopt;
    return id;
}

FirstWallet WalletsStore::add_first(std::int64_t member_id, const Wallet& w,
                                    const std::string& pin_hash) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return FirstWallet::failed;
    Statement pin(db, "UPDATE members SET pin_hash = ?2 WHERE id = ?1 AND pin_hash = ''");
    pin.bind(1, member_id).bind(2, pin_hash);
    if (!pin.run()) return FirstWallet::failed;
    // No row changes when the member already has a PIN. Returning here, before the wallet is
    // inserted, leaves the member as it was.
    if (db.changes() != 1) return FirstWallet::pin_taken;
    if (insert_wallet(db, member_id, w) && tx.commit()) return FirstWallet::added;
    return FirstWallet::failed;
}

std::vector<Wallet> WalletsStore::of_member(std::int64_t member_id) {
    const Held db = connection_.hold();
    return wallets_of(db, member_id);
}

bool WalletsStore::set_default(std::int64_t member_id, std::int64_t wallet_id) {
    const Held db = connection_.hold();
    // The EXISTS clause ties the wallet to the same member, so another member's wallet id changes
    // no row and gives false.
    Statement q(db, "UPDATE members SET default_wallet = ?2 WHERE id = ?1 AND EXISTS "
                    "(SELECT 1 FROM wallets WHERE id = ?2 AND member_id = ?1)");
    q.bind(1, member_id).bind(2, wallet_id);
    return changes_one_row(db, q);
}

bool WalletsStore::remove(std::int64_t member_id, std::int64_t wallet_id) {
    const Held db = connection_.hold();
    Transaction tx(db);
    Statement q(db, "DELETE FROM wallets WHERE id = ?2 AND member_id = ?1");
    q.bind(1, member_id).bind(2, wallet_id);
    Statement clear(db,
                    "UPDATE members SET default_wallet = 0 WHERE id = ?1 AND default_wallet = ?2");
    clear.bind(1, member_id).bind(2, wallet_id);
    // The chain stops at the first failure: when the member has no such wallet, neither the
    // default is cleared nor the transaction committed.
    return tx.ok() && changes_one_row(db, q) && clear.run() && tx.commit();
}

} // namespace zarnel::devserver
