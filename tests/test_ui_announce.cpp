// The operator's announcement in the real app against the local server: shown
// once a run and told to the server, again after a long absence, closed by its
// button, by back and by sign-out, the picture box sized by the picture, and
// the text fitted to the card or scrolling inside it.
#include "i18n/lang.h"
#include "logic/actions_notifs.h"
#include "logic/session.h"
#include "shell/announce.h"
#include "shell/navigator.h"
#include "support/await.h"
#include "support/member.h"
#include "ui/builders.h"
#include "ui/images.h"
#include "ui/style.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// A PNG of w × h pixels.
QByteArray png(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(5, 150, 105));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return bytes;
}

QString long_text() {
    QStringList words;
    for (int i = 0; i < 300; ++i)
        words << QStringLiteral("withdrawals");
    return words.join(QLatin1Char(' '));
}

struct SignedIn : MemberApp {
    explicit SignedIn(DevServer& server)
        : MemberApp(server, {.name = QStringLiteral("ann"), .start = false}) {}
    bool start() {
        MemberApp::start();
        return r.rested() && idle();
    }
    Announcer& announcer() { return r.app->launch().announcer(); }
    QWidget* layer() { return announcer().layer(); }
    template <class W = QWidget> W* in_card(const QString& name) {
        return layer() ? layer()->findChild<W*>(name) : nullptr;
    }
    int seen_reports() { return requests_of(server.log(), QStringLiteral("announce_seen")).size(); }
    // The card's fade-in and its text fitting, two frames on (and, for the
    // visual tour, its picture).
    void frames() {
        QTest::qWait(qEnvironmentVariableIsEmpty("ZARNEL_SHOTS") ? 10 : 300);
        r.clock.advance(400);
        QTest::qWait(10);
    }
    // The member's announcement record as the server now has it.
    QJsonObject announce_record() {
        return server.api(QStringLiteral("me"), {{QStringLiteral("_t"), r.memory.value}})
            .value(QStringLiteral("cfg"))
            .toObject()
            .value(QStringLiteral("announce"))
            .toObject();
    }
};

} // namespace

class TestAnnounce : public QObject {
    Q_OBJECT
    DevServer server;

