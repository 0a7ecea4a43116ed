// Finding the invite code for a new install and filling the registration form with it,
// against the real local server.
#include "i18n/lang.h"
#include "logic/invite.h"
#include "platform/desktop/desktop.h"
#include "screens/account/invite_fill.h"
#include "shell/flow.h"
#include "shell/root.h"
#include "support/await.h"
#include "support/member.h"
#include "support/server_client.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QtTest>
#include <memory>

using namespace zarnel;
using zarnel::test::await_sync;
using zarnel::test::DevServer;

namespace {

const QString kPassword = QStringLiteral("Good1234");
// The form's label text with %s for the inviter's name. Tests pass it through i18n::Tf for the
// expected value, so the wording has to match the form's own template exactly.
const QString kInvitedBy = QStringLiteral("%s আপনাকে আমন্ত্রণ জানিয়েছেন");

// Starts `task` without waiting; the flag turns true when it ends.
std::shared_ptr<bool> started(QCoro::Task<> task) {
    // Shared because the flag is written after this function has returned: the caller holds one
    // reference and the wrapper coroutine the other.
    auto done = std::make_shared<bool>(false);
    // The lambda captures nothing on purpose. Parameters are copied into the coroutine frame,
    // while captures would live in the closure, which is destroyed when started() returns and the
    // coroutine may still be suspended.
    auto wrap = [](QCoro::Task<> t, std::shared_ptr<bool> flag) -> QCoro::Task<> {
        co_await std::move(t);
        *flag = true;
    };
    // The returned Task is dropped. QCoro runs a coroutine at once up to its first suspension and
    // lets it go on after its Task is gone, so callers can check right away what happened before
    // the first wait.
    wrap(std::move(task), done);
    return done;
}

// A detection started without waiting, as the first run starts it.
QCoro::Task<> detect(Invite& invite) {
    // Turns the bool task into the void one that started() takes. The Invite is held by reference,
    // so it must outlive the detection; tests settle before their Attribution goes out of scope.
    const bool found = co_await invite.ref_detect();
    Q_UNUSED(found);
}

// An Invite on its own session and request holder, with a clipboard the test sets.
struct Attribution {
    // Members are built in declaration order, not in the order written here: clock must precede
    // client, and client, platform and root must precede the objects that receive them.
    explicit Attribution(const DevServer& server)
        : client(server, clock, {}, server.caFile()),
          invite(client.session, client.net, clock, platform),
          flows(client.session, client.net, clock, root) {
        platform.set_facts(
            {QStringLiteral("Pixel 7"), QStringLiteral("Android"), QStringLiteral("14"), true});
        // The lambda reads the member at call time, so a test can change the clipboard between two
        // detections. It captures this, so an Attribution must not be copied or moved.
        invite.clipboard_text = [this] { return clipboard; };
    }

    // Lets events run and, whenever nothing is on the wire, moves the clock to its next
    // timer, until `done` holds (false after 15 s of real time).
    template <typename Pred> bool settle(Pred done) {
        // Real time, separate from the manual clock, so that a task which does not finish fails
        // the test instead of hanging it.
        QElapsedTimer real;
        real.start();
        while (!done()) {
            if (real.elapsed() > 15000) return false;
            QTest::qWait(5);
            // The server answers in real time. Moving the manual clock while a request is open
            // would let timers run out during a 300 ms server delay, so the clock waits until the
            // wire is quiet.
            if (client.net.in_flight() == 0) {
                const qint64 due = clock.next_due_in();
                // A negative value means that no timer is pending. Zero still advances, so a timer
                // that is due now gets to run.
                if (due >= 0) clock.advance(due);
            }
        }
        return true;
    }

    // Reads the settings back from disk. Comparing this with client.session.st tells a value that
    // was saved from one that is held in memory.
    Settings stored() const {
        return read_settings(client.session.file(QStringLiteral("s.cfg"))).s;
    }

