// The order page in the real app against the local server, its order actions
// answered with canned replies: the countdown on the manual clock, the pay
// and waiting states, the status poll, confirming, cancelling and reopening
// the order at the next launch.
#include "i18n/lang.h"
#include "logic/nav.h"
#include "logic/session.h"
#include "screens/orders/task.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "ui/builders.h"
#include "ui/style.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// The page texts are written in Bengali and used as keys: the tests pass this constant through
// i18n::T() before comparing, so the app may run in English while the expected text still follows
// the table.
const QString kReviewText =
    QStringLiteral("আপনার ট্রানজেকশন অ্যাডমিন যাচাই করছেন। কিছুক্ষণ অপেক্ষা করুন।");
// Shown while the order's status is "checking". It tells the member to stay on the page because
// the page itself polls and finishes the order, which the poll tests below exercise.
const QString kCheckingText =
    QStringLiteral("ট্রানজেকশন ব্লকচেইনে যাচাই হচ্ছে। এই পেজে থাকুন, স্বয়ংক্রিয়ভাবে সম্পন্ন হবে।");

// A task record; taken_at left out when `taken_at` is negative.
QJsonObject task_record(const QString& status, double taken_at = 0, double minutes = 30,
                        const QString& note = {}) {
    // The id is a string here, while the canned server lists further down carry it as the number
    // 7, so matching an order against a list has to work across both forms. Amount and reward give
    // the total pay_state() expects: 120 + 2.4 = 122.40.
    QJsonObject t{{"id", "7"},     {"method", "bkash"},  {"amount", 120},
                  {"reward", 2.4}, {"status", status},   {"address", "01712345678"},
                  {"note", note},  {"minutes", minutes}, {"chk_msg", ""}};
    // Zero is still written, so a caller can build two different records: -1 leaves the key out, 0
    // sends it with the value 0. window_not_started() needs both.
    if (taken_at >= 0) t.insert("taken_at", taken_at);
    return t;
}

// A signed-in member's app resting on home. Time moves only when a test says.
struct SignedIn : MemberApp {
    // With the defaults the app starts with no given folder and no token. restore_at_launch()
    // passes both, so that a second app finds the files and the member of the first.
    explicit SignedIn(DevServer& server, const QString& data_dir = {}, const QString& token = {})
        : MemberApp(server,
                    {.name = QStringLiteral("task"), .data_dir = data_dir, .token = token}) {}
    // Builds the order page; the new widgets show once events run.
    void open(const QJsonObject& t) { go(QStringLiteral("task"), t); }
    // A label that is not there gives an invalid QColor, which differs from the real colours
    // compared with it, so the check fails with a readable message and nothing is dereferenced.
    QColor colour(const QString& name) {
        auto* l = find<QLabel>(name);
        return l ? l->palette().color(QPalette::WindowText) : QColor();
    }
    // (text, good) of every toast on screen.
    QList<QPair<QString, bool>> toasts() {
        // Whether a toast is good news is read from the "sound" property of its layer: "ok" means
        // good, and another value or an unset property counts as not good. The text comes from a
        // label inside that layer.
        QList<QPair<QString, bool>> out;
        for (QWidget* layer : r.app->root().findChildren<QWidget*>(QStringLiteral("toast"))) {
            auto* l = layer->findChild<QLabel*>(QStringLiteral("toast_text"));
            if (l) out.append({l->text(), layer->property("sound").toString() == "ok"});
        }
        return out;
    }
};

} // namespace

