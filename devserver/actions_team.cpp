// The referral team, naming one's referrer, and missions.
#include "action_handlers.h"
#include "bounded_list.h"
#include "team_rules.h"

#include <map>

namespace zarnel::devserver {

namespace {

constexpr std::int64_t kDaySeconds = 24 * 3600;

Micros commission(const TeamRules& rules, const TeamOrder& order) {
    return commission_of(order.amount, order.level == 1 ? rules.rates.l1 : rules.rates.l2);
}

struct MemberFigures {
    Micros bought = 0;
    Micros commission = 0;
    std::int64_t orders = 0;
};

std::map<std::int64_t, MemberFigures> figures_by_member(const std::vector<TeamOrder>& orders,
                                                        const TeamRules& rules) {
    std::map<std::int64_t, MemberFigures> figures;
    for (const TeamOrder& o : orders) {
        MemberFigures& f = figures[o.member_id];
        f.bought += o.amount;
        f.commission += commission(rules, o);
        ++f.orders;
    }
    return figures;
}

// Counts go out as whole numbers, volumes as dollars.
json mission_amount(const Mission& m, std::int64_t value) {
    return m.type == "volume" ? json(from_micros(value)) : json(value);
}

} // namespace

json action_team(ActionContext& ctx, const json&) {
    const Member& member = ctx.me();
    const TeamRules rules = team_rules(ctx.scenario);
    const auto team = ctx.db.team.members(member.id);
    const auto orders = ctx.db.team.orders(member.id);
    const auto figures = figures_by_member(orders, rules);

    std::int64_t count[3] = {0, 0, 0};
    std::int64_t active[3] = {0, 0, 0};
    for (const TeamMember& t : team) {
        ++count[t.level];
        const auto f = figures.find(t.id);
        if (f != figures.end() && f->second.bought >= rules.min_active) ++active[t.level];
    }
    const std::int64_t today_start = ctx.now - ctx.now % kDaySeconds;
    const std::int64_t yesterday_start = today_start - kDaySeconds;
    Micros total = 0, today = 0, yesterday = 0;
    std::int64_t today_orders = 0, yesterday_orders = 0;
    for (const TeamOrder& o : orders) {
        const Micros c = commission(rules, o);
        total += c;
        if (o.t >= today_start) {
            today += c;
            ++today_orders;
        } else if (o.t >= yesterday_start) {
            yesterday += c;
            ++yesterday_orders;
        }
    }
    return ok_reply({
        {"total", from_micros(total)},
        {"l1", count[1]},
        {"l2", count[2]},
        {"invite", member.invite},
        {"link", ctx.site_url + "/r/" + member.invite},
        {"active",
         {{"total", active[1] + active[2]},
          {"l1", active[1]},
          {"l2", active[2]},
          {"min", from_micros(rules.min_active)}}},
        {"today_orders", today_orders},
        {"today", from_micros(today)},
        {"yesterday_orders", yesterday_orders},
        {"yesterday", from_micros(yesterday)},
        {"orders", static_cast<std::int64_t>(orders.size())},
        {"rates", {{"l1", rules.rates.l1}, {"l2", rules.rates.l2}}},
    });
}

json action_team_list(ActionContext& ctx, const json&) {
    const Member& member = ctx.me();
    const TeamRules rules = team_rules(ctx.scenario);
    const auto figures = figures_by_member(ctx.db.team.orders(member.id), rules);
    const auto member_json = [&](const TeamMember& t) {
        const auto found = figures.find(t.id);
        const MemberFigures f = found == figures.end() ? MemberFigures{} : found->second;
        return json{
            {"name", t.email.substr(0, t.email.find('@'))},
            {"email", t.email},
            {"uid", std::to_string(t.id)},
            {"level", t.level},
            {"joined", t.joined},
            {"commission", from_micros(f.commission)},
            {"orders", f.orders},
            {"bought", from_micros(f.bought)},
            {"active", f.bought >= rules.min_active},
        };
    };
    return ok_reply({{"members", newest_that_fit(ctx.db.team.members(member.id), member_json)},
                     {"min_active", from_micros(rules.min_active)},
                     {"show_active", true}});
}

json action_set_referrer(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    const auto field = fields.find("code");
    if (field != fields.end() && !field->is_string())
        return error_reply("The invite code must be text");
    const std::string code = trimmed(text_field(fields, "code"));
    if (code.empty()) return error_reply("Enter the invite code");
    if (member.referrer_id != 0) return error_reply("Your referrer is already set");
    const auto referrer = ctx.db.members.by_invite(code);
    if (!referrer) return error_reply("Invalid invite code");
    switch (ctx.db.team.set_referrer(member.id, referrer->id)) {
    case ReferrerChange::set:
        return ok_reply({{"referrer", referrer->email}});
    case ReferrerChange::already_set:
        return error_reply("Your referrer is already set");
    case ReferrerChange::self:
        return error_reply("You cannot be your own referrer");
    case ReferrerChange::in_team:
        return error_reply("A member of your team cannot be your referrer");
    case ReferrerChange::blocked: // told apart from a wrong code by nobody but its owner
        return error_reply("Invalid invite code");
    case ReferrerChange::failed:
        break;
    }
    return error_reply("The referrer could not be set, please try again");
}

json action_missions(ActionContext& ctx, const json&) {
    const Member& member = ctx.me();
    json list = json::array();
    for (const Mission& m : ctx.db.team.missions(member.id)) {
        const bool expired = mission_expired(m, ctx.now);
        list.push_back({
            {"id", m.id},
            {"title", m.title},
            {"desc", m.desc},
            {"reward", from_micros(m.reward)},
            {"type", m.type},
            {"target", mission_amount(m, m.target)},
            {"progress", mission_amount(m, m.progress)},
            {"expires", m.expires},
            {"claimed", m.claimed},
            {"expired", expired},
            {"ready", !m.claimed && !expired && m.progress >= m.target},
        });
    }
    return ok_reply({{"missions", std::move(list)}});
}

json action_mission_claim(ActionContext& ctx, const json& fields) {
    const Member& member = ctx.me();
    if (!fields.contains("id")) return error_reply("Choose a mission");
    const std::int64_t id = id_field(fields);
    if (id <= 0) return error_reply("The mission id must be a whole number");
    Micros reward = 0;
    switch (ctx.db.team.claim_mission(member.id, id, ctx.now, reward)) {
    case MissionClaim::claimed:
        return ok_reply({{"reward", from_micros(reward)}});
    case MissionClaim::not_found:
        return error_reply("Mission not found");
    case MissionClaim::already_claimed:
        return error_reply("This reward has already been claimed");
    case MissionClaim::expired:
        return error_reply("This mission has expired");
    case MissionClaim::not_ready:
        return error_reply("This mission is not complete yet");
    case MissionClaim::failed:
        break;
    }
    return error_reply("The reward could not be added, please try again");
}

} // namespace zarnel::devserver
