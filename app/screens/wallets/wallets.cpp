#include "screens/wallets/wallets.h"

#include "i18n/lang.h"
#include "logic/actions_wallets.h"
#include "logic/async.h"
#include "logic/json.h"
#include "logic/lazy_records.h"
#include "logic/methods.h"
#include "logic/net.h"
#include "logic/session.h"
#include "shell/flow.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/lazy_list.h"
#include "ui/style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

namespace zarnel {

namespace {

namespace st {
const ui::CardStyle pin_notice{ui::YL, 24};
// The actions of a wallet's card, side by side.
const ui::ButtonStyle copy_wallet{ui::FILL, ui::DK, QStringLiteral("copy"), 76, 25, 22};
const ui::ButtonStyle make_default{ui::GRL, ui::GR, QStringLiteral("check"), 76, 25, 22};
const ui::ButtonStyle delete_wallet{ui::RDL, ui::RD, QStringLiteral("trash"), 76, 25, 22};
const ui::TextStyle method_name{27, ui::DK, true};
const ui::TextStyle first_wallet_note{25, ui::YD};
const ui::TextStyle pin_request{27, ui::SL};
} // namespace st

constexpr int GRID_COLUMNS = 2;

Intent add_intent() {
    return Intent::of(QStringLiteral("wallet_add"));
}
Intent delete_intent(const QJsonValue& id) {
    return Intent::of(QStringLiteral("wallet_del"), id);
}
Intent default_intent(const QJsonValue& id) {
    return Intent::of(QStringLiteral("wallet_default"), id);
}

// One button of the type grid: logo and display name, the selected one pale
// yellow with a yellow border.
ui::Button* type_button(const QString& key, bool selected) {
    const QColor bg = selected ? ui::YL : QColor(Qt::white);
    const QColor border = selected ? ui::Y : ui::LINE;
    auto* b = new ui::Button(nullptr, ui::sb(bg, 24, 20, border, 1),
                             ui::sb(ui::shade(bg, 0.95), 24, 20, border, 1));
    b->setObjectName(QStringLiteral("type_") + key);
    b->setProperty("selected", selected);
    ui::announce(b, ui::Role::Choice, i18n::T(mname(key)));
    ui::set_checked_state(b, selected);
    auto* row = new QHBoxLayout(b);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(ui::px(14));
    row->addWidget(ui::ig(ui::mlogo(key, 56)), 0, Qt::AlignVCenter);
    row->addWidget(ui::ig(ui::tl(nullptr, mname(key), st::method_name)), 1, Qt::AlignVCenter);
    return b;
}

// A row button taking an equal share of its row.
// It acts on the wallet named `wallet`, and says so.
ui::Button* row_button(ui::Box* row, const QString& t, const ui::ButtonStyle& look, ui::Action cb,
                       const QString& name, const QString& wallet) {
    ui::Button* b = ui::cbtn(row, t, std::move(cb), look);
    row->lay()->setStretchFactor(b, 1);
    b->setObjectName(name);
    b->setAccessibleName(i18n::T(t) + QStringLiteral(", ") + wallet);
    return b;
}

} // namespace

// The add form's state, owned by its page: the offered types, the one
// selected, and the widgets a new selection changes.
// The type the member picked on the add form, kept across its redraws.
struct PickedType {
    int sel = 0;
};

struct AddWalletForm : QObject {
    using QObject::QObject;
    QStringList keys;
    int sel = 0;
    QPointer<QWidget> grid;
    QPointer<QLineEdit> address;
};

Wallets::Wallets(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

void Wallets::wallets() {
    ui::Box* col = p_.pages.route_page(QStringLiteral("wallets"));
    p_.pages.shows_records();
    ui::cbtn(
        col, QStringLiteral("ওয়ালেট যোগ করুন"), [this] { p_.nav.go(nav::routes::addw); },
        ui::st::main_action.with_icon(QStringLiteral("plus")))
        ->setObjectName(QStringLiteral("add_btn"));
    // Each wallet is read from the member's record when its card is built:
    // reading them all first would cost the page as many as there are.
    const auto wallets = std::make_shared<const WalletList>(p_.session.wallets());
    if (!wallets->isEmpty())
        ui::attach_list(col, new ui::LazyList(
                                 int(wallets->size()),
                                 [this, wallets](int i) {
                                     return wallet_card(wallets->at(i), wallets->default_id);
                                 },
                                 PAGE_SPACING));
    else
        ui::empty(col, QStringLiteral("wallet"), QStringLiteral("কোনো ওয়ালেট যোগ করা হয়নি"))
            ->setObjectName(QStringLiteral("no_wallets"));
    p_.pages.complete(QStringLiteral("wallets"));
}

QWidget* Wallets::wallet_card(const Wallet& w, const QString& default_id) {
    const QJsonValue id = w.id;
    const QString address = w.address;
    // An empty id never matches: a missing default marks no wallet.
    const bool is_default = !w.id_text().isEmpty() && w.id_text() == default_id;
    ui::Card* c = ui::card(nullptr);
    c->setObjectName(QStringLiteral("wallet_card"));
    c->setProperty("wallet_id", w.id_text());

    ui::Box* head = ui::hb(c, 20);
    ui::attach(head, ui::mlogo(w.type), Qt::AlignVCenter);
    ui::Box* names = ui::vb(head, 4);
    head->lay()->setStretchFactor(names, 1);
    ui::named(ui::tl(names, mname(w.type), ui::st::detail), QStringLiteral("wallet_type"));
    ui::Box* name_row = ui::hb(names, 12);
    ui::named(ui::lbl(name_row, w.name, ui::st::card_title), QStringLiteral("wallet_name"));
    if (is_default)
        ui::chip(name_row, QStringLiteral("ডিফল্ট"), ui::GR)
            ->setObjectName(QStringLiteral("default_chip"));

    auto* box = new ui::Panel(nullptr, ui::sb(ui::FILL, 18, 20));
    box->setObjectName(QStringLiteral("address_box"));
    new QVBoxLayout(box);
    box->layout()->setContentsMargins(0, 0, 0, 0);
    ui::attach(c, box);
    ui::named(ui::break_anywhere(ui::lbl(box, address, ui::st::explanation)),
              QStringLiteral("wallet_address"));

    ui::Box* buttons = ui::hb(c, 12);
    QPointer<ui::Box> anchor(buttons);
    row_button(
        buttons, QStringLiteral("কপি"), st::copy_wallet,
        [anchor, address] {
            if (anchor) ui::copy(anchor, address);
        },
        QStringLiteral("copy_btn"), w.name);
    if (!is_default) {
        QWidget* make_default = row_button(
            buttons, QStringLiteral("ডিফল্ট"), st::make_default,
            [this, id] { detach(set_default_wallet(id)); }, QStringLiteral("default_btn"), w.name);
        // "Default" is also the badge of the default wallet: the button says what it does.
        make_default->setAccessibleName(i18n::T(QStringLiteral("ডিফল্ট করুন")) +
                                        QStringLiteral(", ") + w.name);
        p_.flows.sent_by(default_intent(id), make_default);
    }
    // The PIN page it opens sends the deletion: not while it is out already.
    p_.flows.sent_by(delete_intent(id), row_button(
                                            buttons, QStringLiteral("মুছুন"), st::delete_wallet,
                                            [this, id] { p_.nav.go(nav::routes::wallet_del, id); },
                                            QStringLiteral("delete_btn"), w.name));
    return c;
}

void Wallets::add_wallet() {
    const int sel = p_.nav.kept<PickedType>().sel;
    ui::Box* col = p_.pages.route_page(QStringLiteral("addw"));
    auto* form = new AddWalletForm(p_.root.page());
    form->keys = offered_keys(p_.session.config().wallet_types);
    form->sel = std::clamp(sel, 0, std::max(0, int(form->keys.size()) - 1));

    ui::Card* c = ui::card(col);
    ui::section(c, QStringLiteral("ওয়ালেটের ধরন"));
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("type_grid"));
    auto* gl = new QGridLayout(grid);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(ui::px(14));
    ui::attach(c, grid);
    form->grid = grid;
    QLineEdit* name =
        ui::named(ui::field(c, QStringLiteral("নাম"), QStringLiteral("যেমন: আমার ওয়ালেট")),
                  QStringLiteral("name"));
    QLineEdit* address = ui::named(
        ui::field(c, QStringLiteral("ঠিকানা / নাম্বার"), QStringLiteral("ওয়ালেট ঠিকানা লিখুন")),
        QStringLiteral("address"));
    form->address = address;
    if (!form->keys.isEmpty()) address->setPlaceholderText(wallet_hint(form->keys[form->sel]));
    QLineEdit* pin = ui::named(ui::field(c, QStringLiteral("লেনদেন পিন"),
                                         QStringLiteral("৪-৬ সংখ্যা"), true, {}, ui::Kb::Number),
                               QStringLiteral("pin"));
    fill_grid(form);

    if (!p_.session.member().pin_set) {
        ui::Card* notice = ui::card(c, st::pin_notice);
        notice->setObjectName(QStringLiteral("first_wallet_notice"));
        ui::Box* row = ui::hb(notice, 16);
        ui::attach(row, ui::ico(QStringLiteral("alert"), 40, ui::YD), Qt::AlignTop);
        ui::lbl(
            row,
            QStringLiteral("এটি আপনার প্রথম ওয়ালেট, তাই এই পিনটিই আপনার লেনদেন পিন হিসেবে সেট হবে।"),
            st::first_wallet_note);
    }

    QPointer<QLineEdit> n(name), a(address), pw(pin);
    const QPointer<AddWalletForm> f(form);
    ui::Button* save = ui::cbtn(
        col, QStringLiteral("সেভ করুন"),
        [this, f, n, a, pw] {
            if (f && n && a && pw)
                detach(do_add(f->keys, f->sel, n->text(), a->text(), pw->text()));
        },
        ui::st::save);
    save->setObjectName(QStringLiteral("save_btn"));
    p_.flows.sent_by(add_intent(), save);
    ui::chain_fields({name, address, pin}, save);
    // Built again (a new scale) with the type the member selected.
    p_.pages.complete(QStringLiteral("addw"));
}

void Wallets::fill_grid(AddWalletForm* form) {
    QWidget* grid = form->grid;
    auto* gl = grid ? qobject_cast<QGridLayout*>(grid->layout()) : nullptr;
    if (!gl) return;
    // Each button sits in a cell of its own, so its shadow goes with it.
    for (QWidget* cell :
         grid->findChildren<QWidget*>(QStringLiteral("type_cell"), Qt::FindDirectChildrenOnly)) {
        gl->removeWidget(cell);
        cell->hide();
        cell->setParent(nullptr);
        cell->deleteLater();
    }
    const QStringList& keys = form->keys;
    const QPointer<AddWalletForm> f(form);
    for (int i = 0; i < keys.size(); ++i) {
        auto* cell = new QWidget;
        cell->setObjectName(QStringLiteral("type_cell"));
        auto* cl = new QVBoxLayout(cell);
        cl->setContentsMargins(0, 0, 0, 0);
        ui::Button* b = type_button(keys[i], i == form->sel);
        ui::attach(cell, b);
        connect(b, &QAbstractButton::clicked, this, [this, f, i] {
            if (!f || !f->grid) return;
            f->sel = i;
            p_.nav.kept<PickedType>().sel = i;
            if (f->address) f->address->setPlaceholderText(wallet_hint(f->keys[i]));
            fill_grid(f);
        });
        gl->addWidget(cell, i / GRID_COLUMNS, i % GRID_COLUMNS);
    }
    for (int c = 0; c < GRID_COLUMNS; ++c)
        gl->setColumnStretch(c, 1);
}

QCoro::Task<> Wallets::do_add(QStringList keys, int sel, QString name, QString address,
                              QString pin) {
    if (sel < 0 || sel >= keys.size()) {
        ui::toast(&p_.root, QStringLiteral("ওয়ালেট টাইপ নির্বাচন করুন"));
        co_return;
    }
    Flow flow = p_.flows.on_page(this, p_.root.page());
    if (!flow.sends(add_intent())) co_return;
    // Named, not a temporary of the co_await statement (tests/test_coroutines.cpp).
    const proto::NewWallet wallet{keys[sel], name, address, pin};
    co_await flow.wait(
        change(flow, proto::wallet_add(p_.net, wallet), QStringLiteral("ওয়ালেট যোগ হয়েছে")));
}

// The rest of a change, its request on its way already.
QCoro::Task<> Wallets::change(Flow& flow, QCoro::Task<proto::Outcome> sent, QString done_text) {
    const proto::Outcome r = co_await flow.wait(std::move(sent));
    if (!flow.session()) co_return;
    if (!r.ok) {
        // The form, or the PIN page, stays as it was.
        ui::toast(&p_.root, r.error_text());
        co_return;
    }
    // The change is made whatever page shows now: the member's records are
    // re-read, and the list opens from them.
    const bool fresh = co_await flow.reread();
    if (!flow.session()) co_return;
    Q_UNUSED(fresh);
    if (!done_text.isEmpty()) ui::toast(&p_.root, done_text, true);
    // A change made on the list builds the list again where it was.
    const bool on_list = p_.root.page_name() == QLatin1String("wallets");
    if (!flow.opens()) co_return;
    if (on_list) p_.pages.keep_scroll();
    p_.nav.go(nav::routes::wallets);
}

void Wallets::del_wallet(const QJsonValue& id) {
    ui::Box* col = p_.pages.screen(i18n::T(QStringLiteral("পিন দিন")), QStringLiteral("wallets"));
    col->parentWidget()->setProperty("wallet_id", json::id_text(id));
    ui::Card* c = ui::card(col);
    ui::lbl(c, QStringLiteral("ওয়ালেট মুছতে আপনার লেনদেন পিন দিন।"), st::pin_request);
    QLineEdit* pin = ui::named(ui::field(c, QStringLiteral("লেনদেন পিন"),
                                         QStringLiteral("পিন লিখুন"), true, {}, ui::Kb::Number),
                               QStringLiteral("del_pin"));
    QPointer<QLineEdit> pw(pin);
    ui::Button* del = ui::cbtn(
        col, QStringLiteral("মুছুন"),
        [this, id, pw] {
            if (pw) detach(do_del(id, pw->text()));
        },
        ui::st::danger.with_icon(QStringLiteral("trash")));
    del->setObjectName(QStringLiteral("del_btn"));
    p_.flows.sent_by(delete_intent(id), del);
    ui::chain_fields({pin}, del);
    p_.pages.complete(QStringLiteral("wallet_del"));
}

QCoro::Task<> Wallets::do_del(QJsonValue id, QString pin) {
    Flow flow = p_.flows.on_page(this, p_.root.page());
    if (!flow.sends(delete_intent(id))) co_return;
    co_await flow.wait(change(flow, proto::wallet_del(p_.net, id, pin), QString()));
}

QCoro::Task<> Wallets::set_default_wallet(QJsonValue id) {
    Flow flow = p_.flows.on_page(this, p_.root.page());
    if (!flow.sends(default_intent(id))) co_return;
    co_await flow.wait(change(flow, proto::wallet_default(p_.net, id), QString()));
}

} // namespace zarnel