// One server serves the whole run, while each test builds its own app and drops it at the end. The
// usual order is: sign in, set the canned replies, open the order page, clear the server's log,
// move the manual clock or press a button, then count the requests. Replies must be set before the
// step that triggers the request, and the log cleared after the app has started, or the start's
// own requests would be counted.
class TestTask : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    void initTestCase() {
        // Qt Test runs none of the test functions when initTestCase() fails, so a server that does
        // not start gives one failure here and not one in each test.
        QVERIFY(server.start());
        // The members' language (s.cfg), already for the expected texts of the tables.
        i18n::apply_lang(QStringLiteral("en"));
    }
    // Qt Test calls this before each table row as well as each test, so a canned reply or a log
    // entry of one row is not carried into the next.
    void init() { server.resetBetweenTests(); }

    // The countdown text for the time left until the window's end.
    void countdown_text_data() {
        QTest::addColumn<double>("left");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("red");
        // Exactly 300 s is the last amber value: red begins below it, as the next row shows with
        // 299.5 s.
        QTest::newRow("300 s: five minutes, amber") << 300.0 << "05:00" << false;
        QTest::newRow("299.5 s: fraction dropped, red") << 299.5 << "04:59" << true;
        QTest::newRow("at the end") << 0.0 << "00:00" << true;
        // A window that is over stays at 00:00 and does not count into negative time.
        QTest::newRow("past the end") << -120.0 << "00:00" << true;
        // Minutes are not folded into hours: 7200 / 60 = 120, so the text grows to three digits.
        QTest::newRow("three-digit minutes") << 7200.0 << "120:00" << false;
        // The seconds are cut, not rounded: 3599.99 becomes 3599 = 59 * 60 + 59. Rounding would
        // give 60:00, more time than is left.
        QTest::newRow("an hour less a bit") << 3599.99 << "59:59" << false;
    }
    void countdown_text() {
        QFETCH(double, left);
        QFETCH(QString, text);
        QFETCH(bool, red);
        // The app is started for its manual clock and the signed-in setting. The label under test
        // is put on no page, so no page timer writes to it.
        SignedIn s(server);
        QVERIFY(s.ready());
        QLabel* count = ui::tl(nullptr, QStringLiteral("--:--"));
        // The function takes the end as an absolute Unix time and works out the remainder from the
        // clock. As the manual clock stands still between the two reads, the remainder is the
        // table's `left`.
        upd_count(count, s.r.clock.unix_now() + left, s.r.clock);
        QCOMPARE(count->text(), text);
        QCOMPARE(count->palette().color(QPalette::WindowText), red ? ui::RD : ui::AM);
        upd_count(nullptr, 0, s.r.clock); // a gone text is left alone
        // The label was built with a null first argument and added to no page, so the test deletes
        // it itself.
        delete count;
    }

    // The page's own 1 s timer runs the countdown from the record.
    void page_countdown_data() {
        QTest::addColumn<double>("elapsed"); // seconds since taken, at building
        QTest::addColumn<double>("minutes");
        QTest::addColumn<QList<int>>("steps"); // ms moved before each check
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<bool>>("red");
        // Taken at 1000 for 30 minutes: the window ends at 2800; built at 2500.
        QTest::newRow("30 minutes, built 300 s before the end")
            << 1500.0 << 30.0 << QList<int>{0, 1000, 299000, 60000}
            << QStringList{"05:00", "04:59", "00:00", "00:00"}
            << QList<bool>{false, true, true, true};
        // 120 * 60 = 7200 s at building and 7199 s after one tick, which is 119 * 60 + 59. Both
        // are far above the 300 s limit, so the colour stays amber.
        QTest::newRow("120 minutes, just taken")
            << 0.0 << 120.0 << QList<int>{0, 1000} << QStringList{"120:00", "119:59"}
            << QList<bool>{false, false};
    }
    void page_countdown() {
        QFETCH(double, elapsed);
        QFETCH(double, minutes);
        QFETCH(QList<int>, steps);
        QFETCH(QStringList, texts);
        QFETCH(QList<bool>, red);
        SignedIn s(server);
        QVERIFY(s.ready());
        // The record is dated back from the manual clock. With 1500 s elapsed of 30 * 60 = 1800 s,
        // 300 s remain when the page is built.
        s.open(task_record(QStringLiteral("pending"), s.r.clock.unix_now() - elapsed, minutes));
        // The steps add up. In the first row the checks fall 0, 1, 300 and 360 s after building,
        // leaving 300, 299, 0 and -60 s. The step of 0 checks the text the page is built with,
        // before a tick could have written it.
        for (int i = 0; i < steps.size(); ++i) {
            // The text is read straight after the move, without waiting, so the page's timer has
            // to run from the manual clock and tick within this call.
            s.r.clock.advance(steps[i]);
            QCOMPARE(s.text(QStringLiteral("countdown")), texts[i]);
            QCOMPARE(s.colour(QStringLiteral("countdown")), red[i] ? ui::RD : ui::AM);
        }
    }

    void window_not_started_data() {
        QTest::addColumn<double>("taken_at");
        // The negative value makes task_record() leave the key out, so this row and the next cover
        // an absent and a zero start time.
        QTest::newRow("taken_at missing") << -1.0;
        QTest::newRow("taken_at 0") << 0.0;
    }
    void window_not_started() {
        QFETCH(double, taken_at);
        SignedIn s(server);
        QVERIFY(s.ready());
        s.open(task_record(QStringLiteral("pending"), taken_at, 30));
        // With no start time there is no end to count towards, so the page shows the length of the
        // window, "30" put into the translated minutes text, in place of a mm:ss countdown.
        const QString minutes = i18n::Tf(QStringLiteral("%s মিনিট"), {QStringLiteral("30")});
        QCOMPARE(s.text(QStringLiteral("countdown")), minutes);
        QCOMPARE(s.colour(QStringLiteral("countdown")), ui::RD);
        // No timer may exist at all here. One that ran would take 0 as the start, find the window
        // long over and write 00:00; the 60 s move below confirms that the text stays.
        QVERIFY(!s.find<QObject>(QStringLiteral("count_timer")));
        s.r.clock.advance(60000);
        QCOMPARE(s.text(QStringLiteral("countdown")), minutes);
    }

    void pay_state_data() {
        QTest::addColumn<QString>("note");
        QTest::newRow("empty note") << "";
        QTest::newRow("with a note") << "Send Money only, not Cash Out";
    }
    void pay_state() {
        QFETCH(QString, note);
        SignedIn s(server);
        QVERIFY(s.ready());
        s.open(task_record(QStringLiteral("pending"), s.r.clock.unix_now(), 30, note));
        QCOMPARE(s.r.page(), QStringLiteral("task"));
        QCOMPARE(s.r.app->nav().current(), QStringLiteral("task"));
        // Going back from an order leads to the buy page, whichever page the member came from;
        // here that was home.
        QCOMPARE(s.r.app->pages().back_route(), QStringLiteral("buy"));
        // Opening the page already writes the route to nav.cfg. The file is read back here because
        // restore_at_launch() depends on it: the saved argument is the order's id alone and not
        // the record, so a later launch has to ask the server for the order.
        const auto saved = nav::read_nav(s.r.app->session().file(QStringLiteral("nav.cfg")));
        QVERIFY(saved);
        QCOMPARE(saved->name, QStringLiteral("task"));
        QCOMPARE(saved->arg, QStringLiteral("7"));
        QCOMPARE(s.text(QStringLiteral("task_amount")), QStringLiteral("$120.00"));
        QCOMPARE(text_of(s.find(QStringLiteral("reward_chip"))),
                 i18n::Tf(QStringLiteral("পুরস্কার +%s"), {QStringLiteral("2.40")}));
        // The total is amount plus reward, 120 + 2.4, written with two decimals.
        QCOMPARE(s.text(QStringLiteral("task_total")),
                 i18n::Tf(QStringLiteral("মোট পাবেন  $%s"), {QStringLiteral("122.40")}));
        QCOMPARE(s.text(QStringLiteral("task_address")), QStringLiteral("01712345678"));
        auto* note_row = s.find(QStringLiteral("task_note"));
        // Checks both directions: an empty note must leave no row behind, and a filled one must
        // show its text unchanged.
        QCOMPARE(note_row != nullptr, !note.isEmpty());
        if (note_row) QCOMPARE(text_of(note_row), note);
        QCOMPARE(s.find<QLineEdit>(QStringLiteral("hash"))->placeholderText(),
                 i18n::T(QStringLiteral("Transaction Hash বা এক্সপ্লোরার লিংক")));
        QVERIFY(s.find(QStringLiteral("cancel_btn")));
        QVERIFY(!s.find(QStringLiteral("waiting_card")));
        QVERIFY(s.press(QStringLiteral("copy_address")));
        // value(0) returns an empty string when nothing was copied, so a copy that did not happen
        // fails the comparison and does not index an empty list.
        QCOMPARE(s.r.clipboard.texts.value(0), QStringLiteral("01712345678"));
        QCOMPARE(s.toasts().value(0).first, i18n::T(QStringLiteral("কপি হয়েছে")));
    }

    void waiting_state_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("chk_msg");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("polls");
        QTest::newRow("review") << "review"
                                << "" << kReviewText << false;
        QTest::newRow("checking") << "checking"
                                  << "Waiting for confirmations (1/3)" << kCheckingText << true;
    }
    void waiting_state() {
        QFETCH(QString, status);
        QFETCH(QString, chk_msg);
        QFETCH(QString, message);
        QFETCH(bool, polls);
        SignedIn s(server);
        QVERIFY(s.ready());
        // Cleared before the page opens, so that a request sent while building the page would be
        // counted too.
        server.clearLog();
        QJsonObject t = task_record(status, s.r.clock.unix_now());
        t["chk_msg"] = chk_msg;
        s.open(t);
        QCOMPARE(s.text(QStringLiteral("wait_msg")), i18n::T(message));
        auto* chk = s.find<QLabel>(QStringLiteral("chk_msg"));
        // The label exists in both rows and is only hidden when there is no message. isVisibleTo()
        // asks whether it would show with its page, so the answer does not depend on the window
        // being on screen.
        QCOMPARE(chk->isVisibleTo(s.page()), !chk_msg.isEmpty());
        QCOMPARE(chk->text(), chk_msg);
        // Once the hash is sent there is nothing left to pay, enter, cancel or count down, so
        // these parts must be absent and not merely hidden.
        for (const char* pay_part : {"pay_step", "hash_step", "cancel_btn", "countdown"})
            QVERIFY2(!s.find(QString::fromLatin1(pay_part)), pay_part);
        // Ten moves of 6 s cover one minute, which makes ten polls for a "checking" order and none
        // for one in "review".
        for (int tick = 0; tick < 10; ++tick)
            QVERIFY(s.advance(6000));
        QCOMPARE(s.requests(QStringLiteral("task_status")), polls ? 10 : 0);
        // A review page asks nothing of its own; the live notices' poll goes
        // on under every page.
        if (!polls) QCOMPARE(server.log().size(), s.requests(QStringLiteral("notif_new")));
    }

    void poll_answer_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message"); // the waiting text afterwards
        QTest::addColumn<QString>("chk_msg"); // shown when not empty
        QTest::addColumn<bool>("polling");    // the 6 s ticks go on
        QTest::newRow("checking with a message")
            << R"j({"ok":true,"status":"checking","msg":"Waiting for confirmations (2/3)"
    })j" << kCheckingText
            << "Waiting for confirmations (2/3)" << true;
        // A "failed" answer is not treated as final: the text stays, its message is not shown, and
        // the next tick asks again.
        QTest::newRow("failed changes nothing")
            << R"j({"ok":true,"status":"failed","msg":"Amount does not match"})j" << kCheckingText
            << "" << true;
        QTest::newRow("refused changes nothing")
            << R"j({"ok":false,"error":"Order not found"})j" << kCheckingText << "" << true;
        // From here on a person decides, so the page switches to the other waiting text and stops
        // asking.
        QTest::newRow("review ends the polling")
            << R"j({"ok":true,"status":"review","msg":"Sent for admin review"})j" << kReviewText
            << "Sent for admin review" << false;
        QTest::newRow("review without a message")
            << R"j({"ok":true,"status":"review"})j" << kReviewText << "" << false;
    }
    void poll_answer() {
        QFETCH(QString, reply);
        QFETCH(QString, message);
        QFETCH(QString, chk_msg);
        QFETCH(bool, polling);
        SignedIn s(server);
        QVERIFY(s.ready());
        // Set before the page opens and valid for repeated requests, so the later ticks of this
        // test get the same answer as the first.
        server.fault(QStringLiteral("task_status"), QStringLiteral("canned"), {{"body", reply}});
        server.clearLog();
        s.open(task_record(QStringLiteral("checking"), s.r.clock.unix_now()));
        // The first request goes out 6 s after the page was built.
        QVERIFY(s.advance(5999));
        QCOMPARE(s.requests(QStringLiteral("task_status")), 0);
        QVERIFY(s.advance(1));
        const QJsonArray polls = requests_of(server.log(), QStringLiteral("task_status"));
        QCOMPARE(polls.size(), 1);
        QCOMPARE(polls[0]["fields"]["id"].toString(), QStringLiteral("7"));
        QCOMPARE(s.text(QStringLiteral("wait_msg")), i18n::T(message));
        auto* chk = s.find<QLabel>(QStringLiteral("chk_msg"));
        QCOMPARE(chk->isVisibleTo(s.page()), !chk_msg.isEmpty());
        // The text matters only while the label shows; what a hidden label holds is left open.
        if (!chk_msg.isEmpty()) QCOMPARE(chk->text(), chk_msg);
        // While polling goes on, the count equals the tick number, 2 and then 3. After a "review"
        // answer it stays at the one request already made.
        for (int tick = 2; tick <= 3; ++tick) {
            QVERIFY(s.advance(6000));
            QCOMPARE(s.requests(QStringLiteral("task_status")), polling ? tick : 1);
        }
        // None of the answers in the table may move the member elsewhere or raise a toast; only
        // "done" does that, in the next test.
        QCOMPARE(s.r.page(), QStringLiteral("task"));
        QVERIFY(s.toasts().isEmpty());
    }

    void poll_done_goes_home() {
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.can(QStringLiteral("task_status"),
                      {{"ok", true}, {"status", "done"}, {"msg", "Done"}}));
        s.open(task_record(QStringLiteral("checking"), s.r.clock.unix_now()));
        // Starting the app asks for `me` as well, so the log is emptied after opening to leave
        // only the request that follows the "done" answer.
        server.clearLog();
        s.r.clock.advance(6000);
        // The tick comes from the manual clock, but the answer travels over a real socket, so its
        // effect has to be awaited in real time.
        QVERIFY(wait_real([&] { return s.r.page() == QLatin1String("home"); }));
        QCOMPARE(s.requests(QStringLiteral("me")), 1);
        // The toast is the page's own translated sentence; the reply's "Done" is not shown.
        const QPair<QString, bool> done{i18n::T(QStringLiteral("নিশ্চিত হয়েছে! ব্যালেন্সে যোগ হয়েছে")),
                                        true};
        QCOMPARE(s.toasts().value(0), done);
        QCOMPARE(s.requests(QStringLiteral("task_status")), 1);
    }

    // With an answer still on its way, a tick asks nothing more.
    void poll_skipped_while_an_answer_is_outstanding() {
        SignedIn s(server);
        QVERIFY(s.ready());
        // Only the first answer is held back. The second poll at the end of the test is therefore
        // answered normally.
        server.fault(QStringLiteral("task_status"), QStringLiteral("delay"),
                     {{"ms", 1500}, {"count", 1}});
        s.open(task_record(QStringLiteral("checking"), s.r.clock.unix_now()));
        server.clearLog();
        s.r.clock.advance(6000);
        QCOMPARE(s.r.app->net().in_flight(), 1);
        // The second tick falls while the first answer is still out. Were it to ask as well, two
        // requests would be on the wire, and a late answer could act on a page that a newer one
        // had already changed.
        s.r.clock.advance(6000);
        QCOMPARE(s.r.app->net().in_flight(), 1);
        QVERIFY(s.idle());
        QCOMPARE(s.requests(QStringLiteral("task_status")), 1);
        // Once the answer has arrived the polling resumes with the next tick, so the skipped tick
        // does not end it.
        QVERIFY(s.advance(6000));
        QCOMPARE(s.requests(QStringLiteral("task_status")), 2);
    }

    void page_replaced_during_a_poll() {
        SignedIn s(server);
        QVERIFY(s.ready());
        // This reply would send a living page home with a toast, as poll_done_goes_home() shows.
        // Staying on the orders page without one therefore proves that the answer was dropped.
        QVERIFY(s.can(QStringLiteral("task_status"), {{"ok", true}, {"status", "done"}}));
        s.open(task_record(QStringLiteral("checking"), s.r.clock.unix_now()));
        server.clearLog();
        s.r.clock.advance(6000);
        // Makes sure the request is really out before the page is replaced; otherwise the test
        // would pass without a late answer.
        QCOMPARE(s.r.app->net().in_flight(), 1);
        s.r.app->nav().go(nav::routes::orders);
        QVERIFY(s.idle());
        QCOMPARE(s.r.page(), QStringLiteral("orders"));
        QVERIFY(s.toasts().isEmpty());
        QCOMPARE(s.requests(QStringLiteral("me")), 0);
        QVERIFY(s.advance(12000));
        QCOMPARE(s.requests(QStringLiteral("task_status")), 1); // the timer ended with its page
    }

    void confirm_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("tasks"); // the follow-up lookup; empty: none expected
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("good");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("shown"); // on a reopened order page: its waiting text
        // Order 3 comes first on purpose, so that taking the first entry instead of the one with
        // the page's id would reopen the wrong order. Order 7 is already "checking", which is why
        // the reopened page must show the waiting text.
        const QString still_mine = body(
            {{"ok", true},
             {"mine", QJsonArray{QJsonObject{{"id", 3}, {"status", "pending"}},
                                 QJsonObject{{"id", 7}, {"status", "checking"}, {"amount", 120}}}},
             {"open", QJsonArray{}}});
        QTest::newRow("done goes home")
            << R"j({"ok":true,"state":"done","msg":"Payment confirmed"})j"
            << ""
            << "Payment confirmed" << true << "home"
            << "";
        QTest::newRow("checking, still in progress: reopened")
            << R"j({"ok":true,"state":"checking","msg":"Verifying on the blockchain"})j"
            << still_mine << "Verifying on the blockchain" << false << "task" << kCheckingText;
        // Without a message in the reply the toast falls back to "OK". Without a state the page
        // still looks the order up and decides by the list.
        QTest::newRow("no state, still in progress: reopened")
            << R"j({"ok":true})j" << still_mine << "OK" << false << "task" << kCheckingText;
        // The list holds order 3 only, so order 7 counts as finished and the member is led to the
        // order history.
        QTest::newRow("no state, no longer in progress: history")
            << R"j({"ok":true,"msg":"Sent"})j"
            << R"j({"ok":true,"mine":[{"id":3}],"open":[]})j"
            << "Sent" << false << "orders"
            << "";
        // A lookup that fails is handled like an order no longer listed. The hash was accepted, so
        // the toast still shows that reply's message and not "Busy".
        QTest::newRow("lookup failed: history") << R"j({"ok":true,"msg":"Sent"})j"
                                                << R"j({"ok":false,"error":"Busy"})j"
                                                << "Sent" << false << "orders"
                                                << "";
        QTest::newRow("refused: stays")
            << R"j({"ok":false,"error":"That is not a transaction hash or explorer link"})j"
            << ""
            << "That is not a transaction hash or explorer link" << false << "task"
            << "";
    }
    void confirm() {
        QFETCH(QString, reply);
        QFETCH(QString, tasks);
        QFETCH(QString, toast);
        QFETCH(bool, good);
        QFETCH(QString, page);
        QFETCH(QString, shown);
        SignedIn s(server);
        QVERIFY(s.ready());
        server.fault(QStringLiteral("task_confirm"), QStringLiteral("canned"), {{"body", reply}});
        // A canned list is set only where a lookup is expected; in the other rows the test checks
        // further down that none was sent.
        if (!tasks.isEmpty())
            server.fault(QStringLiteral("tasks"), QStringLiteral("canned"), {{"body", tasks}});
        s.open(task_record(QStringLiteral("pending"), s.r.clock.unix_now()));
        // A QPointer becomes null when its widget is deleted, so comparing it later with the
        // current page is valid even if this page has been replaced.
        QPointer<QWidget> first_page = s.page();
        const QString typed = QStringLiteral("  0xabc123 \t");
        auto* hash = must<QLineEdit>(s.page(), QStringLiteral("hash"));
        QVERIFY(hash);
        hash->setText(typed);
        server.clearLog();
        QVERIFY(s.press(QStringLiteral("confirm_btn")));
        // The request must have reached the server first; asking idle() straight after the press
        // might find the wire still empty.
        QVERIFY(wait_real([&] { return s.requests(QStringLiteral("task_confirm")) == 1; }));
        QVERIFY(s.idle());
        const QJsonObject sent = requests_of(server.log(), QStringLiteral("task_confirm"))[0]
                                     .toObject()[QStringLiteral("fields")]
                                     .toObject();
        QCOMPARE(sent["id"].toString(), QStringLiteral("7"));
        QCOMPARE(sent["txid"].toString(), QStringLiteral("0xabc123"));
        QCOMPARE(s.r.page(), page);
        QCOMPARE(s.toasts().value(0), qMakePair(toast, good));
        QCOMPARE(s.requests(QStringLiteral("tasks")), tasks.isEmpty() ? 0 : 1);
        // Only a confirmed payment changes the member's own figures at once, so only then is `me`
        // asked for again.
        QCOMPARE(s.requests(QStringLiteral("me")), good ? 1 : 0);
        if (!shown.isEmpty()) QCOMPARE(s.text(QStringLiteral("wait_msg")), i18n::T(shown));
        if (page == QLatin1String("task") && shown.isEmpty()) {
            QCOMPARE(s.page(), first_page.data()); // the same page, the field as typed
            QCOMPARE(s.find<QLineEdit>(QStringLiteral("hash"))->text(), typed);
        }
    }

    // The table has no column for the expected result because the three rows end alike: the member
    // lands on the buy page without a toast.
    void cancel_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reply");
        QTest::newRow("accepted") << "canned"
                                  << R"j({"ok":true})j";
        QTest::newRow("refused") << "canned"
                                 << R"j({"ok":false,"error":"This order cannot be cancelled"})j";
        QTest::newRow("no usable answer") << "html500"
                                          << "";
    }
    void cancel() {
        QFETCH(QString, kind);
        QFETCH(QString, reply);
        SignedIn s(server);
        QVERIFY(s.ready());
        server.fault(QStringLiteral("task_cancel"), kind, {{"body", reply}});
        // An empty order list is canned, so the page reached after cancelling does not depend on
        // what the server holds.
        QVERIFY(s.can(QStringLiteral("tasks"),
                      {{"ok", true}, {"mine", QJsonArray{}}, {"open", QJsonArray{}}}));
        s.open(task_record(QStringLiteral("pending"), s.r.clock.unix_now()));
        server.clearLog();
        QVERIFY(s.press(QStringLiteral("cancel_btn")));
        QVERIFY(wait_real([&] { return s.r.page() == QLatin1String("buy"); }));
        QVERIFY(s.idle());
        const QJsonArray sent = requests_of(server.log(), QStringLiteral("task_cancel"));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0]["fields"]["id"].toString(), QStringLiteral("7"));
        QCOMPARE(s.r.app->nav().current(), QStringLiteral("buy"));
        // This covers the refusal too: its error text is not shown to the member.
        QVERIFY(s.toasts().isEmpty());
    }

    void restore_at_launch_data() {
        QTest::addColumn<bool>("listed");
        QTest::newRow("still in progress: reopened") << true;
        QTest::newRow("no longer in progress: home") << false;
    }
    void restore_at_launch() {
        QFETCH(bool, listed);
        // The folder outlives both apps, so the second launch reads the nav.cfg the first one
        // wrote.
        QTemporaryDir shared;
        QString token;
        {
            // The inner block destroys the first app before the second one starts, so the two
            // never share the folder while running.
            SignedIn first(server, shared.path());
            QVERIFY(first.ready());
            token = first.r.memory.value;
            first.open(task_record(QStringLiteral("pending"), first.r.clock.unix_now()));
            QCOMPARE(first.r.page(), QStringLiteral("task"));
        }
        // The server's current state of the order: its hash was sent meanwhile.
        QJsonObject now = task_record(QStringLiteral("checking"), 1700000000);
        // The server lists ids as numbers while the saved route holds the text "7"; the launch
        // must still match them.
        now["id"] = 7;
        const QJsonArray mine = listed ? QJsonArray{now} : QJsonArray{};
        server.fault(QStringLiteral("tasks"), QStringLiteral("canned"),
                     {{"body", body({{"ok", true}, {"mine", mine}, {"open", QJsonArray{}}})}});
        server.clearLog();
        SignedIn again(server, shared.path(), token);
        QVERIFY(again.r.rested());
        QCOMPARE(again.r.page(), listed ? QStringLiteral("task") : QStringLiteral("home"));
        // The launch asks for the list once in both rows, and the answer alone decides between the
        // order page and home.
        QCOMPARE(requests_of(server.log(), QStringLiteral("tasks")).size(), 1);
        // The first app left the order as "pending". The waiting text shows that the page is built
        // from the server's present record and not from what was on screen before.
        if (listed) QCOMPARE(again.text(QStringLiteral("wait_msg")), i18n::T(kCheckingText));
    }
};

// The macro supplies main(). The .moc include after it is needed because the Q_OBJECT class is
// declared in a .cpp and not in a header.
QTEST_MAIN(TestTask)
#include "test_ui_task.moc"
