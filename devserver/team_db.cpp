/*
 * Answers questions about the two-level referral team and runs the missions, all on the one shared
 * SQLite connection. Team lists and mission progress are computed from the members and orders
 * tables at each call, so no stored total has to be kept in step. The methods that change
 * something do their checks and writes inside one transaction, and each return before the commit
 * undoes the writes. Mission reads share one column list and one row reader, which have to be
 * changed together.
 */
#include "team_db.h"

#include "ledger_db.h"

namespace zarnel::devserver {

namespace {

constexpr const char* kMissionLedgerType = "adjust";

// Level 1 and level 2 below ?1, as (id, level).
constexpr const char* kTeamCte =
    "WITH team(id, level) AS (SELECT id, 1 FROM members WHERE referrer_id = ?1 "
    "UNION ALL SELECT m.id, 2 FROM members m JOIN members p ON m.referrer_id = p.id "
    "WHERE p.referrer_id = ?1) ";

// How far the member has come: done orders taken inside the mission's window.
std::int64_t progress_of(const Held& db, std::int64_t member_id, const Mission& m) {
    // The window includes its start and excludes its end: with starts 100 and expires 200, an
    // order taken at 100 counts and one at 200 does not. An expires of 0 leaves it open. COALESCE
    // turns the sum over no orders into 0.
    Statement q(db, "SELECT COUNT(*), COALESCE(SUM(amount), 0) FROM orders WHERE member_id = ?1 "
                    "AND status = 'done' AND taken_at >= ?2 AND (?3 = 0 OR taken_at < ?3)");
    q.bind(1, member_id).bind(2, m.starts).bind(3, m.expires);
    if (!q.next()) return 0;
    // Every type other than "volume" is measured by the number of orders.
    return m.type == "volume" ? q.integer(1) : q.integer(0);
}

// The column order is fixed by the positions in read_mission. The text ends after FROM, so that
// callers append their own WHERE.
constexpr const char* kMissionColumns =
    "SELECT id, title, descr, type, target, reward, starts, expires, "
    "EXISTS (SELECT 1 FROM mission_claims c WHERE c.mission_id = missions.id) FROM missions ";

// Leaves progress at 0; missions() fills it in afterwards, and claim_mission() works it out
// separately.
Mission read_mission(const Statement& row) {
    Mission m;
    m.id = row.integer(0);
    m.title = row.text(1);
    m.desc = row.text(2);
    m.type = row.text(3);
    m.target = row.integer(4);
    m.reward = row.integer(5);
    m.starts = row.integer(6);
    m.expires = row.integer(7);
    m.claimed = row.integer(8) != 0;
    return m;
}

} // namespace

// If A referred B, B referred C and C referred D, the list for A holds B at level 1 and C at level
// 2, but not D.
std::vector<TeamMember> TeamStore::members(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(
        db, (std::string(kTeamCte) +
             "SELECT m.id, m.email, m.created, team.level FROM team "
             "JOIN members m ON m.id = team.id ORDER BY team.level, m.created DESC, m.id DESC"));
    q.bind(1, member_id);
    std::vector<TeamMember> list;
    while (q.next())
        list.push_back({q.integer(0), q.text(1), q.integer(2), static_cast<int>(q.integer(3))});
    return list;
}

// Team members without a done order do not appear, and the rows follow the order ids rather than
// the time taken.
std::vector<TeamOrder> TeamStore::orders(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, (std::string(kTeamCte) +
                     "SELECT o.member_id, team.level, o.amount, o.taken_at FROM orders o "
                     "JOIN team ON o.member_id = team.id WHERE o.status = 'done' ORDER BY o.id"));
    q.bind(1, member_id);
    std::vector<TeamOrder> list;
    while (q.next())
        list.push_back({q.integer(0), static_cast<int>(q.integer(1)), q.integer(2), q.integer(3)});
    return list;
}

