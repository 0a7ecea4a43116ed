// The scope every flow waits in: after a wait it tells whether the session
// the flow began in still stands and whether its page does, by the one word
// the flow began with; it holds a change's intent while the change is out, so
// that its controls take no second press; and its waits end when their owner
// goes.
#include "logic/clock.h"
#include "logic/session.h"
#include "shell/flow.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "support/member.h"
#include "support/tap.h"
#include "ui/builders.h"
#include "ui/guard.h"

#include <QtTest>
#include <memory>
#include <optional>

using namespace zarnel;
using namespace zarnel::test;

namespace {

enum class Kind { OnPage, Unguarded, Stays, OfSession, OfRun };
enum class Event {
    Nothing,
    MemberOpens,
    AnswerOpens,
    FrameRebuilt,
    SignOut,
    SignIn,
    OwnerGone,
    RunOver
};

// A screen flow as every screen writes it: build, wait, ask, fill.
QCoro::Task<> fill_after_reply(Flows& flows, QObject* owner, PageHost& pages, Net& net,
                               bool& filled, bool& stopped) {
    ui::Box* column = pages.screen(QStringLiteral("হোম"));
    Flow flow = flows.on_page(owner, column);
    co_await flow.wait(net.api(QStringLiteral("pub")));
    if (!flow.page()) {
        stopped = true;
        co_return;
    }
    ui::tl(column, QStringLiteral("filled"));
    filled = true;
}

// Waits on the flow's sleep and notes what it was told.
QCoro::Task<> sleep_in(Flow& flow, int ms, std::optional<bool>& told) {
    told = co_await flow.sleep(ms);
}

// A signed-in app resting on home, and an owner for the flows a test starts.
struct Rig : MemberApp {
    explicit Rig(DevServer& server) : MemberApp(server, {.name = QStringLiteral("flow")}) {}
    Flows& flows() { return r.app->flows(); }
    Flow begin(Kind kind, QWidget* element) {
        switch (kind) {
        case Kind::OnPage:
            return flows().on_page(owner.get(), element);
        case Kind::Unguarded:
            return flows().unguarded(owner.get());
        case Kind::Stays:
            return flows().stays(owner.get(), element);
        case Kind::OfSession:
            return flows().of_session(owner.get());
        case Kind::OfRun:
            break;
        }
        return flows().of_run(owner.get());
    }
    void happen(Event e) {
        Session& s = r.app->session();
        switch (e) {
        case Event::Nothing:
            return;
        case Event::MemberOpens:
            return r.app->nav().go(nav::routes::orders);
        case Event::AnswerOpens: {
            Flow other = flows().unguarded(owner.get());
            if (other.opens()) r.app->nav().go(nav::routes::orders);
            return;
        }
        case Event::FrameRebuilt:
            return r.app->nav().shell(false);
        case Event::SignOut:
            return s.sign_out();
        case Event::SignIn:
            return s.sign_in(QStringLiteral("another-members-token"));
        case Event::OwnerGone:
            owner.reset();
            return;
        case Event::RunOver:
            return flows().close();
        }
    }
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
};

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Event)

