// State folders of every earlier schema version are brought up to date with their data kept.
// The folders are the committed SQL files in schemas/: the schema each earlier server created,
// copied from it, with a few rows in every table.
#include "db.h"
#include "sql_file.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

using namespace zarnel::devserver;
using zarnel::test::rows_of;
using zarnel::test::run_sql;

namespace {

// Has to be raised together with each new schema step, or the version checks below fail.
constexpr int kLatestVersion = 9;
// The time given to polls, tickets and session lookups. It must lie before the expiry of the
// session stored in the fixtures, or the lookup of "hash-of-a-token" finds nothing.
constexpr std::int64_t kLater = 1'700'001'000;

// Empty when the file can't be opened, which OldFolder turns into an error message.
QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(ZARNEL_SCHEMAS_DIR "/") + name + QStringLiteral(".sql"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every table's columns with their types, constraints and defaults, and every index.
QStringList shape_of(const QString& path) {
    // One text per column: name, type, not-null flag, default and primary key position. A required
    // TEXT column x of table t, with no default and outside the key, reads "t.x TEXT 1 - 0".
    // COALESCE is needed because joining a NULL default would make the whole text NULL. Sorting by
    // name keeps column order out of the comparison, since ALTER TABLE appends columns at the end.
    return rows_of(path, "SELECT m.name || '.' || p.name || ' ' || p.type || ' ' || p.\"notnull\" "
                         "|| ' ' || COALESCE(p.dflt_value, '-') || ' ' || p.pk FROM sqlite_master "
                         "m JOIN pragma_table_info(m.name) p WHERE m.type = 'table' AND m.name "
                         "NOT LIKE 'sqlite_%' ORDER BY m.name, p.name") +
           rows_of(path, "SELECT 'index ' || name FROM sqlite_master WHERE type = 'index' AND "
                         "name NOT LIKE 'sqlite_%' ORDER BY name");
}

// A database file made from the named fixture.
struct OldFolder {
    // Removed with the object, so the OldFolder has to outlive every use of path. It must also
    // stay declared before path, which is initialised from it.
    QTemporaryDir dir;
    QString path = dir.path() + QStringLiteral("/db.sqlite");
    // Empty on success, otherwise the missing fixture's name or what run_sql reported. Each test
    // checks it before relying on the folder.
    QString error;
    explicit OldFolder(const QString& name) {
        const QByteArray sql = fixture(name);
        error =
            sql.isEmpty() ? QStringLiteral("no fixture ") + name : run_sql(path, sql.constData());
    }
};

} // namespace

// Each test builds its own folder, so they don't depend on each other's order. Db::open does the
// upgrading; the tests then look at the result through the Db's stores and, for the raw version
// and shape, through separate queries on the file.
class TestDevserverSchema : public QObject {
    Q_OBJECT

private slots:
    void a_new_folder_is_at_the_latest_version() {
        QTemporaryDir dir;
        Db db;
        std::string error;
        QVERIFY2(db.open((dir.path() + "/db.sqlite").toStdString(), error), error.c_str());
        QCOMPARE(db.schema_version(), kLatestVersion);
    }

