// The real app on the phone's side of the platform, against the local
// server, with a recording Java bridge in place of Android: the session
// token kept sealed in the phone's key store across launches (and gone with
// a wiped key store), the notification permission asked once on Android 13
// and later and a denial respected, the push plug-in's token registered once
// it has one, and the forced update handed to the installer through the file
// provider, by way of the "install unknown apps" setting when it is off.
#include "i18n/lang.h"
#include "logic/settings.h"
#include "platform/android/android.h"
#include "platform/android/android_token_store.h"
#include "shell/live_notices.h"
#include "shell/update.h"
#include "support/app_run.h"
#include "support/recording_bridge.h"
#include "support/tap.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

const QString kInstallHint =
    QStringLiteral("ইনস্টল করতে পরের স্ক্রিনে 'আপডেট' বা 'ইনস্টল' চাপুন। প্রথমবার অ্যান্ড্রয়েড "
                   "এই অ্যাপকে ইনস্টলের অনুমতি দিতে বলতে পারে, অনুমতি দিয়ে ফিরে আসুন।");
const QString kManual =
    QStringLiteral("স্বয়ংক্রিয় আপডেট হয়নি। নিচের বাটনে ডাউনলোড পেজ খুলে ইনস্টল করুন।");
const QString kPackageUri = QStringLiteral("content://app.zarnel.files/zarnel_update.apk");
const QString kView = QStringLiteral("android.intent.action.VIEW");
const QString kPackageMime = QStringLiteral("application/vnd.android.package-archive");
// FLAG_GRANT_READ_URI_PERMISSION | FLAG_ACTIVITY_NEW_TASK, and the latter alone.
const QString kGrantAndNewTask = QStringLiteral("268435457");
const QString kNewTask = QStringLiteral("268435456");

QByteArray file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_text(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// One run of the app on a phone: the recording bridge stands for Android,
// its files directory the run's data directory.
struct OnPhone {
    explicit OnPhone(const DevServer& server, const QString& data_dir = {}) : r(server) {
        if (!data_dir.isEmpty()) r.run.data_dir = data_dir;
        java.files_dir = r.run.data_dir;
    }
    // The phone as the bridge describes it now.
    void start() {
        phone = std::make_unique<AndroidPlatform>(java);
        r.phone = phone.get();
        r.start();
    }
    // The member leaves the app and comes back; the refresh on return has run.
    bool away_and_back(const DevServer& server) {
        const qsizetype before = requests_of(server.log(), QStringLiteral("me")).size();
        phone->follow_app_state(Qt::ApplicationSuspended);
        phone->follow_app_state(Qt::ApplicationActive);
        return wait_real([&] {
                   return requests_of(server.log(), QStringLiteral("me")).size() > before;
               }) &&
               r.idle();
    }

    // The app goes before the platform it was given, and that before its bridge.
    RecordingBridge java;
    std::unique_ptr<AndroidPlatform> phone;
    AppRun r;
};

} // namespace

class TestOnPhone : public QObject {
    Q_OBJECT
    DevServer server;

    QString member(const QString& name) {
        return member_token(server, name + QStringLiteral("@zarnel.test"));
    }
    // Signed in, resting, with the configuration's push record `push`.
    bool signed_in(OnPhone& p, const QString& name, const QJsonObject& push) {
        if (!server.control(QStringLiteral("/control/push"), push).value("ok").toBool())
            return false;
        p.r.memory.value = member(name);
        p.r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        p.start();
        return p.r.rested() && p.r.result() == Launch::Result::Ok && p.r.idle();
    }
    QJsonArray sent(const QString& action) { return requests_of(server.log(), action); }

    // The overlay shows `text` and nothing runs.
    static bool rests_in(OnPhone& p, const QString& text) {
        return p.r.settle([&] {
            auto* status = p.r.app->updater().overlay()
                               ? p.r.app->updater().overlay()->findChild<QLabel*>("upd_status")
                               : nullptr;
            return !p.r.app->updater().upd_busy() && status && status->isVisible() &&
                   status->text() == text;
        });
    }
    static QWidget* overlay_child(OnPhone& p, const char* name) {
        QWidget* layer = p.r.app->updater().overlay();
        return layer ? layer->findChild<QWidget*>(QLatin1String(name)) : nullptr;
    }
    // A package of the local server's, announced with its configuration.
    bool announce_package() {
        const QJsonObject answer =
            server.control(QStringLiteral("/control/update"), {{"in", "pub"}});
        return answer.value("ok").toBool() &&
               server.setState({{"pub", QJsonObject{{"update", answer.value("update")}}}});
    }

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() {
        server.resetBetweenTests();
        server.control(QStringLiteral("/control/announce"), {{"clear", true}});
        server.control(QStringLiteral("/control/blobs/clear"));
        i18n::apply_lang(QString());
    }

