/*
 * Draws the profile tab, the picture chooser and the one-field forms for the phone number and the
 * Telegram name, and sends the changes made there. The pages are built from the session's member
 * and config as they stand at that moment, so a change shows once a page is opened again. A change
 * sent to the server runs as a coroutine with a `Flow`: it asks whether it may send, waits for the
 * answer, reads the member back where needed and then navigates if the flow still may. The session
 * is checked after each wait, since it can end in the meantime. The sound switch is local: it is
 * saved and the profile is opened again.
 */
#include "screens/account/profile.h"

#include "i18n/lang.h"
#include "logic/actions_profile.h"
#include "logic/async.h"
#include "logic/format.h"
#include "logic/json.h"
#include "logic/net.h"
#include "logic/run_config.h"
#include "logic/session.h"
#include "shell/flow.h"
#include "shell/launch.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/draw.h"
#include "ui/icons.h"
#include "ui/images.h"
#include "ui/kit.h"
#include "ui/lazy_list.h"
#include "ui/style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <memory>

namespace zarnel {

namespace {

namespace st {
const ui::ButtonStyle ledger_button{ui::Y, ui::DK, QStringLiteral("file"), 80, 26, 24};
const ui::TextStyle balance{48, ui::DK, true};
} // namespace st

// The avatar on the profile page, and the chooser's preview and grid cells.
constexpr int AVATAR = 120;
constexpr int PREVIEW = 200;
constexpr int CELL = 156;
// Between a grid cell's picture and the edge of its ring.
constexpr int RING_GAP = 10;
// A picture with its ring gap is 156 + 2 * 10 = 176 units wide, so a full row takes 3 * 176 + 2 *
// 24 = 576 units.
constexpr int GRID_COLUMNS = 3;
constexpr int GRID_SPACING = 24;
// The card of menu rows keeps the rows' pressed look clear of its edge.

const QString kProfile = QStringLiteral("profile");
const QString kPicture = QStringLiteral("প্রোফাইল ছবি");
const QString kNotSet = QStringLiteral("সেট করা হয়নি");
const QString kAdd = QStringLiteral("যুক্ত করুন");

// A button with no face of its own; what it shows is laid on it by the caller.
ui::Button* flat_button(const QString& name, ui::Action cb) {
    // The normal and the pressed box are the same, so the feedback for a press has to come from
    // `press_fx`.
    auto* b = new ui::Button(nullptr, ui::sbx(ui::CLR, 0), ui::sbx(ui::CLR, 0));
    b->setAccessibleName(name);
    ui::press_fx(b);
    // The button is also the context of the connection, so the callback goes away with it.
    QObject::connect(b, &QAbstractButton::clicked, b, [cb = std::move(cb)] { cb(); });
    return b;
}

// A round badge of `sz` units in `bg` with `icon` in `fg`, a white edge
// setting it off the picture it sits on.
ui::Panel* round_badge(const QString& icon, int sz, const QColor& bg, const QColor& fg) {
    // A radius of half the side makes the square a circle. The icon takes 11/20 of the side: 22
    // units in a badge of 40, 26 in one of 48, as the division drops the fraction.
    auto* badge = new ui::Panel(nullptr, ui::sbx(bg, sz / 2, Qt::white, 3));
    badge->setFixedSize(ui::px(sz), ui::px(sz));
    auto* l = new QHBoxLayout(badge);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::ico(icon, sz * 11 / 20, fg), 0, Qt::AlignCenter);
    return ui::ig(badge);
}

// `over` in the lower right corner of `under`, both in one cell of `host`.
void with_corner_badge(QWidget* host, QWidget* under, QWidget* over) {
    auto* grid = new QGridLayout(host);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Both widgets go into cell 0, 0, which is what lays one over the other; the badge is added
    // second. `over` may be null, and the picture then stands alone.
    grid->addWidget(ui::ig(under), 0, 0);
    if (over) grid->addWidget(ui::ig(over), 0, 0, Qt::AlignRight | Qt::AlignBottom);
}

// The member's picture, or the upper-cased first letter of the user name on
// the accent yellow.
ui::Panel* member_avatar(const Member& me, int sz) {
    // Everything follows from `sz`: at 120 the corner radius is 60 and the letter size 48, at 200
    // they are 100 and 80.
    return ui::avatar_box(sz, sz / 2, me.avatar, me.initial(), sz * 2 / 5, ui::Y, ui::DK);
}

// One row of a menu card.
struct MenuItem {
    QString key; // the row's object name is "row_" + key
    QString icon;
    QString label;
    ui::Action tap;
    // Shown at the right end of the row, in the colour `rc`: a value, a count or a state. Left
    // empty for rows that have nothing to report.
    QString right = {};
    QColor rc = ui::MUT;
    // Turned off for the rows that lead to no page: the e-mail address and the sound switch.
    bool chev = true;
};

// A caption and a card of rows, a hairline under every row but the last.
void menu_card(ui::Box* col, const QString& caption, const QString& name,
               const QList<MenuItem>& rows) {
    ui::Box* group = ui::vb(col, 16);
    group->setObjectName(QStringLiteral("menu_") + name);
    ui::section(group, caption);
    ui::Card* c = ui::card(group, ui::st::menu_card);
    // The rows touch one another; the hairlines alone divide them.
    c->lay()->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        const MenuItem& r = rows[i];
        ui::Button* b =
            ui::menu_row(c, r.icon, r.label, r.tap, r.right, r.rc, r.chev, i == rows.size() - 1);
        // `settings_card` finds its sound row again by this name, so the prefix and the key must
        // stay in step with it.
        b->setObjectName(QStringLiteral("row_") + r.key);
    }
}

} // namespace