    // A new announcement (a new version) for everyone.
    qint64 publish(QJsonObject a) {
        if (!a.contains(QStringLiteral("left"))) a.insert(QStringLiteral("left"), 5);
        const QJsonObject reply = server.control(QStringLiteral("/control/announce"), a);
        [&] {
            QVERIFY2(reply.value("ok").toBool(), qPrintable(reply.value("error").toString()));
        }();
        return reply.value(QStringLiteral("v")).toInteger();
    }
    bool picture(const QString& path, const QByteArray& body, int status = 200) {
        return server
            .control(QStringLiteral("/control/blob"),
                     {{"path", path},
                      {"body_b64", QString::fromLatin1(body.toBase64())},
                      {"status", status}})
            .value("ok")
            .toBool();
    }
    int picture_hits(const QString& path) {
        int n = 0;
        const QJsonArray log =
            server.controlGet(QStringLiteral("/control/files/log")).value("requests").toArray();
        for (const QJsonValue& e : log)
            n += e.toObject().value("path").toString() == path;
        return n;
    }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    }
    void init() {
        server.resetBetweenTests();
        server.control(QStringLiteral("/control/blobs/clear"));
        server.control(QStringLiteral("/control/announce"), {{"clear", true}});
        i18n::apply_lang(QString());
    }

    // ------------------------------------------------------------ offline

    void announcement_read_defensively_data() {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<bool>("due");
        QTest::addColumn<qint64>("v");
        QTest::newRow("missing") << QByteArray("{}") << false << qint64(0);
        QTest::newRow("not a record")
            << QByteArray(R"({"announce":"hello"})") << false << qint64(0);
        QTest::newRow("nothing left")
            << QByteArray(R"({"announce":{"left":0,"v":3}})") << false << qint64(0);
        QTest::newRow("below zero")
            << QByteArray(R"({"announce":{"left":-2,"v":3}})") << false << qint64(0);
        QTest::newRow("left as text")
            << QByteArray(R"({"announce":{"left":"x","v":3}})") << false << qint64(0);
        QTest::newRow("one left") << QByteArray(R"({"announce":{"left":1,"v":3}})") << true
                                  << qint64(3);
        QTest::newRow("version mistyped")
            << QByteArray(R"({"announce":{"left":1,"v":[1],"title":7}})") << true << qint64(0);
    }
    void announcement_read_defensively() {
        QFETCH(QByteArray, cfg);
        QFETCH(bool, due);
        QFETCH(qint64, v);
        const auto a = proto::Announcement::due(QJsonDocument::fromJson(cfg).object());
        QCOMPARE(bool(a), due);
        if (!a) return;
        QCOMPARE(a->v, v);
        QCOMPARE(a->title, QString());
    }

    void picture_box_height_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<double>("units");
        // The window of the tests is 1280 units tall: 30 % of it is 384.
        QTest::newRow("1200 x 300: by its aspect") << 1200 << 300 << 150.0;
        QTest::newRow("1200 x 100: the least height") << 1200 << 100 << 120.0;
        QTest::newRow("very tall: 30 % of the viewport") << 300 << 3000 << 384.0;
    }
    void picture_box_height() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(double, units);
        QCOMPARE(Announcer::picture_height(w, h, 384), units);
        const QString path = QStringLiteral("/img/ann_%1x%2.png").arg(w).arg(h);
        QVERIFY(picture(path, png(w, h)));
        publish({{"image", path}, {"title", "Maintenance"}});
        SignedIn s(server);
        QVERIFY(s.start());
        auto* box = s.in_card<ui::Picture>(QStringLiteral("ann_img"));
        QVERIFY(box);
        QVERIFY(wait_real([&] { return !box->isHidden(); }));
        QCOMPARE(box->height(), ui::px(units));
        QCOMPARE(box->width(), ui::px(Announcer::CARD_W));
        QCOMPARE(box->natural_size(), QSize(w, h));
        // Held at the size it covers the box at (a pixel either way), or at its
        // own where that is smaller.
        const QSize held = box->image().size();
        const QString why = QStringLiteral("%1x%2").arg(held.width()).arg(held.height());
        if (w <= box->width()) {
            QCOMPARE(held, QSize(w, h));
        } else {
            QVERIFY2(std::abs(held.width() - box->width()) <= 1 ||
                         std::abs(held.height() - box->height()) <= 1,
                     qPrintable(why));
            QVERIFY2(held.width() >= box->width() - 1 && held.height() >= box->height() - 1,
                     qPrintable(why));
        }
    }

    // ------------------------------------------------------------ against the server

    // Shown at the sign-in of a run, reported with its version once, and not
    // again in the same run; the next `me` brings one showing less.
    void shown_once_per_run() {
        const qint64 v = publish({{"title", "Maintenance tonight"}, {"text", "From 02:00 UTC."}});
        SignedIn s(server);
        QVERIFY(s.start());
        QVERIFY(s.announcer().ov_open());
        QCOMPARE(s.in_card<QLabel>(QStringLiteral("ann_title"))->text(),
                 QStringLiteral("Maintenance tonight"));
        const QJsonArray seen = requests_of(server.log(), QStringLiteral("announce_seen"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].toObject().value("fields").toObject(), QJsonObject({{"v", v}}));
        QCOMPARE(s.announce_record().value("left").toInt(), 4);

        QVERIFY(tap(s.in_card(QStringLiteral("ann_btn"))));
        QVERIFY(!s.announcer().ov_open());
        QVERIFY(wait_real([&] { return !s.r.app->root().findChild<QWidget*>("announce"); }));
        // The records were refreshed and one is still due: this run has had its card.
        QVERIFY(await_sync(s.r.app->net().refresh()));
        s.announcer().maybe_announce();
        QVERIFY(!s.announcer().ov_open());
        QCOMPARE(s.seen_reports(), 1);
    }

    // Back from the background after 599 s shows nothing new; after 600 s the
    // refreshed records bring the card again.
    void again_after_long_absence_data() {
        QTest::addColumn<int>("away_s");
        QTest::addColumn<bool>("again");
        QTest::newRow("599 s") << 599 << false;
        QTest::newRow("600 s") << 600 << true;
    }
    void again_after_long_absence() {
        QFETCH(int, away_s);
        QFETCH(bool, again);
        publish({{"title", "Maintenance"}});
        SignedIn s(server);
        QVERIFY(s.start());
        QVERIFY(tap(s.in_card(QStringLiteral("ann_btn"))));
        emit s.r.platform.went_background();
        s.r.clock.advance(qint64(away_s) * 1000);
        QVERIFY(s.idle());
        server.clearLog();
        emit s.r.platform.came_back();
        QVERIFY(wait_real([&] { return !requests_of(server.log(), "me").isEmpty(); }));
        QVERIFY(s.idle());
        QCoreApplication::processEvents();
        QCOMPARE(s.announcer().ov_open(), again);
        QCOMPARE(s.seen_reports(), again ? 1 : 0);
    }

    // Sign-out closes the card; signing in again in the same run shows none.
    void sign_out_closes_it() {
        publish({{"title", "Maintenance"}});
        SignedIn s(server);
        QVERIFY(s.start());
        QVERIFY(s.announcer().ov_open());
        s.r.app->launch().logout();
        QVERIFY(!s.announcer().ov_open());
        QCOMPARE(s.r.page(), QStringLiteral("login"));
        QVERIFY(wait_real([&] { return !s.r.app->root().findChild<QWidget*>("announce"); }));

        s.r.app->session().sign_in(member_token(server, s.email + QStringLiteral(".again")));
        auto again = s.r.app->launch().start();
        QVERIFY(s.r.settle([&] { return s.r.page() == QLatin1String("home"); }));
        QVERIFY(s.idle());
        QVERIFY(!s.announcer().ov_open());
        QVERIFY(!s.r.app->root().findChild<QWidget*>("announce"));
    }

    // Back only closes the card: the page stays, no exit prompt.
    void back_closes_it() {
        publish({{"title", "Maintenance"}});
        SignedIn s(server);
        QVERIFY(s.start());
        QVERIFY(s.announcer().ov_open());
        QTest::keyClick(&s.r.app->root(), Qt::Key_Escape);
        QVERIFY(!s.announcer().ov_open());
        QCOMPARE(s.r.page(), QStringLiteral("home"));
        QVERIFY(toast_texts(s.r.app->root()).isEmpty());
        QCOMPARE(s.r.platform.quits, 0);
        // With the card gone, back does its usual work again.
        QTest::keyClick(&s.r.app->root(), Qt::Key_Escape);
        QCOMPARE(toast_texts(s.r.app->root()).size(), 1);
    }

    // A tap on the dimmed page around the card does nothing.
    void the_page_beneath_takes_no_touch() {
        publish({{"title", "Maintenance"}});
        SignedIn s(server);
        QVERIFY(s.start());
        QWidget* card = s.in_card(QStringLiteral("sheet"));
        QVERIFY(card);
        const QPoint below(s.r.app->root().width() / 2,
                           card->geometry().bottom() +
                               (s.r.app->root().height() - card->geometry().bottom()) / 2);
        QWidget* bar = s.r.app->root().bar();
        press_at(&s.r.app->root(), bar->mapTo(&s.r.app->root(), bar->rect().center()));
        press_at(&s.r.app->root(), below);
        QVERIFY(s.announcer().ov_open());
        QCOMPARE(s.r.page(), QStringLiteral("home"));
    }

    void nothing_left_shows_nothing_data() {
        QTest::addColumn<QJsonValue>("announce");
        QTest::newRow("none left") << QJsonValue(QJsonObject{{"left", 0}, {"v", 9}});
        QTest::newRow("below zero") << QJsonValue(QJsonObject{{"left", -1}, {"v", 9}});
        QTest::newRow("not a record") << QJsonValue(QStringLiteral("Maintenance"));
        QTest::newRow("missing") << QJsonValue(QJsonValue::Null);
    }
    void nothing_left_shows_nothing() {
        QFETCH(QJsonValue, announce);
        QVERIFY(server.setState({{"cfg", QJsonObject{{"announce", announce}}}}));
        SignedIn s(server);
        QVERIFY(s.start());
        QVERIFY(!s.announcer().ov_open());
        QVERIFY(!s.r.app->launch().run.ann_shown);
        QCOMPARE(s.seen_reports(), 0);
    }

    void button_label_data() {
        QTest::addColumn<QString>("btn");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none given: OK") << ""
                                        << "OK";
        QTest::newRow("the operator's") << "Got it"
                                        << "Got it";
        QTest::newRow("a key of the table") << "ঠিক আছে"
                                            << "OK";
    }
    // A card without picture, title or text shows only its button.
    void button_label() {
        QFETCH(QString, btn);
        QFETCH(QString, shown);
        publish({{"btn", btn}});
        SignedIn s(server);
        QVERIFY(s.start());
        QVERIFY(s.announcer().ov_open());
        QVERIFY(!s.in_card(QStringLiteral("ann_img")));
        QVERIFY(!s.in_card(QStringLiteral("ann_title")));
        QVERIFY(!s.in_card(QStringLiteral("ann_area")));
        QCOMPARE(s.in_card<QAbstractButton>(QStringLiteral("ann_btn"))->accessibleName(), shown);
    }

    // A picture that does not come leaves the card without its box.
    void failed_picture_leaves_box_hidden_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("not found") << 404 << QByteArray("gone");
        QTest::newRow("not a picture") << 200 << QByteArray("<html>nothing here</html>");
    }
    void failed_picture_leaves_box_hidden() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const QString path = QStringLiteral("/img/ann_broken_%1.png").arg(status);
        QVERIFY(picture(path, body, status));
        server.control(QStringLiteral("/control/files/log/clear"));
        publish({{"image", path}, {"title", "Maintenance"}});
        SignedIn s(server);
        QVERIFY(s.start());
        QVERIFY(wait_real([&] { return picture_hits(path) == 1; }));
        QTest::qWait(100);
        auto* box = s.in_card<ui::Picture>(QStringLiteral("ann_img"));
        QVERIFY(box);
        QVERIFY(box->isHidden());
        QVERIFY(box->image().isNull());
        QVERIFY(s.announcer().ov_open());
    }

    // A short text gets an area just tall enough; a long one 30 % of the
    // viewport, and it scrolls inside the card.
    void text_fitted_or_scrolling_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("short") << "Withdrawals are paused tonight." << false;
        QTest::newRow("long") << long_text() << true;
    }
    void text_fitted_or_scrolling() {
        QFETCH(QString, text);
        QFETCH(bool, scrolls);
        publish({{"title", "Maintenance"}, {"text", text}});
        SignedIn s(server);
        QVERIFY(s.start());
        s.frames();
        auto* area = s.in_card<QScrollArea>(QStringLiteral("ann_area"));
        QVERIFY(area);
        QWidget* label = area->widget();
        const int text_h = label->heightForWidth(ui::px(Announcer::CARD_W));
        const int most = ui::px(384);
        QCOMPARE(area->height(), scrolls ? most : text_h + ui::px(6));
        if (scrolls)
            QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        else
            QCOMPARE(area->verticalScrollBar()->maximum(), 0);
        // A finger moving up over the text moves the text with it, as far as it goes.
        QVERIFY(unreachable(area).isEmpty());
        QWidget* window = area->window();
        const QPoint middle = area->mapTo(window, area->rect().center());
        drag_at(window, middle, QPoint(0, -ui::px(120)));
        QCOMPARE(area->verticalScrollBar()->value(),
                 std::min(ui::px(120), area->verticalScrollBar()->maximum()));
        // The whole card stays inside the window.
        QWidget* sheet = s.in_card(QStringLiteral("sheet"));
        QVERIFY(s.r.app->root().rect().contains(sheet->geometry()));
    }

    // The server counts showings per member and version.
    void server_counts_showings_per_member() {
        const qint64 v = publish({{"title", "Maintenance"}, {"left", 1}});
        SignedIn first(server);
        QVERIFY(first.start());
        QVERIFY(first.announcer().ov_open());
        QCOMPARE(first.announce_record().value("left").toInt(), 0);
        QCOMPARE(first.announce_record().value("v").toInteger(), v);
        SignedIn other(server);
        QCOMPARE(other.announce_record().value("left").toInt(), 1);
    }
};

QTEST_MAIN(TestAnnounce)
#include "test_ui_announce.moc"
