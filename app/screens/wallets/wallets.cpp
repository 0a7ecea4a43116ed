#include "screens/wallets/wallets.h"

#include "core/frame.h"
#include "core/guard.h"
#include "core/json.h"
#include "core/net.h"
#include "core/router.h"
#include "core/session.h"
#include "i18n/lang.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/shots.h"
#include "ui/style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

namespace zarnel {

namespace {

const QString kPhoneHint = QStringLiteral("01XXXXXXXXX");
constexpr int GRID_COLUMNS = 2;

// One button of the type grid: logo and display name, the selected one pale
// yellow with a yellow border.
ui::Button* type_button(const QString& key, bool selected) {
    const QColor bg = selected ? ui::YL : QColor(Qt::white);
    const QColor border = selected ? ui::Y : ui::LINE;
    auto* b = new ui::Button(nullptr, ui::sb(bg, 24, 20, border, 1),
                             ui::sb(ui::shade(bg, 0.95), 24, 20, border, 1));
    b->setObjectName(QStringLiteral("type_") + key);
    b->setProperty("selected", selected);
    b->setAccessibleName(i18n::T(mname(key)));
    auto* row = new QHBoxLayout(b);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(ui::px(14));
    row->addWidget(ui::ig(ui::mlogo(key, 56)), 0, Qt::AlignVCenter);
    row->addWidget(ui::ig(ui::tl(nullptr, mname(key), 27, ui::DK, true)), 1, Qt::AlignVCenter);
    return b;
}

// A row button taking an equal share of its row.
ui::Button* row_button(ui::Box* row, const QString& t, const QString& icon, const QColor& bg,
                       const QColor& fg, ui::Action cb, const QString& name) {
    ui::Button* b = ui::cbtn(row, t, std::move(cb), bg, fg, icon, 76, 25, 22);
    row->lay()->setStretchFactor(b, 1);
    b->setObjectName(name);
    return b;
}

} // namespace

const QList<QPair<QString, QString>>& WT() {
    static const QList<QPair<QString, QString>> table = {
        {QStringLiteral("bkash"), QStringLiteral("বিকাশ")},
        {QStringLiteral("nagad"), QStringLiteral("নগদ")},
        {QStringLiteral("binance"), QStringLiteral("Binance")},
        {QStringLiteral("usdt_bep20"), QStringLiteral("USDT BEP20")},
        {QStringLiteral("usdt_pol"), QStringLiteral("USDT POL")},
        {QStringLiteral("usdt_trc20"), QStringLiteral("USDT TRC20")},
    };
    return table;
}

QString mname(const QString& key) {
    for (const auto& [k, name] : WT())
        if (k == key) return name;
    return key;
}

QString wallet_hint(const QString& key) {
    if (key == QLatin1String("bkash") || key == QLatin1String("nagad")) return kPhoneHint;
    if (key == QLatin1String("binance")) return QStringLiteral("Binance Pay ID / Email");
    if (key == QLatin1String("usdt_trc20")) return i18n::T(QStringLiteral("T... (TRON ঠিকানা)"));
    return i18n::T(QStringLiteral("0x... (ওয়ালেট ঠিকানা)"));
}

QStringList offered_keys(const QJsonObject& wallet_types) {
    QStringList keys;
    for (const auto& entry : WT()) {
        const QJsonValue v = wallet_types.value(entry.first);
        if (v.isBool() && v.toBool()) keys << entry.first;
    }
    return keys;
}

Wallets::Wallets(WalletsParts parts, QObject* parent) : QObject(parent), p_(parts) {}

void Wallets::wallets() {
    ui::Box* col =
        p_.router.screen(i18n::T(QStringLiteral("আমার ওয়ালেট")), QStringLiteral("profile"));
    ui::cbtn(
        col, QStringLiteral("ওয়ালেট যোগ করুন"), [this] { p_.router.go(QStringLiteral("addw")); },
        ui::Y, ui::DK, QStringLiteral("plus"))
        ->setObjectName(QStringLiteral("add_btn"));
    const QJsonArray list = json::list(p_.session.me, QStringLiteral("wallets"));
    const QString default_id = json::id_text(p_.session.me.value(QStringLiteral("default_wallet")));
    for (const QJsonValue& v : list)
        if (v.isObject()) wallet_card(col, v.toObject(), default_id);
    if (list.isEmpty())
        ui::empty(col, QStringLiteral("wallet"), QStringLiteral("কোনো ওয়ালেট যোগ করা হয়নি"))
            ->setObjectName(QStringLiteral("no_wallets"));
    ui::shot(p_.root.page(), QStringLiteral("wallets"));
}

void Wallets::wallet_card(QWidget* col, const QJsonObject& w, const QString& default_id) {
    const QString id = json::id_text(w.value(QStringLiteral("id")));
    const QString address = json::str(w, QStringLiteral("address"));
    // An empty id never matches: a missing default marks no wallet.
    const bool is_default = !id.isEmpty() && id == default_id;
    ui::Box* c = ui::card(col);
    c->parentWidget()->setObjectName(QStringLiteral("wallet_card"));
    c->parentWidget()->setProperty("wallet_id", id);

    ui::Box* head = ui::hb(c, 20);
    ui::attach(head, ui::mlogo(json::str(w, QStringLiteral("type"))), Qt::AlignVCenter);
    ui::Box* names = ui::vb(head, 4);
    head->lay()->setStretchFactor(names, 1);
    ui::named(ui::tl(names, mname(json::str(w, QStringLiteral("type"))), 25, ui::MUT),
              QStringLiteral("wallet_type"));
    ui::Box* name_row = ui::hb(names, 12);
    ui::named(ui::lbl(name_row, json::str(w, QStringLiteral("name")), 30, ui::DK, true),
              QStringLiteral("wallet_name"));
    if (is_default)
        ui::chip(name_row, QStringLiteral("ডিফল্ট"), ui::GR)
            ->setObjectName(QStringLiteral("default_chip"));

    auto* box = new ui::Panel(nullptr, ui::sb(ui::FILL, 18, 20));
    box->setObjectName(QStringLiteral("address_box"));
    new QVBoxLayout(box);
    box->layout()->setContentsMargins(0, 0, 0, 0);
    ui::attach(c, box);
    ui::named(ui::break_anywhere(ui::lbl(box, address, 26, ui::SL)),
              QStringLiteral("wallet_address"));

    ui::Box* buttons = ui::hb(c, 12);
    QPointer<ui::Box> anchor(buttons);
    row_button(
        buttons, QStringLiteral("কপি"), QStringLiteral("copy"), ui::FILL, ui::DK,
        [anchor, address] {
            if (anchor) ui::copy(anchor, address);
        },
        QStringLiteral("copy_btn"));
    if (!is_default)
        row_button(
            buttons, QStringLiteral("ডিফল্ট"), QStringLiteral("check"), ui::GRL, ui::GR,
            [this, id] { set_default_wallet(id); }, QStringLiteral("default_btn"));
    row_button(
        buttons, QStringLiteral("মুছুন"), QStringLiteral("trash"), ui::RDL, ui::RD,
        [this, id] { del_wallet(id); }, QStringLiteral("delete_btn"));
}

void Wallets::add_wallet() {
    ui::Box* col =
        p_.router.screen(i18n::T(QStringLiteral("ওয়ালেট যোগ করুন")), QStringLiteral("profile"));
    const QStringList keys =
        offered_keys(json::rec(p_.session.cfg, QStringLiteral("wallet_types")));
    auto sel = std::make_shared<int>(0);
    auto address_holder = std::make_shared<QPointer<QLineEdit>>();

    ui::Box* c = ui::card(col);
    ui::section(c, QStringLiteral("ওয়ালেটের ধরন"));
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("type_grid"));
    auto* gl = new QGridLayout(grid);
    gl->setContentsMargins(0, 0, 0, 0);
    gl->setSpacing(ui::px(14));
    ui::attach(c, grid);
    QLineEdit* name =
        ui::named(ui::field(c, QStringLiteral("নাম"), QStringLiteral("যেমন: আমার ওয়ালেট")),
                  QStringLiteral("name"));
    QLineEdit* address = ui::named(
        ui::field(c, QStringLiteral("ঠিকানা / নাম্বার"), QStringLiteral("ওয়ালেট ঠিকানা লিখুন")),
        QStringLiteral("address"));
    *address_holder = address;
    if (!keys.isEmpty()) address->setPlaceholderText(wallet_hint(keys.first()));
    QLineEdit* pin = ui::named(ui::field(c, QStringLiteral("লেনদেন পিন"),
                                         QStringLiteral("৪-৬ সংখ্যা"), true, {}, ui::Kb::Number),
                               QStringLiteral("pin"));
    fill_grid(grid, keys, sel, address_holder);