Profile::Profile(ScreenParts parts, Launch& launch, QObject* parent)
    : QObject(parent), p_(parts), launch_(launch) {}

// Builds the cards from top to bottom in the order they appear, and reports the page complete
// last, under the same name it was opened with.
void Profile::profile() {
    // A tab page: no title and no back button.
    ui::Box* col = p_.pages.screen({}, {}, kProfile);
    p_.pages.shows_records();
    identity_card(col);
    balance_card(col);
    more_card(col);
    security_card(col);
    support_card(col);
    settings_card(col);
    ui::cbtn(
        col, QStringLiteral("লগ আউট করুন"), [this] { launch_.logout(); },
        ui::st::destructive.with_icon(QStringLiteral("logout")))
        ->setObjectName(QStringLiteral("logout_btn"));
    const QString footer =
        p_.session.appname() + QStringLiteral(" · v") + QString::fromLatin1(APPV);
    ui::named(ui::lbl(col, footer, ui::st::stamp, Qt::AlignHCenter), QStringLiteral("footer"));
    p_.pages.complete(kProfile);
}

void Profile::identity_card(ui::Box* col) {
    const Member me = p_.session.member();
    ui::Card* c = ui::card(col);
    c->setObjectName(QStringLiteral("identity"));
    ui::Box* row = ui::hb(c, 28);

    ui::Button* avatar = flat_button(i18n::T(kPicture), [this] { p_.nav.go(nav::routes::avatar); });
    avatar->setObjectName(QStringLiteral("avatar_btn"));
    avatar->setFixedSize(ui::px(AVATAR), ui::px(AVATAR));
    with_corner_badge(avatar, member_avatar(me, AVATAR),
                      round_badge(QStringLiteral("plus"), 40, ui::Y, ui::DK));
    row->lay()->addWidget(avatar, 0, Qt::AlignVCenter);

    ui::Box* names = ui::vb(nullptr, 6);
    ui::named(ui::tl(names, me.display_name(), ui::st::figure), QStringLiteral("uname"));
    ui::named(ui::tl(names, mask_email(me.email), ui::st::detail), QStringLiteral("email"));
    const QString uid = json::id_text(me.id);
    const QString uid_text = i18n::Tf(QStringLiteral("ইউআইডি %s"), {uid});
    // The handler needs a widget to copy from, and the guard covers the case that the names column
    // is gone by then. It copies the bare `uid`, not the translated phrase shown on the button.
    QPointer<ui::Box> anchor(names);
    ui::Button* uid_btn = flat_button(uid_text, [anchor, uid] {
        if (anchor) ui::copy(anchor, uid);
    });
    uid_btn->setObjectName(QStringLiteral("uid_btn"));
    auto* l = new QHBoxLayout(uid_btn);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::ig(ui::tl(nullptr, uid_text, ui::st::small_caption)));
    ui::attach(names, uid_btn, Qt::AlignLeft);
    // The names take all the width left beside the avatar, which keeps its fixed size.
    row->lay()->addWidget(names, 1, Qt::AlignVCenter);
}

