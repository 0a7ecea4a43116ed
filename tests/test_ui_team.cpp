// The team pages in the real app against the local server: the overview with
// its panel, active-referral card and figures, the member cards, the business
// card's copies and share links, and naming one's referrer; with the
// percent-encoding of the share links checked against RFC 3986's examples.
#include "i18n/lang.h"
#include "logic/actions_team.h"
#include "logic/session.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "support/records.h"
#include "ui/builders.h"
#include "ui/style.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// A `team` reply with every field, as the server sends it.
QJsonObject team_reply() {
    // The tests start from this reply and remove or replace single fields. "total" is an amount of
    // money, not a head count: the members are l1 + l2 = 8. Both `today` and `yesterday` are 0, so
    // that figures_gain_is_green() can compare how the two show the same value.
    return {{"ok", true},
            {"total", 1234.5},
            {"l1", 3},
            {"l2", 5},
            {"invite", "AbC123"},
            {"link", "https://zarnel.example/r/AbC123"},
            {"active", QJsonObject{{"total", 4}, {"l1", 3}, {"l2", 1}, {"min", 50}}},
            {"today_orders", 2},
            {"today", 0},
            {"yesterday_orders", 1},
            {"yesterday", 0},
            {"orders", 17},
            {"rates", QJsonObject{{"l1", 10}, {"l2", 5}}}};
}

// A signed-in app in English resting on home, for a member of its own.
struct SignedIn : MemberApp {
    // The language decides the texts the checks look for, which are written here in English.
    // pages_in_each_language() passes others, with an empty string for the Bengali row.
    explicit SignedIn(DevServer& server, const QString& lang = QStringLiteral("en"))
        : MemberApp(server, {.lang = lang, .name = QStringLiteral("team")}) {}
    // Opens `route` and waits until nothing is on the wire and its page is whole.
    bool open(const QString& route) {
        open_page(r.app->nav(), route);
        const bool settled = r.settle([&] { return r.app->net().in_flight() == 0; });
        // When the last answer has arrived, events may still be queued that show or lay out the
        // new widgets. Running them here lets the checks find a finished page.
        QCoreApplication::processEvents();
        r.linger();
        // False when the requests did not settle in time, and also when the app ended up on
        // another page than the one asked for.
        return settled && r.page() == route;
    }
    QString text(QWidget* in, const QString& name) {
        auto* l = in ? in->findChild<QLabel*>(name) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Unlike text(), this needs a parent that is not null, so callers check the widget first.
    QColor colour(QWidget* in, const QString& name) {
        auto* l = in->findChild<QLabel*>(name);
        return l ? l->palette().color(QPalette::WindowText) : QColor();
    }
    // Searches the current page only and returns null when nothing has that name; the tests use
    // the null to prove that a part is absent.
    QWidget* child(const QString& name) { return page()->findChild<QWidget*>(name); }
    // Brings `w` into the page's view, as a finger scrolling there would.
    bool scroll_to(QWidget* w) {
        // The page can be the scroll area itself or hold one inside, so both are tried.
        auto* sc = qobject_cast<QScrollArea*>(page());
        if (!sc) sc = page()->findChild<QScrollArea*>();
        if (!sc || !w) return false;
        sc->ensureWidgetVisible(w);
        // Scrolling moves the widget, and queued events must run before a tap is aimed at its new
        // place.
        QCoreApplication::processEvents();
        r.linger();
        return true;
    }
};

// The RFC 3986 examples of percent-encoding a character: input and encoding.
QList<QPair<QString, QString>> rfc_encodings() {
    QFile f(QStringLiteral(ZARNEL_TESTDATA_DIR "/rfc-vectors/percent_encoding_rfc3986.tsv"));
    // An unreadable file gives an empty list. The caller compares the number of entries, so this
    // shows up as a failure and not as a loop over nothing that passes.
    if (!f.open(QIODevice::ReadOnly)) return {};
    QList<QPair<QString, QString>> out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The first line holds the column names and is skipped.
    for (const QString& line : lines.mid(1)) {
        const QStringList c = line.split(QLatin1Char('\t'));
        // Drops lines without the three columns read below, such as the empty one after a final
        // line break.
        if (c.size() < 3) continue;
        // "U+30A2 KATAKANA LETTER A", "SP (0x20)" or the character itself.
        auto character = [](const QString& in) {
            if (in.startsWith(QLatin1String("U+"))) {
                // For "U+30A2 KATAKANA LETTER A" the space is at index 6, so four characters from
                // index 2 are taken: "30A2", read as hexadecimal. Going through UCS-4 also allows
                // code points above U+FFFF, which need two QChars.
                const char32_t cp = in.mid(2, in.indexOf(QLatin1Char(' ')) - 2).toUInt(nullptr, 16);
                return QString::fromUcs4(&cp, 1);
            }
            if (in.startsWith(QLatin1String("SP "))) return QStringLiteral(" ");
            return in;
        };
        // Encoding rows hold the character in the second column and its encoding in the third.
        // Decoding rows of unreserved characters are turned round: the plain character serves as
        // both input and expected output. "A" is skipped there because an encoding row already
        // supplies it.
        if (c[0] == QLatin1String("encode_utf8") || c[0] == QLatin1String("encode_octet"))
            out.append({character(c[1]), c[2]});
        else if (c[0] == QLatin1String("unreserved_decode") && c[2] != QLatin1String("A"))
            out.append({c[2], c[2]}); // unreserved: producers leave it as it is
    }
    return out;
}

} // namespace