class TestFlow : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        i18n::apply_lang(QStringLiteral("en"));
    }

    // What a flow is told after something happened while it waited.
    void scope_tells_what_stands_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<Event>("event");
        QTest::addColumn<bool>("session");
        QTest::addColumn<bool>("page");
        const auto row = [](const char* name, Kind k, Event e, bool session, bool page) {
            QTest::newRow(name) << k << e << session << page;
        };
        row("on its page, nothing happened", Kind::OnPage, Event::Nothing, true, true);
        row("on its page, the member opened another", Kind::OnPage, Event::MemberOpens, true,
            false);
        row("on its page, an answer opened another", Kind::OnPage, Event::AnswerOpens, true, false);
        row("on its page, the frame rebuilt", Kind::OnPage, Event::FrameRebuilt, true, false);
        row("on its page, signed out", Kind::OnPage, Event::SignOut, false, false);
        row("on its page, another sign-in", Kind::OnPage, Event::SignIn, false, false);
        row("on its page, its owner gone", Kind::OnPage, Event::OwnerGone, false, false);
        row("on its page, the run over", Kind::OnPage, Event::RunOver, false, false);
        row("unguarded, the member opened another", Kind::Unguarded, Event::MemberOpens, true,
            true);
        row("unguarded, an answer opened another", Kind::Unguarded, Event::AnswerOpens, true,
            false);
        row("unguarded, signed out", Kind::Unguarded, Event::SignOut, false, false);
        row("staying, the member opened another", Kind::Stays, Event::MemberOpens, true, false);
        row("the session's, nothing happened", Kind::OfSession, Event::Nothing, true, false);
        row("the session's, signed out", Kind::OfSession, Event::SignOut, false, false);
        row("the run's, signed out", Kind::OfRun, Event::SignOut, true, false);
        row("the run's, another sign-in", Kind::OfRun, Event::SignIn, true, false);
        row("the run's, its owner gone", Kind::OfRun, Event::OwnerGone, false, false);
        row("the run's, the run over", Kind::OfRun, Event::RunOver, false, false);
    }
    void scope_tells_what_stands() {
        QFETCH(Kind, kind);
        QFETCH(Event, event);
        QFETCH(bool, session);
        QFETCH(bool, page);
        Rig s(server);
        QVERIFY(s.ready());
        Flow flow = s.begin(kind, s.r.app->root().page());
        s.happen(event);
        QCOMPARE(flow.session(), session);
        QCOMPARE(flow.page(), page);
    }

    // Without an element, the page is the one shown when the flow began, or
    // none yet: another one opened since is not it.
    void on_the_page_shown_now() {
        Rig s(server);
        QVERIFY(s.ready());
        s.r.app->nav().shell(true); // a fresh frame, no page in it yet
        Flow flow = s.flows().on_page(s.owner.get());
        QVERIFY(flow.page());
        s.r.app->nav().go(nav::routes::orders);
        QVERIFY(!flow.page());
    }

    // A flow that stays on its page opens none; one that opens a page
    // leaves it standing for itself, not for an answer that comes later.
    void opening_a_page() {
        Rig s(server);
        QVERIFY(s.ready());
        Flow stays = s.flows().stays(s.owner.get(), s.r.app->root().page());
        QVERIFY(!stays.opens());
        Flow first = s.flows().unguarded(s.owner.get());
        Flow later = s.flows().unguarded(s.owner.get());
        QVERIFY(first.opens());
        s.r.app->nav().go(nav::routes::orders);
        QVERIFY(first.page());
        QVERIFY(first.opens());
        QVERIFY(!later.page());
        QVERIFY(!later.opens());
    }

    // A flow signing a member in goes on in the session it began.
    void signing_in_goes_on_in_the_new_session() {
        Rig s(server);
        QVERIFY(s.ready());
        Flow flow = s.flows().of_session(s.owner.get());
        const quint64 before = s.r.app->session().generation();
        flow.sign_in(QStringLiteral("a-new-token"));
        QCOMPARE(s.r.app->session().generation(), before + 1);
        QVERIFY(flow.session());
        QCOMPARE(s.r.app->session().envelope_token(), QStringLiteral("a-new-token"));
    }

    // One change per intent: while it is out, its controls take no press and
    // another flow cannot claim it; another record, or the next session, can.
    void one_send_per_intent() {
        Rig s(server);
        QVERIFY(s.ready());
        ui::Box* col = s.r.app->pages().screen(QStringLiteral("হোম"));
        int pressed = 0;
        ui::Button* same = ui::cbtn(col, QStringLiteral("অর্ডার নিন"), [&pressed] { ++pressed; });
        ui::Button* other = ui::cbtn(col, QStringLiteral("অর্ডার নিন"), [&pressed] { ++pressed; });
        const Intent take = Intent::of(QStringLiteral("task_take"), 7);
        s.flows().sent_by(take, same);
        s.flows().sent_by(Intent::of(QStringLiteral("task_take"), QStringLiteral("8")), other);
        QTRY_VERIFY(unreachable(same).isEmpty());
        {
            Flow flow = s.flows().unguarded(s.owner.get());
            QVERIFY(flow.sends(take));
            Flow second = s.flows().unguarded(s.owner.get());
            QVERIFY(!second.sends(Intent::of(QStringLiteral("task_take"), QStringLiteral("7"))));
            QVERIFY(tap(same));
            QCOMPARE(pressed, 0);
            QVERIFY(tap(other));
            QCOMPARE(pressed, 1);
            // Built while the change is out: it takes no press either.
            ui::Button* rebuilt =
                ui::cbtn(col, QStringLiteral("অর্ডার নিন"), [&pressed] { ++pressed; });
            s.flows().sent_by(take, rebuilt);
            QVERIFY(!rebuilt->isEnabled());
        }
        // The flow ended: the control takes presses again.
        QVERIFY(tap(same));
        QCOMPARE(pressed, 2);
        Flow before = s.flows().unguarded(s.owner.get());
        QVERIFY(before.sends(take));
        s.r.app->session().sign_out();
        QVERIFY(same->isEnabled());
        Flow after = s.flows().of_session(s.owner.get());
        QVERIFY(after.sends(take));
    }

    // A flow's sleep ends, told false, as soon as its owner goes: it is
    // never left suspended.
    void a_sleep_ends_with_its_owner_data() {
        QTest::addColumn<bool>("owner_goes");
        QTest::newRow("owner stays: the time passes") << false;
        QTest::newRow("owner goes first") << true;
    }
    void a_sleep_ends_with_its_owner() {
        QFETCH(bool, owner_goes);
        Rig s(server);
        QVERIFY(s.ready());
        Flow flow = s.flows().of_run(s.owner.get());
        std::optional<bool> told;
        const QCoro::Task<> sleeping = sleep_in(flow, 5000, told);
        if (owner_goes) {
            s.owner.reset();
            QCOMPARE(told, std::optional<bool>(false)); // at once, not on a later turn
            return;
        }
        s.r.clock.advance(4999);
        QCoreApplication::processEvents();
        QVERIFY(!told);
        s.r.clock.advance(1);
        QTRY_COMPARE(told, std::optional<bool>(true));
    }

    // The stale-page guard with a real wait: a page replaced meanwhile is
    // touched no more.
    void page_replaced_during_the_wait_data() {
        QTest::addColumn<bool>("replace");
        QTest::newRow("page stays") << false;
        QTest::newRow("page replaced") << true;
    }
    void page_replaced_during_the_wait() {
        QFETCH(bool, replace);
        Rig s(server);
        QVERIFY(s.ready());
        QVERIFY(server.fault(QStringLiteral("pub"), QStringLiteral("delay"),
                             {{"ms", 300}, {"count", 1}}));
        bool filled = false, stopped = false;
        auto flow = fill_after_reply(s.flows(), s.owner.get(), s.r.app->pages(), s.r.app->net(),
                                     filled, stopped);
        if (replace) s.r.app->nav().shell(false); // e.g. signed out meanwhile
        QTRY_VERIFY(filled || stopped);
        QCOMPARE(filled, !replace);
        QCOMPARE(stopped, replace);
    }

    // A reply handled in the same pass of the event loop as the replacement,
    // before the old page is deleted, still finds its page gone.
    void replaced_but_not_yet_deleted_data() {
        QTest::addColumn<bool>("frame");
        QTest::newRow("new page") << false;
        QTest::newRow("frame rebuilt") << true;
    }
    void replaced_but_not_yet_deleted() {
        QFETCH(bool, frame);
        Rig s(server);
        QVERIFY(s.ready());
        ui::Box* column = s.r.app->pages().screen(QStringLiteral("হোম"));
        const QPointer<ui::Box> held(column);
        Flow flow = s.flows().on_page(s.owner.get(), column);
        QVERIFY(flow.page());
        if (frame)
            s.r.app->nav().shell(false);
        else
            s.r.app->pages().screen(QStringLiteral("হোম"));
        QVERIFY(held); // deleted only when the event loop gets there
        QVERIFY(!flow.page());
    }
};

QTEST_MAIN(TestFlow)
#include "test_ui_flow.moc"