void Profile::balance_card(ui::Box* col) {
    ui::Card* c = ui::card(col);
    c->setObjectName(QStringLiteral("balance_card"));
    ui::Box* row = ui::hb(c, 20);
    ui::Box* text = ui::vb(nullptr, 6);
    const QString coin = p_.session.config().coin;
    ui::tl(text, i18n::Tf(QStringLiteral("সম্পদ (%s)"), {coin}), ui::st::detail);
    ui::named(ui::tl(text, fmt(p_.session.member().balance), st::balance),
              QStringLiteral("balance"));
    row->lay()->addWidget(text, 1, Qt::AlignVCenter);
    ui::Button* ledger = ui::cbtn(
        nullptr, QStringLiteral("বিবরণ"), [this] { p_.nav.go(nav::routes::ledger); },
        st::ledger_button);
    ledger->setObjectName(QStringLiteral("ledger_btn"));
    // Measured after the button has its text and style, because the size hint depends on both; the
    // 56 units are extra room on top of it.
    ledger->setMinimumWidth(ledger->sizeHint().width() + ui::px(56));
    row->lay()->addWidget(ledger, 0, Qt::AlignVCenter);
}

// The returned callback keeps a reference to `page`, not a copy, so the page must outlive the row
// it is used in. The callers pass the constants of `nav::routes`; a temporary would leave the
// reference dangling.
std::function<void()> Profile::opens(const nav::Page<nav::None>& page) {
    return [this, &page] { p_.nav.go(page); };
}

void Profile::more_card(ui::Box* col) {
    const Member me = p_.session.member();
    const bool no_referrer = me.referrer.isEmpty();
    // With 3 unread the row shows that number and the word for new, in red; with none the text is
    // empty and the right side stays blank.
    const QString unread = me.unread > 0
                               ? i18n::Tf(QStringLiteral("%s নতুন"), {QString::number(me.unread)})
                               : QString();
    menu_card(
        col, QStringLiteral("আরও"), QStringLiteral("more"),
        {
            {"wallets", "wallet", QStringLiteral("আমার ওয়ালেট"), opens(nav::routes::wallets),
             QString::number(me.wallets.size())},
            {"addw", "plus", QStringLiteral("ওয়ালেট যোগ করুন"), opens(nav::routes::addw)},
            {"team", "userplus", QStringLiteral("টিম ও আমন্ত্রণ"), opens(nav::routes::team)},
            {"missions", "gift", QStringLiteral("বোনাস টাস্ক"), opens(nav::routes::missions)},
            {"referrer", "user", QStringLiteral("আমার রেফারকারী"), opens(nav::routes::referrer),
             no_referrer ? kNotSet : me.referrer, no_referrer ? ui::RD : ui::MUT},
            {"notifs", "bell", QStringLiteral("নোটিফিকেশন"), opens(nav::routes::notifs), unread,
             ui::RD},
        });
}

