#include "screens/team/invite.h"

#include "i18n/lang.h"
#include "logic/actions_team.h"
#include "logic/async.h"
#include "logic/format.h"
#include "logic/links.h"
#include "logic/net.h"
#include "logic/session.h"
#include "platform/platform.h"
#include "shell/flow.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/builders.h"
#include "ui/draw.h"
#include "ui/icons.h"
#include "ui/logo.h"
#include "ui/style.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>

namespace zarnel {

namespace {

namespace st {
const ui::CardStyle referrer_card{ui::GRL};
const ui::ButtonStyle copy_plain{Qt::white, ui::DK, QStringLiteral("copy")};
const ui::ButtonStyle telegram_share{ui::BL, Qt::white, QStringLiteral("link")};
const ui::ButtonStyle whatsapp_share{ui::GR, Qt::white, QStringLiteral("link")};
const ui::TextStyle app_name{32, Qt::white, true};
const ui::TextStyle code_caption{23, ui::SLT};
const ui::TextStyle card_code{60, ui::Y, true};
const ui::TextStyle card_email{23, ui::SLM};
const ui::TextStyle card_link{27, Qt::white, true};
} // namespace st

constexpr int LOGO = 72;

ui::Action copier(QWidget* anchor, const QString& value) {
    const QPointer<QWidget> on(anchor);
    return [on, value] {
        if (on) ui::copy(on, value);
    };
}

} // namespace

InviteScreens::InviteScreens(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

// ---------------------------------------------------------------- business card

void InviteScreens::bizcard_ui() {
    ui::Box* col = p_.pages.route_page(QStringLiteral("bizcard"));
    const Member me = p_.session.member();
    const QString app = p_.session.appname();
    const QString code = me.invite;
    const QString link =
        me.link.isEmpty() ? proto::ref_link_of(p_.session.run().site_url, code) : me.link;

    QWidget* face = ui::hero(col)->parentWidget();
    face->setObjectName(QStringLiteral("card_panel"));
    ui::Box* brand = ui::hb(face, 18);
    brand->lay()->addWidget(ui::logo(brand, LOGO), 0, Qt::AlignVCenter);
    brand->lay()->addWidget(ui::tl(nullptr, app, st::app_name), 1, Qt::AlignVCenter);
    ui::gap(face, 8);
    ui::tl(face, QStringLiteral("আমন্ত্রণ কোড"), st::code_caption);
    ui::named(ui::tl(face, code, st::card_code), QStringLiteral("card_code"));
    ui::named(ui::break_anywhere(ui::lbl(face, proto::short_link(link), st::card_link)),
              QStringLiteral("card_link"));
    ui::named(ui::tl(face, mask_email(me.email), st::card_email), QStringLiteral("card_email"));

    const QString long_msg = i18n::Tf(
        QStringLiteral(
            "%s-এ যোগ দিন! এই লিংক থেকে অ্যাপ ডাউনলোড করুন, আমন্ত্রণ কোড (%s) নিজে থেকেই বসে যাবে:\n%s"),
        {app, code, link});
    const QString short_msg =
        i18n::Tf(QStringLiteral("%s-এ যোগ দিন! আমার আমন্ত্রণ কোড: %s"), {app, code});

    const QByteArray telegram = proto::telegram_share(link, short_msg);
    const QByteArray whatsapp = proto::whatsapp_share(long_msg);
    ui::cbtn(col, QStringLiteral("রেফার লিংক কপি করুন"), copier(col, link),
             ui::st::main_action.with_icon(QStringLiteral("copy")))
        ->setObjectName(QStringLiteral("copy_link"));
    ui::cbtn(col, QStringLiteral("আমন্ত্রণ বার্তা কপি করুন"), copier(col, long_msg), st::copy_plain)
        ->setObjectName(QStringLiteral("copy_message"));
    ui::cbtn(col, QStringLiteral("আমন্ত্রণ কোড কপি করুন"), copier(col, code), st::copy_plain)
        ->setObjectName(QStringLiteral("copy_code"));
    ui::cbtn(
        col, QStringLiteral("টেলিগ্রামে শেয়ার"), [this, telegram] { share(telegram); },
        st::telegram_share)
        ->setObjectName(QStringLiteral("share_telegram"));
    ui::cbtn(
        col, QStringLiteral("হোয়াটসঅ্যাপে শেয়ার"), [this, whatsapp] { share(whatsapp); },
        st::whatsapp_share)
        ->setObjectName(QStringLiteral("share_whatsapp"));
    p_.pages.complete(QStringLiteral("bizcard"));
}

void InviteScreens::share(const QByteArray& url) {
    // Already encoded byte for byte: parsed strictly, so nothing is re-encoded.
    links::open(p_.platform, links::Place::Share, QUrl::fromEncoded(url, QUrl::StrictMode));
}

// ---------------------------------------------------------------- referrer

void InviteScreens::referrer_ui() {
    ui::Box* col = p_.pages.route_page(QStringLiteral("referrer"));
    p_.pages.shows_records();
    const QString referrer = p_.session.member().referrer;
    if (!referrer.isEmpty()) {
        // Named once, for good: there is nothing to change here.
        ui::Card* c = ui::card(col, st::referrer_card);
        c->setObjectName(QStringLiteral("referrer_card"));
        ui::Box* row = ui::hb(c, 20);
        row->lay()->addWidget(ui::ico(QStringLiteral("userplus"), 52, ui::GR), 0, Qt::AlignVCenter);
        ui::Box* text = ui::vb(nullptr, 4);
        ui::tl(text, QStringLiteral("আপনাকে আমন্ত্রণ জানিয়েছেন"), ui::st::small_caption);
        ui::named(ui::lbl(text, referrer, ui::st::section_title), QStringLiteral("referrer_name"));
        row->lay()->addWidget(text, 1, Qt::AlignVCenter);
        p_.pages.complete(QStringLiteral("referrer"));
        return;
    }
    ui::Card* c = ui::card(col);
    c->setObjectName(QStringLiteral("referrer_form"));
    ui::lbl(c,
            QStringLiteral(
                "কেউ আপনাকে আমন্ত্রণ জানিয়ে থাকলে তার আমন্ত্রণ কোড এখানে দিন। এটি একবারই দেওয়া যায়।"),
            ui::st::explanation);
    QLineEdit* code =
        ui::named(ui::field(c, QStringLiteral("আমন্ত্রণ কোড"), QStringLiteral("যেমন: z4TyKF")),
                  QStringLiteral("ref_code"));
    const QPointer<QLineEdit> entry(code);
    ui::Button* set = ui::cbtn(
        col, QStringLiteral("সেট করুন"),
        [this, entry] {
            if (entry) detach(do_referrer(entry->text().trimmed()));
        },
        ui::st::save);
    set->setObjectName(QStringLiteral("set_btn"));
    p_.flows.sent_by(Intent::of(QStringLiteral("set_referrer")), set);
    ui::chain_fields({code}, set);
    p_.pages.complete(QStringLiteral("referrer"));
}

QCoro::Task<> InviteScreens::do_referrer(QString code) {
    Flow flow = p_.flows.on_page(this, p_.root.page());
    if (!flow.sends(Intent::of(QStringLiteral("set_referrer")))) co_return;
    const proto::Outcome r = co_await flow.wait(proto::set_referrer(p_.net, code));
    if (!flow.session()) co_return;
    if (!r.ok) {
        // The form stays as typed.
        ui::toast(&p_.root, r.error_text());
        co_return;
    }
    // The referrer is set whatever page shows now: the member's records
    // follow, and the referrer page opens again from them.
    const bool fresh = co_await flow.reread();
    if (!flow.session()) co_return;
    Q_UNUSED(fresh);
    ui::toast(&p_.root, QStringLiteral("রেফারকারী সেট হয়েছে"), true);
    if (flow.opens()) p_.nav.go(nav::routes::referrer);
}

} // namespace zarnel