    if (!json::flag(p_.session.me, QStringLiteral("pin_set"))) {
        ui::Box* notice = ui::card(c, ui::YL, 24);
        notice->parentWidget()->setObjectName(QStringLiteral("first_wallet_notice"));
        ui::Box* row = ui::hb(notice, 16);
        ui::attach(row, ui::ico(QStringLiteral("alert"), 40, ui::YD), Qt::AlignTop);
        ui::lbl(
            row,
            QStringLiteral("এটি আপনার প্রথম ওয়ালেট, তাই এই পিনটিই আপনার লেনদেন পিন হিসেবে সেট হবে।"),
            25, ui::YD);
    }

    QPointer<QLineEdit> n(name), a(address), pw(pin);
    ui::cbtn(
        col, QStringLiteral("সেভ করুন"),
        [this, keys, sel, n, a, pw] {
            if (n && a && pw) do_add(keys, *sel, n->text(), a->text(), pw->text());
        },
        ui::GR, Qt::white, QStringLiteral("check"))
        ->setObjectName(QStringLiteral("save_btn"));
    ui::shot(p_.root.page(), QStringLiteral("addw"));
}

void Wallets::fill_grid(QWidget* grid, const QStringList& keys, std::shared_ptr<int> sel,
                        std::shared_ptr<QPointer<QLineEdit>> address) {
    auto* gl = qobject_cast<QGridLayout*>(grid->layout());
    if (!gl) return;
    // Each button sits in a cell of its own, so its shadow goes with it.
    for (QWidget* cell :
         grid->findChildren<QWidget*>(QStringLiteral("type_cell"), Qt::FindDirectChildrenOnly)) {
        gl->removeWidget(cell);
        cell->hide();
        cell->setParent(nullptr);
        cell->deleteLater();
    }
    QPointer<QWidget> g(grid);
    for (int i = 0; i < keys.size(); ++i) {
        auto* cell = new QWidget;
        cell->setObjectName(QStringLiteral("type_cell"));
        auto* cl = new QVBoxLayout(cell);
        cl->setContentsMargins(0, 0, 0, 0);
        ui::Button* b = type_button(keys[i], i == *sel);
        ui::attach(cell, b);
        connect(b, &QAbstractButton::clicked, this, [this, g, keys, sel, address, i] {
            if (!g) return;
            *sel = i;
            if (*address) (*address)->setPlaceholderText(wallet_hint(keys[i]));
            fill_grid(g, keys, sel, address);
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
    QJsonObject fields;
    fields.insert(QStringLiteral("type"), keys[sel]);
    fields.insert(QStringLiteral("name"), name);
    fields.insert(QStringLiteral("address"), address);
    fields.insert(QStringLiteral("pin"), pin);
    co_await change(QStringLiteral("wallet_add"), fields, QStringLiteral("ওয়ালেট যোগ হয়েছে"));
}

QCoro::Task<> Wallets::change(QString action, QJsonObject fields, QString done_text) {
    const PageGuard page(p_.root.page());
    const QJsonObject r = co_await p_.net.api(action, fields);
    if (page.gone()) co_return;
    if (!is_ok(r)) {
        ui::toast(&p_.root, error_text(r));
        co_return;
    }
    // The list shows the member's records: they are re-read before it opens.
    const bool refreshed = co_await p_.net.refresh();
    Q_UNUSED(refreshed);
    if (page.gone()) co_return;
    if (!done_text.isEmpty()) ui::toast(&p_.root, done_text, true);
    p_.router.go(QStringLiteral("wallets"));
}

void Wallets::del_wallet(const QString& id) {
    ui::Box* col = p_.router.screen(i18n::T(QStringLiteral("পিন দিন")), QStringLiteral("wallets"));
    col->parentWidget()->setProperty("wallet_id", id);
    ui::Box* c = ui::card(col);
    ui::lbl(c, QStringLiteral("ওয়ালেট মুছতে আপনার লেনদেন পিন দিন।"), 27, ui::SL);
    QLineEdit* pin = ui::named(ui::field(c, QStringLiteral("লেনদেন পিন"),
                                         QStringLiteral("পিন লিখুন"), true, {}, ui::Kb::Number),
                               QStringLiteral("del_pin"));
    QPointer<QLineEdit> pw(pin);
    ui::cbtn(
        col, QStringLiteral("মুছুন"),
        [this, id, pw] {
            if (pw) do_del(id, pw->text());
        },
        ui::RD, Qt::white, QStringLiteral("trash"))
        ->setObjectName(QStringLiteral("del_btn"));
    ui::shot(p_.root.page(), QStringLiteral("wallet_del"));
}

QCoro::Task<> Wallets::do_del(QString id, QString pin) {
    QJsonObject fields;
    fields.insert(QStringLiteral("id"), id);
    fields.insert(QStringLiteral("pin"), pin);
    co_await change(QStringLiteral("wallet_del"), fields, QString());
}

QCoro::Task<> Wallets::set_default_wallet(QString id) {
    QJsonObject fields;
    fields.insert(QStringLiteral("id"), id);
    co_await change(QStringLiteral("wallet_default"), fields, QString());
}

} // namespace zarnel
