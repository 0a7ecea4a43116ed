// The desktop's key store and its mark: a data directory says in a plain file whether a token
// is stored, and when none is (or the directory is new) the key store is not asked, nor its
// libraries loaded; a directory of an earlier version, without the mark, is asked; a token
// written is read by the next launch; signing out marks none again. Against a real Secret Service
// on the session bus (scripts/test provides one); skipped without.
#include "platform/desktop/keychain_token_store.h"
#include "support/await.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <qt6keychain/keychain.h>

using namespace zarnel;
using namespace zarnel::test;

namespace {

const QString kService = QStringLiteral("Zarnel");

// Writes `token` straight into the key store entry of `dir`, beside the store under test, as
// a token left there by an earlier version or another run would be.
bool plant(const QString& dir, const QString& token) {
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setAutoDelete(false);
    job->setKey(QStringLiteral("session-token:") + dir);
    job->setTextData(token);
    QSignalSpy done(job, &QKeychain::Job::finished);
    job->start();
    const bool ok = done.wait(10000) && job->error() == QKeychain::NoError;
    delete job;
    return ok;
}

bool remove_planted(const QString& dir) {
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setAutoDelete(false);
    job->setKey(QStringLiteral("session-token:") + dir);
    QSignalSpy done(job, &QKeychain::Job::finished);
    job->start();
    const bool ok = done.wait(10000);
    delete job;
    return ok;
}

bool write_file(const QString& path, const QByteArray& bytes = {}) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The mark of `dir`: "stored", "none", or "" for none at all.
QString mark(const QTemporaryDir& dir) {
    QFile f(dir.filePath(QStringLiteral("token.mark")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool settle(KeychainTokenStore& store) {
    return QTest::qWaitFor([&] { return store.idle(); }, 10000);
}

} // namespace

class TestTokenStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QTemporaryDir dir;
        write_file(dir.filePath(QStringLiteral("s.cfg")));
        if (!plant(dir.path(), QStringLiteral("probe")))
            QSKIP("no Secret Service on this session bus (scripts/test provides one)");
        remove_planted(dir.path());
    }

    // What a launch reads, by what its data directory holds, with a token in the key store
    // entry of that directory all the same; and the mark it leaves for the next launch.
    void what_a_launch_reads_data() {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QByteArray>("mark_before");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("mark_after");
        QTest::newRow("a new directory: nothing asked") << false << QByteArray() << false << "none";
        QTest::newRow("an earlier version's: asked") << true << QByteArray() << true << "stored";
        QTest::newRow("marked none: nothing asked")
            << true << QByteArray("none") << false << "none";
        QTest::newRow("marked stored: asked") << false << QByteArray("stored") << true << "stored";
        QTest::newRow("a mark cut short: asked") << true << QByteArray("sto") << true << "stored";
    }
    void what_a_launch_reads() {
        QFETCH(bool, settings);
        QFETCH(QByteArray, mark_before);
        QFETCH(bool, asks);
        QFETCH(QString, mark_after);
        QTemporaryDir dir;
        QVERIFY(plant(dir.path(), QStringLiteral("left-there")));
        if (settings) QVERIFY(write_file(dir.filePath(QStringLiteral("s.cfg"))));
        if (!mark_before.isEmpty())
            QVERIFY(write_file(dir.filePath(QStringLiteral("token.mark")), mark_before));
        KeychainTokenStore store(dir.path());
        QCOMPARE(await_sync(store.read()), asks ? QStringLiteral("left-there") : QString());
        QCOMPARE(mark(dir), mark_after);
        QVERIFY(remove_planted(dir.path()));
    }

    // An earlier version's directory whose key store entry is empty is marked once asked.
    void an_empty_entry_is_marked_once_asked() {
        QTemporaryDir dir;
        QVERIFY(write_file(dir.filePath(QStringLiteral("s.cfg"))));
        KeychainTokenStore store(dir.path());
        QCOMPARE(await_sync(store.read()), QString());
        QCOMPARE(mark(dir), QStringLiteral("none"));
    }

    // A sign-in in a new directory, which holds nothing else: the mark says so before the key
    // store has the token, and the next launch reads it; a sign-out marks none again, and the
    // next launch asks nothing, whatever is left in the key store.
    void a_token_written_is_read_by_the_next_launch() {
        QTemporaryDir dir;
        {
            KeychainTokenStore store(dir.path());
            QCOMPARE(await_sync(store.read()), QString());
            QCOMPARE(mark(dir), QStringLiteral("none"));
            store.write(QStringLiteral("signed-in"));
            QCOMPARE(mark(dir), QStringLiteral("stored"));
            QVERIFY(settle(store));
        }
        {
            KeychainTokenStore next(dir.path());
            QCOMPARE(await_sync(next.read()), QStringLiteral("signed-in"));
            next.write(QString());
            QVERIFY(settle(next));
            QCOMPARE(mark(dir), QStringLiteral("none"));
        }
        QVERIFY(plant(dir.path(), QStringLiteral("stale")));
        KeychainTokenStore after(dir.path());
        QCOMPARE(await_sync(after.read()), QString());
        QVERIFY(remove_planted(dir.path()));
    }

    // The last of several writes wins, the mark with it.
    void the_last_write_wins_data() {
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("mark_after");
        QTest::newRow("a token last") << QStringList{"first", "", "last"} << "last"
                                      << "stored";
        QTest::newRow("a sign-out last") << QStringList{"first", "second", ""} << ""
                                         << "none";
    }
    void the_last_write_wins() {
        QFETCH(QStringList, writes);
        QFETCH(QString, read);
        QFETCH(QString, mark_after);
        QTemporaryDir dir;
        {
            KeychainTokenStore store(dir.path());
            for (const QString& w : writes)
                store.write(w);
            QVERIFY(settle(store));
        }
        QCOMPARE(mark(dir), mark_after);
        KeychainTokenStore next(dir.path());
        QCOMPARE(await_sync(next.read()), read);
        next.write(QString());
        QVERIFY(settle(next));
    }
};

QTEST_GUILESS_MAIN(TestTokenStore)
#include "test_token_store.moc"
