// Waits beneath the shell that always end: each one resumes its coroutine
// when what it waits for happens, or at once, told so, when its owner is
// destroyed first, so that no coroutine is left suspended (and never freed)
// when the objects around it go.
#include "logic/worker.h"
#include "platform/wait.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <optional>

using namespace zarnel;

namespace {

enum class Kind { Signal, NextTurn, Future, OffThread };

// Something a signal wait listens to.
class Bell : public QObject {
    Q_OBJECT
signals:
    void rung();
};

// The wait of `kind` with `owner`; `told` is what it said, once it said it.
// The work on the pool holds on `go` until the test lets it finish.
QCoro::Task<> wait_of(Kind kind, Bell* bell, QThreadPool& pool, QSemaphore& go,
                      const QObject* owner, std::optional<bool>& told) {
    auto held = [&go] {
        go.acquire();
        return 7;
    };
    switch (kind) {
    case Kind::Signal:
        told = co_await until(bell, &Bell::rung, owner);
        break;
    case Kind::NextTurn:
        told = co_await next_turn(owner);
        break;
    case Kind::Future: {
        const QFuture<int> future = start_on(pool, held);
        const std::optional<int> v = co_await until_done(future, owner);
        told = v == std::optional<int>(7);
        break;
    }
    case Kind::OffThread: {
        auto work = off_thread(pool, held, owner);
        const std::optional<int> v = co_await work;
        told = v == std::optional<int>(7);
        break;
    }
    }
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestWaits : public QObject {
    Q_OBJECT

private slots:
    void a_wait_ends_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("owner_goes");
        const auto row = [](const char* name, Kind k, bool goes) {
            QTest::newRow(name) << k << goes;
        };
        row("a signal, emitted", Kind::Signal, false);
        row("a signal, its owner gone first", Kind::Signal, true);
        row("the next turn, come", Kind::NextTurn, false);
        row("the next turn, its owner gone first", Kind::NextTurn, true);
        row("a thread's result, given", Kind::Future, false);
        row("a thread's result, its owner gone first", Kind::Future, true);
        row("work off the thread, done", Kind::OffThread, false);
        row("work off the thread, its owner gone first", Kind::OffThread, true);
    }
    void a_wait_ends() {
        QFETCH(Kind, kind);
        QFETCH(bool, owner_goes);
        QThreadPool pool;
        QSemaphore go;
        Bell bell;
        auto owner = std::make_unique<QObject>();
        std::optional<bool> told;
        const QCoro::Task<> waiting = wait_of(kind, &bell, pool, go, owner.get(), told);
        QVERIFY(!told); // nothing has happened yet
        if (owner_goes) {
            owner.reset();
            // At once, inside the owner's end, not on a later turn.
            QCOMPARE(told, std::optional<bool>(false));
            go.release();
            pool.waitForDone();
            QCoreApplication::processEvents();
            QCOMPARE(told, std::optional<bool>(false)); // and once only
            return;
        }
        if (kind == Kind::Signal) QTimer::singleShot(0, &bell, &Bell::rung);
        go.release();
        QTRY_COMPARE(told, std::optional<bool>(true));
        QVERIFY(waiting.isReady());
    }

    // A signal wait also ends when what it listens to goes.
    void a_signal_wait_ends_with_its_sender() {
        QThreadPool pool;
        QSemaphore go;
        auto bell = std::make_unique<Bell>();
        QObject owner;
        std::optional<bool> told;
        const QCoro::Task<> waiting = wait_of(Kind::Signal, bell.get(), pool, go, &owner, told);
        bell.reset();
        QCOMPARE(told, std::optional<bool>(false));
        QVERIFY(waiting.isReady());
    }
};

QTEST_MAIN(TestWaits)
#include "test_waits.moc"
