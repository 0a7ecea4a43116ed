#include "screens/team/missions.h"

#include "i18n/lang.h"
#include "logic/actions_missions.h"
#include "logic/async.h"
#include "logic/clock.h"
#include "logic/format.h"
#include "logic/json.h"
#include "logic/net.h"
#include "shell/flow.h"
#include "shell/kept_answer.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/lazy_list.h"
#include "ui/style.h"

#include <QHBoxLayout>
#include <functional>
#include <memory>

namespace zarnel {

namespace {

namespace st {
const ui::CardStyle claimed_mission{ui::GRL, 30};
const ui::TextStyle mission_days{24, ui::AM, true};
const ui::TextStyle claimed_note{25, ui::GR, true};
const ui::TextStyle expired_note{25, ui::RD, true};
} // namespace st

QString state_name(proto::Mission::State s) {
    switch (s) {
    case proto::Mission::State::Claimed:
        return QStringLiteral("claimed");
    case proto::Mission::State::Expired:
        return QStringLiteral("expired");
    case proto::Mission::State::Ready:
        return QStringLiteral("ready");
    case proto::Mission::State::InProgress:
        break;
    }
    return QStringLiteral("in_progress");
}

ui::Panel* icon_tile(const QString& icon, const QColor& wash, const QColor& tint) {
    constexpr int SIZE = 84;
    auto* tile = new ui::Panel(nullptr, ui::sb(wash, 26));
    tile->setObjectName(QStringLiteral("tile"));
    tile->setProperty("icon", icon);
    tile->setFixedSize(ui::px(SIZE), ui::px(SIZE));
    auto* l = new QHBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::ico(icon, SIZE / 2, tint), 0, Qt::AlignCenter);
    return ui::ig(tile);
}

} // namespace

Missions::Missions(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

void Missions::missions_ui() {
    ui::Box* col = p_.pages.route_page(QStringLiteral("missions"));
    ui::loading(col);
    detach(fill(col));
}

QCoro::Task<> Missions::fill(ui::Box* col) {
    Flow flow = p_.flows.on_page(this, col);
    const std::optional<proto::MissionsReply> r =
        co_await flow.wait(kept_answer<proto::MissionsReply>(
            p_.nav, flow, std::bind_front(proto::missions, std::ref(p_.net))));
    if (!r || !flow.page()) co_return;
    ui::drop_skeleton(col);
    show_list(col, *r);
    p_.pages.complete(QStringLiteral("missions"));
}

void Missions::show_list(ui::Box* col, const proto::MissionsReply& r) {
    if (!r.outcome.ok) {
        ui::toast(&p_.root, r.outcome.error_text());
        return;
    }
    if (r.missions.isEmpty()) {
        ui::empty(col, QStringLiteral("gift"), QStringLiteral("এখন কোনো বোনাস টাস্ক নেই"))
            ->setObjectName(QStringLiteral("no_missions"));
        return;
    }
    ui::lbl(col, QStringLiteral("টাস্ক সম্পন্ন করুন, রিওয়ার্ড ব্যালেন্সে যোগ হবে।"), ui::st::note)
        ->setObjectName(QStringLiteral("missions_line"));
    const auto missions = std::make_shared<const QList<proto::Mission>>(r.missions);
    ui::attach_list(col, new ui::LazyList(
                             int(missions->size()),
                             [this, missions](int i) { return mission_card(missions->at(i)); },
                             PAGE_SPACING));
}

QWidget* Missions::mission_card(const proto::Mission& m) {
    const proto::Mission::State state = m.state();
    const bool claimed = state == proto::Mission::State::Claimed;
    ui::Card* c = ui::card(nullptr, claimed ? st::claimed_mission : ui::st::roomy_card);
    c->setObjectName(QStringLiteral("mission_card"));
    c->setProperty("mission_id", json::id_text(m.id));
    c->setProperty("state", state_name(state));

    ui::Box* head = ui::hb(c, 20);
    ui::attach(head,
               claimed ? icon_tile(QStringLiteral("check"), ui::GRL, ui::GR)
                       : icon_tile(QStringLiteral("gift"), ui::AMBER_WASH, ui::AM),
               Qt::AlignTop);
    ui::Box* names = ui::vb(head, 6);
    head->lay()->setStretchFactor(names, 1);
    ui::named(ui::lbl(names, m.title, ui::st::list_title), QStringLiteral("mission_title"));
    if (!m.desc.isEmpty())
        ui::named(ui::lbl(names, m.desc, ui::st::caption), QStringLiteral("mission_desc"));
    ui::named(ui::chip(head, QStringLiteral("+$") + fmt(m.reward), claimed ? ui::GR : ui::AM),
              QStringLiteral("mission_reward"));

    ui::named(ui::thin_bar(c, m.shown_progress(), m.target, ui::GR), QStringLiteral("mission_bar"))
        ->setAccessibleName(m.progress_text());

    ui::Box* line = ui::hb(c, 12);
    ui::named(ui::tl(line, m.progress_text(), ui::st::caption), QStringLiteral("mission_progress"));
    ui::fill_h(ui::gap(line, 0));
    if (m.shows_days_left()) {
        // The end is the server's time: counted on its clock.
        const qint64 days = proto::days_left(m.expires, p_.clock.server_now());
        ui::named(ui::tl(line, i18n::Tf(QStringLiteral("বাকি %s দিন"), {QString::number(days)}),
                         st::mission_days),
                  QStringLiteral("mission_days"));
    }

    switch (state) {
    case proto::Mission::State::Claimed:
        ui::named(ui::tl(c, QStringLiteral("রিওয়ার্ড নেওয়া হয়েছে ✓"), st::claimed_note),
                  QStringLiteral("mission_footer"));
        break;
    case proto::Mission::State::Expired:
        ui::named(ui::tl(c, QStringLiteral("মেয়াদ শেষ"), st::expired_note),
                  QStringLiteral("mission_footer"));
        break;
    case proto::Mission::State::Ready: {
        const QJsonValue id = m.id;
        ui::Button* claim = ui::cbtn(
            c, QStringLiteral("রিওয়ার্ড ক্লেইম করুন"), [this, id] { detach(claim_mission(id)); },
            ui::st::card_action.with_icon(QStringLiteral("gift")));
        claim->setObjectName(QStringLiteral("claim_btn"));
        p_.flows.sent_by(Intent::of(QStringLiteral("mission_claim"), id), claim);
        break;
    }
    case proto::Mission::State::InProgress:
        break;
    }
    return c;
}

QCoro::Task<> Missions::claim_mission(QJsonValue id) {
    // Whatever page shows when the reward is paid, the list is built again
    // from the server.
    Flow flow = p_.flows.unguarded(this);
    if (!flow.sends(Intent::of(QStringLiteral("mission_claim"), id))) co_return;
    const proto::MissionClaimReply r = co_await flow.wait(proto::mission_claim(p_.net, id));
    if (!flow.session()) co_return;
    if (!r.outcome.ok) {
        ui::toast(&p_.root, r.outcome.error_text());
        co_return;
    }
    // The balance on the next pages shows the reward.
    const bool fresh = co_await flow.reread();
    if (!flow.session()) co_return;
    Q_UNUSED(fresh);
    ui::celebrate(&p_.root, QStringLiteral("অভিনন্দন!"),
                  i18n::Tf(QStringLiteral("$%s আপনার ব্যালেন্সে যোগ হয়েছে।"), {fmt(r.reward)}));
    if (flow.opens()) p_.nav.go(nav::routes::missions);
}

} // namespace zarnel
