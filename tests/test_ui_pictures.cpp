// Hostile pictures as the app meets them, against the real local server: a
// progressive JPEG of 4 096 x 4 096 with 20 000 scans as the avatar, a
// banner, the announcement's picture and a brand icon; the same picture left
// in the disk cache by an earlier run; a brand icon shown in many places; two
// dozen avatars of 4 096 x 4 096.
#include "support/app_run.h"
#include "support/hostile_pictures.h"
#include "support/open_page.h"
#include "support/peak_memory.h"
#include "ui/icons.h"
#include "ui/images.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

QByteArray png(const QColor& colour, const QSize& size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return buf.data();
}

QColor centre_of(const QImage& img) {
    return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT
    DevServer server;
    QByteArray slow; // 4 096 x 4 096, 20 000 scans
    int member_n = 0;

    void put_file(const QString& rel, const QByteArray& bytes) const {
        const QString path = server.stateDir() + "/www" + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    int hits(const QString& path) const { return site_requests(server, path); }
    QString disk_file(AppRun& r, const QString& path) const {
        return r.dir.filePath(
            QStringLiteral("rc_%1.bin").arg(ui::cache_hash(server.siteUrl() + path)));
    }
    QString member() {
        return member_token(server, QStringLiteral("pictures%1@zarnel.test").arg(++member_n));
    }
    // Signed in on home, in English.
    bool launched(AppRun& r, const QString& token) {
        r.memory.value = token;
        r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        r.start();
        return r.rested() && r.page() == QStringLiteral("home");
    }
    // The first picture on the root named `name` (and, for icons, showing `icon`).
    static ui::Picture* picture(AppRun& r, const QString& name, const QString& icon = {}) {
        for (ui::Picture* p : r.app->root().findChildren<ui::Picture*>(name))
            if (icon.isEmpty() || p->property("icon").toString() == icon) return p;
        return nullptr;
    }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        slow = many_scan_jpeg(4096, 20000);
        QVERIFY(!slow.isEmpty());
    }
    void init() {
        server.resetBetweenTests();
        server.control(QStringLiteral("/control/blobs/clear"));
        server.control(QStringLiteral("/control/files/log/clear"));
        server.control(QStringLiteral("/control/announce"), {{"clear", true}});
    }

    // Wherever it shows, the slow picture is refused at once: the page is up
    // with the picture in the broken-picture state, it was fetched once and
    // it is not kept in the disk cache.
    void a_slow_picture_is_refused_wherever_it_shows_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("name"); // the picture widget's
        QTest::newRow("avatar") << "avatar"
                                << "avatar_pic";
        QTest::newRow("banner") << "banner"
                                << "banner_pic";
        QTest::newRow("announcement") << "announcement"
                                      << "ann_img";
        QTest::newRow("brand icon") << "icon"
                                    << "ico";
    }
    void a_slow_picture_is_refused_wherever_it_shows() {
        QFETCH(QString, place);
        QFETCH(QString, name);
        const QString path = QStringLiteral("/img/slow.jpg");
        put_file(path, slow);
        const QString token = member();
        if (place == "avatar") {
            QVERIFY(server.setState(
                {{"cfg",
                  QJsonObject{{"avatars", QJsonArray{QJsonObject{{"id", "1"}, {"url", path}}}}}}}));
            QVERIFY(server.api("avatar_set", {{"_t", token}, {"id", "1"}}).value("ok").toBool());
        } else if (place == "banner") {
            QVERIFY(server.setState(
                {{"pub", QJsonObject{{"brand", QJsonObject{{"banners", QJsonArray{QJsonObject{
                                                                           {"img", path}}}}}}}}}));
        } else if (place == "announcement") {
            QVERIFY(server.control("/control/announce", {{"title", "News"}, {"image", path}})
                        .value("ok")
                        .toBool());
        } else {
            QVERIFY(server.setState(
                {{"pub",
                  QJsonObject{{"brand", QJsonObject{{"icons", QJsonObject{{"bell", path}}}}}}}}));
        }
        AppRun r(server);
        QVERIFY(launched(r, token));
        const QString icon = place == "icon" ? QStringLiteral("bell") : QString();
        QVERIFY(r.settle([&] {
            ui::Picture* p = picture(r, name, icon);
            return p && p->property("broken").toBool();
        }));
        QCOMPARE(r.page(), QStringLiteral("home"));
        QCOMPARE(hits(path), 1);
        QVERIFY(!QFile::exists(disk_file(r, path)));
        if (place == "announcement") QVERIFY(picture(r, name)->isHidden());
    }

    // An earlier run kept the slow picture in its disk cache and the server
    // serves it no more: the file is refused and removed, asked for once, and
    // the banner stays broken.
    void a_slow_picture_left_in_the_disk_cache_is_removed() {
        const QString path = QStringLiteral("/img/gone.jpg");
        QVERIFY(server.setState(
            {{"pub", QJsonObject{{"brand", QJsonObject{{"banners", QJsonArray{QJsonObject{
                                                                       {"img", path}}}}}}}}}));
        AppRun r(server);
        r.write_file(QFileInfo(disk_file(r, path)).fileName(), slow);
        QVERIFY(launched(r, member()));
        QVERIFY(r.settle([&] {
            ui::Picture* p = picture(r, QStringLiteral("banner_pic"));
            return p && p->property("broken").toBool();
        }));
        QVERIFY(!QFile::exists(disk_file(r, path)));
        QCOMPARE(hits(path), 1);
    }

    // A brand icon shown beside every menu row of the profile is fetched
    // once for all of them.
    void a_brand_icon_in_many_places_is_fetched_once() {
        const QString path = QStringLiteral("/img/chevron.png");
        put_file(path, png(QColor(255, 128, 0), QSize(64, 64)));
        QVERIFY(server.setState(
            {{"pub",
              QJsonObject{{"brand", QJsonObject{{"icons", QJsonObject{{"right", path}}}}}}}}));
        AppRun r(server);
        QVERIFY(launched(r, member()));
        r.app->nav().go(nav::routes::profile);
        QList<ui::Picture*> chevrons;
        QVERIFY(r.settle([&] {
            chevrons.clear();
            for (ui::Picture* p : r.app->root().page()->findChildren<ui::Picture*>("ico"))
                if (p->property("icon").toString() == "right") chevrons << p;
            if (chevrons.size() < 3) return false;
            for (ui::Picture* p : chevrons)
                if (centre_of(p->image()) != QColor(255, 128, 0)) return false;
            return true;
        }));
        QCOMPARE(hits(path), 1);
    }

    // Two dozen avatars of 4 096 x 4 096 on the picture chooser: each held at
    // its cell's size, so memory grows by a fraction of what they would take
    // at their own size (64 MiB each). The bound leaves room for what the
    // sanitizer's allocator keeps back of the decoders' freed pixels.
    void two_dozen_huge_avatars_cost_little_memory() {
        QJsonArray avatars;
        for (int i = 0; i < 24; ++i) {
            const QString path = QStringLiteral("/img/huge_%1.png").arg(i);
            put_file(path, png(QColor(10 * i, 100, 200), QSize(4096, 4096)));
            avatars.append(QJsonObject{{"id", QString::number(i + 1)}, {"url", path}});
        }
        QVERIFY(server.setState({{"cfg", QJsonObject{{"avatars", avatars}}}}));
        AppRun r(server);
        QVERIFY(launched(r, member()));
        QVERIFY(reset_peak());
        const qint64 before_kib = peak_kib();
        r.app->nav().go(nav::routes::avatar);
        QVERIFY(r.settle([&] {
            const QList<ui::Picture*> pics =
                r.app->root().page()->findChildren<ui::Picture*>("avatar_pic");
            if (pics.size() < 24) return false;
            for (ui::Picture* p : pics)
                if (p->image().isNull()) return false;
            return true;
        }));
        const qint64 grown_mib = (peak_kib() - before_kib) / 1024;
        qInfo("24 avatars of 4096 x 4096: peak memory +%lld MiB", grown_mib);
        for (ui::Picture* p : r.app->root().page()->findChildren<ui::Picture*>("avatar_pic"))
            QVERIFY(p->image().width() <= p->width() + 1);
        QVERIFY2(grown_mib < 768, qPrintable(QString::number(grown_mib)));
    }
};

QTEST_MAIN(TestPictures)
#include "test_ui_pictures.moc"