void Profile::security_card(ui::Box* col) {
    const Member me = p_.session.member();
    const MemberConfig::Options opt = p_.session.config().opt;
    // The address is for reading only: it is masked, its tap does nothing and it has no chevron.
    QList<MenuItem> rows{
        {"email", "mail", QStringLiteral("ইমেইল"), ui::noop, mask_email(me.email), ui::MUT, false}};
    // The phone, Telegram and authenticator rows depend on the config's options; the rows after
    // them are added in every case. A missing value shows as a red call to add one.
    if (opt.phone) {
        const bool none = me.phone.isEmpty();
        rows.append({"phone", "task", QStringLiteral("মোবাইল নম্বর"), opens(nav::routes::phone),
                     none ? kAdd : me.phone, none ? ui::RD : ui::MUT});
    }
    // The "@" is put in front for this row alone; `tg_ui` hands the stored name to the form as it
    // is.
    if (opt.telegram) {
        const bool none = me.telegram.isEmpty();
        rows.append({"tg", "link", QStringLiteral("টেলিগ্রাম"), opens(nav::routes::tg),
                     none ? kAdd : QStringLiteral("@") + me.telegram, none ? ui::RD : ui::MUT});
    }
    if (opt.totp)
        rows.append({"totp", "shield", QStringLiteral("গুগল অথেনটিকেটর"), opens(nav::routes::totp),
                     me.totp ? QStringLiteral("যুক্ত আছে") : QStringLiteral("যুক্ত করা হয়নি"),
                     me.totp ? ui::GR : ui::RD});
    // The row tells whether a PIN is set, green for yes and red for no; the PIN itself is not
    // shown.
    rows.append({"pin", "pin", QStringLiteral("লেনদেন পিন"), opens(nav::routes::pin),
                 me.pin_set ? QStringLiteral("সেট করা আছে") : kNotSet,
                 me.pin_set ? ui::GR : ui::RD});
    rows.append({"pass", "lock", QStringLiteral("লগইন পাসওয়ার্ড"), opens(nav::routes::pass)});
    rows.append({"devices", "card", QStringLiteral("ডিভাইস"), opens(nav::routes::devices)});
    menu_card(col, QStringLiteral("নিরাপত্তা"), QStringLiteral("security"), rows);
}

void Profile::support_card(ui::Box* col) {
    QList<MenuItem> rows{
        {"support", "headset", QStringLiteral("গ্রাহক সেবা"), opens(nav::routes::support)},
        {"tickets", "inbox", QStringLiteral("আমার অভিযোগ"), opens(nav::routes::tickets)},
        {"faq", "help", QStringLiteral("সচরাচর জিজ্ঞাসিত প্রশ্ন"), opens(nav::routes::faq)},
    };
    if (p_.session.config().articles)
        rows.append({"articles", "file", QStringLiteral("প্রবন্ধ"), opens(nav::routes::articles)});
    menu_card(col, QStringLiteral("সহায়তা"), QStringLiteral("support"), rows);
}

void Profile::settings_card(ui::Box* col) {
    QList<MenuItem> rows{{"lang", "bars", QStringLiteral("ভাষা"), opens(nav::routes::lang),
                          i18n::native_name(i18n::lang())}};
    // Two switches are at work: `snd_pub` decides whether the row exists at all, and `snd_user` is
    // the person's own choice that the row shows and flips.
    if (p_.session.snd_pub()) {
        const bool on = p_.session.st.snd_user;
        rows.append({"sound", "bell", QStringLiteral("শব্দ"), [this] { toggle_sound(); },
                     on ? QStringLiteral("চালু") : QStringLiteral("বন্ধ"), on ? ui::GR : ui::MUT,
                     false});
    }
    rows.append(
        {"freeze", "alert", QStringLiteral("আমার অ্যাকাউন্ট ব্লক করুন"), opens(nav::routes::freeze)});
    menu_card(col, QStringLiteral("সেটিংস"), QStringLiteral("settings"), rows);
    // The sound row switches the sound: its "On" or "Off" is its state.
    if (auto* sound = col->findChild<ui::Button*>(QStringLiteral("row_sound"))) {
        ui::announce(sound, ui::Role::Toggle, i18n::T(QStringLiteral("শব্দ")));
        ui::set_checked_state(sound, p_.session.st.snd_user);
    }
}

