#include "screens/account/devices.h"

#include "logic/actions_security.h"
#include "logic/async.h"
#include "logic/format.h"
#include "logic/net.h"
#include "logic/session.h"
#include "shell/flow.h"
#include "shell/kept_answer.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/lazy_list.h"
#include "ui/style.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <utility>

namespace zarnel {

namespace {

namespace st {
const ui::TextStyle account_email{26, ui::DK, true};
const ui::TextStyle ip_heading{27, ui::DK, true};
const ui::TextStyle ip_count{26, ui::DK, true};
} // namespace st

const QString ROUTE = QStringLiteral("devices");

// The administrators' block is for the operators' own eyes and is written in
// English only; none of its texts is a translation key.
ui::Label* muted_line(QWidget* parent, const QString& t) {
    return ui::named(ui::lbl(parent, t, ui::st::caption), QStringLiteral("account_line"));
}

// A list of `n` rows built by `build`, `sep` units apart, in `parent`: the
// block's lists of groups, accounts and wallets, of any length.
template <class Build>
ui::LazyList* lines_list(QWidget* parent, qsizetype n, int sep, Build build) {
    auto* list = new ui::LazyList(int(n), std::move(build), sep);
    // Lines and dividers cast no shadow.
    list->set_overhang(0);
    ui::attach(parent, list);
    return list;
}

// The muted lines under an account's e-mail, its wallets last.
void account_lines(ui::Box* box, const proto::DeviceAccount& a) {
    muted_line(box, QStringLiteral("UID: ") + a.id);
    muted_line(box, QStringLiteral("Balance: $") + a.balance + QStringLiteral("    Orders done: ") +
                        a.orders);
    muted_line(box, QStringLiteral("Status: ") + a.status_word() + QStringLiteral("    Joined: ") +
                        tm(a.created));
    muted_line(box, QStringLiteral("Registered IP: ") + a.reg_ip + QStringLiteral("    Last IP: ") +
                        a.last_ip);
    muted_line(box, QStringLiteral("Last seen: ") + tm(a.last_seen) +
                        QStringLiteral("    On this IP: ") + a.times_here +
                        QStringLiteral(" times"));
    if (!a.dev.isEmpty()) muted_line(box, QStringLiteral("Phone: ") + a.dev);
    if (!a.ref_email.isEmpty()) muted_line(box, QStringLiteral("Invited by: ") + a.ref_email);
    if (a.wallets.isEmpty()) return;
    lines_list(box, a.wallets.size(), 6, [wallets = a.wallets](int i) -> QWidget* {
        const proto::DeviceWallet w = wallets.at(i);
        return ui::break_anywhere(muted_line(nullptr, QStringLiteral("Wallet ") + w.type +
                                                          QStringLiteral(": ") + w.address));
    });
}

// One account of a group: a divider, then its e-mail and its lines.
QWidget* account_rows(const proto::DeviceAccount& a, bool self) {
    ui::Box* row = ui::vb(nullptr, ui::CARD_SPACING);
    ui::hline(row);
    ui::Box* box = ui::named(ui::vb(row, 6), QStringLiteral("admin_account"));
    box->setProperty("account_id", a.id);
    const QString email = self ? a.email + QStringLiteral("   (this account)") : a.email;
    ui::named(ui::break_anywhere(ui::lbl(box, email, st::account_email)),
              QStringLiteral("account_email"));
    account_lines(box, a);
    return row;
}

QWidget* group_card(const proto::IpGroup& g,
                    const std::shared_ptr<const proto::AdminDevicesReply>& r) {
    ui::Card* c = ui::card(nullptr);
    c->setObjectName(QStringLiteral("ip_group"));
    ui::named(ui::break_anywhere(ui::lbl(c, QStringLiteral("IP  ") + g.ip, st::ip_heading)),
              QStringLiteral("ip_heading"));
    ui::named(ui::lbl(c, QStringLiteral("%1 account(s) on this IP").arg(g.count),
                      st::ip_count.in(g.count > 1 ? ui::RD : ui::GR)),
              QStringLiteral("ip_count"));
    if (!g.accounts.isEmpty())
        lines_list(c, g.accounts.size(), ui::CARD_SPACING, [accounts = g.accounts, r](int i) {
            const proto::DeviceAccount a = accounts.at(i);
            return account_rows(a, r->is_self(a));
        });
    return c;
}

} // namespace

Devices::Devices(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

void Devices::devices_ui() {
    ui::Box* col = p_.pages.screen(QStringLiteral("ডিভাইস"), QStringLiteral("profile"), ROUTE);
    ui::Card* c = ui::card(col);
    c->setObjectName(QStringLiteral("this_device"));
    ui::Box* row = ui::hb(c, 22);
    ui::attach(row, ui::ico(QStringLiteral("card"), 56, ui::BL), Qt::AlignVCenter);
    ui::Box* texts = ui::vb(row, 4);
    row->lay()->setStretchFactor(texts, 1);
    ui::tl(texts, QStringLiteral("এই ডিভাইস"), ui::st::caption);
    ui::lbl(texts, QStringLiteral("আপনি এখন এই ডিভাইসে লগইন করা আছেন"), ui::st::item_title);
    ui::lbl(
        col,
        QStringLiteral(
            "অন্য কোনো ফোনে বা জায়গায় আপনার অ্যাকাউন্ট খোলা থাকলে সেগুলো থেকে লগআউট করতে পারেন। এই ডিভাইস লগইন থাকবে।"),
        ui::st::note)
        ->setObjectName(QStringLiteral("devices_note"));
    // No confirmation: this device stays signed in, so nothing is lost.
    ui::Button* logout_all = ui::cbtn(
        col, QStringLiteral("অন্য সব ডিভাইস থেকে লগআউট"), [this] { detach(do_logout_all()); },
        ui::st::destructive.with_icon(QStringLiteral("logout")));
    logout_all->setObjectName(QStringLiteral("logout_all_btn"));
    p_.flows.sent_by(Intent::of(QStringLiteral("logout_all")), logout_all);
    if (p_.session.member().is_admin)
        admin_devices_block(col); // pictured once its answer is shown
    else
        p_.pages.complete(ROUTE);
}

QCoro::Task<> Devices::do_logout_all() {
    Flow flow = p_.flows.stays(this, p_.root.page());
    if (!flow.sends(Intent::of(QStringLiteral("logout_all")))) co_return;
    const proto::LogoutAllReply r = co_await flow.wait(proto::logout_all(p_.net));
    if (!flow.session()) co_return;
    if (!r.outcome.ok) {
        ui::toast(&p_.root, r.outcome.error_text());
        co_return;
    }
    // The old token ended with the others: the session goes on with the new
    // one, whatever page shows now. (An answer without one leaves the old,
    // which the server's next answer ends.)
    if (!r.token.isEmpty()) p_.session.renew_token(r.token);
    ui::toast(&p_.root, QStringLiteral("অন্য সব ডিভাইস থেকে লগআউট হয়েছে"), true);
}

void Devices::admin_devices_block(ui::Box* col) {
    ui::section(col, QStringLiteral("ADMIN ONLY - accounts on the same IP"))
        ->setObjectName(QStringLiteral("admin_caption"));
    ui::Box* block = ui::named(ui::vb(col, PAGE_SPACING), QStringLiteral("admin_block"));
    ui::Card* c = ui::card(block);
    ui::named(ui::lbl(c, QStringLiteral("Loading..."), ui::st::note),
              QStringLiteral("admin_loading"));
    detach(fill_admin(block));
}

QCoro::Task<> Devices::fill_admin(ui::Box* block) {
    Flow flow = p_.flows.on_page(this, block);
    const std::optional<proto::AdminDevicesReply> r =
        co_await flow.wait(kept_answer<proto::AdminDevicesReply>(
            p_.nav, flow, std::bind_front(proto::admin_devices, std::ref(p_.net))));
    if (!r || !flow.page()) co_return;
    show_admin(block, *r);
    p_.pages.complete(ROUTE);
}

void Devices::show_admin(ui::Box* block, const proto::AdminDevicesReply& r) {
    // A widget may take a sibling with it (a card's shadow), so each is checked before it goes.
    QList<QPointer<QWidget>> old;
    for (QWidget* w : block->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        old.append(w);
    for (const QPointer<QWidget>& w : old)
        delete w.data();
    if (!r.outcome.ok) {
        ui::Card* c = ui::card(block);
        const QString error = r.outcome.error.isEmpty() ? QStringLiteral("error") : r.outcome.error;
        // Shown in place of the block, after the page: read out as it comes.
        ui::alert(ui::named(ui::lbl(c, error, ui::st::warning), QStringLiteral("admin_error")));
        return;
    }
    ui::Card* summary = ui::card(block);
    summary->setObjectName(QStringLiteral("admin_summary"));
    ui::named(
        ui::lbl(
            summary,
            QStringLiteral(
                "%1 of %2 accounts have an IP recorded so far (it fills in as people open the app).")
                .arg(r.tracked)
                .arg(r.total),
            ui::st::caption),
        QStringLiteral("admin_tracked"));
    if (r.ips.isEmpty()) {
        ui::named(
            ui::lbl(
                summary,
                QStringLiteral(
                    "No IP recorded for this account yet - open it again after the user used the app."),
                ui::st::caption),
            QStringLiteral("admin_no_ip"));
        return;
    }
    const auto reply = std::make_shared<const proto::AdminDevicesReply>(r);
    auto* groups = new ui::LazyList(
        int(r.ips.size()), [reply](int i) { return group_card(reply->ips.at(i), reply); },
        PAGE_SPACING);
    groups->setObjectName(QStringLiteral("ip_groups"));
    ui::attach_list(block, groups);
}

} // namespace zarnel