ReferrerChange TeamStore::set_referrer(std::int64_t member_id, std::int64_t referrer_id) {
    // The search below the member does not start with the member itself, so this case needs its
    // own check.
    if (member_id == referrer_id) return ReferrerChange::self;
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return ReferrerChange::failed;
    // Yields no row for an unknown member, which is reported as failed, and otherwise 0 or 1.
    Statement current(db, "SELECT referrer_id IS NOT NULL FROM members WHERE id = ?1");
    current.bind(1, member_id);
    if (!current.next()) return ReferrerChange::failed;
    if (current.integer(0) != 0) return ReferrerChange::already_set;
    // A blocked account earns nothing from new referrals.
    Statement usable(db, "SELECT frozen = 0 AND banned = 0 FROM members WHERE id = ?1");
    usable.bind(1, referrer_id);
    if (!usable.next()) return ReferrerChange::failed;
    if (usable.integer(0) == 0) return ReferrerChange::blocked;
    // UNION, not UNION ALL: it ends even on a loop that older data might hold.
    Statement below(db, "WITH RECURSIVE below(id) AS (SELECT id FROM members WHERE referrer_id "
                        "= ?1 UNION SELECT m.id FROM members m JOIN below b ON m.referrer_id = "
                        "b.id) SELECT EXISTS (SELECT 1 FROM below WHERE id = ?2)");
    // Collects everyone below the member and looks for the proposed referrer there. If A referred
    // B and B referred C, making C the referrer of A finds C among B and C, and is refused as
    // in_team.
    below.bind(1, member_id).bind(2, referrer_id);
    if (!below.next()) return ReferrerChange::failed;
    if (below.integer(0) != 0) return ReferrerChange::in_team;
    Statement update(db, "UPDATE members SET referrer_id = ?2 WHERE id = ?1 AND referrer_id IS "
                         "NULL AND EXISTS (SELECT 1 FROM members WHERE id = ?2)");
    update.bind(1, member_id).bind(2, referrer_id);
    if (!update.run() || db.changes() != 1) return ReferrerChange::failed;
    return tx.commit() ? ReferrerChange::set : ReferrerChange::failed;
}

std::vector<Mission> TeamStore::missions(std::int64_t member_id) {
    const Held db = connection_.hold();
    Statement q(db, std::string(kMissionColumns) + "WHERE member_id = ?1 ORDER BY id");
    q.bind(1, member_id);
    std::vector<Mission> list;
    while (q.next())
        list.push_back(read_mission(q));
    // Progress takes one more query for each mission, run on the connection already held here.
    for (Mission& m : list)
        m.progress = progress_of(db, member_id, m);
    return list;
}

std::optional<std::vector<std::int64_t>>
TeamStore::replace_missions(std::int64_t member_id, const std::vector<Mission>& list) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return std::nullopt;
    // Claims carry a mission_id, so they are deleted before the missions they point to. Ledger
    // entries for rewards already paid are not touched.
    Statement claims(db, "DELETE FROM mission_claims WHERE member_id = ?1");
    Statement old(db, "DELETE FROM missions WHERE member_id = ?1");
    claims.bind(1, member_id);
    old.bind(1, member_id);
    if (!claims.run() || !old.run()) return std::nullopt;
    std::vector<std::int64_t> ids;
    // Only the goal fields are stored; the id, progress and claimed values passed in are ignored.
    // An empty list just clears the missions and returns an empty vector, while nullopt means that
    // nothing changed.
    for (const Mission& m : list) {
        Statement insert(db, "INSERT INTO missions (member_id, title, descr, type, target, "
                             "reward, starts, expires) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        insert.bind(1, member_id).bind(2, m.title).bind(3, m.desc).bind(4, m.type);
        insert.bind(5, m.target).bind(6, m.reward).bind(7, m.starts).bind(8, m.expires);
        if (!insert.run()) return std::nullopt;
        ids.push_back(db.last_insert_id());
    }
    if (!tx.commit()) return std::nullopt;
    return ids;
}

MissionClaim TeamStore::claim_mission(std::int64_t member_id, std::int64_t mission_id,
                                      std::int64_t now, Micros& reward) {
    const Held db = connection_.hold();
    Transaction tx(db);
    if (!tx.ok()) return MissionClaim::failed;
    Statement q(db, std::string(kMissionColumns) + "WHERE id = ?1 AND member_id = ?2");
    q.bind(1, mission_id).bind(2, member_id);
    if (!q.next()) return MissionClaim::not_found;
    const Mission m = read_mission(q);
    // Tested before expiry and progress, so a paid mission keeps reporting already_claimed after
    // its end.
    if (m.claimed) return MissionClaim::already_claimed;
    // A goal reached in time but not claimed before `expires` is no longer paid.
    if (mission_expired(m, now)) return MissionClaim::expired;
    if (progress_of(db, member_id, m) < m.target) return MissionClaim::not_ready;
    Statement claim(db,
                    "INSERT INTO mission_claims (mission_id, member_id, t) VALUES (?1, ?2, ?3)");
    claim.bind(1, mission_id).bind(2, member_id).bind(3, now);
    const LedgerEntry entry{m.reward, kMissionLedgerType, m.reward, now,
                            "mission #" + std::to_string(mission_id)};
    // The claim row and the credit are committed together, so a failure in either leaves the
    // mission open to another attempt.
    if (!claim.run() || !credit_within(db, member_id, entry) || !tx.commit())
        return MissionClaim::failed;
    // Set only after the commit; on every other result the caller's value stays as it was.
    reward = m.reward;
    return MissionClaim::claimed;
}

} // namespace zarnel::devserver
