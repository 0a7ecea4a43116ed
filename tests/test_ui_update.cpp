// The forced-update overlay against the local server's own package: when it
// only offers the download page, the download with its progress, the digest
// check and its retries, the hand-over to the installer and the way back to
// the download page. With ZARNEL_SHOTS set, each state is saved in both
// languages.
#include "logic/download.h"
#include "platform/platform.h"
#include "shell/page_host.h"
#include "shell/update.h"
#include "support/access_check.h"
#include "support/member.h"
#include "support/peak_memory.h"
#include "support/stream_server.h"
#include "ui/builders.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>
#include <thread>

using namespace zarnel;
using namespace zarnel::test;

namespace {

const QString kDownloading = QStringLiteral("আপডেট ডাউনলোড হচ্ছে");
const QString kManual =
    QStringLiteral("স্বয়ংক্রিয় আপডেট হয়নি। নিচের বাটনে ডাউনলোড পেজ খুলে ইনস্টল করুন।");
const QString kInstallHint =
    QStringLiteral("ইনস্টল করতে পরের স্ক্রিনে 'আপডেট' বা 'ইনস্টল' চাপুন। প্রথমবার অ্যান্ড্রয়েড "
                   "এই অ্যাপকে ইনস্টলের অনুমতি দিতে বলতে পারে, অনুমতি দিয়ে ফিরে আসুন।");
const QString kPackagePath = QStringLiteral("/update/zarnel_update.apk");
const QString kPageButton = QStringLiteral("এখনই আপডেট করুন");
const QString kInstallButton = QStringLiteral("ইনস্টল চালু করুন");

DeviceFacts phone() {
    return {QStringLiteral("Pixel 7"), QStringLiteral("Android"), QStringLiteral("14"), true};
}

// The overlay as the member sees it.
struct Shown {
    QWidget* layer;

    bool visible(const char* name) const {
        auto* w = layer ? layer->findChild<QWidget*>(QLatin1String(name)) : nullptr;
        return w && w->isVisibleTo(layer);
    }
    QString status() const {
        auto* l = layer ? layer->findChild<QLabel*>(QStringLiteral("upd_status")) : nullptr;
        return l && l->isVisibleTo(layer) ? l->text() : QString();
    }
    double bar() const {
        auto* b = layer ? layer->findChild<ui::ThinBar*>(QStringLiteral("upd_bar")) : nullptr;
        return b && b->isVisibleTo(layer) ? b->fraction() : -1;
    }
    bool page_button() const { return visible("upd_page_btn"); }
    bool install_button() const { return visible("upd_install_btn"); }
};

constexpr qint64 KiB = 1024, MiB = 1024 * KiB, GiB = 1024 * MiB;

qint64 file_size(const QString& path) {
    const QFileInfo f(path);
    return f.exists() ? f.size() : 0;
}

// Holds the interface thread up, as a slow phone's may be, until the server
// has written `ahead` bytes more than `file` holds, or `ms` passed: with the
// app reading only what it writes, the link cannot run that far ahead.
void hold_up(const StreamServer& stream, const QString& file, qint64 ahead, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && stream.sent() - file_size(file) < ahead)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

QByteArray sha256_of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

} // namespace

class TestUpdate : public QObject {
    Q_OBJECT
    DevServer server;

