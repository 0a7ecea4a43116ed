// What each place that hands a link to the system may open: web pages over
// https everywhere, plain http only from a banner and the update page,
// Telegram links for live support, authenticator links for enrolment;
// nothing else, whatever a server sends.
#include "logic/links.h"
#include "platform/platform.h"

#include <QtTest>

using namespace zarnel;
using links::Place;

namespace {

// Records what reaches the system.
class Opener final : public Platform {
public:
    // The URL is recorded before the verdict is given, so `opened` counts every attempt that
    // reached the system, including those refused while `accepts` is false.
    bool open_url(const QUrl& url) override {
        opened << url.toString();
        return accepts;
    }
    bool open_file(const QString&) override { return false; }
    QStringList opened;
    bool accepts = true;
};

} // namespace

// Registers the enum with Qt's metatypes, the form in which a QTest data table holds its columns.
// The macro specialises a Qt template, so it has to stand outside every namespace and spell the
// name in full.
Q_DECLARE_METATYPE(zarnel::links::Place)

class TestLinks : public QObject {
    Q_OBJECT
private slots:
    void allowed_data() {
        QTest::addColumn<Place>("place");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        const struct {
            const char* name;
            Place place;
        } places[] = {{"banner", Place::Banner},
                      {"update page", Place::UpdatePage},
                      {"live support", Place::LiveSupport},
                      {"enrolment", Place::Enrolment},
                      {"share", Place::Share}};
        // Per place: https, http, tg, otpauth.
        const bool table[][4] = {{true, true, false, false},
                                 {true, true, false, false},
                                 {true, false, true, false},
                                 {false, false, false, true},
                                 {true, false, false, false}};
        const char* kinds[] = {"https://x.test/p", "http://x.test/p", "tg://resolve?domain=help",
                               "otpauth://totp/Z:a@b.test?secret=ABC"};
        // Refused in all five places, whatever else a place may open. "https:no-host" is here
        // because a permitted scheme alone is not enough: the link must also name a host.
        const char* never[] = {"javascript:alert(1)",
                               "file:///data/data/app/shared_prefs/s.xml",
                               "intent://scan/#Intent;scheme=zxing;package=x;end",
                               "content://com.android.contacts/contacts",
                               "tel:*21*0123%23",
                               "data:text/html,<b>x</b>",
                               "https:no-host",
                               "ftp://x.test/p",
                               ""};
        // Row p of `table` belongs to places[p] and column k to kinds[k], so p = 2, k = 2 expects
        // live support to open the tg link. The bounds are plain numbers: a new place or kind
        // needs its table entries and the bound changed together.
        for (int p = 0; p < 5; ++p) {
            for (int k = 0; k < 4; ++k)
                QTest::addRow("%s: %s", places[p].name, kinds[k])
                    << places[p].place << QString::fromLatin1(kinds[k]) << table[p][k];
            for (const char* u : never)
                QTest::addRow("%s: %s", places[p].name, u)
                    << places[p].place << QString::fromLatin1(u) << false;
        }
        QTest::newRow("banner: HTTPS in capitals")
            << Place::Banner << QStringLiteral("HTTPS://X.TEST/P") << true;
        QTest::newRow("enrolment: OTPAUTH in capitals")
            << Place::Enrolment << QStringLiteral("OTPAUTH://totp/Z?secret=A") << true;
    }
    void allowed() {
        QFETCH(Place, place);
        QFETCH(QString, url);
        QFETCH(bool, opens);
        QCOMPARE(links::allowed(place, QUrl(url)), opens);
        Opener system;
        // The decision and the act are held to the same answer. With a fresh Opener for each row,
        // the count below also shows that a forbidden link never reaches the platform, not merely
        // that open() returned false.
        QCOMPARE(links::open(system, place, QUrl(url)), opens);
        QCOMPARE(system.opened.size(), opens ? 1 : 0);
    }

    // A link the system itself refuses counts as not opened.
    void refused_by_the_system() {
        Opener system;
        system.accepts = false;
        QVERIFY(!links::open(system, Place::Share, QUrl(QStringLiteral("https://t.me/share"))));
        // The one recorded attempt shows that the false came from the system's refusal and not
        // from the rule for the place.
        QCOMPARE(system.opened.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLinks)
#include "test_links.moc"
