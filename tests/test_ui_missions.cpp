// Missions: which mission the home card picks, the days left and the progress
// text; then the home card, the missions page and claiming in the real app
// against the local server, with `missions` and `mission_claim` answered
// canned.
#include "i18n/lang.h"
#include "logic/actions_missions.h"
#include "logic/json.h"
#include "logic/session.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "ui/builders.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// The fixed time at which the app's clock starts in SignedIn. Page tests write expiry times
// relative to it, so the days they expect don't depend on the day the test runs.
constexpr double NOW = 1700000000.0;

// Builds one mission as the server would send it. The flags are set by hand and not worked out
// from progress, so mission(2, 50, 10) is five times over its target and still not ready.
// `expires` is 0, which the page takes as a mission without an end; tests that need a date
// overwrite the field.
QJsonObject mission(const QJsonValue& id, double progress, double target, bool ready = false,
                    bool claimed = false, bool expired = false) {
    return {{"id", id},
            {"title", QStringLiteral("Mission %1").arg(id.toVariant().toString())},
            {"desc", QString()},
            {"reward", 5},
            {"type", "count"},
            {"target", target},
            {"progress", progress},
            {"expires", 0},
            {"claimed", claimed},
            {"expired", expired},
            {"ready", ready}};
}

// Wraps the list in a successful reply and reads it back, so the rules are tested on missions that
// came through the app's own reader, with its handling of wrong types.
QList<proto::Mission> read(const QJsonArray& list) {
    return proto::read_missions(QJsonObject{{"ok", true}, {"missions", list}}).missions;
}

QString list_body(const QJsonArray& missions) {
    return body({{"ok", true}, {"missions", missions}});
}

// A signed-in app resting on home with both of its requests answered.
struct SignedIn : MemberApp {
    // The clock starts at NOW and the language is English unless a test asks for another; several
    // tests compare against plain English text and rely on that default.
    explicit SignedIn(DevServer& server, const QString& lang = QStringLiteral("en"),
                      double balance = 0)
        : MemberApp(server, {.lang = lang,
                             .name = QStringLiteral("missions"),
                             .balance = balance,
                             .unix_start = NOW}) {}
    // Looks the cards up afresh on each call, because a claim replaces the page and with it the
    // card widgets. Don't keep the result across a rebuild.
    QList<QWidget*> cards() {
        return page()->findChildren<QWidget*>(QStringLiteral("mission_card"));
    }
    // Opens the missions page and waits for its list, drawn as the member
    // sees it (the list builds the cards near the view once it is drawn).
    bool open() {
        r.app->nav().go(nav::routes::missions);
        // The three conditions belong together: the network may be quiet before the page has
        // changed, and the page may have changed while its placeholder still stands in for the
        // list.
        const bool shown = r.settle([this] {
            return r.app->net().in_flight() == 0 && r.page() == QLatin1String("missions") &&
                   !find(QStringLiteral("skeleton"));
        });
        r.linger();
        return shown;
    }
    // Searched from the app's root and not from the page, since the celebration stays up while the
    // page under it is rebuilt. Null when none is showing, which tests use to check that it has
    // closed.
    QWidget* celebration() {
        return r.app->root().findChild<QWidget*>(QStringLiteral("celebrate"));
    }
};

} // namespace