    ManualClock clock;
    zarnel::test::ServerClient client;
    DesktopPlatform platform;
    Invite invite;
    Root root;
    Flows flows; // the registration form's flows
    QString clipboard;
};

} // namespace

// One server and one registered inviter serve the whole run, while the tests on Invite alone build
// a fresh Attribution. Qt Test calls init() before each data row, so request counts from claims()
// cover a single row.
class TestUiInvite : public QObject {
    Q_OBJECT

    DevServer server_;
    QString code_; // the invite code of anna.k@zarnel.test

    QString link() const { return server_.siteUrl() + "/r/" + code_; }

    // Counting these entries shows how many detections reached the server, including those that
    // found nothing.
    QJsonArray claims() const {
        QJsonArray out;
        for (const QJsonValue& entry : server_.log())
            if (entry[QStringLiteral("action")].toString() == QLatin1String("ref_claim"))
                out.append(entry);
        return out;
    }

private slots:
    // Registration returns a token, and the "me" call needs that token to return the account's
    // invite code. The tests depend on code_, so a failure here stops the run.
    void initTestCase() {
        QVERIFY(server_.start(/*control=*/true));
        const QJsonObject reg =
            server_.api(QStringLiteral("register"),
                        {{"email", QStringLiteral("anna.k@zarnel.test")}, {"password", kPassword}});
        QVERIFY(reg.value("ok").toBool());
        const QJsonObject me = server_.api(QStringLiteral("me"), {{"_t", reg.value("token")}});
        code_ = me.value("user").toObject().value("invite").toString();
        QVERIFY(!code_.isEmpty());
    }

    // A fault or log entry left by one row would change the timing or the request count of the
    // next.
    void init() {
        QVERIFY(server_.clearFaults());
        QVERIFY(server_.clearLog());
    }

