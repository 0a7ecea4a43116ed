/*
 * Shows two pages of cards taken from the member's configuration, and an inbox fetched from the
 * server. The card pages share one builder and are complete as soon as it returns. The inbox
 * starts with a loading placeholder; a detached coroutine then waits for the answer, swaps the
 * placeholder for the list and settles the unread count. If the member leaves during that wait,
 * the coroutine ends without touching the page or the count.
 */
#include "screens/support/help.h"

#include "i18n/lang.h"
#include "logic/actions_notifs.h"
#include "logic/async.h"
#include "logic/format.h"
#include "logic/json.h"
#include "logic/net.h"
#include "logic/session.h"
#include "shell/flow.h"
#include "shell/kept_answer.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/access.h"
#include "ui/accordion.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/lazy_list.h"
#include "ui/long_text.h"
#include "ui/style.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <functional>
#include <memory>

namespace zarnel {

namespace {

const QString kProfile = QStringLiteral("profile");

ui::Panel* bell_tile() {
    // The corner value and the icon size both follow from SIZE, 42 for a tile of 84, so the tile
    // keeps its proportions when SIZE changes.
    constexpr int SIZE = 84;
    auto* tile = new ui::Panel(nullptr, ui::sb(ui::YL, SIZE / 2));
    tile->setObjectName(QStringLiteral("tile"));
    tile->setFixedSize(ui::px(SIZE), ui::px(SIZE));
    auto* l = new QHBoxLayout(tile);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::ico(QStringLiteral("bell"), SIZE / 2, ui::YD), 0, Qt::AlignCenter);
    return ui::ig(tile);
}

} // namespace

Help::Help(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

void Help::faq_ui() {
    cards_page(QStringLiteral("faq"), QStringLiteral("সচরাচর জিজ্ঞাসিত প্রশ্ন"), QStringLiteral("faq"),
               QStringLiteral("q"), QStringLiteral("a"), QStringLiteral("help"),
               QStringLiteral("এখনো কোনো প্রশ্ন যোগ করা হয়নি"));
}

void Help::articles_ui() {
    cards_page(QStringLiteral("articles"), QStringLiteral("প্রবন্ধ"), QStringLiteral("articles"),
               QStringLiteral("title"), QStringLiteral("body"), QStringLiteral("file"),
               QStringLiteral("এখনো কোনো প্রবন্ধ নেই"));
}

// `route` names the page, while `key` picks the list and names the empty state, as in "no_faq".
// Any key other than "faq" selects the articles, so a third kind of page needs its own case here.
void Help::cards_page(const QString& route, const QString& title, const QString& key,
                      const QString& head_key, const QString& hidden_key, const QString& icon,
                      const QString& none) {
    // Both pages lead back to the profile, where their rows are.
    ui::Box* col = p_.pages.screen(i18n::T(title), kProfile, route);
    const MemberConfig cfg = p_.session.config();
    const proto::LazyRecords<proto::Record> items =
        key == QLatin1String("faq") ? cfg.faq_items : cfg.article_items;
    if (items.isEmpty())
        ui::empty(col, icon, none)->setObjectName(QStringLiteral("no_") + key);
    else
        ui::accordion(col, items, head_key, hidden_key, PAGE_SPACING);
    p_.pages.complete(route);
}

void Help::notifs() {
    ui::Box* col =
        p_.pages.screen(i18n::T(QStringLiteral("নোটিফিকেশন")), kProfile, QStringLiteral("notifs"));
    ui::loading(col);
    // Returns with the placeholder showing; fill_inbox reports the page complete later.
    detach(fill_inbox(col));
}

QCoro::Task<> Help::fill_inbox(ui::Box* col) {
    Flow flow = p_.flows.on_page(this, col);
    // Drawn again from the list already seen: notices counted since are not on it.
    const bool drawn_again = p_.nav.kept<KeptAnswer<proto::NotifsReply>>().reply.has_value();
    // drawn_again is read ahead of this wait because it must tell whether an answer was kept
    // before this visit asked for one. std::ref binds the shared Net itself, where std::bind_front
    // would otherwise store a copy.
    const std::optional<proto::NotifsReply> r = co_await flow.wait(kept_answer<proto::NotifsReply>(
        p_.nav, flow, std::bind_front(proto::notifs, std::ref(p_.net))));
    // Left before the answer: the member has not seen the list, so the count stays.
    if (!r || !flow.page()) co_return;
    // The list goes into the same column, so the placeholder has to leave first.
    ui::drop_skeleton(col);
    // Seen, whatever the answer: the next live-notice poll sets it again.
    if (!drawn_again) p_.session.clear_unread();
    show_inbox(col, *r);
    // Reached for an empty or failed answer too, but not when the page was left.
    p_.pages.complete(QStringLiteral("notifs"));
}

void Help::show_inbox(ui::Box* col, const proto::NotifsReply& r) {
    if (r.notifs.isEmpty()) {
        // A failure shows as an empty inbox, without a toast.
        ui::empty(col, QStringLiteral("bell"), QStringLiteral("কোনো নোটিফিকেশন নেই"))
            ->setObjectName(QStringLiteral("no_notifs"));
        return;
    }
    // `r` belongs to the coroutine in fill_inbox, which ends soon after this call, while cards may
    // be built later. The builder therefore shares ownership of its own copy of the records. It
    // also holds `this`, so Help must outlive the list.
    const auto shown = std::make_shared<const proto::LazyRecords<proto::Notif>>(r.notifs);
    ui::attach_list(col,
                    new ui::LazyList(
                        int(shown->size()),
                        [this, shown](int i) { return notif_card(shown->at(i)); }, PAGE_SPACING));
}

// Builds the card without a parent, for the list that asked for it to take over.
QWidget* Help::notif_card(const proto::Notif& n) {
    ui::Card* c = ui::card(nullptr, ui::st::list_card);
    c->setObjectName(QStringLiteral("notif_card"));
    ui::Box* row = ui::hb(c, 22);
    row->lay()->addWidget(bell_tile(), 0, Qt::AlignTop);
    ui::Box* text = ui::vb(nullptr, 6);
    ui::named(ui::lbl(text, n.title, ui::st::item_title), QStringLiteral("notif_title"));
    ui::named(ui::long_text(text, n.body, ui::st::detail), QStringLiteral("notif_body"));
    ui::named(ui::tl(text, tm(n.t), ui::st::hint_fine), QStringLiteral("notif_time"));
    row->lay()->addWidget(text, 1);
    // `read` is optional and has three cases: true is said as read, false as unread, and a notice
    // without the flag says neither. The test must stay ahead of the dereference, which is
    // undefined on an empty optional.
    if (n.read)
        ui::also_said(c, i18n::T(*n.read ? QStringLiteral("পঠিত") : QStringLiteral("অপঠিত")));
    return c;
}

void add_help_routes(const ScreenParts& parts) {
    // One Help serves all three routes, and as a child of the navigator it stays valid for the
    // pointers captured below.
    auto* help = new Help(parts, &parts.nav);
    parts.nav.add(nav::routes::faq, [help] { help->faq_ui(); });
    parts.nav.add(nav::routes::articles, [help] { help->articles_ui(); });
    parts.nav.add(nav::routes::notifs, [help] { help->notifs(); });
}

} // namespace zarnel