    // A package the server serves, announced in its public configuration.
    QJsonObject package(QJsonObject request = {}) {
        request.insert(QStringLiteral("in"), QStringLiteral("pub"));
        const QJsonObject answer = server.control(QStringLiteral("/control/update"), request);
        [&] {
            QVERIFY2(answer.value("ok").toBool(), qPrintable(answer.value("error").toString()));
        }();
        return answer.value(QStringLiteral("update")).toObject();
    }
    void announce(const QJsonObject& update) {
        QVERIFY(server.setState({{"pub", QJsonObject{{"update", update}}}}));
    }
    // Launches on a phone (unless `android` is false) into the overlay.
    void launch(AppRun& r, bool android = true, const QString& lang = {}) {
        if (android) r.platform.set_facts(phone());
        r.write_file(QStringLiteral("s.cfg"), member_cfg(lang));
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Update);
    }
    static Shown shown(AppRun& r) { return {r.app->updater().overlay()}; }
    static QString package_path(AppRun& r) {
        return r.dir.filePath(QStringLiteral("zarnel_update.apk"));
    }
    // Lets the overlay run until it rests in `key`'s status with nothing running.
    static bool rests_in(AppRun& r, const QString& key) {
        return r.settle(
            [&] { return !r.app->updater().upd_busy() && shown(r).status() == i18n::T(key); });
    }
    // GETs of `path` the server answered.
    int downloads(const QString& path = kPackagePath) const {
        int n = 0;
        const QJsonArray log =
            server.controlGet(QStringLiteral("/control/files/log")).value("requests").toArray();
        for (const QJsonValue& e : log)
            if (e.toObject().value("path") == path) ++n;
        return n;
    }
    // Moves the clock a poll at a time until the running download has `bytes`.
    static FileDownload* received(AppRun& r, qint64 bytes) {
        FileDownload* dl = nullptr;
        const bool got = wait_real([&] {
            r.clock.advance(UPD_POLL_MS);
            dl = r.app->net().findChild<FileDownload*>();
            return dl && dl->received() >= bytes;
        });
        r.clock.advance(UPD_POLL_MS); // the poll that shows it, resumed by a queued call
        QCoreApplication::processEvents();
        return got ? dl : nullptr;
    }

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() {
        server.resetBetweenTests();
        server.control(QStringLiteral("/control/blobs/clear"));
        server.control(QStringLiteral("/control/files/log/clear"));
    }

    void announcement_only_offers_the_page_data() {
        QTest::addColumn<QString>("drop");
        QTest::addColumn<bool>("android");
        QTest::newRow("no package") << "apk" << true;
        QTest::newRow("no digest") << "sha256" << true;
        QTest::newRow("not a phone") << "" << false;
    }
    void announcement_only_offers_the_page() {
        QFETCH(QString, drop);
        QFETCH(bool, android);
        QJsonObject update = package();
        update.remove(drop);
        announce(update);
        AppRun r(server);
        // A package left over from an earlier run goes at start-up.
        r.write_file(QStringLiteral("zarnel_update.apk"), "PK");
        launch(r, android);
        QVERIFY(r.settle([&] { return r.app->net().in_flight() == 0; }));
        QVERIFY(!QFile::exists(package_path(r)));
        const Shown s = shown(r);
        QVERIFY(!r.app->updater().upd_busy());
        QCOMPARE(s.status(), QString());
        QCOMPARE(s.bar(), -1.0);
        QVERIFY(!s.install_button());
        QVERIFY(s.page_button());
        QCOMPARE(downloads(), 0);
        QVERIFY(tap(button_for(s.layer, kPageButton)));
        QCOMPARE(r.platform.opened, QStringList{update.value("url").toString()});
        QVERIFY(r.platform.installs.isEmpty());
    }

    void page_button_opens_only_web_pages_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://x.test/get" << true;
        QTest::newRow("http") << "http://x.test/get" << true;
        QTest::newRow("ftp") << "ftp://x.test/get" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("none") << "" << false;
    }
    void page_button_opens_only_web_pages() {
        QFETCH(QString, url);
        QFETCH(bool, opens);
        announce({{"url", url}, {"version", "2.0.0"}});
        AppRun r(server);
        launch(r, false);
        QVERIFY(tap(button_for(shown(r).layer, kPageButton)));
        QCOMPARE(r.platform.opened, opens ? QStringList{url} : QStringList{});
    }

    // A second announcement only changes where the page button leads.
    void a_later_announcement_replaces_the_page() {
        announce({{"url", "https://x.test/first"}});
        AppRun r(server);
        launch(r, false);
        QPointer<QWidget> first = shown(r).layer;
        QVERIFY(server.setState({{"update", QJsonObject{{"url", "https://x.test/second"}}}}));
        auto again = r.app->net().api(QStringLiteral("pub"));
        QVERIFY(r.settle([&] { return r.app->net().in_flight() == 0; }));
        QCOMPARE(shown(r).layer, first.data());
        QCOMPARE(r.app->root().findChildren<QWidget*>(QStringLiteral("update")).size(), 1);
        QVERIFY(tap(button_for(first, kPageButton)));
        QCOMPARE(r.platform.opened, QStringList{"https://x.test/second"});
    }

    // Halfway through, with the rest of the package held back by the server.
    void progress_comes_from_the_length_or_the_size_data() {
        QTest::addColumn<bool>("length");
        QTest::addColumn<bool>("announce_size");
        QTest::addColumn<QString>("percent"); // "" for none
        QTest::newRow("stated length") << true << true << "  50%";
        QTest::newRow("stated length, no size") << true << false << "  50%";
        QTest::newRow("announced size") << false << true << "  50%";
        QTest::newRow("neither") << false << false << "";
    }
    void progress_comes_from_the_length_or_the_size() {
        QFETCH(bool, length);
        QFETCH(bool, announce_size);
        QFETCH(QString, percent);
        constexpr int kSize = 200000;
        package({{"size", kSize},
                 {"length", length},
                 {"announce_size", announce_size},
                 {"stall_ms", 60000}});
        AppRun r(server);
        launch(r);
        QVERIFY(received(r, kSize / 2));
        const Shown s = shown(r);
        QCOMPARE(s.status(), i18n::T(kDownloading) + percent);
        QCOMPARE(s.bar(), percent.isEmpty() ? 0.0 : 0.5);
        QVERIFY(!s.page_button());
        QVERIFY(r.platform.installs.isEmpty());
    }

    void a_sound_package_goes_to_the_installer_once_data() {
        QTest::addColumn<QString>("form"); // the digest as announced, "%1" the served one
        QTest::newRow("digest as served") << "%1";
        QTest::newRow("digest in capitals") << "upper";
        QTest::newRow("digest with white space around") << " \t%1\n ";
    }
    void a_sound_package_goes_to_the_installer_once() {
        QFETCH(QString, form);
        QJsonObject update = package({{"size", 300000}});
        const QString digest = update.value("sha256").toString();
        update.insert("sha256", form == "upper" ? digest.toUpper() : form.arg(digest));
        announce(update);
        AppRun r(server);
        launch(r);
        QVERIFY(rests_in(r, kInstallHint));
        r.linger();
        QCOMPARE(r.platform.installs, QStringList{package_path(r)});
        QCOMPARE(sha256_of(package_path(r)), digest.toLatin1());
        QCOMPARE(downloads(), 1);
        const Shown s = shown(r);
        QCOMPARE(s.bar(), 1.0);
        QVERIFY(s.install_button());
        QVERIFY(!s.page_button());
    }

    // A hostile package: a gigabyte, or no end at all, as fast as loopback
    // carries it, while the interface thread is held up for a while. The
    // file never grows past the announced size and its 64 KiB margin (256 MiB
    // with no size; nothing at all when the stated length is past that); a
    // failed attempt leaves no file behind, not even during the pause; and
    // memory does not grow while the link runs ahead of the interface thread.
    void a_package_never_outgrows_its_bound_data() {
        QTest::addColumn<qint64>("size");   // announced, 0 for none
        QTest::addColumn<qint64>("served"); // the body's length, -1 without end
        QTest::addColumn<bool>("stated");   // with Content-Length
        QTest::addColumn<qint64>("bound");  // the most the file may hold
        QTest::addColumn<int>("attempts");  // the attempts watched
        QTest::newRow("size 300 004, no end")
            << qint64(300004) << qint64(-1) << false << qint64(300004 + 64 * KiB) << 3;
        QTest::newRow("size 300 004, 1 GiB stated")
            << qint64(300004) << GiB << true << qint64(0) << 3;
        QTest::newRow("no size, no end") << qint64(0) << qint64(-1) << false << 256 * MiB << 1;
        QTest::newRow("no size, 1 GiB stated") << qint64(0) << GiB << true << qint64(0) << 1;
    }
    void a_package_never_outgrows_its_bound() {
        QFETCH(qint64, size);
        QFETCH(qint64, served);
        QFETCH(bool, stated);
        QFETCH(qint64, bound);
        QFETCH(int, attempts);
        StreamServer stream(served, stated);
        QJsonObject update{{"url", "https://x.test/get"},
                           {"apk", stream.url(QStringLiteral("/zarnel_update.apk"))},
                           {"sha256", QString(64, QLatin1Char('0'))}};
        if (size > 0) update.insert("size", double(size));
        announce(update);
        AppRun r(server);
        launch(r);
        const QString file = package_path(r);
        QVERIFY(wait_real([&] { return stream.answers() > 0; }));
        QVERIFY(reset_peak());
        const qint64 before_kib = peak_kib();
        hold_up(stream, file, GiB, 2000);
        const qint64 held_mib = (peak_kib() - before_kib) / 1024;
        const qint64 ran_ahead_mib = (stream.sent() - file_size(file)) / MiB;

        const QString failed = i18n::T(QStringLiteral("ডাউনলোড ব্যর্থ, আবার চেষ্টা হচ্ছে…"));
        qint64 largest = 0;
        int failures = 0;
        bool left_a_file = false, failing = false;
        const bool watched = r.settle([&] {
            largest = std::max(largest, file_size(file));
            const bool now_failing = shown(r).status() == failed;
            if (now_failing && !failing) {
                ++failures;
                left_a_file = left_a_file || QFile::exists(file);
            }
            failing = now_failing;
            return largest > bound || failures >= attempts;
        });
        qInfo("held up 2 s: the link ran %lld MiB ahead, peak memory +%lld MiB; largest file "
              "%lld bytes; %lld MiB sent in all",
              ran_ahead_mib, held_mib, largest, stream.sent() / MiB);
        QVERIFY2(largest <= bound, qPrintable(QString::number(largest)));
        QVERIFY(watched);
        QVERIFY2(!left_a_file, "a failed attempt's file stayed");
        QVERIFY2(held_mib < 32, qPrintable(QString::number(held_mib)));
        if (attempts < UPD_ATTEMPTS) return;
        QVERIFY(rests_in(r, kManual));
        QVERIFY(!QFile::exists(file));
        QCOMPARE(stream.answers(), UPD_ATTEMPTS);
        QVERIFY(r.platform.installs.isEmpty());
    }

    // Three downloads in a row, none handed over, then the download page.
    void a_digest_that_never_matches_ends_on_the_page() {
        announce(package({{"digest", "wrong"}}));
        AppRun r(server);
        launch(r);
        QVERIFY(rests_in(r, kManual));
        QCOMPARE(downloads(), 3);
        // The manual clock started with the app and moved only for its timers.
        QVERIFY2(r.clock.mono_ms() < UPD_RETRY_PAUSE_MS, "paused between downloads");
        QVERIFY(r.platform.installs.isEmpty());
        QVERIFY(!QFile::exists(package_path(r)));
        const Shown s = shown(r);
        QCOMPARE(s.bar(), -1.0);
        QVERIFY(s.page_button());
        QVERIFY(!s.install_button());
    }

    void a_download_that_fails_is_tried_again_after_a_pause_data() {
        QTest::addColumn<QString>("apk");  // "" for the package
        QTest::addColumn<int>("cuts");     // downloads that break off halfway
        QTest::addColumn<int>("expected"); // downloads made
        QTest::addColumn<bool>("installs");
        QTest::newRow("cut once") << "" << 1 << 2 << true;
        QTest::newRow("cut twice") << "" << 2 << 3 << true;
        QTest::newRow("cut every time") << "" << 3 << 3 << false;
        QTest::newRow("not found") << "/update/missing.apk" << 0 << 3 << false;
        QTest::newRow("not a web address") << "file:///etc/hostname" << 0 << 0 << false;
    }
    void a_download_that_fails_is_tried_again_after_a_pause() {
        QFETCH(QString, apk);
        QFETCH(int, cuts);
        QFETCH(int, expected);
        QFETCH(bool, installs);
        QJsonObject update = package({{"cuts", cuts}});
        if (apk.startsWith('/')) update.insert("apk", server.siteUrl() + apk);
        if (apk.startsWith("file:")) update.insert("apk", apk);
        announce(update);
        AppRun r(server);
        launch(r);
        QVERIFY(rests_in(r, installs ? kInstallHint : kManual));
        QCOMPARE(downloads(apk.startsWith('/') ? apk : kPackagePath), expected);
        const int failures = installs ? cuts : 3;
        QVERIFY(r.clock.mono_ms() >= failures * UPD_RETRY_PAUSE_MS);
        QCOMPARE(r.platform.installs.size(), installs ? 1 : 0);
    }

    // A download that stops moving is given up after its time-out and tried again.
    void a_stalled_download_times_out() {
        constexpr int kSize = 200000;
        package({{"size", kSize}, {"stall_ms", 60000}});
        AppRun r(server);
        launch(r);
        QVERIFY(received(r, kSize / 2));
        r.clock.advance(UPD_TIMEOUT_MS);
        const QString failed = i18n::T(QStringLiteral("ডাউনলোড ব্যর্থ, আবার চেষ্টা হচ্ছে…"));
        QVERIFY(wait_real([&] {
            r.clock.advance(UPD_POLL_MS);
            return shown(r).status() == failed;
        }));
        QCOMPARE(shown(r).bar(), 0.0);
        QVERIFY(wait_real([&] {
            r.clock.advance(UPD_POLL_MS);
            return downloads() == 2;
        }));
        QVERIFY(r.platform.installs.isEmpty());
    }

    void installer_refusal_ends_on_the_page() {
        announce(package());
        AppRun r(server);
        r.platform.installer_accepts = false;
        launch(r);
        QVERIFY(rests_in(r, kManual));
        QCOMPARE(r.platform.installs.size(), 1);
        const Shown s = shown(r);
        QVERIFY(s.page_button());
        QVERIFY(!s.install_button());
    }

    // The member came back from the installer without installing.
    void install_again_reuses_a_sound_file_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("expected"); // downloads in all
        QTest::newRow("file kept") << "" << 1;
        QTest::newRow("file damaged") << "damage" << 2;
        QTest::newRow("file gone") << "remove" << 2;
    }
    void install_again_reuses_a_sound_file() {
        QFETCH(QString, meanwhile);
        QFETCH(int, expected);
        announce(package());
        AppRun r(server);
        launch(r);
        QVERIFY(rests_in(r, kInstallHint));
        if (meanwhile == "damage") r.write_file(QStringLiteral("zarnel_update.apk"), "PK");
        if (meanwhile == "remove") QFile::remove(package_path(r));
        QVERIFY(tap(button_for(shown(r).layer, kInstallButton)));
        QVERIFY(r.settle([&] { return r.platform.installs.size() == 2; }));
        QVERIFY(rests_in(r, kInstallHint));
        QCOMPARE(r.platform.installs[1], r.platform.installs[0]);
        QCOMPARE(downloads(), expected);
    }

    // Back presses, frame rebuilds and a new scale leave the overlay on top,
    // covering the window, in the state it was in.
    void the_overlay_stays_on_top_in_its_state() {
        announce(package());
        AppRun r(server);
        launch(r);
        QVERIFY(rests_in(r, kInstallHint));
        emit r.app->root().back_pressed();
        r.app->nav().shell(false);
        r.app->updater().rescale();
        r.app->root().resize(500, 900);
        r.linger();
        QWidget* top = nullptr;
        for (QObject* o : r.app->root().children())
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) top = w;
        QCOMPARE(top, r.app->updater().overlay());
        QCOMPARE(top->geometry(), r.app->root().rect());
        const Shown s = shown(r);
        QCOMPARE(s.status(), i18n::T(kInstallHint));
        QCOMPARE(s.bar(), 1.0);
        QVERIFY(s.install_button());
        QVERIFY(!s.page_button());
        auto* card = top->findChild<QWidget*>(QStringLiteral("upd_card"));
        QVERIFY(card);
        QVERIFY(top->rect().contains(card->geometry()));
        QCOMPARE(r.platform.installs.size(), 1);
    }

    // Under the overlay, a page with nothing to rebuild: the overlay follows
    // a new scale by itself, there and back again.
    void the_overlay_follows_a_new_scale_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("card_width"); // 600 units at the window's scale
        QTest::newRow("larger") << QSize(900, 1600) << 750;
        QTest::newRow("back") << QSize(450, 800) << 375;
    }
    void the_overlay_follows_a_new_scale() {
        QFETCH(QSize, size);
        QFETCH(int, card_width);
        announce({{"url", "https://x.test/get"}, {"version", "2.0.0"}});
        AppRun r(server);
        launch(r, false);
        r.app->pages().screen(QStringLiteral("Plain"), QString(), QStringLiteral("plain"));
        r.linger();
        // The way there first, so that "back" returns to the first scale.
        if (size != QSize(900, 1600)) {
            r.app->root().resize(900, 1600);
            r.linger();
        }
        QPointer<QWidget> before = shown(r).layer;
        r.app->root().resize(size);
        r.linger();
        QWidget* layer = shown(r).layer;
        QVERIFY(layer && layer != before.data() && layer->isVisible());
        QVERIFY(before.isNull() || !before->isVisible());
        QCOMPARE(layer->geometry(), r.app->root().rect());
        auto* card = layer->findChild<QWidget*>(QStringLiteral("upd_card"));
        QVERIFY(card && card->isVisible());
        QCOMPARE(card->minimumWidth(), card_width);
        QVERIFY(layer->rect().contains(card->geometry()));
        QVERIFY(shown(r).page_button());
        int shown_layers = 0;
        for (QWidget* w : r.app->root().findChildren<QWidget*>(QStringLiteral("update")))
            shown_layers += w->isVisible() ? 1 : 0;
        QCOMPARE(shown_layers, 1);
    }

    // Each state as the member and a screen reader meet it.
    void states_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("state");
        for (const char* lang : {"en", "zh"})
            for (const char* state : {"announced", "download", "installing", "manual"})
                QTest::addRow("%s %s", lang, state) << lang << state;
    }
    void states() {
        QFETCH(QString, lang);
        QFETCH(QString, state);
        QJsonObject request{{"size", 200000}};
        // Pictured, the overlay has faded in (in real time) before a quick
        // state is reached.
        if (!qEnvironmentVariableIsEmpty("ZARNEL_SHOTS")) request.insert("stall_ms", 300);
        if (state == "download") request.insert("stall_ms", 60000);
        if (state == "manual") request.insert("digest", "wrong");
        QJsonObject update = package(request);
        if (state == "announced") update.remove("apk");
        announce(update);
        AppRun r(server);
        r.platform.set_facts(phone());
        r.write_file(QStringLiteral("s.cfg"), member_cfg(lang));
        r.start();
        AccessWatch watch(r.app->root());
        QVERIFY(r.rested());
        if (state == "download") {
            QVERIFY(received(r, 100000));
            r.app->root().complete(shown(r).layer, QStringLiteral("update_download"));
        }
        if (state == "installing") QVERIFY(rests_in(r, kInstallHint));
        if (state == "manual") QVERIFY(rests_in(r, kManual));
        // Twice: a window that settled at its new scale meanwhile rebuilt it.
        r.linger();
        r.linger();
        watch.verify();
    }
};

QTEST_MAIN(TestUpdate)
#include "test_ui_update.moc"