    // Each row gives a clipboard text and the part of it that ref_clip_of must return unchanged in
    // case and spacing; an empty clip means nothing was recognised.
    void clip_pattern_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clip");
        const QString link = QStringLiteral("https://zarnel.example/r/K9X2ab");
        QTest::newRow("prefix between words") << "my code zarnel-ref: AbC123 thanks"
                                              << "zarnel-ref: AbC123";
        // The sign may be "=" or ":" and the code is limited to 16 letters: of A to T, A to P
        // remain. Excess letters shorten the code and do not reject it.
        QTest::newRow("capitals, sign, 20 letters cut to 16") << "ZARNELREF=ABCDEFGHIJKLMNOPQRST"
                                                              << "ZARNELREF=ABCDEFGHIJKLMNOP";
        QTest::newRow("two letters are too few") << "zarnel-ref=ab"
                                                 << "";
        QTest::newRow("three letters") << "zarnelref:abc"
                                       << "zarnelref:abc";
        QTest::newRow("code ends at a non-letter") << "zarnelref:abc-def"
                                                   << "zarnelref:abc";
        QTest::newRow("tabs and spaces after the sign") << "zarnelref:\t  xyz9"
                                                        << "zarnelref:\t  xyz9";
        QTest::newRow("space inside the prefix") << "zarnel ref:abc"
                                                 << "";
        QTest::newRow("link between words") << "get it: " + link + " now" << link;
        QTest::newRow("link up to a line break") << link + "\nnext line" << link;
        QTest::newRow("link with a query") << "https://a.example/app/r/Z1?x=1 more"
                                           << "https://a.example/app/r/Z1?x=1";
        QTest::newRow("link in capitals") << "HTTPS://SITE.EXAMPLE/R/ABC"
                                          << "HTTPS://SITE.EXAMPLE/R/ABC";
        QTest::newRow("plain http") << "http://a.example/r/q"
                                    << "http://a.example/r/q";
        QTest::newRow("nothing after /r/") << "https://a.example/r/ x"
                                           << "";
        QTest::newRow("other scheme") << "ftp://a.example/r/abc"
                                      << "";
        // Where a text holds two candidates the earlier one is returned, here and in the next row,
        // where a prefixed code stands before a link.
        QTest::newRow("first of two links") << link + " https://b.example/r/SECOND" << link;
        QTest::newRow("prefix before a link") << "zarnelref:abc then " + link << "zarnelref:abc";
        // The part up to "/r/" has 20 characters, so the whole is 320 long and the expected clip
        // keeps 180 of the 300 letters.
        const QString long_link = "https://a.example/r/" + QString(300, QLatin1Char('k'));
        QTest::newRow("long link cut to 200") << long_link << long_link.left(200);
        QTest::newRow("600 characters")
            << link + QString(600 - link.size(), QLatin1Char(' ')) << link;
        // One character over the limit rejects the whole text, even though the link stands at its
        // very start. The 600-character row above is the longest accepted.
        QTest::newRow("601 characters")
            << link + QString(601 - link.size(), QLatin1Char(' ')) << "";
        // Characters, not UTF-16 units: an emoji outside the Basic
        // Multilingual Plane is one character of two units.
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
        // Link, one space, one emoji and 598 minus the link's length in spaces make 600 characters
        // but 601 UTF-16 units. A limit on QString::size() would wrongly reject this row.
        QTest::newRow("600 characters with an emoji")
            << link + QLatin1Char(' ') + emoji + QString(598 - link.size(), QLatin1Char(' '))
            << link;
        QTest::newRow("601 characters with an emoji")
            << link + QLatin1Char(' ') + emoji + QString(599 - link.size(), QLatin1Char(' ')) << "";
        // 20 + 179 = 199 characters, so the next one is the 200th. When that is the emoji it must
        // be kept whole, though the result is then 201 units long; a cut at 200 units would split
        // its surrogate pair.
        const QString head = "https://a.example/r/" + QString(179, QLatin1Char('k'));
        QTest::newRow("cut at 200 characters, after an emoji")
            << head + emoji + QString(50, QLatin1Char('k')) << head + emoji;
        QTest::newRow("cut at 200 characters, before an emoji")
            << head + QLatin1Char('k') + emoji << head + QLatin1Char('k');
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("no referral") << "hello https://zarnel.example/about"
                                     << "";
    }
    void clip_pattern() {
        QFETCH(QString, text);
        QFETCH(QString, clip);
        QCOMPARE(Invite::ref_clip_of(text), clip);
    }

    void ref_clip_defaults_to_the_system_clipboard() {
        Attribution a(server_);
        // A second Invite whose clipboard_text is left unset, unlike a.invite, so that ref_clip()
        // falls back to the system clipboard.
        Invite invite(a.client.session, a.client.net, a.clock, a.platform);
        QGuiApplication::clipboard()->setText("see zarnelref:Q1W2E3 soon");
        QCOMPARE(invite.ref_clip(), QStringLiteral("zarnelref:Q1W2E3"));
        QGuiApplication::clipboard()->clear();
    }

    void ref_detect_data() {
        QTest::addColumn<QString>("clipboard"); // "@link" and "@code" stand for anna's
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("found");
        QTest::newRow("referral link") << "join @link today"
                                       << "@link" << true;
        QTest::newRow("prefixed code") << "zarnelref: @code"
                                       << "zarnelref: @code" << true;
        QTest::newRow("unknown code") << "zarnelref:NOBODY1"
                                      << "zarnelref:NOBODY1" << false;
        QTest::newRow("nothing on the clipboard") << ""
                                                  << "" << false;
        // The text is too long, so its link is not used, but the request is still made with an
        // empty clip.
        QTest::newRow("601 characters, sent empty")
            << "@link" + QString(601, QLatin1Char(' ')) << "" << false;
    }
    void ref_detect() {
        QFETCH(QString, clipboard);
        QFETCH(QString, sent);
        QFETCH(bool, found);
        // Takes the string by value because QString::replace changes it in place.
        const auto fill_in = [this](QString s) {
            return s.replace(QStringLiteral("@link"), link())
                .replace(QStringLiteral("@code"), code_);
        };
        Attribution a(server_);
        a.clipboard = fill_in(clipboard);
        // A value set beforehand shows that a detection without a result leaves ref_by alone,
        // while a successful one replaces it.
        a.client.session.st.ref_by = QStringLiteral("earlier");
        QCOMPARE(await_sync(a.invite.ref_detect()), found);
        QVERIFY(!a.invite.ref_busy);
        const QJsonArray sent_claims = claims();
        QCOMPARE(sent_claims.size(), 1);
        const QJsonObject request = sent_claims[0].toObject();
        // Comparing the whole object also fails on any extra field. Model and version come from
        // the facts set in Attribution; the platform name is not sent.
        QCOMPARE(request["fields"].toObject(),
                 (QJsonObject{{"clip", fill_in(sent)}, {"model", "Pixel 7"}, {"osv", "14"}}));
        // "_t" carries the session token, which must be empty here: detection works before anyone
        // has signed in.
        QCOMPARE(request["envelope"]["_t"].toString(), QString());
        QCOMPARE(a.client.session.st.ref_code, found ? code_ : QString());
        QCOMPARE(a.client.session.st.ref_by, found ? QStringLiteral("anna.k") : "earlier");
        QCOMPARE(a.stored().ref_code, found ? code_ : QString());
    }

    void ref_detect_runs_once_while_busy() {
        Attribution a(server_);
        a.clipboard = link();
        QVERIFY(server_.fault("ref_claim", "delay", {{"ms", 300}}));
        const auto first_done = started(detect(a.invite));
        // The flag is already set when started() returns, so ref_detect() raises it before its
        // first suspension. That leaves no gap in which a second call could slip through.
        QVERIFY(a.invite.ref_busy);
        // The overlapping call returns false without a request of its own; false therefore means
        // "nothing found by this call", not that no code will arrive.
        QCOMPARE(await_sync(a.invite.ref_detect(), 100), false);
        QVERIFY(a.settle([&] { return *first_done; }));
        QVERIFY(!a.invite.ref_busy);
        QCOMPARE(claims().size(), 1);
        QCOMPARE(a.client.session.st.ref_code, code_);
    }

    void a_failed_request_clears_busy() {
        Attribution a(server_);
        a.clipboard = link();
        // An error reply must end like an empty result. If ref_busy stayed set, later detections
        // would be turned away.
        QVERIFY(server_.fault("ref_claim", "html500"));
        QCOMPARE(await_sync(a.invite.ref_detect()), false);
        QVERIFY(!a.invite.ref_busy);
        QVERIFY(a.client.session.st.ref_code.isEmpty());
    }

    void ref_first_run_stores_done_before_waiting_data() {
        QTest::addColumn<QString>("known");
        QTest::addColumn<int>("requests");
        QTest::newRow("no code yet") << "" << 1;
        QTest::newRow("code already known") << "KNOWN123" << 0;
    }
    void ref_first_run_stores_done_before_waiting() {
        QFETCH(QString, known);
        QFETCH(int, requests);
        Attribution a(server_);
        a.clipboard = link();
        a.client.session.st.ref_code = known;
        const auto done = started(a.invite.ref_first_run());
        // Checked before any event runs or the clock moves: ref_done is on disk before the first
        // wait, so an app closed during that wait does not detect again at its next launch.
        QVERIFY(a.stored().ref_done);
        QVERIFY(a.client.session.st.ref_done);
        QVERIFY(zarnel::test::app_idle(a.client.net));
        // The wait is 800 ms on the manual clock: at 799 nothing has been sent, and one more
        // millisecond releases it.
        a.clock.advance(799);
        QVERIFY(zarnel::test::app_idle(a.client.net));
        QVERIFY(!*done);
        QCOMPARE(claims().size(), 0);
        a.clock.advance(1);
        QVERIFY(a.settle([&] { return *done; }));
        // A code that is already known suppresses the request, but the run still marks ref_done
        // and keeps that code.
        QCOMPARE(claims().size(), requests);
        QCOMPARE(a.client.session.st.ref_code, known.isEmpty() ? code_ : known);
    }

    void ref_first_run_marks_done_even_offline() {
        Attribution a(server_);
        a.clipboard = link();
        QVERIFY(server_.fault("ref_claim", "drop"));
        // The init-capture starts the run once, when the lambda is created; settle() then just
        // polls the flag.
        QVERIFY(a.settle([done = started(a.invite.ref_first_run())] { return *done; }));
        QVERIFY(a.stored().ref_done);
        QVERIFY(a.stored().ref_code.isEmpty());
    }

    // The first-run detection is on the wire when the form opens; the fill waits for it
    // and asks again only when it found nothing.
    void ref_fill_waits_for_the_outstanding_detection_data() {
        QTest::addColumn<bool>("first_finds");
        QTest::addColumn<int>("requests");
        QTest::newRow("first one finds the code") << true << 1;
        QTest::newRow("first one finds nothing") << false << 2;
    }
    void ref_fill_waits_for_the_outstanding_detection() {
        QFETCH(bool, first_finds);
        QFETCH(int, requests);
        Attribution a(server_);
        // The first detection reads this text as it starts, so the change made further down
        // reaches only a later request.
        a.clipboard = first_finds ? link() : QString();
        // With a count of 1 the delay applies to the first claim, and the fill's own request, if
        // there is one, is answered without it.
        QVERIFY(server_.fault("ref_claim", "delay", {{"ms", 300}, {"count", 1}}));
        const auto first_done = started(detect(a.invite));
        QWidget form;
        auto* field = new QLineEdit(&form);
        auto* by = new QLabel(&form);
        by->hide();
        const auto fill_done = started(ref_fill(a.flows, a.invite, a.client.session, field, by));
        QVERIFY(!*fill_done);
        a.clipboard = link(); // what the fill's own request would find
        QVERIFY(a.settle([&] { return *first_done && *fill_done; }));
        QCOMPARE(claims().size(), requests);
        QCOMPARE(field->text(), code_);
        QCOMPARE(by->text(), i18n::Tf(kInvitedBy, {QStringLiteral("anna.k")}));
        QVERIFY(!by->isHidden());
    }

    void ref_fill_never_overwrites_a_typed_code() {
        Attribution a(server_);
        a.clipboard = link();
        QVERIFY(server_.fault("ref_claim", "delay", {{"ms", 300}}));
        QWidget form;
        auto* field = new QLineEdit(&form);
        auto* by = new QLabel(QStringLiteral("untouched"), &form);
        by->hide();
        const auto done = started(ref_fill(a.flows, a.invite, a.client.session, field, by));
        QVERIFY(a.invite.ref_busy);
        // Typed while the request is open, so the fill has to look at the field again after its
        // wait, not just before it.
        field->setText(QStringLiteral(" MINE42"));
        QVERIFY(a.settle([&] { return *done; }));
        QCOMPARE(field->text(), QStringLiteral(" MINE42"));
        QCOMPARE(by->text(), QStringLiteral("untouched"));
        QVERIFY(by->isHidden());
        QCOMPARE(a.client.session.st.ref_code, code_); // kept for the next form
    }

    void ref_fill_with_the_form_gone() {
        Attribution a(server_);
        a.clipboard = link();
        QVERIFY(server_.fault("ref_claim", "delay", {{"ms", 300}}));
        auto detection = started(detect(a.invite));
        auto* form = new QWidget;
        auto* field = new QLineEdit(form);
        auto* by = new QLabel(form);
        const auto done = started(ref_fill(a.flows, a.invite, a.client.session, field, by));
        // Lets the waiting fill run again while the server still holds the reply, since the 300 ms
        // delay is in real time and does not follow this clock.
        a.clock.advance(250);
        zarnel::test::run_turns();
        // Destroys field and by with their parent while the fill is suspended, so the fill must
        // not use the plain pointers it was given once it resumes.
        delete form;
        QVERIFY(a.settle([&] { return *done && *detection; }));
        QCOMPARE(claims().size(), 1);
        QCOMPARE(a.client.session.st.ref_code, code_);
    }

    void ref_fill_with_a_known_code_data() {
        QTest::addColumn<QString>("ref_by");
        QTest::newRow("invited-by known") << "anna.k";
        QTest::newRow("invited-by empty") << "";
    }
    void ref_fill_with_a_known_code() {
        QFETCH(QString, ref_by);
        Attribution a(server_);
        a.client.session.st.ref_code = QStringLiteral("KNOWN123");
        a.client.session.st.ref_by = ref_by;
        QWidget form;
        // A field holding just spaces counts as empty and is filled, whereas " MINE42" in the test
        // above counts as typed.
        auto* field = new QLineEdit(QStringLiteral("   "), &form);
        auto* by = new QLabel(&form);
        by->hide();
        await_sync(ref_fill(a.flows, a.invite, a.client.session, field, by));
        QCOMPARE(claims().size(), 0);
        QCOMPARE(field->text(), QStringLiteral("KNOWN123"));
        // The label's text is set in both rows, but it is shown only when there is a name to put
        // in it.
        QCOMPARE(by->isHidden(), ref_by.isEmpty());
        QCOMPARE(by->text(), i18n::Tf(kInvitedBy, {ref_by}));
    }

    // The real app, started with a referral link on the system clipboard.
    void a_first_launch_on_sign_in_attributes_the_install() {
        QGuiApplication::clipboard()->setText("Join me! " + link() + " (fast payouts)");
        zarnel::test::AppRun r(server_);
        r.platform.set_facts(
            {QStringLiteral("Pixel 7"), QStringLiteral("Android"), QStringLiteral("14"), true});
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Login);
        const QString cfg = r.app->session().file(QStringLiteral("s.cfg"));
        QVERIFY(read_settings(cfg).s.ref_done);
        // The app comes to rest on sign-in before the detection has finished, so ref_done is
        // checked first and the code is awaited separately.
        QVERIFY(r.settle([&] { return !r.app->session().st.ref_code.isEmpty(); }));
        const Settings stored = read_settings(cfg).s;
        QCOMPARE(stored.ref_code, code_);
        QCOMPARE(stored.ref_by, QStringLiteral("anna.k"));
        const QJsonArray sent = claims();
        QCOMPARE(sent.size(), 1);
        // Only the link leaves the device, without the words around it on the clipboard.
        QCOMPARE(sent[0]["fields"]["clip"].toString(), link());
        QCOMPARE(sent[0]["fields"]["model"].toString(), QStringLiteral("Pixel 7"));
        QGuiApplication::clipboard()->clear();
    }

    // ref_done is stored, so the next launch of the same install does not detect again.
    void a_later_launch_does_not_detect_again() {
        zarnel::test::AppRun r(server_);
        r.write_file(QStringLiteral("s.cfg"), "[a]\nref_done=true\n");
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Login);
        QVERIFY(zarnel::test::app_idle(r.app->net()));
        // Well past the 800 ms wait of a first run. An empty clipboard would not hide a mistake
        // here, because a detection sends its request even then.
        r.clock.advance(2000);
        QVERIFY(zarnel::test::app_idle(r.app->net()));
        QCOMPARE(claims().size(), 0);
    }
};

// The tests create widgets, so the application object made here has to be a QApplication, which
// QTEST_MAIN provides when Qt Widgets is in use.
QTEST_MAIN(TestUiInvite)
#include "test_ui_invite.moc"
