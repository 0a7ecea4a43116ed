// The profile hub, the profile-picture chooser and the mobile-number and
// Telegram pages in the real app against the local server: the rows each card
// shows for a member's records and configuration, their texts, colours and
// taps, the sound switch, choosing a picture, saving a detail, and signing
// out. `avatar_set` and `profile_update` are answered canned, so these tests
// hold whatever the local server makes of those actions.
#include "i18n/lang.h"
#include "logic/actions_profile.h"
#include "logic/records.h"
#include "logic/session.h"
#include "logic/settings.h"
#include "platform/desktop/keychain_token_store.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "support/access_check.h"
#include "support/await.h"
#include "support/member.h"
#include "support/records.h"
#include "ui/builders.h"
#include "ui/guard.h"
#include "ui/kit.h"
#include "ui/style.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <functional>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// Turns a JSON literal into the record that a row or a canned reply needs. Text that does not
// parse, or whose top level is not an object, comes back as an empty object and raises no error,
// so a slip in a literal shows up as missing keys in the test that uses it.
QJsonObject parsed(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// Sounds the app's kit was asked to play.
class SoundList final : public ui::Sound {
public:
    // Names are kept in the order asked and nothing is heard. The sound switch test counts entries
    // in this list, so a repeated name must stay in it twice.
    void play(const QString& name) override { played << name; }
    QStringList played;
};

// A signed-in member's app resting on home; `lang` "en" unless told.
struct SignedIn : MemberApp {
    SignedIn(DevServer& server, const QString& lang = QStringLiteral("en"),
             const QString& local = {})
        : MemberApp(server, {.lang = lang,
                             .name = QStringLiteral("profile"),
                             .email = local.isEmpty() ? QString() : local + "@zarnel.test"}) {}
    // Rows are found by object name, "row_" and the key, so row("phone") looks for "row_phone".
    // The helpers below allow for a null result, as the configuration can take a row off the page.
    QAbstractButton* row(const QString& key) {
        return find<QAbstractButton>(QStringLiteral("row_") + key);
    }
    // The right-hand text of a row, "" when it has none.
    QString value(const QString& key) {
        QAbstractButton* b = row(key);
        // A missing row must not read like a row with no text. With "" for both, a check such as
        // "pass has no right-hand text" would still pass after the row had disappeared.
        if (!b) return QStringLiteral("<no row>");
        auto* v = b->findChild<QLabel*>(QStringLiteral("value"));
        return v ? v->text() : QString();
    }
    // Null stands both for a missing row and for a row without a right-hand label. colour_of
    // accepts null, but a caller that reads the font must first know from value() that there is
    // text.
    QLabel* value_label(const QString& key) {
        QAbstractButton* b = row(key);
        return b ? b->findChild<QLabel*>(QStringLiteral("value")) : nullptr;
    }
    // The arrow is recognised by the "icon" property of a widget anywhere inside the row. A
    // missing row also answers false, so the absence of an arrow is not proof that the row is
    // there.
    bool chevron(const QString& key) {
        QAbstractButton* b = row(key);
        if (!b) return false;
        for (QWidget* w : b->findChildren<QWidget*>())
            if (w->property("icon").toString() == QLatin1String("right")) return true;
        return false;
    }
    // A menu card's column as its rows and hairlines, in order: "wallets",
    // "-", "addw", ... A card whose last row has no hairline ends in a row.
    QStringList card(const QString& name) {
        auto* group = find(QStringLiteral("menu_") + name);
        if (!group) return {QStringLiteral("<no card>")};
        auto* panel = group->findChild<ui::Panel*>(QStringLiteral("card"));
        // The search stops at the panel's direct children, so that a box nested inside one of the
        // rows cannot be taken for the card's column.
        auto* col =
            panel ? panel->findChild<ui::Box*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        if (!col) return {QStringLiteral("<no column>")};
        QStringList out;
        // The layout is walked, and not the widget tree, because it holds the order the member
        // sees. Entries without a widget, such as spacers, are skipped; a widget whose name does
        // not start with "row_" counts as a hairline. So row_wallets, a hairline and row_addw give
        // "wallets", "-", "addw".
        for (int i = 0; i < col->lay()->count(); ++i) {
            QWidget* w = col->lay()->itemAt(i)->widget();
            if (!w) continue;
            const QString n = w->objectName();
            out << (n.startsWith(QLatin1String("row_")) ? n.mid(4) : QStringLiteral("-"));
        }
        return out;
    }
    // The cells come in the order of the widget tree, which the chooser tests compare with the
    // order of the configured list.
    QList<QAbstractButton*> cells() {
        return page()->findChildren<QAbstractButton*>(QStringLiteral("avatar_cell"));
    }
    // Ids are compared as text, so cell("2") finds its cell whether the configuration gave the id
    // as 2 or as "2". An id that is not on the page gives null.
    QAbstractButton* cell(const QString& id) {
        for (QAbstractButton* c : cells())
            if (c->property("avatar_id").toString() == id) return c;
        return nullptr;
    }
    // `nth` counts from 0 among the requests that sent() returns for the action. When there is no
    // such request the result is an empty object, so a comparison with the expected fields fails
    // without a crash.
    QJsonObject fields_of(const QString& action, int nth = 0) {
        return sent(action).at(nth).toObject().value(QStringLiteral("fields")).toObject();
    }
};

// Every row key of the profile's cards, in order.
QStringList row_keys(const QStringList& card) {
    // Undoes divided(): the hairlines go and the order of the rows stays. It serves checks that
    // care about which rows there are and not about the lines between them.
    QStringList keys;
    for (const QString& k : card)
        if (k != QLatin1String("-")) keys << k;
    return keys;
}

// Rows with a hairline between each two and none after the last.
QStringList divided(const QStringList& keys) {
    QStringList out;
    for (const QString& k : keys) {
        // The hairline goes in before each row but the first, which is why none follows the last:
        // lang, sound, freeze become lang, -, sound, -, freeze, and a single key stays alone.
        if (!out.isEmpty()) out << QStringLiteral("-");
        out << k;
    }
    return out;
}

// A label paints its text with the palette's WindowText role, so this is the colour on screen.
// Null gives an invalid colour. Callers compare rgb(), which leaves the alpha out.
QColor colour_of(const QLabel* l) {
    return l ? l->palette().color(QPalette::WindowText) : QColor();
}

// A round picture of `col` with a lighter ring, as a member's photo stands in.
QByteArray avatar_png(const QColor& col) {
    // The two ellipses make a head and shoulders. The lower one is centred on the bottom edge, at
    // y 160 with a half-height of 48, so its top half shows, from y 112 down, and the rest is cut
    // off.
    QImage img(160, 160, QImage::Format_ARGB32);
    img.fill(col);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(col.lighter(150));
    p.drawEllipse(QPointF(80, 64), 30, 30);
    p.drawEllipse(QPointF(80, 160), 58, 48);
    // The painter has to let go of the image before it is saved; QPainter must not still be active
    // on an image that other code goes on to use.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace

// The tests share one server, started once and reset before each of them. A typical test sets the
// configuration and the canned replies first, then builds a SignedIn, edits the member's records
// in the app, opens a page, clears the log, presses something, and checks the page, the toasts and
// the requests sent since. The order matters: the page is built from what is in place when it
// opens, and a log cleared late loses the request under test.
class TestProfile : public QObject {
    Q_OBJECT
    DevServer server;

    // Called before the SignedIn is built, so that the app signs in to a server that already has
    // these values. Keys that a test does not name are not part of the request.
    bool set_cfg(const QJsonObject& cfg) { return server.setState({{"cfg", cfg}}); }
    // Makes the server answer `action` with `reply` and not with its own handling. `count` is
    // passed on when it is above zero; the default of -1 leaves it out of the request altogether.
    bool canned(const QString& action, const QJsonObject& reply, int count = -1) {
        QJsonObject extra{{"body", body(reply)}};
        if (count > 0) extra.insert("count", count);
        return server.fault(action, QStringLiteral("canned"), extra);
    }
    // The bytes travel as base64 because the control request is JSON, which cannot carry raw PNG
    // data. The result is true when the server answers with "ok": true, so callers wrap it in
    // QVERIFY.
    bool blob(const QString& path, const QByteArray& bytes) {
        return server
            .control("/control/blob",
                     {{"path", path}, {"body_b64", QString::fromLatin1(bytes.toBase64())}})
            .value("ok")
            .toBool();
    }

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    // QtTest runs this before each test function and again before each row of its data, so rows do
    // not see each other's configuration or faults. The language is reset too: apply_lang takes no
    // app, and the choice of one test's app would otherwise reach the next test.
    void init() {
        server.resetBetweenTests();
        i18n::apply_lang(QString());
    }

    // ------------------------------------------------------------ offline

    void request_bodies_data() {
        // The builders run while the table is filled, so each row holds a finished body next to
        // the expected one. Trimming takes tabs and line ends as well as spaces: " \t01712345678
        // \n" becomes "01712345678".
        QTest::addColumn<QJsonObject>("built");
        QTest::addColumn<QJsonObject>("body");
        using F = proto::ProfileChange::Field;
        QTest::newRow("phone, trimmed")
            << proto::profile_update_fields({F::Phone, QStringLiteral(" \t01712345678 \n")})
            << parsed(R"({"phone":"01712345678"})");
        QTest::newRow("telegram keeps its @ and inner spaces")
            << proto::profile_update_fields({F::Telegram, QStringLiteral("  @anna b ")})
            << parsed(R"({"telegram":"@anna b"})");
        // The key stays in the body with an empty string. Leaving it out would tell the server
        // nothing about the field, while "" is a value that it can act on.
        QTest::newRow("white space only is sent empty")
            << proto::profile_update_fields({F::Phone, QStringLiteral("   ")})
            << parsed(R"({"phone":""})");
        QTest::newRow("avatar_set, the id as text")
            << proto::avatar_set_fields(QStringLiteral("12")) << parsed(R"({"id":"12"})");
    }
    void request_bodies() {
        QFETCH(QJsonObject, built);
        QFETCH(QJsonObject, body);
        // Whole objects are compared, so an extra key in a body fails the test just as a wrong
        // value does.
        QCOMPARE(built, body);
    }

    // The time-outs are in seconds. avatar_set_failure moves its clock on by 25000 ms to reach the
    // one of avatar_set, so a change here has to be made there as well.
    void actions_in_the_table() {
        const proto::Action update = proto::action(QStringLiteral("profile_update"));
        QCOMPARE(update.timeout, 25.0);
        QCOMPARE(QString::fromUtf8(update.busy), QStringLiteral("সেভ হচ্ছে..."));
        const proto::Action avatar = proto::action(QStringLiteral("avatar_set"));
        QCOMPARE(avatar.timeout, 25.0);
        QVERIFY(!avatar.busy); // the member does not wait on it
    }

    void configuration_read_defensively_data() {
        // Each row gives a configuration as the server might send it and what MemberConfig must
        // make of it. The three digits of `opt` stand for the switches, "111" meaning that all are
        // on, which is also the reading when nothing is sent.
        QTest::addColumn<QJsonObject>("cfg");
        QTest::addColumn<QString>("opt"); // phone, telegram, totp as 0/1
        QTest::addColumn<bool>("articles");
        QTest::addColumn<QStringList>("avatars"); // "id|url"
        QTest::newRow("nothing") << QJsonObject() << "111" << false << QStringList{};
        QTest::newRow("switches off")
            << parsed(R"({"opt":{"phone":false,"telegram":false,"totp":false}})") << "000" << false
            << QStringList{};
        // A switch goes off for the JSON value false and for nothing else in these rows: 0, "no"
        // and null look like a refusal but leave it on.
        QTest::newRow("switches of other types count as on")
            << parsed(R"({"opt":{"phone":0,"telegram":"no","totp":null}})") << "111" << false
            << QStringList{};
        QTest::newRow("opt not a record")
            << parsed(R"({"opt":[false]})") << "111" << false << QStringList{};
        QTest::newRow("one article")
            << parsed(R"({"articles":[{"id":1}]})") << "111" << true << QStringList{};
        QTest::newRow("articles empty or not a list")
            << parsed(R"({"articles":"many"})") << "111" << false << QStringList{};
        // Entries that are not records, here 7 and "c", are dropped. A record stays even when its
        // fields are of the wrong type: the number 5 as url and the object as id both read as "",
        // which gives the bare "|". A missing url also reads as "".
        QTest::newRow("avatars") << parsed(R"({"avatars":[{"id":3,"url":"/a/3.png"},{"id":"b"},7,
                                     {"url":5,"id":{"x":1}},"c"]})")
                                 << "111" << false << QStringList{"3|/a/3.png", "b|", "|"};
        QTest::newRow("avatars not a list")
            << parsed(R"({"avatars":{"id":1}})") << "111" << false << QStringList{};
    }
    void configuration_read_defensively() {
        QFETCH(QJsonObject, cfg);
        QFETCH(QString, opt);
        QFETCH(bool, articles);
        QFETCH(QStringList, avatars);
        const MemberConfig c = MemberConfig::of(cfg);
        QCOMPARE(
            QString("%1%2%3").arg(int(c.opt.phone)).arg(int(c.opt.telegram)).arg(int(c.opt.totp)),
            opt);
        QCOMPARE(c.articles, articles);
        // Id and url are joined with a bar so that a mismatch prints as readable text and one list
        // comparison covers count, order and content.
        QStringList got;
        for (const AvatarChoice& a : c.avatars)
            got << a.id + "|" + a.url;
        QCOMPARE(got, avatars);
    }

    // A number and a text give the same kind of id, so 12 and "12" can be compared with the list's
    // ids. A value of another type, here true, reads as no avatar at all.
    void avatar_id_is_text() {
        QCOMPARE(Member::of(parsed(R"({"avatar_id":12})")).avatar_id, QStringLiteral("12"));
        QCOMPARE(Member::of(parsed(R"({"avatar_id":"x7"})")).avatar_id, QStringLiteral("x7"));
        QCOMPARE(Member::of(parsed(R"({"avatar_id":true})")).avatar_id, QString());
    }

    // ------------------------------------------------------------ the profile page

    void security_rows_follow_opt_data() {
        // The column holds a QJsonValue so that two cases stay apart: Undefined means that set_cfg
        // is not called and the server's default stands, while Null is sent to the server as null.
        QTest::addColumn<QJsonValue>("opt");
        QTest::addColumn<QStringList>("rows");
        const QStringList all{"email", "phone", "tg", "totp", "pin", "pass", "devices"};
        QTest::newRow("server default") << QJsonValue(QJsonValue::Undefined) << all;
        QTest::newRow("no opt") << QJsonValue(QJsonValue::Null) << all;
        QTest::newRow("phone off") << QJsonValue(parsed(R"({"phone":false})"))
                                   << QStringList{"email", "tg", "totp", "pin", "pass", "devices"};
        QTest::newRow("telegram off")
            << QJsonValue(parsed(R"({"telegram":false})"))
            << QStringList{"email", "phone", "totp", "pin", "pass", "devices"};
        QTest::newRow("totp off") << QJsonValue(parsed(R"({"totp":false})"))
                                  << QStringList{"email", "phone", "tg", "pin", "pass", "devices"};
        QTest::newRow("all three off")
            << QJsonValue(parsed(R"({"phone":false,"telegram":false,"totp":false})"))
            << QStringList{"email", "pin", "pass", "devices"};
    }
    void security_rows_follow_opt() {
        QFETCH(QJsonValue, opt);
        QFETCH(QStringList, rows);
        if (!opt.isUndefined()) QVERIFY(set_cfg({{"opt", opt}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("profile"));
        QCOMPARE(s.r.page(), QStringLiteral("profile"));
        // The hairlines are part of the comparison. With all three switches off the column must be
        // email, -, pin, -, pass, -, devices: a row that goes takes its hairline with it.
        QCOMPARE(s.card(QStringLiteral("security")), divided(rows));
        // What the member sees, not only the names.
        if (!rows.contains(QStringLiteral("phone")))
            QVERIFY(!button_for(s.page(), QStringLiteral("মোবাইল নম্বর")));
        if (!rows.contains(QStringLiteral("totp")))
            QVERIFY(!button_for(s.page(), QStringLiteral("গুগল অথেনটিকেটর")));
        // The Bengali text is the key that button_for looks up, although this app runs in English.
        // A null result is in no list of buttons, so the check fails when the devices row is
        // missing; it also shows that such lookups find buttons here, which gives the two negative
        // checks above their weight.
        QCOMPARE(s.page()->findChildren<QAbstractButton*>().contains(
                     button_for(s.page(), QStringLiteral("ডিভাইস"))),
                 true);
    }

    void articles_row_follows_the_configuration_data() {
        // As with the security rows, Undefined leaves the server's default alone and Null is sent.
        // A text in place of the list must hide the row, just as an empty list does.
        QTest::addColumn<QJsonValue>("articles");
        QTest::addColumn<QStringList>("rows");
        const QStringList without{"support", "tickets", "faq"};
        QTest::newRow("server default: empty list") << QJsonValue(QJsonValue::Undefined) << without;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Null) << without;
        QTest::newRow("not a list") << QJsonValue("yes") << without;
        QTest::newRow("one article")
            << QJsonValue(QJsonArray{parsed(R"({"id":1,"title":"How to buy"})")})
            << QStringList{"support", "tickets", "faq", "articles"};
    }
    void articles_row_follows_the_configuration() {
        QFETCH(QJsonValue, articles);
        QFETCH(QStringList, rows);
        if (!articles.isUndefined()) QVERIFY(set_cfg({{"articles", articles}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("profile"));
        // Without articles the FAQ row is the last one: no hairline under it.
        QCOMPARE(s.card(QStringLiteral("support")), divided(rows));
        // One comparison covers both directions: the button must be there when the row is expected
        // and must be absent when it is not.
        QCOMPARE(button_for(s.page(), QStringLiteral("প্রবন্ধ")) != nullptr,
                 rows.contains(QStringLiteral("articles")));
    }

    void cards_in_order_with_their_rows() {
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("profile"));
        QStringList order;
        QVERIFY(must(s.page(), QStringLiteral("content")));
        // The direct children come in the order they were added. Layouts are not widgets and
        // unnamed widgets are skipped, so a new named block on the page has to be added to the
        // expected list below, in its place.
        for (QObject* o : s.find(QStringLiteral("content"))->children())
            if (auto* w = qobject_cast<QWidget*>(o); w && !w->objectName().isEmpty())
                order << w->objectName();
        QCOMPARE(order, (QStringList{"identity", "balance_card", "menu_more", "menu_security",
                                     "menu_support", "menu_settings", "logout_btn", "footer"}));
        QCOMPARE(row_keys(s.card("more")),
                 (QStringList{"wallets", "addw", "team", "missions", "referrer", "notifs"}));
        // row_keys has dropped the hairlines, so this line looks at the raw column: its last entry
        // is a row, hence nothing is drawn under it.
        QCOMPARE(s.card("more").last(), QStringLiteral("notifs"));
        QCOMPARE(s.card("settings"), divided({"lang", "sound", "freeze"}));
        for (const char* caption : {"More", "Security", "Support", "Settings"}) {
            bool found = false;
            for (QLabel* l : s.page()->findChildren<QLabel*>())
                found = found || l->text() == QLatin1String(caption);
            QVERIFY2(found, caption);
        }
        // The version is written out, so this text has to change together with the one in the
        // page's footer.
        QCOMPARE(s.find<QLabel>("footer")->text(), QStringLiteral("Zarnel · v1.0.27"));
        QCOMPARE(s.find<QLabel>("uname")->text(), s.email.section('@', 0, 0));
        QCOMPARE(s.find<QLabel>("email")->text(),
                 s.email.left(2) + QStringLiteral("****@zarnel.test"));
        QCOMPARE(s.find<QLabel>("balance")->text(), QStringLiteral("0.00"));
        QCOMPARE(button_for(s.page(), QStringLiteral("বিবরণ")),
                 s.find<QAbstractButton>("ledger_btn"));
        bool assets = false;
        for (QLabel* l : s.page()->findChildren<QLabel*>())
            assets = assets || l->text() == QLatin1String("Assets (ZRC)");
        QVERIFY(assets);
        // The alert row's tile is red; the others are slate.
        auto* freeze_tile = must<ui::Panel>(s.row("freeze"), QStringLiteral("tile"));
        auto* lang_tile = must<ui::Panel>(s.row("lang"), QStringLiteral("tile"));
        QVERIFY(freeze_tile && lang_tile);
        QCOMPARE(freeze_tile->box().bg.rgb(), ui::RD.rgb());
        QCOMPARE(lang_tile->box().bg.rgb(), ui::SL.rgb());
    }

    // The right-hand text of every row, its colour and weight, for a new
    // member and for one with every detail filled in.
    void right_hand_texts_data() {
        // "@mail" stands for the member's masked address, which is known only when the test runs.
        // A dash for colour and weight marks a row without text, for which the two are not read.
        QTest::addColumn<bool>("filled");
        QTest::addColumn<QStringList>("expected"); // key=text|colour|bold
        QTest::newRow("new member") << false
                                    << QStringList{"wallets=0|mut|0",
                                                   "addw=|-|-",
                                                   "team=|-|-",
                                                   "missions=|-|-",
                                                   "referrer=Not set|rd|1",
                                                   "notifs=|-|-",
                                                   "email=@mail|mut|0",
                                                   "phone=Add|rd|1",
                                                   "tg=Add|rd|1",
                                                   "totp=Not linked|rd|1",
                                                   "pin=Not set|rd|1",
                                                   "pass=|-|-",
                                                   "devices=|-|-",
                                                   "support=|-|-",
                                                   "tickets=|-|-",
                                                   "faq=|-|-",
                                                   "lang=English|mut|0",
                                                   "sound=On|gr|1",
                                                   "freeze=|-|-"};
        // This list is partial: rows left out of it are not checked for the filled member. "anna"
        // is stored without the @ and shown with it, and the three unread messages read "3 new".
        QTest::newRow("every detail filled")
            << true << QStringList{"wallets=2|mut|0",   "referrer=alice|mut|0",
                                   "notifs=3 new|rd|1", "phone=01712345678|mut|0",
                                   "tg=@anna|mut|0",    "totp=Linked|gr|1",
                                   "pin=Set|gr|1",      "email=@mail|mut|0"};
    }
    void right_hand_texts() {
        QFETCH(bool, filled);
        QFETCH(QStringList, expected);
        SignedIn s(server);
        QVERIFY(s.ready());
        if (filled) {
            // The change is made in the app's own records and before the page opens, because the
            // rows take their texts from those records when the page is built.
            edit_records(s.session(), [](QJsonObject& me) {
                me["wallets"] = QJsonArray{parsed(R"({"id":1,"type":"bkash"})"),
                                           parsed(R"({"id":2,"type":"nagad"})")};
                me["referrer"] = "alice";
                me["unread"] = 3;
                me["phone"] = "01712345678";
                me["telegram"] = "anna";
                me["totp"] = true;
                me["pin_set"] = true;
            });
        }
        s.go(QStringLiteral("profile"));
        const QString masked = s.email.left(2) + QStringLiteral("****@zarnel.test");
        const QHash<QString, QColor> colours{{"mut", ui::MUT}, {"rd", ui::RD}, {"gr", ui::GR}};
        for (const QString& e : expected) {
            // The split is at the first "=" and then at the bars: "wallets=2|mut|0" gives the key
            // wallets, the text 2, the colour name mut and "0" for not bold.
            const QString key = e.section('=', 0, 0);
            const QStringList want = e.section('=', 1).split('|');
            const QString text = want[0] == QLatin1String("@mail") ? masked : want[0];
            QCOMPARE(s.value(key), text);
            QLabel* v = s.value_label(key);
            // A row without text has no colour or weight worth checking, and its label may be
            // null, so the loop must move on before the label is used.
            if (text.isEmpty()) continue;
            QCOMPARE(colour_of(v).rgb(), colours.value(want[1]).rgb());
            // Any weight above normal counts as bold, so a medium or semi-bold face passes as well
            // as a fully bold one.
            QCOMPARE(v->font().bold() || v->font().weight() > QFont::Normal, want[2] == "1");
        }
        // The e-mail and sound rows have no chevron; the others have one.
        QVERIFY(!s.chevron("email"));
        QVERIFY(!s.chevron("sound"));
        QVERIFY(s.chevron("phone"));
        QVERIFY(s.chevron("freeze"));
    }

    void unread_count_on_the_notifications_row_data() {
        // The count shows when it is above zero. Zero, a negative number and a missing key all
        // leave the row without text, so "-2 new" can never appear.
        QTest::addColumn<QJsonValue>("unread");
        QTest::addColumn<QString>("shown");
        QTest::newRow("0") << QJsonValue(0) << "";
        QTest::newRow("3") << QJsonValue(3) << "3 new";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "";
        QTest::newRow("negative") << QJsonValue(-2) << "";
    }
    void unread_count_on_the_notifications_row() {
        QFETCH(QJsonValue, unread);
        QFETCH(QString, shown);
        SignedIn s(server);
        QVERIFY(s.ready());
        edit_records(s.session(), [&](QJsonObject& me) {
            // The key is removed first so that the "missing" row really tests a record without it,
            // whatever the server sent at sign-in.
            me.remove("unread");
            if (!unread.isUndefined()) me["unread"] = unread;
        });
        s.go(QStringLiteral("profile"));
        QCOMPARE(s.value("notifs"), shown);
        if (!shown.isEmpty()) QCOMPARE(colour_of(s.value_label("notifs")).rgb(), ui::RD.rgb());
    }

    void initial_letter_for_a_member_without_a_picture() {
        SignedIn s(server, QStringLiteral("en"), QStringLiteral("maria.k"));
        QVERIFY(s.ready());
        s.go(QStringLiteral("profile"));
        auto* avatar = s.find<QAbstractButton>("avatar_btn");
        QVERIFY(avatar);
        QCOMPARE(text_of(avatar, "avatar_letter"), QStringLiteral("M"));
        QVERIFY(!avatar->findChild<QWidget*>("avatar_pic"));
        s.go(QStringLiteral("avatar"));
        // No avatars offered: the empty state, and no preview.
        QVERIFY(!s.find("avatar_letter"));

        // With a picture the letter gives way to it.
        edit_records(s.session(), [&](QJsonObject& me) { me["avatar"] = "/img/none.png"; });
        s.go(QStringLiteral("profile"));
        // Going back to the profile builds the page anew, so the button has to be looked up again;
        // the earlier pointer belongs to the page that was left. The address need not lead to a
        // file, since the check is for the picture widget and not for its pixels.
        avatar = s.find<QAbstractButton>("avatar_btn");
        QVERIFY(avatar->findChild<QWidget*>("avatar_pic"));
        QVERIFY(!avatar->findChild<QLabel*>("avatar_letter"));
    }

    void avatar_and_uid_taps() {
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("profile"));
        // Going through a variant gives text for an id sent as a number or as a string, the form
        // in which the button shows and copies it.
        const QString uid = s.session().me().value("id").toVariant().toString();
        QVERIFY(!uid.isEmpty());
        auto* uid_btn = s.find<QAbstractButton>("uid_btn");
        QCOMPARE(uid_btn->accessibleName(), QStringLiteral("UID ") + uid);
        QVERIFY(s.press(uid_btn));
        // The whole list is compared, so one tap must copy exactly once and copy the bare id,
        // without the "UID" in front that the button's accessible name carries.
        QCOMPARE(s.r.clipboard.texts, QStringList{uid});
        QCOMPARE(s.toasts(), QStringList{QStringLiteral("Copied")});
        QVERIFY(s.press(s.find("avatar_btn")));
        QCOMPARE(s.r.page(), QStringLiteral("avatar"));
        QCOMPARE(s.r.app->nav().current(), QStringLiteral("avatar"));
        // Its back button leads to the profile.
        QCOMPARE(s.r.app->pages().back_route(), QStringLiteral("profile"));
    }

    // Every row and the balance card's button open their route through the
    // navigator (saved as the last page, the profile tab lit); the e-mail row
    // does nothing.
    void every_tap_goes_to_its_route() {
        // The articles row is there only when the configuration lists an article, and the table of
        // taps below includes it.
        QVERIFY(set_cfg({{"articles", QJsonArray{parsed(R"({"id":1})")}}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        const QList<QPair<QString, QString>> taps{
            {"row_wallets", "wallets"},   {"row_addw", "addw"},
            {"row_team", "team"},         {"row_missions", "missions"},
            {"row_referrer", "referrer"}, {"row_notifs", "notifs"},
            {"row_phone", "phone"},       {"row_tg", "tg"},
            {"row_totp", "totp"},         {"row_pin", "pin"},
            {"row_pass", "pass"},         {"row_devices", "devices"},
            {"row_support", "support"},   {"row_tickets", "tickets"},
            {"row_faq", "faq"},           {"row_articles", "articles"},
            {"row_lang", "lang"},         {"row_freeze", "freeze"},
            {"ledger_btn", "ledger"},
        };
        for (const auto& [name, route] : taps) {
            // Each tap starts from home and a newly opened profile, so a route left over from the
            // tap before cannot pass for the new one. The waits for idle let pending work finish
            // before the navigator and the saved file are read.
            s.go(QStringLiteral("home"));
            QVERIFY(s.idle());
            s.go(QStringLiteral("profile"));
            QVERIFY2(s.press(s.find(name)), qPrintable(name));
            QVERIFY(s.idle());
            QCOMPARE(s.r.app->nav().current(), route);
            const auto saved = read_ini_section(s.r.dir.filePath("nav.cfg"), "n");
            QVERIFY(saved);
            QCOMPARE(saved->value("name").toString(), route);
        }
        s.go(QStringLiteral("profile"));
        // The page's pointer is kept to show that the e-mail row does not even rebuild the page;
        // the route alone would look the same after a rebuild.
        QWidget* before = s.page();
        QVERIFY(s.press(s.row("email")));
        QVERIFY(s.quiet());
        QCOMPARE(s.page(), before);
        QCOMPARE(s.r.app->nav().current(), QStringLiteral("profile"));
    }

    void sound_row_absent_when_the_server_disallows_sounds() {
        QVERIFY(set_cfg({{"sounds", false}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        // With sounds disallowed by the server the member's own switch has nothing to act on. The
        // row must go together with its hairline, leaving lang, -, freeze.
        QVERIFY(!s.session().snd_pub());
        s.go(QStringLiteral("profile"));
        QCOMPARE(s.card("settings"), divided({"lang", "freeze"}));
        QVERIFY(!button_for(s.page(), QStringLiteral("শব্দ")));
    }

    void sound_row_flips_the_switch_and_rebuilds_from_the_top() {
        SignedIn s(server);
        QVERIFY(s.ready());
        SoundList sounds;
        ui::kit_of(&s.r.app->root()).set_sound(&sounds);
        s.go(QStringLiteral("profile"));
        QCOMPARE(s.value("sound"), QStringLiteral("On"));
        // A rebuild replaces the page widget while the route stays "profile", so comparing
        // pointers is how the test tells that it happened.
        QWidget* first = s.page();
        // Without this scroll the offset would be zero from the start, and the later check that
        // the rebuilt page begins at the top would prove nothing.
        s.r.app->pages().scroll_area()->ensureWidgetVisible(s.row("sound"));
        QVERIFY(s.r.app->pages().scroll_offset() > 0); // the row is far down the page
        QVERIFY(s.press(s.row("sound")));
        // The checks that follow describe the rebuilt page, so the events queued by the press have
        // to run first.
        QCoreApplication::processEvents();
        QVERIFY(s.page() != first);
        QCOMPARE(s.r.page(), QStringLiteral("profile"));
        QCOMPARE(s.value("sound"), QStringLiteral("Off"));
        QCOMPARE(colour_of(s.value_label("sound")).rgb(), ui::MUT.rgb());
        QVERIFY(!s.session().st.snd_user);
        // The setting is checked in two places: in the session, which the running app uses, and in
        // s.cfg, which it reads at the next start.
        QVERIFY(read_settings(s.r.dir.filePath("s.cfg")).s.snd_user == false);
        QVERIFY(!sounds.played.contains(QStringLiteral("ok"))); // turned off: no chime
        QCOMPARE(s.r.app->pages().scroll_offset(), 0);          // from the top

        QWidget* second = s.page();
        QVERIFY(s.press(s.row("sound")));
        QCoreApplication::processEvents();
        QVERIFY(s.page() != second);
        QCOMPARE(s.value("sound"), QStringLiteral("On"));
        QCOMPARE(colour_of(s.value_label("sound")).rgb(), ui::GR.rgb());
        QVERIFY(read_settings(s.r.dir.filePath("s.cfg")).s.snd_user);
        // The count covers both presses: switching off stayed silent and switching on chimed once.
        QCOMPARE(sounds.played.count(QStringLiteral("ok")), 1);
        QCOMPARE(s.r.app->pages().scroll_offset(), 0);
        // The kit holds a plain pointer to `sounds`, which is destroyed before `s` because it was
        // declared later. Clearing it keeps the app from playing into a dead object while it shuts
        // down.
        ui::kit_of(&s.r.app->root()).set_sound(nullptr);
    }

    // A screen reader hears the sound row as a switch named for what it
    // switches, with its state, not as a button followed by "On" or "Off".
    void sound_row_is_a_switch_for_a_screen_reader() {
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("profile"));
        // The row is looked up on each call, since a press rebuilds the page and the earlier
        // widget must not be asked again. Name, role and state are joined into one text, such as
        // "Sound|switch|on"; a row that is not checkable would read "no state".
        const auto heard = [&] {
            QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(s.row("sound"));
            return QStringLiteral("%1|%2|%3")
                .arg(ai->text(QAccessible::Name))
                .arg(ai->role() == QAccessible::CheckBox ? QStringLiteral("switch")
                                                         : QStringLiteral("other"))
                .arg(ai->state().checkable
                         ? (ai->state().checked ? QStringLiteral("on") : QStringLiteral("off"))
                         : QStringLiteral("no state"));
        };
        QCOMPARE(heard(), QStringLiteral("Sound|switch|on"));
        s.r.app->pages().scroll_area()->ensureWidgetVisible(s.row("sound"));
        QVERIFY(s.press(s.row("sound")));
        QCoreApplication::processEvents();
        QCOMPARE(heard(), QStringLiteral("Sound|switch|off"));
    }

    void sign_out_from_the_profile() {
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("profile"));
        // Cleared just before the press, so that the log holds what signing out sends and nothing
        // from the sign-in or the page.
        server.clearLog();
        QVERIFY(s.press(s.find("logout_btn")));
        // At once, with no question asked.
        QCOMPARE(s.r.page(), QStringLiteral("login"));
        QVERIFY(s.r.memory.value.isEmpty());
        QVERIFY(!s.session().signed_in());
        // The member is on the sign-in page before the server has necessarily been told. The log
        // is read after this wait, when the logout request has had time to arrive.
        QVERIFY(s.quiet());
        const QJsonArray out = s.sent(QStringLiteral("logout"));
        QCOMPARE(out.size(), 1);
        // Sent with the session being given up.
        QCOMPARE(out.at(0).toObject().value("envelope").toObject().value("_t").toString(), s.token);
        QVERIFY(!s.r.app->root().bar());
    }

    // The same with the platform's key store (a Secret Service on the session
    // bus; scripts/test provides one): the token is gone from it.
    void sign_out_removes_the_token_from_the_key_store() {
        // A trial round trip decides whether the test can run: a value is written and read back,
        // and the test is skipped when it does not return. The probe has a name of its own, so it
        // does not touch the entry tested below, and it is emptied again afterwards.
        KeychainTokenStore probe(QStringLiteral("/probe-profile"));
        probe.write(QStringLiteral("probe"));
        // Writes finish later, in the background. Reading before the store is idle could miss the
        // value and skip the test for no reason.
        QTRY_VERIFY(probe.idle());
        if (await_sync(probe.read()) != QLatin1String("probe"))
            QSKIP("no Secret Service on this session bus (scripts/test provides one)");
        probe.write(QString());
        QTRY_VERIFY(probe.idle());

        QTemporaryDir dir;
        // The folder's path names the entry in the key store. A new temporary folder therefore
        // gives an entry that no other run shares, and the same path leads back to it at the end.
        KeychainTokenStore store(dir.path());
        const QString token = member_token(server, QStringLiteral("keyring-out@zarnel.test"));
        store.write(token);
        QTRY_VERIFY(store.idle());
        {
            // The inner block ends the app before the result is read, while `store` is declared
            // outside it because the app works through a pointer to it.
            AppRun r(server, &store);
            // The folder and the s.cfg in it have to be in place before start(), which is when the
            // app reads its settings.
            r.run.data_dir = dir.path();
            QFile cfg(dir.filePath(QStringLiteral("s.cfg")));
            QVERIFY(cfg.open(QIODevice::WriteOnly));
            cfg.write(member_cfg(QStringLiteral("en")));
            cfg.close();
            r.start();
            QVERIFY(r.rested());
            QCOMPARE(r.result(), Launch::Result::Ok);
            r.app->nav().go(nav::routes::profile);
            QCoreApplication::processEvents();
            QWidget* out = r.app->root().page()->findChild<QWidget*>(QStringLiteral("logout_btn"));
            // The sign-out button is near the end of a long page and has to be in view for the tap
            // to reach it; the events processed next let the scroll take effect.
            r.app->pages().scroll_area()->ensureWidgetVisible(out);
            QCoreApplication::processEvents();
            QVERIFY(tap(out));
            QCOMPARE(r.page(), QStringLiteral("login"));
            // Signing out shows the sign-in page at once, but the removal of the token is a
            // background write. Leaving the block earlier could close the app in the middle of it.
            QTRY_VERIFY(store.idle());
        }
        // A new store object is used so that the answer comes from the platform's key store and
        // not from anything the first object might remember. Empty text means that no token is
        // kept.
        KeychainTokenStore again(dir.path());
        QCOMPARE(await_sync(again.read()), QString());
    }

    // ------------------------------------------------------------ the chooser

    void empty_avatar_list_shows_the_empty_state_data() {
        QTest::addColumn<QJsonValue>("avatars");
        QTest::newRow("server default: empty") << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Null);
        QTest::newRow("not a list") << QJsonValue(parsed(R"({"id":1})"));
        // A list can have entries and still offer nothing: 1 and "two" are not records and are
        // dropped, so the page must show the empty state and not two blank cells.
        QTest::newRow("no records in it") << QJsonValue(QJsonArray{1, "two"});
    }
    void empty_avatar_list_shows_the_empty_state() {
        QFETCH(QJsonValue, avatars);
        if (!avatars.isUndefined()) QVERIFY(set_cfg({{"avatars", avatars}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("avatar"));
        QCOMPARE(s.r.page(), QStringLiteral("avatar"));
        QVERIFY(s.find("no_avatars"));
        bool said = false;
        for (QLabel* l : s.page()->findChildren<QLabel*>())
            said = said || l->text() == QLatin1String("No profile pictures yet");
        QVERIFY(said);
        QVERIFY(s.cells().isEmpty());
        QVERIFY(!s.find("avatar_preview"));
    }

    void chooser_marks_the_current_avatar_data() {
        // The member's id and the list's ids may differ in type, and the match has to be made as
        // text: "2" must find the number 2, and 3 must find "3". An empty id or one that is not in
        // the list marks no cell.
        QTest::addColumn<QJsonValue>("avatar_id");
        QTest::addColumn<QString>("current");
        QTest::newRow("text id, number in the list") << QJsonValue("2") << "2";
        QTest::newRow("number id, text in the list") << QJsonValue(3) << "3";
        QTest::newRow("none") << QJsonValue("") << "";
        QTest::newRow("unknown") << QJsonValue("9") << "";
    }
    void chooser_marks_the_current_avatar() {
        QFETCH(QJsonValue, avatar_id);
        QFETCH(QString, current);
        // The three entries cover both id types and the three forms of url: empty, given and
        // missing. Only the second has a picture; the other two must show the letter.
        QVERIFY(set_cfg({{"avatars", QJsonArray{parsed(R"({"id":1,"url":""})"),
                                                parsed(R"({"id":2,"url":"/av/2.png"})"),
                                                parsed(R"({"id":"3"})")}}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        edit_records(s.session(), [&](QJsonObject& me) { me["avatar_id"] = avatar_id; });
        s.go(QStringLiteral("avatar"));
        QCOMPARE(s.cells().size(), 3);
        QVERIFY(s.find("avatar_preview"));
        QStringList order;
        for (QAbstractButton* c : s.cells())
            order << c->property("avatar_id").toString();
        QCOMPARE(order, (QStringList{"1", "2", "3"}));
        for (QAbstractButton* c : s.cells()) {
            const bool is_current = c->property("avatar_id").toString() == current;
            QCOMPARE(c->property("current").toBool(), is_current);
            const auto* ring = c->findChild<ui::Panel*>("ring");
            QCOMPARE(ring->box().border.rgb(), (is_current ? ui::GR : ui::LINE).rgb());
            // The ring is always drawn, but the current one has to be visibly thicker: above 4,
            // where the others need only be above 0. The colour alone would not set it apart for
            // every member.
            QVERIFY(ring->box().border_w > (is_current ? 4 : 0));
            // The "?" of an entry without a picture.
            const bool has_url = c->property("avatar_id").toString() == QLatin1String("2");
            auto* letter = c->findChild<QLabel*>("avatar_letter");
            QCOMPARE(letter != nullptr, !has_url);
            if (letter) QCOMPARE(letter->text(), QStringLiteral("?"));
        }
    }

    // Three columns, in list order: a short last row keeps the columns of
    // the rows above it.
    void chooser_grid_keeps_its_columns() {
        QJsonArray avatars;
        for (int id = 1; id <= 5; ++id)
            avatars.append(QJsonObject{{"id", id}});
        // Five entries fill one row of three and leave two for the second, the case in which a
        // layout might stretch or centre the short row.
        QVERIFY(set_cfg({{"avatars", avatars}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("avatar"));
        const QList<QAbstractButton*> cells = s.cells();
        QCOMPARE(cells.size(), 5);
        // Positions are taken relative to the page, since cells in different rows may have
        // different parents and their own coordinates could not be compared.
        const auto at = [&](int i) { return cells[i]->mapTo(s.page(), QPoint(0, 0)); };
        QCOMPARE(at(1).y(), at(0).y());
        QCOMPARE(at(2).y(), at(0).y());
        QVERIFY(at(3).y() > at(0).y());
        QCOMPARE(at(3).x(), at(0).x());
        QCOMPARE(at(4).x(), at(1).x());
        QVERIFY(at(0).x() < at(1).x() && at(1).x() < at(2).x());
    }

    void choosing_the_current_avatar_sends_nothing() {
        QVERIFY(set_cfg({{"avatars", QJsonArray{parsed(R"({"id":1})"), parsed(R"({"id":2})")}}}));
        // The reply is in place although none should be needed: if a request did go out it would
        // succeed, and the test would then fail on the log and the toast.
        QVERIFY(canned("avatar_set", parsed(R"({"ok":true})")));
        SignedIn s(server);
        QVERIFY(s.ready());
        edit_records(s.session(), [&](QJsonObject& me) { me["avatar_id"] = "2"; });
        s.go(QStringLiteral("avatar"));
        server.clearLog();
        QVERIFY(s.press(s.cell("2")));
        // Checked straight after the press, with no waiting, because no answer from the server is
        // involved. The quiet period that follows gives a stray request time to appear before the
        // log is read.
        QCOMPARE(s.r.page(), QStringLiteral("profile"));
        QVERIFY(s.quiet());
        QVERIFY(s.sent("avatar_set").isEmpty());
        QVERIFY(s.toasts().isEmpty());
    }

    void choosing_another_avatar() {
        QVERIFY(set_cfg({{"avatars", QJsonArray{parsed(R"({"id":1})"), parsed(R"({"id":2})")}}}));
        QVERIFY(canned("avatar_set", parsed(R"({"ok":true})")));
        SignedIn s(server);
        QVERIFY(s.ready());
        edit_records(s.session(), [&](QJsonObject& me) { me["avatar_id"] = "1"; });
        s.go(QStringLiteral("avatar"));
        server.clearLog();
        QVERIFY(s.press(s.cell("2")));
        // Unlike a tap on the current picture, this one leaves the chooser after the server has
        // answered, so the test has to wait for the profile to appear.
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("profile"); }));
        QCOMPARE(s.fields_of("avatar_set"), parsed(R"({"id":"2"})")); // as text
        QCOMPARE(s.sent("me").size(), 1);                             // re-read first
        QCOMPARE(s.toasts(), QStringList{QStringLiteral("Profile picture updated")});
    }

    void avatar_set_failure_data() {
        QTest::addColumn<bool>("stay");
        QTest::newRow("still on the chooser: built again") << true;
        QTest::newRow("left meanwhile: not built again") << false;
    }
    void avatar_set_failure() {
        // The two rows fail in different ways. Staying gets a refusal with a text of its own;
        // leaving gets an answer that never completes, which gives the test time to change the
        // page before the time-out.
        QFETCH(bool, stay);
        QVERIFY(set_cfg({{"avatars", QJsonArray{parsed(R"({"id":1})"), parsed(R"({"id":2})")}}}));
        if (stay) {
            QVERIFY(canned("avatar_set", parsed(R"({"ok":false,"error":"Picture not allowed"})")));
        } else {
            // An answer that never ends: it fails at the action's time-out, on the clock.
            QVERIFY(
                server.fault(QStringLiteral("avatar_set"), QStringLiteral("drip"), {{"ms", 200}}));
        }
        SignedIn s(server);
        QVERIFY(s.ready());
        // Marked current in memory only: the server's records have no avatar.
        edit_records(s.session(), [&](QJsonObject& me) { me["avatar_id"] = "1"; });
        s.go(QStringLiteral("avatar"));
        QVERIFY(s.cell("1")->property("current").toBool());
        server.clearLog();
        QWidget* chooser = s.page();
        QVERIFY(s.press(s.cell("2")));
        // A QPointer becomes null when its widget is deleted, so the last check can ask about the
        // old page even if it has already gone.
        QPointer<QWidget> elsewhere;
        if (!stay) {
            // The request must have reached the server before the page changes and the clock
            // moves. This waits in real time, since the run's own clock moves on when the test
            // tells it to.
            QVERIFY(wait_real([&] { return !s.sent("avatar_set").isEmpty(); }));
            s.go(QStringLiteral("profile"));
            elsewhere = s.page();
            // These 25000 ms are the 25 seconds that the action table gives avatar_set. The
            // failure then arrives while the member is on the profile.
            s.r.clock.advance(25000);
        }
        // A refusal shows the server's words as they are; a time-out has none to show, so the
        // app's general network message appears.
        const QString error = stay ? QStringLiteral("Picture not allowed")
                                   : QStringLiteral("Network problem, please try again");
        QVERIFY(s.r.settle([&] { return s.toasts().contains(error); }));
        QVERIFY(s.quiet());
        QCOMPARE(s.fields_of("avatar_set"), parsed(R"({"id":"2"})"));
        QCOMPARE(s.sent("me").size(), 1); // the server's current choice is read back
        // The "1" set above was never on the server, so an empty id proves that the records were
        // replaced by those read back.
        QCOMPARE(s.session().member().avatar_id, QString());
        if (stay) {
            QCOMPARE(s.r.page(), QStringLiteral("avatar"));
            QVERIFY(s.page() != chooser);
            // Built from the re-read records: no picture is current now.
            QCOMPARE(s.cells().size(), 2);
            for (QAbstractButton* c : s.cells())
                QVERIFY(!c->property("current").toBool());
        } else {
            // The chooser is not built again over the page the member went to;
            // that page, drawn from the member's records, follows the re-read.
            QCOMPARE(s.r.page(), QStringLiteral("profile"));
            QVERIFY(s.cells().isEmpty());
            // The old profile page may already be deleted, in which case the pointer is null, or
            // it may be on its way out. Either shows that a new page took its place.
            QVERIFY(!elsewhere || is_retired(elsewhere));
        }
    }

    // The session ended: the answer signs the member out, and nothing follows
    // it on the sign-in page: no toast, nothing read back.
    void avatar_set_answered_auth() {
        QVERIFY(set_cfg({{"avatars", QJsonArray{parsed(R"({"id":1})"), parsed(R"({"id":2})")}}}));
        // The error "auth" is not shown as a text. Where another refusal leads to a toast and a
        // new read of the member's records, this one ends the session in the app.
        QVERIFY(canned("avatar_set", parsed(R"({"ok":false,"error":"auth"})")));
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("avatar"));
        server.clearLog();
        QVERIFY(s.press(s.cell("2")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("login"); }));
        QVERIFY(s.quiet());
        QVERIFY(s.sent("me").isEmpty());
        QCOMPARE(s.r.page(), QStringLiteral("login"));
        QCOMPARE(s.toasts(), QStringList());
    }

    // ------------------------------------------------------------ personal details

    void saving_a_detail_data() {
        // The phone and Telegram pages use the same object names for field and button, so one test
        // body serves both routes. White space around the input goes, as in "\t@anna_b ", and the
        // @ stays.
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QJsonObject>("fields");
        QTest::newRow("phone, trimmed") << "phone"
                                        << " 01712345678  " << parsed(R"({"phone":"01712345678"})");
        QTest::newRow("telegram keeps the @")
            << "tg"
            << "\t@anna_b " << parsed(R"({"telegram":"@anna_b"})");
        QTest::newRow("empty phone sent empty") << "phone"
                                                << "   " << parsed(R"({"phone":""})");
    }
    void saving_a_detail() {
        QFETCH(QString, route);
        QFETCH(QString, typed);
        QFETCH(QJsonObject, fields);
        QVERIFY(canned("profile_update", parsed(R"({"ok":true})")));
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(route);
        QCOMPARE(s.r.page(), route);
        QCOMPARE(s.r.app->pages().back_route(), QStringLiteral("profile"));
        auto* field = s.find<QLineEdit>("detail");
        QVERIFY(field);
        field->setText(typed);
        server.clearLog();
        QVERIFY(s.press(s.find("save_btn")));
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("profile"); }));
        // One press must give one update and one new read of the records, and the profile opens
        // with a single "Saved". A second request of either kind fails the test.
        QCOMPARE(s.sent("profile_update").size(), 1);
        QCOMPARE(s.fields_of("profile_update"), fields);
        QCOMPARE(s.sent("me").size(), 1);
        QCOMPARE(s.toasts(), QStringList{QStringLiteral("Saved")});
    }

    void detail_pages_are_prefilled() {
        SignedIn s(server);
        QVERIFY(s.ready());
        edit_records(s.session(), [&](QJsonObject& me) { me["phone"] = "01811111111"; });
        edit_records(s.session(), [&](QJsonObject& me) { me["telegram"] = "anna"; });
        s.go(QStringLiteral("phone"));
        auto* phone = s.find<QLineEdit>("detail");
        QCOMPARE(phone->text(), QStringLiteral("01811111111"));
        QCOMPARE(phone->placeholderText(), QStringLiteral("01XXXXXXXXX"));
        // The hint asks a phone for its dialling keyboard. The Telegram page must not have it, as
        // a username needs letters.
        QVERIFY(phone->inputMethodHints() & Qt::ImhDialableCharactersOnly);
        s.go(QStringLiteral("tg"));
        auto* tg = s.find<QLineEdit>("detail");
        QCOMPARE(tg->text(), QStringLiteral("anna"));
        QCOMPARE(tg->placeholderText(), QStringLiteral("@username"));
        QVERIFY(!(tg->inputMethodHints() & Qt::ImhDialableCharactersOnly));
    }

    void a_refused_detail_keeps_the_page_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("toast");
        // A reply with a text shows that text; one without it falls back to "Error", so the member
        // is told of the refusal in both cases.
        QTest::newRow("with an error") << R"({"ok":false,"error":"Invalid number"})"
                                       << "Invalid number";
        QTest::newRow("without one") << R"({"ok":false})"
                                     << "Error";
    }
    void a_refused_detail_keeps_the_page() {
        QFETCH(QString, reply);
        QFETCH(QString, toast);
        QVERIFY(canned("profile_update", parsed(reply.toUtf8().constData())));
        SignedIn s(server);
        QVERIFY(s.ready());
        s.go(QStringLiteral("phone"));
        // The same page object has to survive the refusal. A rebuilt page would take its text from
        // the records, and the member's "12" would be lost.
        QWidget* page = s.page();
        s.find<QLineEdit>("detail")->setText(QStringLiteral("12"));
        server.clearLog();
        QVERIFY(s.press(s.find("save_btn")));
        QVERIFY(s.r.settle([&] { return s.toasts().contains(toast); }));
        QVERIFY(s.quiet());
        QCOMPARE(s.page(), page);
        QCOMPARE(s.find<QLineEdit>("detail")->text(), QStringLiteral("12"));
        // Nothing changed on the server, so nothing is read back. This differs from a failed
        // avatar_set, after which the records are read again.
        QVERIFY(s.sent("me").isEmpty());
    }

    // ------------------------------------------------------------ pictures

    // The four pages for a member with a picture and details, in both
    // languages; with ZARNEL_SHOTS set each is saved for the visual tour.
    void pages_in_both_languages_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void pages_in_both_languages() {
        QFETCH(QString, lang);
        const QList<QColor> tints{ui::BL, ui::GR, ui::PU, ui::AM, ui::RD};
        // Five entries get a picture each, in five colours, and the sixth has an empty url, so the
        // chooser also shows a cell with the letter.
        QJsonArray avatars;
        for (int i = 0; i < tints.size(); ++i) {
            const QString path = QStringLiteral("/av/%1.png").arg(i + 1);
            // The pictures have to be on the server before the app starts and asks for them. Entry
            // i + 1 points at its own file, /av/1.png to /av/5.png.
            QVERIFY(blob(path, avatar_png(tints[i])));
            avatars.append(QJsonObject{{"id", i + 1}, {"url", path}});
        }
        avatars.append(QJsonObject{{"id", 6}, {"url", ""}});
        QVERIFY(set_cfg({{"avatars", avatars}, {"articles", QJsonArray{parsed(R"({"id":1})")}}}));
        SignedIn s(server, lang, QStringLiteral("rahim.uddin"));
        QVERIFY(s.ready());
        edit_records(s.session(), [](QJsonObject& me) {
            me["avatar"] = "/av/2.png";
            me["avatar_id"] = "2";
            me["unread"] = 3;
            me["phone"] = "01712345678";
            me["pin_set"] = true;
            me["balance"] = 1284.5;
        });
        // What a screen reader meets on each, the full chooser included.
        AccessWatch watch(s.r.app->root());
        s.go(QStringLiteral("profile"));
        QVERIFY(s.idle());
        s.r.linger();
        s.go(QStringLiteral("avatar"));
        QVERIFY(s.idle());
        s.r.linger();
        s.go(QStringLiteral("phone"));
        s.r.linger();
        s.go(QStringLiteral("tg"));
        s.r.linger();
        // Four pages are opened after the watch was set up, and each must have been looked at.
        // Opening another page here means raising the number; home came before the watch and is
        // not counted.
        QCOMPARE(watch.checked().size(), 4);
        watch.verify();
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc file has to
// be included after the class, because a class with Q_OBJECT in a source file gets its generated
// code that way.
QTEST_MAIN(TestProfile)
#include "test_ui_profile.moc"