void Profile::toggle_sound() {
    Session& s = p_.session;
    s.st.snd_user = !s.st.snd_user;
    // Saved before the sound plays and the page changes, so the choice is already kept when the
    // profile is drawn again.
    s.save_cfg();
    // Heard only when the sound has just been turned on (and the server allows sounds).
    if (s.st.snd_user && s.snd_pub()) ui::kit_of(&p_.root).play(QStringLiteral("ok"));
    // Opening the profile again is what brings the row's text, colour and announced state up to
    // date.
    p_.nav.go(nav::routes::profile);
}

// ---------------------------------------------------------------- avatar chooser

void Profile::avatar_ui() {
    ui::Box* col = p_.pages.screen(i18n::T(kPicture), kProfile, QStringLiteral("avatar"));
    // Without any pictures on offer the page shows a notice alone, with neither the preview nor
    // the grid.
    if (p_.session.config().avatars.isEmpty()) {
        ui::empty(col, QStringLiteral("user"), QStringLiteral("এখনো কোনো প্রোফাইল ছবি নেই"))
            ->setObjectName(QStringLiteral("no_avatars"));
    } else {
        ui::Card* c = ui::card(col);
        c->setObjectName(QStringLiteral("avatar_preview"));
        ui::attach(c, member_avatar(p_.session.member(), PREVIEW), Qt::AlignHCenter);
        ui::lbl(c, QStringLiteral("পছন্দের ছবিটি বেছে নিন"), ui::st::note, Qt::AlignHCenter);
        avatar_grid(col);
    }
    p_.pages.complete(QStringLiteral("avatar"));
}

void Profile::avatar_grid(ui::Box* col) {
    ui::Card* c = ui::card(col);
    c->setObjectName(QStringLiteral("avatar_choices"));
    // The list calls its builder after this method has returned, so the builder needs records of
    // its own. The shared pointer lets copies of the lambda use one set, and keeps that set
    // unchanged if the session's config is replaced.
    const auto avatars =
        std::make_shared<const proto::LazyRecords<AvatarChoice>>(p_.session.config().avatars);
    // Fixed when the grid is made: rows built later while scrolling mark the same picture as those
    // built first. A new choice shows when the page is opened again.
    const QString current = p_.session.member().avatar_id;
    // Rounds up, so that a partly filled last row counts: 7 pictures give (7 + 2) / 3 = 3 rows, 6
    // give 8 / 3 = 2.
    const int rows = int((avatars->size() + GRID_COLUMNS - 1) / GRID_COLUMNS);
    auto* grid = new ui::LazyList(
        rows, [this, avatars, current](int row) { return avatar_row(*avatars, row, current); },
        GRID_SPACING);
    grid->setObjectName(QStringLiteral("avatar_grid"));
    grid->set_overhang(0);
    // Every row is a ring tall: the page is laid out whole before a row is built.
    grid->set_estimate([](int, int) { return ui::px(CELL + 2 * RING_GAP); });
    ui::attach(c, grid);
}

// Row `row` of the grid: its three pictures, centred, the last row's at the
// columns of those above.
QWidget* Profile::avatar_row(const proto::LazyRecords<AvatarChoice>& avatars, int row,
                             const QString& current) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(ui::px(GRID_SPACING));
    l->addStretch(1);
    // A place left empty is a cell and the gap before it: a layout puts no
    // gap beside an empty space.
    const int hole = ui::px(CELL + 2 * RING_GAP + GRID_SPACING);
    for (int column = 0; column < GRID_COLUMNS; ++column) {
        // The position in the whole list: row 2, column 1 is picture 2 * 3 + 1 = 7. Positions past
        // the end become holes.
        const qsizetype i = qsizetype(row) * GRID_COLUMNS + column;
        if (i < avatars.size())
            l->addWidget(avatar_cell(avatars.at(i), int(i), current));
        else
            l->addSpacing(hole);
    }
    l->addStretch(1);
    return w;
}