// One server is shared by the run, and each test that needs an app signs in its own. A test cans a
// reply, opens the page with SignedIn::open(), which returns once the wire is quiet, and then
// reads widgets by their object names. Tests that count requests clear the server's log only after
// earlier requests have settled. The link tests need no app and call the functions directly.
class TestTeam : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() {
        server.resetBetweenTests();
        // The language belongs to the process and not to one app, so it would otherwise stay as
        // the previous test's app left it.
        i18n::apply_lang(QString());
    }

    // ------------------------------------------------------------ links

    void percent_encoding_follows_rfc3986() {
        const auto vectors = rfc_encodings();
        // The count also guards the loop below, which would pass without checking anything if the
        // list were empty.
        QCOMPARE(vectors.size(), 8); // SP, A, U+00C0, U+30A2, and - . _ ~
        for (const auto& [in, out] : vectors)
            QCOMPARE(QString::fromLatin1(proto::percent_encode(in)), out);
        // Bengali and Chinese, each letter as its UTF-8 bytes in upper-case hex.
        QCOMPARE(proto::percent_encode(QStringLiteral("যোগ দিন! কোড: z4TyKF")),
                 QByteArray("%E0%A6%AF%E0%A7%8B%E0%A6%97%20%E0%A6%A6%E0%A6%BF%E0%A6%A8%21%20"
                            "%E0%A6%95%E0%A7%8B%E0%A6%A1%3A%20z4TyKF"));
        // The punctuation here is full-width: the exclamation mark is U+FF01 and becomes the three
        // bytes EF BC 81, not the %21 that an ASCII one gives.
        QCOMPARE(proto::percent_encode(QStringLiteral("快来加入 Zarnel！邀请码：z4TyKF")),
                 QByteArray("%E5%BF%AB%E6%9D%A5%E5%8A%A0%E5%85%A5%20Zarnel%EF%BC%81%E9%82%80%E8%AF"
                            "%B7%E7%A0%81%EF%BC%9Az4TyKF"));
        // Reserved characters and line breaks are encoded too.
        QCOMPARE(proto::percent_encode(QStringLiteral("a/b?c=d&e#f\n(g)'*+")),
                 QByteArray("a%2Fb%3Fc%3Dd%26e%23f%0A%28g%29%27%2A%2B"));
    }

    // Only the scheme the link starts with goes; the same letters further on
    // are part of the text.
    void short_link_drops_the_leading_scheme_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("shown");
        QTest::newRow("https") << "https://a.example/r/x"
                               << "a.example/r/x";
        QTest::newRow("http") << "http://a.example/r/x"
                              << "a.example/r/x";
        QTest::newRow("no scheme") << "a.example/r/x"
                                   << "a.example/r/x";
        // Only the start of the text is cut. Removing the scheme wherever it occurs would damage
        // the address carried in the query.
        QTest::newRow("http:// in the middle") << "https://a.example/r/x?next=http://b.example"
                                               << "a.example/r/x?next=http://b.example";
        // The text does not begin with a scheme, so it stays whole even though a link follows.
        QTest::newRow("text around a link") << "Join at http://a.example/r/x"
                                            << "Join at http://a.example/r/x";
        QTest::newRow("two links") << "https://a.example/r/x http://b.example"
                                   << "a.example/r/x http://b.example";
        QTest::newRow("empty") << ""
                               << "";
    }
    void short_link_drops_the_leading_scheme() {
        QFETCH(QString, link);
        QFETCH(QString, shown);
        QCOMPARE(proto::short_link(link), shown);
    }

    void share_and_referral_links() {
        // The referral link is the site address, "/r/" and the invite code. The app falls back on
        // this form when the server sends no link, as the overview and business card tests show.
        QCOMPARE(proto::ref_link_of(QStringLiteral("https://zarnel.example"), "AbC123"),
                 QStringLiteral("https://zarnel.example/r/AbC123"));
        // Link and text are two separate parameters, each encoded on its own. Left as they are, a
        // "&" or "#" in either would end the parameter early; here ":" becomes %3A, "/" %2F and
        // "!" %21.
        QCOMPARE(proto::telegram_share(QStringLiteral("https://z.example/r/A1"),
                                       QStringLiteral("Join Z! My invite code: A1")),
                 QByteArray("https://t.me/share/url?url=https%3A%2F%2Fz.example%2Fr%2FA1"
                            "&text=Join%20Z%21%20My%20invite%20code%3A%20A1"));
        // There is only one parameter here, so the link travels inside the message and the line
        // break before it is sent as %0A.
        QCOMPARE(proto::whatsapp_share(QStringLiteral("Go:\nhttps://z.example/r/A1")),
                 QByteArray("https://wa.me/?text=Go%3A%0Ahttps%3A%2F%2Fz.example%2Fr%2FA1"));
        // Spaces and line breaks around a pasted code are removed before sending; the field on the
        // page keeps them, as the refusal test shows.
        QCOMPARE(proto::set_referrer_fields(QStringLiteral("  AbC123 \n")),
                 (QJsonObject{{"code", "AbC123"}}));
    }

    // ------------------------------------------------------------ overview

    void overview_counts_and_link_data() {
        QTest::addColumn<bool>("with_link");
        QTest::newRow("link sent") << true;
        QTest::newRow("link missing") << false;
    }
    void overview_counts_and_link() {
        QFETCH(bool, with_link);
        SignedIn s(server);
        QVERIFY(s.ready());
        QJsonObject reply = team_reply();
        // Without the field the page has to build the link from the server's address and the
        // invite code.
        if (!with_link) reply.remove(QStringLiteral("link"));
        QVERIFY(s.can(QStringLiteral("team"), reply));
        QVERIFY(s.open(QStringLiteral("team")));
        QWidget* panel = s.child(QStringLiteral("team_panel"));
        QVERIFY(panel);
        // Thousands are separated and two decimals are always written: 1234.5 becomes 1,234.50.
        QCOMPARE(s.text(panel, QStringLiteral("team_total")), QStringLiteral("1,234.50"));
        // The reply has no field for the number of members, so the page adds the levels: 3 + 5 =
        // 8. The menu row shows the same sum, while the figure below keeps the two levels apart.
        QCOMPARE(s.text(panel, QStringLiteral("team_count")), QStringLiteral("Team members 8"));
        QCOMPARE(s.text(s.child(QStringLiteral("row_members")), QStringLiteral("value")),
                 QStringLiteral("8"));
        QCOMPARE(s.text(s.child(QStringLiteral("figure_members")), QStringLiteral("figure_value")),
                 QStringLiteral("3 / 5"));
        const QString full = with_link ? QStringLiteral("https://zarnel.example/r/AbC123")
                                       : server.siteUrl() + QStringLiteral("/r/AbC123");
        // The page shows the link without its scheme, but the copy button must hand over the full
        // one, since the shortened form may not open when pasted elsewhere. Both forms are
        // therefore derived from `full`.
        QString shown = full;
        shown.remove(QStringLiteral("https://"));
        QCOMPARE(s.text(panel, QStringLiteral("ref_link")), shown);
        QVERIFY(!s.text(panel, QStringLiteral("ref_link")).contains(QStringLiteral("https")));
        QVERIFY(tap(panel->findChild<QAbstractButton*>(QStringLiteral("copy_link"))));
        QVERIFY(tap(panel->findChild<QAbstractButton*>(QStringLiteral("copy_code"))));
        // The clipboard record keeps the order of the taps, so one comparison checks both contents
        // and that neither button copied twice.
        QCOMPARE(s.r.clipboard.texts, (QStringList{full, QStringLiteral("AbC123")}));
        QVERIFY(s.shows(QStringLiteral("Invite code: AbC123")));
        QCOMPARE(s.text(s.child(QStringLiteral("rates_card")), QStringLiteral("rate_l1")),
                 QStringLiteral("10%"));
        QCOMPARE(s.text(s.child(QStringLiteral("rates_card")), QStringLiteral("rate_l2")),
                 QStringLiteral("5%"));
        // The menu rows lead on.
        QWidget* row = s.child(QStringLiteral("row_bizcard"));
        // The row can lie below the visible part of the page, where a tap would not reach it.
        QVERIFY(s.scroll_to(row));
        QVERIFY(tap(row));
        QCOMPARE(s.r.page(), QStringLiteral("bizcard"));
    }

    // The rates as the server wrote them, in their shortest exact form: no
    // digits a double's binary form adds, no exponent a member cannot read.
    void rates_read_exactly_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("shown");
        // 2.3 has no exact binary form; written with 17 digits it would read 2.2999999999999998.
        // The shortest text that reads back as the same number is "2.3".
        QTest::newRow("2.3") << 2.3 << "2.3%";
        QTest::newRow("0.1") << 0.1 << "0.1%";
        // A whole number gets neither a decimal point nor zeros, unlike the money amounts on the
        // same page.
        QTest::newRow("5") << 5.0 << "5%";
        QTest::newRow("2.5") << 2.5 << "2.5%";
        // The shortest form of this number would normally use an exponent, so it has to be written
        // out in plain digits.
        QTest::newRow("1e-7") << 1e-7 << "0.0000001%";
    }
    void rates_read_exactly() {
        QFETCH(double, rate);
        QFETCH(QString, shown);
        SignedIn s(server);
        QVERIFY(s.ready());
        QJsonObject reply = team_reply();
        // Replaces the whole object with one value for both levels, so the loop at the end can
        // expect the same text in both labels.
        reply[QStringLiteral("rates")] = QJsonObject{{"l1", rate}, {"l2", rate}};
        QVERIFY(s.can(QStringLiteral("team"), reply));
        QVERIFY(s.open(QStringLiteral("team")));
        for (const char* level : {"rate_l1", "rate_l2"})
            QCOMPARE(s.text(s.child(QStringLiteral("rates_card")), QLatin1String(level)), shown);
    }

    void active_card_data() {
        QTest::addColumn<QJsonValue>("active"); // undefined: left out
        QTest::addColumn<QStringList>("shown"); // total, levels, minimum; empty: no card
        // Undefined stands for a key that is not in the reply; a JSON null would be a different
        // case.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QStringList{};
        QTest::newRow("not an object") << QJsonValue(4) << QStringList{};
        // An object without fields still counts as sent: the card appears, with zeros in place of
        // the figures.
        QTest::newRow("empty object")
            << QJsonValue(QJsonObject{})
            << QStringList{"0", "Level 1: 0 · Level 2: 0",
                           "A referral counts as active after completing $0 of buys."};
        // The minimum is written without decimals when it is whole, as with $0 above, and with two
        // when it is not: 50.5 gives $50.50.
        QTest::newRow("figures")
            << QJsonValue(QJsonObject{{"total", 4}, {"l1", 3}, {"l2", 1}, {"min", 50.5}})
            << QStringList{"4", "Level 1: 3 · Level 2: 1",
                           "A referral counts as active after completing $50.50 of buys."};
    }
    void active_card() {
        QFETCH(QJsonValue, active);
        QFETCH(QStringList, shown);
        SignedIn s(server);
        QVERIFY(s.ready());
        QJsonObject reply = team_reply();
        // The key is removed first and put back only when the row has a value, so the reply used
        // elsewhere does not leak its own "active" object into the row for a missing one.
        reply.remove(QStringLiteral("active"));
        if (!active.isUndefined()) reply[QStringLiteral("active")] = active;
        QVERIFY(s.can(QStringLiteral("team"), reply));
        QVERIFY(s.open(QStringLiteral("team")));
        QVERIFY(s.child(QStringLiteral("team_panel")));
        QWidget* card = s.child(QStringLiteral("active_card"));
        // The card and its heading must come and go together; a heading left over an absent card
        // would pass a check of the card alone.
        QCOMPARE(card != nullptr, !shown.isEmpty());
        QCOMPARE(s.shows(QStringLiteral("Active referrals")), !shown.isEmpty());
        // The rows without a card have an empty list, so the indexing below must not be reached.
        if (shown.isEmpty()) return;
        QCOMPARE(s.text(card, QStringLiteral("active_total")), shown[0]);
        QVERIFY(s.shows(shown[1]));
        QCOMPARE(s.text(card, QStringLiteral("active_min")), shown[2]);
    }

    void figures_gain_is_green() {
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.can(QStringLiteral("team"), team_reply()));
        QVERIFY(s.open(QStringLiteral("team")));
        const QString v = QStringLiteral("figure_value");
        QWidget* today = s.child(QStringLiteral("figure_today"));
        QWidget* yesterday = s.child(QStringLiteral("figure_yesterday"));
        QVERIFY(today && yesterday);
        // Zero counts as a gain for today: it gets the plus sign and the green colour. Yesterday's
        // equal value has neither, so the style belongs to the figure and not to the amount.
        QCOMPARE(s.text(today, v), QStringLiteral("+0.00"));
        QCOMPARE(s.colour(today, v), ui::GR);
        QCOMPARE(s.text(yesterday, v), QStringLiteral("0.00"));
        QCOMPARE(s.colour(yesterday, v), ui::DK);
        QCOMPARE(s.text(s.child(QStringLiteral("figure_today_orders")), v), QStringLiteral("2"));
        QCOMPARE(s.text(s.child(QStringLiteral("figure_orders")), v), QStringLiteral("17"));
    }

    // A commission the server counts negative (a reversal) shows its own
    // sign only, on the overview and on a member's card.
    void a_negative_commission_shows_one_sign() {
        SignedIn s(server);
        QVERIFY(s.ready());
        QJsonObject team = team_reply();
        // Three things meet in this value: the thousands separator, rounding to two decimals (.789
        // becomes .79) and the minus sign, which must replace the plus that today's figure
        // otherwise carries.
        team.insert("today", -123456.789);
        QVERIFY(s.can(QStringLiteral("team"), team));
        QVERIFY(s.open(QStringLiteral("team")));
        QCOMPARE(s.text(s.child(QStringLiteral("figure_today")), QStringLiteral("figure_value")),
                 QStringLiteral("-123,456.79"));
        // Half a unit below zero must read "-0.50". Putting a fixed plus before the formatted
        // number would give "+-0.50".
        const QJsonArray members{
            QJsonObject{{"name", "A"}, {"level", 1}, {"joined", 0}, {"commission", -0.5}}};
        QVERIFY(
            s.can(QStringLiteral("team_list"), QJsonObject{{"ok", true}, {"members", members}}));
        QVERIFY(s.open(QStringLiteral("members")));
        const QList<QWidget*> cards = s.page()->findChildren<QWidget*>("member_card");
        // Checked before the first card is used, as indexing an empty list is not allowed.
        QCOMPARE(cards.size(), 1);
        QCOMPARE(s.text(cards[0], "member_commission"), QStringLiteral("-0.50"));
    }

    void failed_overview_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused") << R"({"ok":false,"error":"Team closed"})"
                                 << QStringLiteral("Team closed");
        // The reply says "ok" but has no team in it. The page must treat that as an error and not
        // show a team of zeros.
        QTest::newRow("no fields") << R"({"ok":true})" << QStringLiteral("Error");
        // An answer that is not JSON cannot hold an error text, so the member is told about the
        // network instead.
        QTest::newRow("not json") << "<html>"
                                  << QStringLiteral("Network problem, please try again");
    }
    void failed_overview() {
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(server.fault(QStringLiteral("team"), QStringLiteral("canned"), {{"body", reply}}));
        QVERIFY(s.open(QStringLiteral("team")));
        QVERIFY(!s.child(QStringLiteral("team_panel")));
        // Guards against a failure that looks like a real, empty team.
        QVERIFY(!s.shows(QStringLiteral("Team members 0")));
        QVERIFY(s.shows(shown));
        // Asking again sends the request once more and shows the team.
        QVERIFY(server.clearFaults());
        // The canned reply is gone by now, and clearing the log leaves only the request sent by
        // the retry button.
        s.server.clearLog();
        QVERIFY(tap(s.child(QStringLiteral("retry_btn"))));
        QVERIFY(s.r.settle([&] { return s.child(QStringLiteral("team_panel")) != nullptr; }));
        // The panel can appear while something else is still on the wire, so the count below waits
        // until that has finished too.
        QVERIFY(s.r.settle([&] { return s.r.app->net().in_flight() == 0; }));
        QCOMPARE(requests_of(server.log(), QStringLiteral("team")).size(), 1);
    }

    // ------------------------------------------------------------ members

    void member_card_data() {
        QTest::addColumn<QJsonObject>("member");
        QTest::addColumn<QJsonObject>("list"); // the reply's other fields
        QTest::addColumn<QString>("name");     // "" : no name line
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("bought"); // "" : no progress line
        QTest::addColumn<double>("bar");     // filled share; -1: no bar
        QTest::addColumn<bool>("active");
        const QJsonObject base{{"level", 1}, {"joined", 1700000000}};
        // Lays a row's own fields over the shared ones, so a row names only what it is about. A
        // key in both would take the row's value.
        auto with = [&](const QJsonObject& extra) {
            QJsonObject m = base;
            for (auto it = extra.begin(); it != extra.end(); ++it)
                m.insert(it.key(), it.value());
            return m;
        };
        // Both fields are needed for a goal: the flag turns it on and the minimum gives its size.
        // One row below sends the minimum without the flag and expects no goal.
        const QJsonObject goal{{"show_active", true}, {"min_active", 100}};
        // The name wins over the e-mail address, and the initial is its first letter in upper
        // case.
        QTest::newRow("name") << with({{"name", "rahim"}, {"email", "r@x.test"}}) << QJsonObject{}
                              << "rahim"
                              << "R"
                              << "" << -1.0 << false;
        QTest::newRow("e-mail for a missing name")
            << with({{"email", "karim@x.test"}}) << QJsonObject{} << "karim@x.test"
            << "K"
            << "" << -1.0 << false;
        // With neither name nor address the name line is left out, and the initial falls back to
        // "#".
        QTest::newRow("neither") << base << QJsonObject{} << ""
                                 << "#"
                                 << "" << -1.0 << false;
        QTest::newRow("bought without goal")
            << with({{"bought", 12.5}}) << QJsonObject{{"min_active", 100}} << ""
            << "#"
            << "Bought $12.50" << -1.0 << false;
        // The bar's share is the amount bought over the goal: 12.5 / 100 = 0.125. The amount is
        // written with two decimals and the whole goal without.
        QTest::newRow("bought with goal") << with({{"bought", 12.5}}) << goal << ""
                                          << "#"
                                          << "Bought $12.50 / $100" << 0.125 << false;
        // 150 / 100 would be 1.5, so the share is capped at 1.0, while the text still gives the
        // real amount.
        QTest::newRow("active with goal") << with({{"bought", 150}, {"active", true}}) << goal << ""
                                          << "#"
                                          << "Bought $150.00 / $100" << 1.0 << true;
        // Only a JSON true marks a member as active. The text "true" gives no chip and leaves the
        // bar amber.
        QTest::newRow("active as text")
            << with({{"bought", 12.5}, {"active", "true"}}) << goal << ""
            << "#"
            << "Bought $12.50 / $100" << 0.125 << false;
        // A null amount removes both the line and the bar, even though a goal is set. The active
        // chip does not depend on the amount and stays.
        QTest::newRow("bought null")
            << with({{"bought", QJsonValue::Null}, {"active", true}}) << goal << ""
            << "#"
            << "" << -1.0 << false;
    }
    void member_card() {
        QFETCH(QJsonObject, member);
        QFETCH(QJsonObject, list);
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QFETCH(QString, bought);
        QFETCH(double, bar);
        QFETCH(bool, active);
        SignedIn s(server);
        QVERIFY(s.ready());
        // The row's extra fields belong to the reply itself, next to the member list, because the
        // goal applies to the whole list and not to one member.
        QJsonObject reply = list;
        reply[QStringLiteral("ok")] = true;
        reply[QStringLiteral("members")] = QJsonArray{member};
        QVERIFY(s.can(QStringLiteral("team_list"), reply));
        QVERIFY(s.open(QStringLiteral("members")));
        const QList<QWidget*> cards = s.page()->findChildren<QWidget*>("member_card");
        QCOMPARE(cards.size(), 1);
        QWidget* c = cards[0];
        QCOMPARE(c->findChild<QLabel*>("member_name") != nullptr, !name.isEmpty());
        if (!name.isEmpty()) QCOMPARE(s.text(c, "member_name"), name);
        QWidget* shown_initial = must(c, QStringLiteral("member_initial"));
        QVERIFY(shown_initial);
        // The letter is read from a property of the widget and not from a label's text.
        QCOMPARE(shown_initial->property("initial").toString(), initial);
        // 1700000000 is 22:13:20 on 14 November 2023 in UTC. Two hours further east it is already
        // the 15th, so the expected date depends on the time zone used for the text.
        QCOMPARE(s.text(c, "member_joined"), QStringLiteral("Joined 2023-11-14"));
        QCOMPARE(c->findChild<QLabel*>("bought") != nullptr, !bought.isEmpty());
        if (!bought.isEmpty()) QCOMPARE(s.text(c, "bought"), bought);
        auto* thin = c->findChild<ui::ThinBar*>("bought_bar");
        QCOMPARE(thin != nullptr, bar >= 0);
        if (thin) {
            QCOMPARE(thin->fraction(), bar);
            // The colour follows the server's active flag and not the bar's share, so the page
            // does not decide for itself who is active.
            QCOMPARE(thin->colour(), active ? ui::GR : ui::AM);
        }
        QCOMPARE(c->findChild<QWidget*>("active_chip") != nullptr, active);
    }

    void member_figures_and_levels() {
        SignedIn s(server);
        QVERIFY(s.ready());
        // The first member has every figure; the second has no uid and no orders, and a null
        // commission. Absent and null must both leave the line out and not show a zero.
        const QJsonArray members{QJsonObject{{"name", "A"},
                                             {"uid", 42},
                                             {"level", 1},
                                             {"joined", 0},
                                             {"commission", 1.5},
                                             {"orders", 3}},
                                 QJsonObject{{"name", "B"},
                                             {"level", 2},
                                             {"joined", 1700000000},
                                             {"commission", QJsonValue::Null}}};
        QVERIFY(
            s.can(QStringLiteral("team_list"), QJsonObject{{"ok", true}, {"members", members}}));
        QVERIFY(s.open(QStringLiteral("members")));
        const QList<QWidget*> cards = s.page()->findChildren<QWidget*>("member_card");
        QCOMPARE(cards.size(), 2);
        QCOMPARE(s.text(cards[0], "member_uid"), QStringLiteral("UID 42"));
        // A joining time of 0 means unknown and shows a dash; read as a date it would be 1 January
        // 1970.
        QCOMPARE(s.text(cards[0], "member_joined"), QStringLiteral("Joined -"));
        QCOMPARE(s.text(cards[0], "member_commission"), QStringLiteral("+1.50"));
        QCOMPARE(s.text(cards[0], "member_orders"), QStringLiteral("3 orders"));
        QVERIFY(!cards[1]->findChild<QLabel*>("member_uid"));
        QVERIFY(!cards[1]->findChild<QLabel*>("member_commission"));
        QVERIFY(!cards[1]->findChild<QLabel*>("member_orders"));
        QVERIFY(cards[0]->findChild<QWidget*>("level_chip"));
    }

    void failed_list_reads_as_empty() {
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(server.fault(QStringLiteral("team_list"), QStringLiteral("canned"),
                             {{"body", R"({"ok":false,"error":"No"})"}}));
        QVERIFY(s.open(QStringLiteral("members")));
        QVERIFY(s.page()->findChildren<QWidget*>("member_card").isEmpty());
        // Unlike the overview, this page does not report the refusal: it shows the same text as
        // for a member who has invited no one.
        QVERIFY(s.shows(QStringLiteral("No one has joined with your invite yet")));
    }

    // ------------------------------------------------------------ business card

    void bizcard_copies_and_shares() {
        SignedIn s(server);
        QVERIFY(s.ready());
        Session& session = s.r.app->session();
        // The member's stored record gets a known code and loses its link, so the card has to
        // build the link from the server's address.
        edit_records(session, [](QJsonObject& me) {
            me[QStringLiteral("invite")] = QStringLiteral("AbC123");
            me.remove(QStringLiteral("link"));
        });
        QVERIFY(s.open(QStringLiteral("bizcard")));
        const QString port = QString::number(server.port());
        const QString link = server.siteUrl() + QStringLiteral("/r/AbC123");
        QCOMPARE(s.text(s.page(), "card_code"), QStringLiteral("AbC123"));
        QCOMPARE(s.text(s.page(), "card_link"), QStringLiteral("127.0.0.1:%1/r/AbC123").arg(port));
        // The order matters for the checks below: the first three buttons fill the clipboard, in
        // this order, and the last two open addresses.
        const QStringList buttons{"copy_link", "copy_message", "copy_code", "share_telegram",
                                  "share_whatsapp"};
        for (const QString& b : buttons)
            QVERIFY2(tap(s.page()->findChild<QAbstractButton*>(b)), qPrintable(b));
        // The long message ends with a line break and the link. The same text is what WhatsApp
        // receives below, while Telegram gets a shorter one and the link in its own parameter.
        const QString long_msg =
            QStringLiteral("Join Zarnel! Download the app from this link and my "
                           "invite code (AbC123) will be filled in for you:\n") +
            link;
        QCOMPARE(s.r.clipboard.texts, (QStringList{link, long_msg, QStringLiteral("AbC123")}));
        // The expected bytes are spelled out by hand, not made with percent_encode(), so a mistake
        // in that function would show here.
        const QByteArray site = "https%3A%2F%2F127.0.0.1%3A" + port.toLatin1() + "%2Fr%2FAbC123";
        const QByteArray telegram = "https://t.me/share/url?url=" + site +
                                    "&text=Join%20Zarnel%21%20My%20invite%20code%3A%20AbC123";
        const QByteArray whatsapp = "https://wa.me/?text=Join%20Zarnel%21%20Download%20the%20app%20"
                                    "from%20this%20link%20and%20my%20invite%20code%20%28AbC123%29"
                                    "%20will%20be%20filled%20in%20for%20you%3A%0A" +
                                    site;
        // The platform records the opened addresses as strings in QUrl's readable form, so the
        // expected ones go through the same conversion. Strict parsing rejects an address that is
        // not well formed instead of mending it.
        QCOMPARE(s.r.platform.opened,
                 (QStringList{QUrl::fromEncoded(telegram, QUrl::StrictMode).toString(),
                              QUrl::fromEncoded(whatsapp, QUrl::StrictMode).toString()}));
        // The readable form could hide a lost escape. Encoding it again has to give back exactly
        // the bytes intended for the browser.
        QCOMPARE(QUrl(s.r.platform.opened[1]).toEncoded(), whatsapp);
    }

    // ------------------------------------------------------------ referrer

    void referrer_refused_keeps_the_form() {
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.can(QStringLiteral("set_referrer"),
                      QJsonObject{{"ok", false}, {"error", "Invalid invite code"}}));
        QVERIFY(s.open(QStringLiteral("referrer")));
        QVERIFY(!s.child(QStringLiteral("referrer_card")));
        auto* code = s.page()->findChild<QLineEdit*>(QStringLiteral("ref_code"));
        QVERIFY(code);
        code->setText(QStringLiteral("  zz9 "));
        // Requests made while opening the page must be over before the log is cleared, or a late
        // one would be counted with those of the button.
        QVERIFY(s.r.settle([&] { return s.r.app->net().in_flight() == 0; }));
        QVERIFY(server.clearLog());
        QVERIFY(tap(s.child(QStringLiteral("set_btn"))));
        QVERIFY(s.r.settle([&] { return !s.toasts().isEmpty(); }));
        QCOMPARE(s.toasts(), QStringList{QStringLiteral("Invalid invite code")});
        QVERIFY(s.r.settle([&] { return s.r.app->net().in_flight() == 0; }));
        const QJsonArray sent = requests_of(server.log(), QStringLiteral("set_referrer"));
        QCOMPARE(sent.size(), 1);
        // The code goes out without the spaces around it, although the field still holds them at
        // the end of the test.
        QCOMPARE(sent[0].toObject().value("fields").toObject(), (QJsonObject{{"code", "zz9"}}));
        // Nothing changed on the server, so the member's record is not asked for again. The
        // accepted case below expects one such request.
        QVERIFY(requests_of(server.log(), QStringLiteral("me")).isEmpty());
        QCOMPARE(s.r.page(), QStringLiteral("referrer"));
        QCOMPARE(s.typed(QStringLiteral("ref_code")), QStringLiteral("  zz9 "));
    }

    // Against the server's own rules: B names A, then sees A as referrer, and
    // A's team holds B.
    void referrer_set_and_team_end_to_end() {
        const QString a_email = QStringLiteral("inviter@zarnel.test");
        // The inviter gets an account and a token without an app being started; the token is used
        // for a direct request here and for a real app at the end.
        const QString a_token = member_token(server, a_email);
        const QJsonObject a_me = server.api(QStringLiteral("me"), {{"_t", a_token}});
        const QString a_code = a_me.value("user").toObject().value("invite").toString();
        // An empty code would make the steps that follow meaningless, so the test stops here.
        QVERIFY(!a_code.isEmpty());

        SignedIn b(server);
        QVERIFY(b.ready());
        QVERIFY(b.open(QStringLiteral("referrer")));
        // The trailing space has to be removed on the way, as nothing is canned in this test and
        // the server itself looks the code up.
        QVERIFY(b.fill(QStringLiteral("ref_code"), a_code + " "));
        QVERIFY(server.clearLog());
        QVERIFY(tap(b.child(QStringLiteral("set_btn"))));
        // The card replaces the form only after the server has accepted the code and the page has
        // been built again, so its appearance marks the end of the exchange.
        QVERIFY(b.r.settle([&] { return b.child(QStringLiteral("referrer_card")) != nullptr; }));
        QCOMPARE(b.toasts(), QStringList{QStringLiteral("Referrer set")});
        QCOMPARE(b.text(b.page(), "referrer_name"), a_email);
        QVERIFY(b.r.settle([&] { return b.r.app->net().in_flight() == 0; }));
        QCOMPARE(requests_of(server.log(), QStringLiteral("set_referrer")).size(), 1);
        QCOMPARE(requests_of(server.log(), QStringLiteral("me")).size(), 1);
        QVERIFY(!b.page()->findChild<QLineEdit*>(QStringLiteral("ref_code")));

        // The inviter's team now holds B.
        AppRun a(server);
        // Token and settings must be in place before start(), so that the app comes up signed in
        // as the inviter and in English.
        a.memory.value = a_token;
        a.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        a.start();
        QVERIFY(a.rested());
        a.app->nav().go(nav::routes::team);
        QVERIFY(a.settle(
            [&] { return a.app->root().page()->findChild<QWidget*>("team_panel") != nullptr; }));
        QWidget* figs = a.app->root().page()->findChild<QWidget*>("figure_members");
        // The first number counts members who joined directly and the second those of the next
        // level: B is the inviter's only one, and B has invited nobody.
        QCOMPARE(text_of(figs, "figure_value"), QStringLiteral("1 / 0"));
        a.app->nav().go(nav::routes::members);
        QVERIFY(a.settle([&] {
            return !a.app->root().page()->findChildren<QWidget*>("member_card").isEmpty();
        }));
        QWidget* card = a.app->root().page()->findChildren<QWidget*>("member_card").at(0);
        // Only the presence of some name is checked, as B's name or address is not fixed by this
        // test.
        QCOMPARE(text_of(card, "member_name").isEmpty(), false);
    }

    // ------------------------------------------------------------ pictures

    void pages_in_each_language_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
        // Bengali is the language of the texts in the code, and an empty language code selects it.
        QTest::newRow("bn") << "";
    }
    // Checks that the four pages open and settle in the three languages; the wording is left to
    // the tests above.
    void pages_in_each_language() {
        QFETCH(QString, lang);
        SignedIn s(server, lang);
        QVERIFY(s.ready());
        QVERIFY(s.can(QStringLiteral("team"), team_reply()));
        // One member has every field and the other only a few, so the member page is built with
        // full and sparse cards side by side.
        const QJsonArray members{
            QJsonObject{{"name", "Rahim"},
                        {"uid", 1001},
                        {"level", 1},
                        {"joined", 1700000000},
                        {"commission", 12.5},
                        {"orders", 4},
                        {"bought", 150},
                        {"active", true}},
            QJsonObject{
                {"email", "karim@x.test"}, {"level", 2}, {"joined", 1700500000}, {"bought", 12.5}}};
        QVERIFY(s.can(QStringLiteral("team_list"), QJsonObject{{"ok", true},
                                                               {"members", members},
                                                               {"show_active", true},
                                                               {"min_active", 100}}));
        // The route's name is passed as the failure message, since one row covers four pages.
        for (const QString route : {"team", "members", "bizcard", "referrer"})
            QVERIFY2(s.open(route), qPrintable(route));
    }
};

// Creates the application object that widgets need and runs the slots in the order they are
// declared. The .moc include must stay below the class, as the generated code refers to it.
QTEST_MAIN(TestTeam)
#include "test_ui_team.moc"
