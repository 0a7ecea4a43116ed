// Referral attribution on the server: `ref_claim` and a registration with the code it names.
#include "sql.h"
#include "support/devserver_process.h"

#include <QTest>

using zarnel::test::DevServer;

namespace {

const QString kPassword = QStringLiteral("Good1234");

// The ledger types of one member, read from the server's database (WAL mode: safe while it runs).
QStringList ledger_types(const QString& state_dir, const QString& email) {
    sqlite3* db = nullptr;
    QStringList out;
    const QByteArray path = (state_dir + QStringLiteral("/db.sqlite")).toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // An email with no member makes the subquery NULL, which equals no member_id, so the list
        // stays empty. The block ends the statement's scope before the close below, because
        // sqlite3_close refuses a connection that still has unfinalized statements.
        zarnel::devserver::Statement q(db, "SELECT type FROM ledger WHERE member_id = "
                                           "(SELECT id FROM members WHERE email = ?1)");
        q.bind(1, email.toStdString());
        while (q.next())
            out << QString::fromStdString(q.text(0));
    }
    // Reached after a failed open too: SQLite usually hands back a handle even then, and closing a
    // null one does nothing.
    sqlite3_close(db);
    return out;
}

} // namespace

// One server serves all the tests. initTestCase starts it and registers anna, whose code every
// later claim refers to, and init resets the server's state before each test and data row.
class TestDevserverReferral : public QObject {
    Q_OBJECT

    DevServer server_;
    // Set once in initTestCase, so anna and her code have to outlive the resets in init.
    QString invite_; // of anna.k@zarnel.test

    // A refused token or a reply without "user" gives an empty object, so the comparisons in the
    // caller fail on empty values instead of crashing.
    QJsonObject user_of(const QString& token) {
        return server_.api(QStringLiteral("me"), {{QStringLiteral("_t"), token}})
            .value(QStringLiteral("user"))
            .toObject();
    }

private slots:
    void initTestCase() {
        QVERIFY(server_.start(/*control=*/true));
        const QJsonObject reply =
            server_.api(QStringLiteral("register"),
                        {{"email", QStringLiteral("anna.k@zarnel.test")}, {"password", kPassword}});
        QVERIFY(reply.value("ok").toBool());
        invite_ = user_of(reply.value("token").toString()).value("invite").toString();
        // An empty code would make the rows with found true and those with found false expect the
        // same reply.
        QCOMPARE(invite_.size(), 8);
    }

    // QtTest calls this before each data row as well, so the signup_bonus set in the last test is
    // undone before another test would run.
    void init() { QVERIFY(server_.setState({{"reset", true}})); }

    void ref_claim_reads_the_clip_data() {
        QTest::addColumn<QJsonValue>("clip"); // "@code" stands for anna's invite code
        QTest::addColumn<bool>("found");
        QTest::newRow("site link") << QJsonValue("@site/r/@code") << true;
        QTest::newRow("other host, deeper path")
            << QJsonValue("https://zarnel.example/app/r/@code?src=tg") << true;
        QTest::newRow("link, lower-case code") << QJsonValue("@site/r/@lower") << true;
        QTest::newRow("zarnelref:") << QJsonValue("zarnelref:@code") << true;
        QTest::newRow("ZARNEL-REF= and a space") << QJsonValue("ZARNEL-REF= @code") << true;
        QTest::newRow("inside other words")
            << QJsonValue("my code zarnel-ref:@code thanks") << true;
        QTest::newRow("unknown code") << QJsonValue("@site/r/ZZZZ9999") << false;
        QTest::newRow("code without a link or prefix") << QJsonValue("@code") << false;
        QTest::newRow("empty") << QJsonValue("") << false;
        QTest::newRow("not text") << QJsonValue(42) << false;
        // Undefined leaves the field out of the request, unlike the "empty" row, which sends an
        // empty string.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void ref_claim_reads_the_clip() {
        QFETCH(QJsonValue, clip);
        QFETCH(bool, found);
        QJsonObject fields{{"model", "Pixel 7"}, {"osv", "14"}};
        if (clip.isString()) {
            QString text = clip.toString();
            text.replace(QStringLiteral("@site"), server_.siteUrl());
            // With a code ABCD2345, "@site/r/@lower" ends in /r/abcd2345, while the reply must
            // still spell the code as it was issued.
            text.replace(QStringLiteral("@lower"), invite_.toLower());
            text.replace(QStringLiteral("@code"), invite_);
            fields[QStringLiteral("clip")] = text;
        } else if (!clip.isUndefined()) {
            fields[QStringLiteral("clip")] = clip;
        }
        const QJsonObject reply = server_.api(QStringLiteral("ref_claim"), fields);
        // A clip without a usable code is still an ok reply. The code and the name are then empty,
        // and a field left out of the reply reads as empty too.
        QVERIFY2(reply.value("ok").toBool(), qPrintable(reply.value("error").toString()));
        QCOMPARE(reply.value("code").toString(), found ? invite_ : QString());
        QCOMPARE(reply.value("by").toString(), found ? QStringLiteral("anna.k") : QString());
    }

    void the_claimed_code_registers_with_referrer_and_bonus() {
        // Must come before the registration, which is what pays the bonus.
        QVERIFY(server_.setState({{"pub", QJsonObject{{"signup_bonus", 5}}}}));
        const QJsonObject claim = server_.api(QStringLiteral("ref_claim"),
                                              {{"clip", server_.siteUrl() + "/r/" + invite_}});
        const QString email = QStringLiteral("invited@zarnel.test");
        const QJsonObject reply =
            server_.api(QStringLiteral("register"), {{"email", email},
                                                     {"password", kPassword},
                                                     {"invite", claim.value("code").toString()}});
        QVERIFY(reply.value("ok").toBool());
        const QJsonObject user = user_of(reply.value("token").toString());
        QCOMPARE(user.value("referrer").toString(), QStringLiteral("anna.k@zarnel.test"));
        QCOMPARE(user.value("balance").toDouble(), 5.0);
        // Exactly one entry: the bonus of 5 reaches the balance through a single "adjust" row, and
        // the referral adds no other row to the new member's ledger.
        QCOMPARE(ledger_types(server_.stateDir(), email), QStringList{"adjust"});
    }
};

QTEST_GUILESS_MAIN(TestDevserverReferral)
#include "test_devserver_referral.moc"
