#include "demo_team.h"

#include "accounts.h"
#include "order_pool.h"

#include <algorithm>
#include <vector>

namespace zarnel::devserver {

namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

struct DemoTeamOrder {
    double amount;
    std::int64_t ago;
};

struct DemoTeamMember {
    const char* email;
    int parent; // 0: demo, 1: secure, 2..: an earlier entry of this table (index + 2)
    std::vector<DemoTeamOrder> orders;
};

// Orders today, yesterday and earlier, so every figure of the team page has something in it;
// the first two buy past the active minimum, the others stay below it.
const std::vector<DemoTeamMember>& demo_team() {
    static const std::vector<DemoTeamMember> team = {
        {"rafi@zarnel.test", 0, {{60, 2 * kHour}, {45, kDay + kHour}, {30, 6 * kDay}}},
        {"nadia@zarnel.test", 0, {{120, 3 * kHour}}},
        {"tanvir@zarnel.test", 2, {{25, kDay + 2 * kHour}, {40, 3 * kDay}}},
        {"mim@zarnel.test", 1, {{15, 4 * kHour}}},
    };
    return team;
}

constexpr const char* kTeamPassword = "Team1234";

// An order of `ago` back, kept on the day it was meant for: one of a few hours ago is still
// today's when the demo starts just after midnight (UTC days, as the team's figures count).
std::int64_t taken_on_its_day(std::int64_t now, std::int64_t ago) {
    const std::int64_t its_day = now - now % kDay - ago / kDay * kDay;
    return std::max(now - ago, its_day);
}

bool add_done_order(Db& db, std::int64_t member_id, const DemoTeamOrder& d, std::int64_t now,
                    int seed) {
    BuyOrder o;
    o.member_id = member_id;
    o.method = "bkash";
    o.amount = to_micros(d.amount);
    o.reward = reward_for(o.amount, 20);
    o.status = "done";
    o.address = platform_address(o.method, 2000 + seed);
    o.taken_at = taken_on_its_day(now, d.ago);
    o.txid = "BK" + std::to_string(40000000 + seed);
    const auto id = db.orders.insert(o);
    return id && db.ledger.credit(member_id, {o.amount + o.reward, "task", o.reward,
                                              std::min(o.taken_at + 600, now),
                                              "order #" + std::to_string(*id)});
}

bool add_team(Db& db, std::int64_t demo_id, std::int64_t secure_id, std::int64_t now,
              std::string& error) {
    std::vector<std::int64_t> ids = {demo_id, secure_id};
    int seed = 0;
    for (const DemoTeamMember& m : demo_team()) {
        const auto created = create_account(
            db, {m.email, kTeamPassword, false, "", 0, ids.at(std::size_t(m.parent)), false, ""},
            now - 10 * kDay);
        if (!created.id) {
            error = "demo team: " + created.error;
            return false;
        }
        ids.push_back(*created.id);
        for (const DemoTeamOrder& d : m.orders)
            if (!add_done_order(db, *created.id, d, now, ++seed)) {
                error = "demo team: the orders could not be written";
                return false;
            }
    }
    return true;
}

// Against the demo member's two completed orders (250 a day ago, 45.50 two days ago).
std::vector<Mission> demo_missions(std::int64_t now) {
    return {
        {0, "Complete 5 orders this week", "Any payment method counts.", "count", 5, to_micros(2),
         now - 3 * kDay, now + 4 * kDay},
        {0, "Buy $250 in orders", "Completed orders only.", "volume", to_micros(250),
         to_micros(3.5), now - 3 * kDay, now + 4 * kDay},
        {0, "Complete your first order", "", "count", 1, to_micros(1), 0, 0},
        {0, "Weekend sprint: 3 orders", "", "count", 3, to_micros(1.5), now - 10 * kDay,
         now - 3 * kDay},
        {0, "Buy $1000 this month", "", "volume", to_micros(1000), to_micros(10), now - 3 * kDay,
         now + 20 * kDay},
    };
}

constexpr std::size_t kClaimedDemoMission = 2;

bool add_missions(Db& db, std::int64_t demo_id, std::int64_t now) {
    const auto ids = db.team.replace_missions(demo_id, demo_missions(now));
    if (!ids) return false;
    Micros reward = 0;
    // Claimed the regular way; its reward was sold again, so the demo balance stays as it is.
    return db.team.claim_mission(demo_id, ids->at(kClaimedDemoMission), now - kDay, reward) ==
               MissionClaim::claimed &&
           db.ledger.credit(demo_id, {-reward, "sell", 0, now - kDay + 60, "sell"});
}

} // namespace

bool seed_demo_team(Db& db, std::int64_t demo_id, std::int64_t secure_id, std::int64_t now,
                    std::string& error) {
    if (!db.members.by_email(demo_team().front().email) &&
        !add_team(db, demo_id, secure_id, now, error))
        return false;
    if (db.team.missions(demo_id).empty() && !add_missions(db, demo_id, now)) {
        error = "demo missions could not be written";
        return false;
    }
    return true;
}

} // namespace zarnel::devserver