    void an_older_folder_is_brought_up_to_date_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("version");
        QTest::newRow("version 1") << "version1" << 1;
        QTest::newRow("version 2") << "version2" << 2;
        QTest::newRow("version 3") << "version3" << 3;
        QTest::newRow("version 4") << "version4" << 4;
        QTest::newRow("version 5") << "version5" << 5;
        QTest::newRow("version 5 with the announcement") << "version5_announcement" << 5;
    }
    void an_older_folder_is_brought_up_to_date() {
        QFETCH(QString, name);
        QFETCH(int, version);
        OldFolder old(name);
        QVERIFY2(old.error.isEmpty(), qPrintable(old.error));
        // Makes sure the fixture really starts at the old version; one already up to date would
        // pass the rest without any step having run.
        QCOMPARE(rows_of(old.path, "PRAGMA user_version"), QStringList{QString::number(version)});
        Db db;
        std::string error;
        QVERIFY2(db.open(old.path.toStdString(), error), error.c_str());
        QCOMPARE(db.schema_version(), kLatestVersion);

        // What every version had is kept.
        const auto member = db.members.by_email("old@zarnel.test");
        QVERIFY(member);
        QCOMPARE(member->phone, std::string("01712345678"));
        QCOMPARE(from_micros(member->balance), 12.5);
        QCOMPARE(member->default_wallet, std::int64_t(1));
        QVERIFY(!member->frozen && !member->banned && member->totp_pending.empty());
        QCOMPARE(db.wallets.of_member(member->id).size(), std::size_t(1));
        QCOMPARE(db.ledger.entries(member->id).size(), std::size_t(1));
        // Finding the member by the old token hash shows that a signed-in user stays signed in
        // across the upgrade.
        QCOMPARE(db.sessions.member_of("hash-of-a-token", kLater), std::optional(member->id));
        QCOMPARE(db.members.by_email("invited@zarnel.test")->referrer_id, member->id);
        // The blocks from here on are cumulative: a fixture has the rows of a feature from the
        // version that brought it, so version 4 runs the checks for 2, 3 and 4.
        if (version >= 2) {
            // The order's scenario moved to its own table and still runs: two more polls of
            // three, ending as it said.
            const auto order = db.orders.by_id(7);
            QVERIFY(order);
            QCOMPARE(order->scenario.mode, std::string("checking"));
            QCOMPARE(order->scenario.polls, 3);
            QCOMPARE(order->polls_done, 1);
            const auto invited = db.members.by_email("invited@zarnel.test")->id;
            // The order needs 3 polls and has 1 behind it. This poll makes 2, so it is still
            // "checking"; the next makes 3 and ends it as "failed" with the stored reason.
            QCOMPARE(db.orders.poll(invited, 7, {}, kLater).order.status, std::string("checking"));
            const OrderStep last = db.orders.poll(invited, 7, {}, kLater);
            QCOMPARE(last.order.status, std::string("failed"));
            QCOMPARE(last.order.reason, std::string("Not on the chain"));
            // Order 8 had no scenario, and the move to the new table must not invent one.
            QCOMPARE(db.orders.by_id(8)->scenario.mode, std::string());
            QCOMPARE(db.orders.open_orders().size(), std::size_t(1));
        }
        if (version >= 3) {
            const auto frozen = db.members.by_email("frozen@zarnel.test");
            QVERIFY(frozen && frozen->frozen);
            QCOMPARE(frozen->reg_ip, std::string("192.0.2.9"));
        }
        if (version >= 4) QVERIFY(db.team.missions(member->id).at(0).claimed);
        if (version >= 5) {
            QVERIFY(db.support.of_member(member->id).at(0).new_reply);
            QCOMPARE(db.notices.unread(member->id), std::int64_t(1));
        }
        // Both version 5 fixtures run the checks above, but the plain one is not expected to hold
        // an announcement, so reading it there could dereference nothing.
        if (name.endsWith(QLatin1String("announcement")))
            QCOMPARE(db.notices.announcement()->v, std::int64_t(3));

        // What the later versions brought works on it.
        QCOMPARE(db.support.create(member->id, "New", "Message", kLater).result,
                 TicketChange::done);
        QVERIFY(db.members.use_totp_step(member->id, 5));
        // The same step a second time must be refused: a one-time code works once.
        QVERIFY(!db.members.use_totp_step(member->id, 5));
        QVERIFY(db.notices.set_announcement({0, "", "Later", "", "", 1}));
        QVERIFY(db.members.freeze(member->id));

        // And it has the shape of a folder made new.
        QTemporaryDir fresh;
        const QString fresh_path = fresh.path() + QStringLiteral("/db.sqlite");
        {
            // The inner scope destroys this Db before the file's shape is read.
            Db made;
            QVERIFY(made.open(fresh_path.toStdString(), error));
        }
        // An upgraded folder and a new one must not differ, or later steps would have to cope with
        // two layouts of the same version.
        QCOMPARE(shape_of(old.path), shape_of(fresh_path));
    }

    // The first open takes version 3 to the latest, and the second has to find nothing left to do.
    // The shape is therefore recorded between the two opens, not before the first.
    void opening_again_changes_nothing() {
        OldFolder old(QStringLiteral("version3"));
        QVERIFY2(old.error.isEmpty(), qPrintable(old.error));
        std::string error;
        {
            Db db;
            QVERIFY2(db.open(old.path.toStdString(), error), error.c_str());
        }
        const QStringList shape = shape_of(old.path);
        // Ordered by id so that the two lists can be compared row by row.
        const QStringList emails = rows_of(old.path, "SELECT email FROM members ORDER BY id");
        Db again;
        QVERIFY2(again.open(old.path.toStdString(), error), error.c_str());
        QCOMPARE(again.schema_version(), kLatestVersion);
        QCOMPARE(shape_of(old.path), shape);
        QCOMPARE(rows_of(old.path, "SELECT email FROM members ORDER BY id"), emails);
    }

    // Each step is one transaction: a step that fails leaves the folder at the step before.
    void a_failing_step_leaves_the_folder_as_it_was() {
        OldFolder old(QStringLiteral("version5_announcement"));
        QVERIFY2(old.error.isEmpty(), qPrintable(old.error));
        // The folder now claims version 6, so opening it begins with step 7. That step is expected
        // to stumble over the order_scenarios table put in its way here.
        QCOMPARE(run_sql(old.path, "PRAGMA user_version = 6; CREATE TABLE order_scenarios (x);"),
                 QString());
        // Taken after the table is planted, so it is part of what must still be there afterwards.
        const QStringList before = shape_of(old.path);
        Db db;
        std::string error;
        QVERIFY(!db.open(old.path.toStdString(), error));
        // The message has to name the step that failed, not just report a failed open.
        QVERIFY2(QString::fromStdString(error).startsWith("schema step 7"), error.c_str());
        // Still 6: the version number belongs to the step's transaction, so a later open would try
        // step 7 again.
        QCOMPARE(rows_of(old.path, "PRAGMA user_version"), QStringList{"6"});
        QCOMPARE(shape_of(old.path), before);
    }

    void a_folder_from_a_newer_server_is_left_alone() {
        OldFolder old(QStringLiteral("version2"));
        // 99 is far above the latest version, so there are no steps that could lead from it. Open
        // must refuse it and write neither the version nor the tables.
        QCOMPARE(run_sql(old.path, "PRAGMA user_version = 99;"), QString());
        const QStringList before = shape_of(old.path);
        Db db;
        std::string error;
        QVERIFY(!db.open(old.path.toStdString(), error));
        QVERIFY2(QString::fromStdString(error).contains("newer server"), error.c_str());
        QCOMPARE(rows_of(old.path, "PRAGMA user_version"), QStringList{"99"});
        QCOMPARE(shape_of(old.path), before);
    }
};

QTEST_GUILESS_MAIN(TestDevserverSchema)
#include "test_devserver_schema.moc"