// The local server is started once and shared by the tests, while each test that needs the app
// builds its own SignedIn. The rule tests need no app and work on parsed missions directly.
class TestMissions : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() {
        server.resetBetweenTests();
        // The language outlives a test: progress_text() sets it and doesn't put it back, so it is
        // reset here before the next one.
        i18n::apply_lang(QString());
    }

    // ---------------------------------------------------------------- rules

    void card_choice_data() {
        QTest::addColumn<QJsonArray>("missions");
        // `best` is an index into the list as sent, skipped missions included, and -1 when there
        // is nothing to show. `ready` counts the missions that can be claimed now.
        QTest::addColumn<int>("best");
        QTest::addColumn<int>("ready");
        QTest::newRow("all claimed or expired")
            << QJsonArray{mission(1, 10, 10, true, true), mission(2, 3, 10, false, false, true)}
            << -1 << 0;
        QTest::newRow("none") << QJsonArray{} << -1 << 0;
        QTest::newRow("two ready: the first")
            << QJsonArray{mission(1, 10, 10, true), mission(2, 20, 20, true)} << 0 << 2;
        QTest::newRow("ready after 9 of 10")
            << QJsonArray{mission(1, 9, 10), mission(2, 1, 1, true)} << 1 << 1;
        // Being ready outranks the share done: the second mission stands at 50 / 10 = 5 against 1
        // / 10 = 0.1, yet the first keeps the card.
        QTest::newRow("ready one not replaced by a fuller one")
            << QJsonArray{mission(1, 1, 10, true), mission(2, 50, 10)} << 0 << 1;
        // The share decides, not the raw progress: 3 / 10 = 0.3 beats 5 / 20 = 0.25 although 5 is
        // more than 3. The next row turns the order round to show that position doesn't matter
        // here.
        QTest::newRow("3 of 10 before 5 of 20")
            << QJsonArray{mission(1, 3, 10), mission(2, 5, 20)} << 0 << 0;
        QTest::newRow("5 of 20 then 3 of 10")
            << QJsonArray{mission(1, 5, 20), mission(2, 3, 10)} << 1 << 0;
        // Both shares are exactly 0.25, so a later mission must be strictly fuller to take the
        // place of an earlier one.
        QTest::newRow("1 of 4 and 2 of 8 tie: the first")
            << QJsonArray{mission(1, 1, 4), mission(2, 2, 8)} << 0 << 0;
        // A target of 0 is divided as if it were 1, so the shares are 2 / 1 = 2 and 1 / 1 = 1 and
        // the second mission wins.
        QTest::newRow("target 0 at 2 beats 1 of 1")
            << QJsonArray{mission(1, 1, 1), mission(2, 2, 0)} << 1 << 0;
        // The second mission has its ready flag set but is expired, so it is neither picked nor
        // counted. The fourth is the one left that is ready: index 3, count 1.
        QTest::newRow("claimed and expired skipped, ready counted after them")
            << QJsonArray{mission(1, 10, 10, true, true), mission(2, 10, 10, true, false, true),
                          mission(3, 0, 10), mission(4, 1, 5, true)}
            << 3 << 1;
    }
    void card_choice() {
        QFETCH(QJsonArray, missions);
        QFETCH(int, best);
        QFETCH(int, ready);
        const proto::CardChoice c = proto::card_choice(read(missions));
        QCOMPARE(c.best, best);
        QCOMPARE(c.ready, ready);
    }

    // The divisor is the target or 1, whichever is larger: 2 of 0 and 2 of 0.5 both give 2 / 1 =
    // 2, where a plain division would give infinity and 4. The share itself is not capped at 1;
    // the bar does that when drawn.
    void share_never_divides_by_less_than_one() {
        QCOMPARE(read({mission(1, 2, 0)}).at(0).share(), 2.0);
        QCOMPARE(read({mission(1, 2, 0.5)}).at(0).share(), 2.0);
        QCOMPARE(read({mission(1, 3, 10)}).at(0).share(), 0.3);
    }

    void reads_defensively() {
        // One mission with nearly every field of the wrong type. It is still kept, with defaults
        // in place of what can't be read, while the entries 3 and "x" beside it are not objects
        // and are dropped, which leaves a list of one.
        const QJsonObject odd{
            {"id", 7},          {"title", 12},  {"reward", "2.5"}, {"target", "ten"},
            {"progress", true}, {"claimed", 1}, {"ready", "true"}, {"expires", QJsonArray{}}};
        const QList<proto::Mission> ms = read({odd, 3, QStringLiteral("x")});
        QCOMPARE(ms.size(), 1);
        const proto::Mission& m = ms.at(0);
        QCOMPARE(json::id_text(m.id), QStringLiteral("7"));
        QCOMPARE(m.title, QString()); // not text
        // Text that holds a number is accepted as one, unlike "ten" for the target or `true` for
        // the progress, which both become 0.
        QCOMPARE(m.reward, 2.5);
        QCOMPARE(m.target, 0.0);
        QCOMPARE(m.progress, 0.0);
        QCOMPARE(m.expires, 0.0);
        // Flags count only as real booleans: neither the number 1 nor the text "true" sets them. A
        // malformed reply therefore can't make a mission look claimable.
        QVERIFY(!m.claimed && !m.ready);
        QCOMPARE(m.state(), proto::Mission::State::InProgress);
        // A missing list and a list that isn't an array both read as no missions, not as a
        // failure.
        QVERIFY(proto::read_missions(QJsonObject{{"ok", true}}).missions.isEmpty());
        QVERIFY(
            proto::read_missions(QJsonObject{{"ok", true}, {"missions", "x"}}).missions.isEmpty());
        QCOMPARE(proto::read_mission_claim(QJsonObject{{"ok", true}, {"reward", 7.5}}).reward, 7.5);
        QCOMPARE(proto::read_mission_claim(QJsonObject{{"ok", true}}).reward, 0.0);
        QCOMPARE(proto::mission_claim_fields(QJsonValue(QStringLiteral("m9"))),
                 (QJsonObject{{"id", "m9"}}));
    }

    void state_follows_flags_in_order_data() {
        QTest::addColumn<QJsonObject>("m");
        QTest::addColumn<int>("state");
        using S = proto::Mission::State;
        // The last three arguments are ready, claimed and expired, in that order. Several can be
        // set at once, and the state takes the first that holds of claimed, expired, ready.
        QTest::newRow("claimed wins") << mission(1, 1, 1, true, true, true) << int(S::Claimed);
        // A finished mission whose time has run out counts as expired, so it must not offer a
        // claim.
        QTest::newRow("expired before ready")
            << mission(1, 1, 1, true, false, true) << int(S::Expired);
        QTest::newRow("ready") << mission(1, 1, 1, true) << int(S::Ready);
        QTest::newRow("in progress") << mission(1, 0, 1) << int(S::InProgress);
    }
    void state_follows_flags_in_order() {
        QFETCH(QJsonObject, m);
        QFETCH(int, state);
        // Compared as numbers because the data column is an int, which spares the enum from being
        // registered with Qt's type system.
        QCOMPARE(int(proto::Mission::of(m).state()), state);
    }

    void days_left_data() {
        QTest::addColumn<double>("ahead"); // seconds from now to the end
        QTest::addColumn<qint64>("days");
        // Part days round up: 36 hours is 1.5 days and shows as 2.
        QTest::newRow("36 h") << 36 * 3600.0 << qint64(2);
        QTest::newRow("24 h exactly") << 24 * 3600.0 << qint64(1);
        // The fraction of a second is dropped from the difference before rounding up. With now at
        // a quarter past the second, the end falls on a whole second; cutting both times to whole
        // seconds first would give 86401 seconds and so 2 days instead of 1.
        QTest::newRow("24 h and a fraction") << 24 * 3600.0 + 0.75 << qint64(1);
        QTest::newRow("24 h and a second") << 24 * 3600.0 + 1 << qint64(2);
        QTest::newRow("a minute") << 60.0 << qint64(1);
        // The count never goes below 1, however long ago the end was. Whether a mission has
        // expired is told by its flag, not by this number.
        QTest::newRow("past") << -5000.0 << qint64(1);
        QTest::newRow("far past") << -1e12 << qint64(1);
    }
    void days_left() {
        QFETCH(double, ahead);
        QFETCH(qint64, days);
        // Now is put between two whole seconds on purpose, so that the rows also show how
        // fractions are treated. A quarter is exact in a double of this size, so no rounding error
        // creeps in.
        const double now = NOW + 0.25;
        QCOMPARE(proto::days_left(now + ahead, now), days);
    }

    // Whole amounts are written without decimals and others with two, in either language: 100
    // stays "100" while 12.5 becomes "12.50".
    void progress_text_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("target");
        QTest::addColumn<QString>("text");
        QTest::newRow("volume, Chinese") << "zh"
                                         << "volume" << 12.5 << 100.0 << "12.50 / 100";
        QTest::newRow("volume, English") << "en"
                                         << "volume" << 12.5 << 100.0 << "12.50 / 100";
        QTest::newRow("count, Chinese") << "zh"
                                        << "count" << 3.0 << 10.0 << QStringLiteral("3 / 10");
        QTest::newRow("count, English") << "en"
                                        << "count" << 3.0 << 10.0 << "3 / 10";
        // A type the app doesn't know, here an empty one, is written the way a count is.
        QTest::newRow("any other type counts") << "en"
                                               << "" << 2.5 << 4.0 << "2.50 / 4";
    }
    void progress_text() {
        QFETCH(QString, lang);
        QFETCH(QString, type);
        QFETCH(double, progress);
        QFETCH(double, target);
        QFETCH(QString, text);
        // Set before the text is made, since progress_text() takes its wording from the language
        // in force when it is called.
        i18n::apply_lang(lang);
        QJsonObject m = mission(1, progress, target);
        m["type"] = type;
        QCOMPARE(proto::Mission::of(m).progress_text(), text);
    }

    // ---------------------------------------------------------------- home card

    void home_card_hidden_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reply");
        QTest::newRow("no missions") << "canned" << list_body({});
        QTest::newRow("no list") << "canned" << body({{"ok", true}});
        QTest::newRow("all claimed or expired")
            << "canned"
            << list_body({mission(1, 10, 10, true, true), mission(2, 1, 10, false, false, true)});
        // The refused reply carries a mission that would otherwise be shown, so this row proves
        // that `ok` being false outweighs the list.
        QTest::newRow("refused") << "canned"
                                 << body({{"ok", false},
                                          {"error", "x"},
                                          {"missions", QJsonArray{mission(1, 1, 2)}}});
        QTest::newRow("server error page") << "html500" << QString();
    }
    void home_card_hidden() {
        QFETCH(QString, kind);
        QFETCH(QString, reply);
        // Set before the app is built, because home asks for the missions as part of signing in.
        QVERIFY(server.fault("missions", kind, {{"body", reply}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        // One request even when the answer is an error: home doesn't try again by itself.
        QCOMPARE(s.sent("missions").size(), 1);
        QWidget* slot = s.find(QStringLiteral("mission_slot"));
        QVERIFY(slot);
        // The slot stays in the page and is hidden, so an absent card leaves no gap and raises no
        // error on home.
        QVERIFY(!slot->isVisible());
        QVERIFY(!s.find(QStringLiteral("mission_card")));
        QVERIFY(!button_for(s.page(), QStringLiteral("বোনাস টাস্ক")));
    }

    void home_card_shows_the_best_data() {
        QTest::addColumn<QJsonArray>("missions");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<double>("fraction");
        // Two missions are ready and the first of them, Mission 2, takes the card although Mission
        // 1 comes earlier. Its share is 12 / 10 = 1.2, but the bar stops at 1.
        QTest::newRow("two ready: claim")
            << QJsonArray{mission(1, 9, 10), mission(2, 12, 10, true), mission(3, 4, 4, true)}
            << "Mission 2"
            << "Claim" << 1.0;
        // With nothing ready the chip shows the reward, 5 from mission(), in place of the claim
        // word, and the bar stands at 3 / 10.
        QTest::newRow("in progress: the reward")
            << QJsonArray{mission(1, 3, 10), mission(2, 5, 20)} << "Mission 1"
            << "+$5.00" << 0.3;
    }
    void home_card_shows_the_best() {
        QFETCH(QJsonArray, missions);
        QFETCH(QString, title);
        QFETCH(QString, chip);
        QFETCH(double, fraction);
        QVERIFY(server.fault("missions", "canned", {{"body", list_body(missions)}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        QWidget* card = s.find(QStringLiteral("mission_card"));
        QVERIFY(card && card->isVisible());
        QCOMPARE(s.text(QStringLiteral("mission_title"), card), title);
        QCOMPARE(text_of(s.find(QStringLiteral("mission_chip"), card)), chip);
        auto* bar = s.find<ui::ThinBar>(QStringLiteral("mission_bar"), card);
        QVERIFY(bar);
        QCOMPARE(bar->fraction(), fraction);
        s.r.linger();
        // The whole card opens the missions page.
        QWidget* tap_area = s.find(QStringLiteral("mission_tap"), card);
        QVERIFY(tap_area);
        QVERIFY(tap_area->height() >= card->height() - 2);
        // The tap area covers the card, so its accessible name must say which mission it is for; a
        // screen reader would otherwise have only an unnamed button.
        QVERIFY(QAccessible::queryAccessibleInterface(tap_area)
                    ->text(QAccessible::Name)
                    .contains(title));
        QVERIFY(s.press(tap_area));
        QVERIFY(s.r.settle([&] {
            return s.r.page() == QLatin1String("missions") && !s.find(QStringLiteral("skeleton"));
        }));
        // One request from home and one from the page, which asks for the list itself and doesn't
        // reuse what home was given.
        QCOMPARE(s.sent("missions").size(), 2);
        QCOMPARE(s.cards().size(), int(missions.size()));
    }

    // ---------------------------------------------------------------- the page

    void page_shows_each_state_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void page_shows_each_state() {
        QFETCH(QString, lang);
        QJsonObject claimed = mission("c", 10, 10, true, true);
        // The end lies in the future, so the missing days line checked below comes from the
        // mission being claimed and not from a date that has passed or is absent.
        claimed["expires"] = NOW + 36 * 3600;
        claimed["desc"] = "Buy ten orders";
        QJsonObject expired = mission("e", 2, 10, false, false, true);
        expired["expires"] = NOW - 100;
        // Past its target on purpose: the text must show the true 250 / 200 while the bar stops at
        // full.
        QJsonObject ready = mission("r", 250, 200, true);
        ready["type"] = "volume";
        ready["reward"] = 12.5;
        ready["expires"] = NOW + 36 * 3600;
        QJsonObject open = mission("o", 3, 10);
        // The app leaves expiry to the server's flag: this mission stays in progress 50 seconds
        // after its end and shows the lowest count, 1 day.
        open["expires"] = NOW - 50; // not yet marked expired by the server
        QJsonObject endless = mission("f", 1, 4);
        QVERIFY(server.fault("missions", "canned",
                             {{"body", list_body({claimed, expired, ready, open, endless})}}));
        SignedIn s(server, lang);
        QVERIFY(s.ready());
        QVERIFY(s.open());
        QCOMPARE(s.text(QStringLiteral("missions_line")),
                 i18n::T(QStringLiteral("টাস্ক সম্পন্ন করুন, রিওয়ার্ড ব্যালেন্সে যোগ হবে।")));
        const QList<QWidget*> cards = s.cards();
        QCOMPARE(cards.size(), 5);
        QStringList ids, states;
        for (QWidget* c : cards) {
            ids << c->property("mission_id").toString();
            states << c->property("state").toString();
        }
        // The cards keep the order of the reply; the page doesn't move ready missions to the top
        // or finished ones to the bottom.
        QCOMPARE(ids, (QStringList{"c", "e", "r", "o", "f"}));
        QCOMPARE(states,
                 (QStringList{"claimed", "expired", "ready", "in_progress", "in_progress"}));

        QWidget* c = cards[0];
        QCOMPARE(s.text("mission_footer", c), i18n::T(QStringLiteral("রিওয়ার্ড নেওয়া হয়েছে ✓")));
        QCOMPARE(s.text("mission_desc", c), QStringLiteral("Buy ten orders"));
        QCOMPARE(s.find("tile", c)->property("icon").toString(), QStringLiteral("check"));
        QVERIFY(!s.find("mission_days", c)); // claimed: no days
        QCOMPARE(s.text("mission_footer", cards[1]), i18n::T(QStringLiteral("মেয়াদ শেষ")));
        QVERIFY(!s.find("mission_days", cards[1]));
        QVERIFY(!s.find("mission_desc", cards[1])); // empty description
        QCOMPARE(s.find("tile", cards[1])->property("icon").toString(), QStringLiteral("gift"));

        QWidget* r = cards[2];
        QCOMPARE(s.text("mission_progress", r), QStringLiteral("250 / 200"));
        // The end is 36 hours after the app's starting time, so the few seconds the test takes
        // can't change the rounded-up 2.
        QCOMPARE(s.text("mission_days", r), i18n::Tf(QStringLiteral("বাকি %s দিন"), {"2"}));
        QCOMPARE(text_of(s.find("mission_reward", r)), "+$12.50");
        QCOMPARE(s.find<ui::ThinBar>("mission_bar", r)->fraction(), 1.0);
        QVERIFY(!s.find("mission_footer", r));
        QAbstractButton* claim = s.find<QAbstractButton>("claim_btn", r);
        QVERIFY(claim);
        QCOMPARE(claim->accessibleName(), i18n::T(QStringLiteral("রিওয়ার্ড ক্লেইম করুন")));
        // Only the ready mission can be claimed.
        QCOMPARE(s.page()->findChildren<QAbstractButton*>("claim_btn").size(), 1);

        QCOMPARE(s.text("mission_progress", cards[3]),
                 i18n::Tf(QStringLiteral("%s / %s টি"), {"3", "10"}));
        QCOMPARE(s.text("mission_days", cards[3]), i18n::Tf(QStringLiteral("বাকি %s দিন"), {"1"}));
        QCOMPARE(s.find<ui::ThinBar>("mission_bar", cards[3])->fraction(), 0.3);
        QVERIFY(!s.find("mission_footer", cards[3]));
        QVERIFY(!s.find("mission_days", cards[4])); // never ends
        s.r.linger();
    }

    void page_empty_or_refused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("toast"); // a key; "" for none
        QTest::newRow("empty") << "canned" << list_body({}) << "";
        QTest::newRow("no list") << "canned" << body({{"ok", true}}) << "";
        QTest::newRow("refused") << "canned" << body({{"ok", false}, {"error", "Server busy"}})
                                 << "Server busy";
        QTest::newRow("refused without a message") << "canned" << body({{"ok", false}}) << "Error";
        QTest::newRow("server error page")
            << "html500" << QString() << "নেটওয়ার্ক সমস্যা, আবার চেষ্টা করুন";
    }
    void page_empty_or_refused() {
        QFETCH(QString, kind);
        QFETCH(QString, reply);
        QFETCH(QString, toast);
        SignedIn s(server);
        QVERIFY(s.ready());
        // Set once home has loaded, so that home gets the server's normal answer and the fault
        // meets the page's own request. A toast seen later then belongs to the page.
        QVERIFY(server.fault("missions", kind, {{"body", reply}}));
        QVERIFY(s.open());
        QVERIFY(s.cards().isEmpty());
        QVERIFY(!s.find(QStringLiteral("missions_line")));
        // The title row stays.
        bool titled = false;
        // The title is compared in English, the default language of SignedIn.
        for (QLabel* l : s.page()->findChildren<QLabel*>())
            titled |= l->text() == QLatin1String("Bonus tasks") && l->isVisible();
        QVERIFY(titled);
        const QString empty_text = i18n::T(QStringLiteral("এখন কোনো বোনাস টাস্ক নেই"));
        // An empty list is a normal answer and gets the empty text without a toast. A failure gets
        // one toast and no empty text, so that the member isn't told there are no missions when
        // the app couldn't find out.
        if (toast.isEmpty()) {
            QVERIFY(s.toasts().isEmpty());
            QVERIFY(s.find(QStringLiteral("no_missions")));
            QVERIFY(!s.page()->findChildren<QLabel*>().isEmpty());
            bool shown = false;
            for (QLabel* l : s.page()->findChildren<QLabel*>())
                shown |= l->text() == empty_text && l->isVisible();
            QVERIFY(shown);
        } else {
            QCOMPARE(s.toasts(), QStringList{i18n::T(toast)});
            QVERIFY(!s.find(QStringLiteral("no_missions")));
        }
        s.r.linger();
    }

    // ---------------------------------------------------------------- claiming

    void claim_celebrates_and_rebuilds_data() {
        QTest::addColumn<QString>("lang");
        QTest::newRow("en") << "en";
        QTest::newRow("zh") << "zh";
    }
    void claim_celebrates_and_rebuilds() {
        QFETCH(QString, lang);
        SignedIn s(server, lang);
        QVERIFY(s.ready());
        // The replies are put in place step by step: this list is for opening the page, and the
        // one set after it has opened, with m7 claimed, is for the rebuild after the claim.
        QVERIFY(s.can(
            "missions",
            {{"ok", true}, {"missions", QJsonArray{mission(1, 1, 4), mission("m7", 5, 5, true)}}}));
        QVERIFY(s.open());
        QVERIFY(s.can("mission_claim", {{"ok", true}, {"reward", 1234.5}}));
        QVERIFY(s.can("missions", {{"ok", true},
                                   {"missions", QJsonArray{mission(1, 1, 4),
                                                           mission("m7", 5, 5, true, true)}}}));
        QVERIFY(s.r.settle([&] { return s.r.app->net().in_flight() == 0; }));
        // Cleared once the network is quiet, so the log compared below holds just what the claim
        // sets off.
        server.clearLog();
        // Kept only to compare addresses, to tell when the rebuilt page has taken its place. It
        // must not be used as a widget after the claim.
        QWidget* old_page = s.page();
        QVERIFY(s.press(s.find("claim_btn")));
        // The celebration, the quiet network and the new page are waited for together, since one
        // may come before the others and the checks below need them all.
        QVERIFY(s.r.settle([&] {
            return s.celebration() && s.r.app->net().in_flight() == 0 && s.page() != old_page &&
                   !s.find(QStringLiteral("skeleton"));
        }));
        const QJsonArray claims = s.sent("mission_claim");
        QCOMPARE(claims.size(), 1);
        QCOMPARE(claims.at(0).toObject().value("fields").toObject().value("id"), QJsonValue("m7"));
        // Re-read the member, then the list again.
        QStringList order;
        for (const QJsonValue& e : server.log())
            order << e.toObject().value("action").toString();
        // The order matters: the member is read again only after the claim has been answered, so
        // that the balance fetched can include the reward, and the list follows it.
        QCOMPARE(order, (QStringList{"mission_claim", "me", "missions"}));
        QCOMPARE(s.text("title", s.celebration()), i18n::T(QStringLiteral("অভিনন্দন!")));
        QCOMPARE(s.text("sub", s.celebration()),
                 i18n::Tf(QStringLiteral("$%s আপনার ব্যালেন্সে যোগ হয়েছে।"), {"1,234.50"}));
        QCOMPARE(s.r.page(), QStringLiteral("missions"));
        const QList<QWidget*> cards = s.cards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(1)->property("state").toString(), QStringLiteral("claimed"));
        QVERIFY(!s.find("claim_btn"));
        s.r.linger();
        // The celebration closes with its button, over the rebuilt list.
        QVERIFY(tap(s.celebration()->findChild<QWidget*>(QStringLiteral("celebrate_ok"))));
        QVERIFY(s.r.settle([&] { return !s.celebration(); }));
        QCOMPARE(s.r.page(), QStringLiteral("missions"));
    }

    void claim_against_the_server_pays_once() {
        SignedIn s(server, QStringLiteral("en"), 10);
        QVERIFY(s.ready());
        // A target of 0 is met without any orders, so the server reports this mission as ready at
        // once, and `expires` 0 keeps it from running out.
        const QJsonObject goal{
            {"title", "First steps"}, {"desc", ""},  {"type", "count"}, {"target", 0},
            {"reward", 2.5},          {"starts", 0}, {"expires", 0}};
        QVERIFY(server
                    .control(QStringLiteral("/control/missions"),
                             {{"email", s.email}, {"missions", QJsonArray{goal}}})
                    .value("ok")
                    .toBool());
        QVERIFY(s.open());
        QCOMPARE(s.cards().size(), 1);
        QCOMPARE(s.cards().at(0)->property("state").toString(), QStringLiteral("ready"));
        server.clearLog();
        QVERIFY(s.press(s.find("claim_btn")));
        QVERIFY(s.r.settle([&] {
            return s.celebration() && s.r.app->net().in_flight() == 0 && !s.find("skeleton");
        }));
        QCOMPARE(s.text("sub", s.celebration()),
                 QStringLiteral("$2.50 has been added to your balance."));
        QCOMPARE(s.sent("mission_claim").size(), 1);
        // The opening 10 plus the reward of 2.5, as the session holds it after the claim.
        QCOMPARE(s.r.app->session().member().balance, 12.5);
        QCOMPARE(s.cards().size(), 1);
        QCOMPARE(s.cards().at(0)->property("state").toString(), QStringLiteral("claimed"));
        QVERIFY(!s.find("claim_btn"));
        // Counts ledger entries of exactly 2.5, adding 1 for each match. The value is exact in
        // binary, so plain equality works, and a second payment of the same claim would make the
        // count 2.
        int credits = 0;
        const QJsonObject ledger = server.api(QStringLiteral("ledger"), {{"_t", s.r.memory.value}});
        for (const QJsonValue& e : ledger.value("ledger").toArray())
            credits += e.toObject().value("amount").toDouble() == 2.5;
        QCOMPARE(credits, 1);
    }

    void claim_refused_keeps_the_page_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("refused") << "canned" << body({{"ok", false}, {"error", "Already claimed"}})
                                 << "Already claimed";
        QTest::newRow("no message") << "canned" << body({{"ok", false}}) << "Error";
        QTest::newRow("server error page")
            << "html500" << QString() << "নেটওয়ার্ক সমস্যা, আবার চেষ্টা করুন";
    }
    void claim_refused_keeps_the_page() {
        QFETCH(QString, kind);
        QFETCH(QString, reply);
        QFETCH(QString, toast);
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(
            s.can("missions", {{"ok", true}, {"missions", QJsonArray{mission(3, 2, 2, true)}}}));
        QVERIFY(s.open());
        QVERIFY(server.fault("mission_claim", kind, {{"body", reply}}));
        server.clearLog();
        QWidget* old_page = s.page();
        QVERIFY(s.press(s.find("claim_btn")));
        // The toast is waited for first because it shows that the claim was answered. The wait for
        // a quiet network then gives follow-up requests time to reach the log, without which
        // finding no `me` or `missions` there would prove little.
        QVERIFY(s.r.settle([&] { return !s.toasts().isEmpty(); }));
        QVERIFY(s.r.settle([&] { return s.r.app->net().in_flight() == 0; }));
        QCOMPARE(s.toasts(), QStringList{i18n::T(toast)});
        QVERIFY(!s.celebration());
        // The very same page widget: a refusal rebuilds nothing, and the claim button is still
        // there for another try.
        QCOMPARE(s.page(), old_page);
        QVERIFY(s.find("claim_btn"));
        QCOMPARE(s.sent("mission_claim").size(), 1);
        QVERIFY(s.sent("me").isEmpty());
        QVERIFY(s.sent("missions").isEmpty());
    }
};

QTEST_MAIN(TestMissions)
#include "test_ui_missions.moc"