    // ------------------------------------------------------------ key store

    // A token from an older install's settings moves into the key store,
    // sealed; the next launch is signed in with it, unless the key store
    // lost its key meanwhile: then the member signs in again.
    void token_kept_in_the_key_store_data() {
        QTest::addColumn<bool>("wiped");
        QTest::addColumn<Launch::Result>("next");
        QTest::newRow("key kept") << false << Launch::Result::Ok;
        QTest::newRow("key store wiped") << true << Launch::Result::Login;
    }
    void token_kept_in_the_key_store() {
        QFETCH(bool, wiped);
        QFETCH(Launch::Result, next);
        const QString token = member(QStringLiteral("sealed%1").arg(int(wiped)));
        QTemporaryDir dir;
        const QString sealed = dir.filePath(AndroidTokenStore::FILE_NAME);
        const QString cfg = dir.filePath(QStringLiteral("s.cfg"));
        QVERIFY(write_text(cfg, member_cfg() + "t=\"" + token.toUtf8() + "\"\n"));
        RecordingBridge android(dir.path());
        {
            AndroidTokenStore store(android, dir.path());
            OnPhone p(server, dir.path());
            p.r.tokens = &store;
            p.start();
            QVERIFY(p.r.rested());
            QCOMPARE(p.r.result(), Launch::Result::Ok);
        }
        QVERIFY(QFile::exists(sealed));
        QVERIFY(!file_text(sealed).contains(token.toUtf8()));
        QVERIFY(!file_text(cfg).contains(token.toUtf8()));

        if (wiped) android.wipe_key_store();
        server.clearLog();
        AndroidTokenStore store(android, dir.path());
        OnPhone p(server, dir.path());
        p.r.tokens = &store;
        p.start();
        QVERIFY(p.r.rested());
        QCOMPARE(p.r.result(), next);
        const QJsonArray me = sent(QStringLiteral("me"));
        QCOMPARE(me.isEmpty(), wiped);
        QCOMPARE(QFile::exists(sealed), !wiped);
    }

    // ------------------------------------------------------------ screen

    // The bottom inset under a gesture bar, measured at start-up against the
    // window as it will be shown: the frame keeps clear of it.
    void bottom_inset_from_the_view() {
        OnPhone p(server);
        p.java.answer("insets", QStringLiteral("450 800 0 0 0 48 0"));
        p.start();
        QVERIFY(p.r.rested());
        // 48 window pixels on a 450-pixel-wide window of the 720-unit-wide canvas.
        QCOMPARE(p.r.app->pages().safe_bottom(), 76.8);
    }

    // ------------------------------------------------------------ permission

    void permission_asked_once_data() {
        QTest::addColumn<QString>("release");
        QTest::addColumn<int>("sdk");
        QTest::addColumn<QString>("granted"); // the system's answer to the check
        QTest::addColumn<int>("asked");
        QTest::newRow("Android 13, not granted") << "13" << 33 << "no" << 1;
        QTest::newRow("Android 14, granted") << "14" << 34 << "yes" << 0;
        QTest::newRow("Android 12") << "12" << 32 << "no" << 0;
    }
    void permission_asked_once() {
        QFETCH(QString, release);
        QFETCH(int, sdk);
        QFETCH(QString, granted);
        QFETCH(int, asked);
        OnPhone p(server);
        p.java.set_system(release, sdk);
        p.java.answer("permissionGranted", granted);
        QVERIFY(signed_in(p, QStringLiteral("perm") + release, {{"ask", true}}));
        QVERIFY(p.r.pass(2400));
        QVERIFY(p.java.calls_of(QStringLiteral("requestPermission")).isEmpty());
        QVERIFY(p.r.pass(200));
        const QList<QStringList> requests = p.java.calls_of(QStringLiteral("requestPermission"));
        QCOMPARE(requests.size(), asked);
        if (asked) QCOMPARE(requests[0], QStringList{"android.permission.POST_NOTIFICATIONS"});
        const QString day = QDateTime::fromSecsSinceEpoch(qint64(p.r.clock.unix_now()))
                                .date()
                                .toString(QStringLiteral("yyyy-MM-dd"));
        const auto stored = read_ini_section(p.r.dir.filePath(LiveNotices::PERM_FILE), "n");
        QCOMPARE(stored ? stored->value("day").toString() : QString(), asked ? day : QString());

        // The member said no (the check still answers "no"): not asked again
        // this day, whoever offers the prompt.
        QVERIFY(p.away_and_back(server));
        QVERIFY(p.r.pass(3000));
        QCOMPARE(p.java.calls_of(QStringLiteral("requestPermission")).size(), asked);
    }