ui::Button* Profile::avatar_cell(const AvatarChoice& a, int i, const QString& current) {
    // An entry without an id is never the current one.
    const bool is_current = !a.id.isEmpty() && a.id == current;
    // The handler keeps its own copy of the id, as `a` is only a reference and need not last
    // beyond this call.
    const QString id = a.id;
    // `i` counts from 0 and the spoken name from 1; the number is what tells the cells apart for a
    // screen reader.
    const QString name = i18n::T(kPicture) + QStringLiteral(" ") + QString::number(i + 1);
    ui::Button* cell = flat_button(name, [this, id] { pick_avatar(id); });
    cell->setObjectName(QStringLiteral("avatar_cell"));
    // One picture is chosen at a time: the member's picture is the record.
    p_.flows.sent_by(Intent::of(QStringLiteral("avatar_set")), cell);
    cell->setProperty("avatar_id", id);
    cell->setProperty("current", is_current);
    ui::announce(cell, ui::Role::Choice, name);
    ui::set_checked_state(cell, is_current);
    // The ring is 176 units across with a radius of 88. The margins of 10 on every side leave
    // exactly 156 for the picture, whose own radius is 78, so both circles share a centre.
    const int ring = CELL + 2 * RING_GAP;
    cell->setFixedSize(ui::px(ring), ui::px(ring));
    // The current picture has a thick green rim and a check badge, the others a thin line and no
    // badge. The cell's size is the same in both cases, so the columns stay aligned.
    auto* rim = new ui::Panel(
        nullptr, ui::sbx(ui::CLR, ring / 2, is_current ? ui::GR : ui::LINE, is_current ? 6 : 2));
    rim->setObjectName(QStringLiteral("ring"));
    auto* rl = new QHBoxLayout(rim);
    rl->setContentsMargins(ui::px(RING_GAP), ui::px(RING_GAP), ui::px(RING_GAP), ui::px(RING_GAP));
    rl->addWidget(
        ui::avatar_box(CELL, CELL / 2, a.url, QStringLiteral("?"), 56, ui::FILL, ui::MUT));
    with_corner_badge(cell, rim,
                      is_current ? round_badge(QStringLiteral("check"), 48, ui::GR, Qt::white)
                                 : nullptr);
    return cell;
}

void Profile::pick_avatar(const QString& id) {
    const QString current = p_.session.member().avatar_id;
    // Picking the current picture just goes back, with no request. The test for an empty `current`
    // matters for a member without a picture: an entry without an id would otherwise pass as the
    // one already chosen.
    if (!current.isEmpty() && id == current) return p_.nav.go(nav::routes::profile);
    detach(set_avatar(id));
}

// Takes `id` by value: the coroutine goes on after its caller has returned, and the string it was
// given belongs to a cell that may be deleted during a wait.
QCoro::Task<> Profile::set_avatar(QString id) {
    Flow flow = p_.flows.on_page(this, p_.root.page());
    // The same intent that `avatar_cell` ties to its buttons; the two must be spelled alike. On a
    // false answer nothing is sent.
    if (!flow.sends(Intent::of(QStringLiteral("avatar_set")))) co_return;
    const proto::Outcome r = co_await flow.wait(proto::avatar_set(p_.net, id));
    // If the session ended during the wait, the answer is dropped without a toast, a re-read or a
    // change of page.
    if (!flow.session()) co_return;
    if (!r.ok) ui::toast(&p_.root, r.error_text());
    // Either way the member's records are read back: a refused choice shows
    // the server's current one. The toast and the page follow whatever the
    // re-read gives.
    const bool fresh = co_await flow.reread();
    // The re-read was another wait, so the earlier check no longer holds.
    if (!flow.session()) co_return;
    Q_UNUSED(fresh);
    if (!r.ok) {
        // Opens the chooser again after a refusal, so that its preview and rings are drawn from
        // the records just read.
        if (flow.opens()) p_.nav.go(nav::routes::avatar);
        co_return;
    }
    ui::toast(&p_.root, QStringLiteral("প্রোফাইল ছবি পরিবর্তন হয়েছে"), true);
    // The toast above appears wherever the person is by now, but the page changes only if the flow
    // may still open one.
    if (flow.opens()) p_.nav.go(nav::routes::profile);
}

