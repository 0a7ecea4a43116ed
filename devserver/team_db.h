// The referral graph and the missions. Team figures are read from completed orders each time,
// so they always agree with the orders themselves.
#pragma once

#include "money.h"
#include "sql.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarnel::devserver {

// A member of someone's referral team: level 1 joined with their code, level 2 with the code of
// a level-1 member.
struct TeamMember {
    std::int64_t id = 0;
    std::string email;
    std::int64_t joined = 0;
    int level = 1;
};

// A completed buy order of a team member, which pays the team's owner a commission.
struct TeamOrder {
    std::int64_t member_id = 0;
    int level = 1;
    Micros amount = 0;
    std::int64_t t = 0; // when it was taken
};

enum class ReferrerChange { set, already_set, self, in_team, blocked, failed };

// A goal of one member: a number of completed buy orders (`count`, target and progress plain
// counts) or their dollars (`volume`, in micros), counted from `starts` until `expires`
// (0: never).
struct Mission {
    std::int64_t id = 0;
    std::string title;
    std::string desc;
    std::string type = "count";
    std::int64_t target = 0;
    Micros reward = 0;
    std::int64_t starts = 0;
    std::int64_t expires = 0;
    // As read back: the progress so far and whether the reward was paid.
    std::int64_t progress = 0;
    bool claimed = false;
};

enum class MissionClaim { claimed, not_found, already_claimed, expired, not_ready, failed };

inline bool mission_expired(const Mission& m, std::int64_t now) {
    return !m.claimed && m.expires > 0 && now >= m.expires;
}

class TeamStore {
public:
    explicit TeamStore(Connection& connection) : connection_(connection) {}

    // Levels 1 and 2, level first, newest first.
    std::vector<TeamMember> members(std::int64_t member_id);
    std::vector<TeamOrder> orders(std::int64_t member_id);
    // Sets the referrer once. One transaction, so racing changes cannot build a loop: the
    // referrer may be nobody below the member, at any depth, and no frozen or banned account.
    ReferrerChange set_referrer(std::int64_t member_id, std::int64_t referrer_id);

    // In the order they were given, with their progress.
    std::vector<Mission> missions(std::int64_t member_id);
    // Replaces the member's missions (and forgets claims of the old ones); the new ids in order.
    std::optional<std::vector<std::int64_t>> replace_missions(std::int64_t member_id,
                                                              const std::vector<Mission>& list);
    // Checks the goal, records the claim and credits the reward with a ledger entry, all in one
    // transaction; the claim's primary key makes a second one impossible. `reward` is set when
    // claimed.
    MissionClaim claim_mission(std::int64_t member_id, std::int64_t mission_id, std::int64_t now,
                               Micros& reward);

private:
    Connection& connection_;
};

} // namespace zarnel::devserver