    // ------------------------------------------------------------ push

    // Nothing is registered while the plug-in has no token; the token it
    // has later is registered when the member comes back.
    void push_token_registered_once_there_data() {
        QTest::addColumn<std::optional<QString>>("first");
        QTest::newRow("plug-in missing") << std::optional<QString>();
        QTest::newRow("no token yet") << std::optional<QString>(QString());
    }
    void push_token_registered_once_there() {
        QFETCH(std::optional<QString>, first);
        OnPhone p(server);
        p.java.answer("pushToken", first);
        QVERIFY(
            signed_in(p, QStringLiteral("push%1").arg(int(first.has_value())), {{"fcm", true}}));
        QVERIFY(!p.java.calls_of(QStringLiteral("pushToken")).isEmpty());
        QCOMPARE(sent(QStringLiteral("push_reg")).size(), 0);
        QCOMPARE(p.r.app->net().in_flight(), 0);

        p.java.answer("pushToken", QStringLiteral("fcm:7"));
        QVERIFY(p.away_and_back(server));
        const QJsonArray reg = sent(QStringLiteral("push_reg"));
        QCOMPARE(reg.size(), 1);
        QCOMPARE(reg[0].toObject().value("fields").toObject(), QJsonObject({{"token", "fcm:7"}}));
        QVERIFY(p.away_and_back(server));
        QCOMPARE(sent(QStringLiteral("push_reg")).size(), 1);
    }

    // ------------------------------------------------------------ installer

    void update_goes_to_the_installer() {
        QVERIFY(announce_package());
        OnPhone p(server);
        p.r.write_file(QStringLiteral("s.cfg"), member_cfg());
        p.start();
        QVERIFY(p.r.rested());
        QCOMPARE(p.r.result(), Launch::Result::Update);
        QVERIFY(rests_in(p, i18n::T(kInstallHint)));
        const QList<QStringList> started = p.java.calls_of(QStringLiteral("startActivity"));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0], (QStringList{kView, kPackageUri, kPackageMime, kGrantAndNewTask}));
        QVERIFY(QFile::exists(p.r.dir.filePath(QStringLiteral("zarnel_update.apk"))));
        QVERIFY(overlay_child(p, "upd_install_btn")->isVisible());
    }

    // The member has not yet allowed this app to install apps: the setting
    // opens; back from it, the install button reaches the installer.
    void update_waits_for_the_unknown_apps_setting() {
        QVERIFY(announce_package());
        OnPhone p(server);
        p.java.answer("canInstallPackages", QStringLiteral("no"));
        p.r.write_file(QStringLiteral("s.cfg"), member_cfg());
        p.start();
        QVERIFY(p.r.rested());
        QVERIFY(rests_in(p, i18n::T(kInstallHint)));
        QList<QStringList> started = p.java.calls_of(QStringLiteral("startActivity"));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0], (QStringList{"android.settings.MANAGE_UNKNOWN_APP_SOURCES",
                                          "package:app.zarnel", "", kNewTask}));

        p.java.answer("canInstallPackages", QStringLiteral("yes"));
        QVERIFY(tap(overlay_child(p, "upd_install_btn")));
        QVERIFY(p.r.settle([&] { return p.java.calls_of("startActivity").size() == 2; }));
        started = p.java.calls_of(QStringLiteral("startActivity"));
        QCOMPARE(started[1], (QStringList{kView, kPackageUri, kPackageMime, kGrantAndNewTask}));
    }

    void update_without_an_installer_ends_on_the_page() {
        QVERIFY(announce_package());
        OnPhone p(server);
        p.java.answer("startActivity", std::nullopt);
        p.r.write_file(QStringLiteral("s.cfg"), member_cfg());
        p.start();
        QVERIFY(p.r.rested());
        QVERIFY(rests_in(p, i18n::T(kManual)));
        QCOMPARE(p.java.calls_of(QStringLiteral("startActivity")).size(), 1);
        QVERIFY(overlay_child(p, "upd_page_btn")->isVisible());
        QVERIFY(!overlay_child(p, "upd_install_btn")->isVisible());
    }
};

QTEST_MAIN(TestOnPhone)
#include "test_ui_android.moc"