// ---------------------------------------------------------------- personal details

void Profile::phone_ui() {
    // The route text is also the second part of the save button's intent, so it must match the one
    // `save_profile` builds for the same field.
    detail_page(QStringLiteral("phone"), QStringLiteral("মোবাইল নম্বর"),
                QStringLiteral("01XXXXXXXXX"), p_.session.member().phone, true);
}

void Profile::tg_ui() {
    detail_page(QStringLiteral("tg"), QStringLiteral("টেলিগ্রাম"), QStringLiteral("@username"),
                p_.session.member().telegram, false);
}

// One form for both details: `phone` selects the label, the keyboard and the field to be changed,
// and `text` is the stored value the entry starts with.
void Profile::detail_page(const QString& route, const QString& title, const QString& placeholder,
                          const QString& text, bool phone) {
    ui::Box* col = p_.pages.screen(i18n::T(title), kProfile, route);
    ui::Card* c = ui::card(col);
    const QString label = phone ? title : QStringLiteral("টেলিগ্রাম ইউজারনেম");
    QLineEdit* entry = ui::named(
        ui::field(c, label, placeholder, false, text, phone ? ui::Kb::Phone : ui::Kb::Text),
        QStringLiteral("detail"));
    // The mobile number's label repeats the page title just read: a screen
    // reader hears the field with the form it takes instead.
    if (label == title)
        entry->setAccessibleName(i18n::T(label) + QStringLiteral(", ") + i18n::T(placeholder));
    const proto::ProfileChange::Field field =
        phone ? proto::ProfileChange::Field::Phone : proto::ProfileChange::Field::Telegram;
    // The save handler reads the entry when tapped, not now, and does nothing if the entry has
    // been deleted by then.
    const QPointer<QLineEdit> typed(entry);
    ui::Button* save = ui::cbtn(
        col, QStringLiteral("সেভ করুন"),
        [this, typed, field] {
            // Outer spaces are cut before sending. An emptied entry goes out as an empty text:
            // there is no check here, and the server's answer decides.
            if (typed) detach(save_profile(proto::ProfileChange{field, typed->text().trimmed()}));
        },
        ui::st::save);
    save->setObjectName(QStringLiteral("save_btn"));
    p_.flows.sent_by(Intent::of(QStringLiteral("profile_update"), route), save);
    ui::chain_fields({entry}, save);
    p_.pages.complete(route);
}

QCoro::Task<> Profile::save_profile(proto::ProfileChange change) {
    // The field alone tells which form this came from, so the caller need not pass the route as
    // well.
    const bool phone = change.field == proto::ProfileChange::Field::Phone;
    Flow flow = p_.flows.on_page(this, p_.root.page());
    // Has to equal the intent given to `sent_by` in `detail_page`, whose second part is the route:
    // "phone" or "tg".
    const Intent intent = Intent::of(QStringLiteral("profile_update"),
                                     phone ? QStringLiteral("phone") : QStringLiteral("tg"));
    if (!flow.sends(intent)) co_return;
    const proto::Outcome r = co_await flow.wait(proto::profile_update(p_.net, change));
    if (!flow.session()) co_return;
    // Unlike a refused picture, a refused detail causes no re-read and no navigation, since
    // opening the page again would replace the typed text with the stored one.
    if (!r.ok) {
        // The page stays, with what was typed.
        ui::toast(&p_.root, r.error_text());
        co_return;
    }
    // Waited for before the profile is opened, because its rows are drawn from the member's
    // records. The result is not used: the save itself has succeeded, so the toast and the page
    // follow either way.
    const bool fresh = co_await flow.reread();
    if (!flow.session()) co_return;
    Q_UNUSED(fresh);
    ui::toast(&p_.root, QStringLiteral("সেভ হয়েছে"), true);
    if (flow.opens()) p_.nav.go(nav::routes::profile);
}

} // namespace zarnel
