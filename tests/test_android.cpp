// The phone's side of the platform against a recording Java bridge: what it
// reads of the phone, the notification permission (asked only from Android
// 13 on, granted below), the hand-over of a package to the installer through
// the file provider (its address and the intent's flags, and the "install
// unknown apps" setting while it is off), opening links, the push plug-in's
// token, the key store of the session token (a token longer than any key
// block, a wiped key store, a damaged file), the safe area and the keyboard
// in the window's pixels, the back button and the app's state.
#include "platform/android/android.h"
#include "platform/android/android_keyboard.h"
#include "platform/android/android_token_store.h"
#include "support/await.h"
#include "support/recording_bridge.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

// Lets std::optional<QString> be the type of a test column, so that a row can tell a call with no
// answer (std::nullopt) from one answered with an empty text. It stands outside the namespaces
// because the macro specialises a template of Qt's.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Intent flags as Android defines them.
constexpr int GRANT_READ = 0x00000001;
// Combined with GRANT_READ it gives 0x10000001. The tests compare it as decimal text, "268435457",
// since the recorded calls are lists of strings.
constexpr int NEW_TASK = 0x10000000;

// A file that cannot be opened and an empty one both give "". A test that checks what a file does
// not contain has to check first that the file exists, or it would pass on nothing.
QString read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A window that counts the key presses that reach it.
class Window final : public QWidget {
public:
    QList<int> pressed;

protected:
    // Keeps the keys in the order they came and does not pass them to QWidget, which would ignore
    // them. Releases are left to QWidget, which does ignore them; back_stays_in_the_app relies on
    // that difference.
    void keyPressEvent(QKeyEvent* e) override { pressed.append(e->key()); }
};

} // namespace

// Qt Test runs a slot ending in _data first, to fill the table, then the slot of the same name
// once for each row. Each test makes its own RecordingBridge, so no answer or recorded call
// carries over, and declares it before the platform, keyboard or store that uses it, so that it is
// destroyed after them.
class TestAndroid : public QObject {
    Q_OBJECT

private slots:
    void reads_the_phone_data() {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QString>("device");
        QTest::newRow("Android 14") << "Pixel 7"
                                    << "14"
                                    << "Pixel 7 / Android 14";
        // The release is text, not a number: "8.1.0" has to come through whole, both in the facts
        // and in the device name.
        QTest::newRow("a point release") << "SM-A105F"
                                         << "8.1.0"
                                         << "SM-A105F / Android 8.1.0";
    }
    void reads_the_phone() {
        QFETCH(QString, model);
        QFETCH(QString, release);
        QFETCH(QString, device);
        RecordingBridge java;
        java.texts[QStringLiteral("android/os/Build.MODEL")] = model;
        java.texts[QStringLiteral("android/os/Build$VERSION.RELEASE")] = release;
        AndroidPlatform phone(java);
        QVERIFY(phone.is_android());
        QCOMPARE(phone.facts().system_version, release);
        QCOMPARE(device_name(phone.facts()), device);
    }

    // ------------------------------------------------------------ permission

    void notification_permission_data() {
        QTest::addColumn<int>("sdk");
        QTest::addColumn<QString>("answer"); // the system's, for the permission
        QTest::addColumn<bool>("granted");
        QTest::addColumn<bool>("asks");
        // The system's answer is "no" here and the permission still counts as granted: below API
        // level 33 the level alone decides.
        QTest::newRow("Android 12: none to ask for") << 32 << "no" << true << false;
        QTest::newRow("Android 13, not granted") << 33 << "no" << false << true;
        // A request goes to the system even when the permission is already granted; the platform
        // does not hold it back.
        QTest::newRow("Android 14, granted") << 34 << "yes" << true << true;
    }
    void notification_permission() {
        QFETCH(int, sdk);
        QFETCH(QString, answer);
        QFETCH(bool, granted);
        QFETCH(bool, asks);
        RecordingBridge java;
        // Makes the version text from the API level: 32 gives "12", 33 gives "13", 34 gives "14".
        // This fits the levels in the table but not older ones, as level 29 is Android 10, not 9.
        java.set_system(QString::number(sdk - 20), sdk);
        java.answer("permissionGranted", answer);
        AndroidPlatform phone(java);
        QCOMPARE(phone.notif_perm_granted(), granted);
        phone.request_notif_perm();
        const QList<QStringList> asked = java.calls_of(QStringLiteral("requestPermission"));
        QCOMPARE(asked.size(), asks ? 1 : 0);
        if (asks) QCOMPARE(asked[0], QStringList{"android.permission.POST_NOTIFICATIONS"});
        // Neither the question nor the request may reach the system below 33. The bridge would say
        // "no" there, and passing that on would show the permission as refused.
        if (sdk < 33) QVERIFY(java.calls_of(QStringLiteral("permissionGranted")).isEmpty());
    }

    // ------------------------------------------------------------ installer

    void package_goes_to_the_installer_data() {
        QTest::addColumn<QString>("file"); // under the private data directory
        QTest::addColumn<QString>("uri");
        QTest::newRow("the update package") << "zarnel_update.apk"
                                            << "content://app.zarnel.files/zarnel_update.apk";
        // The space is percent-encoded while the slash stays a separator, so the path is encoded
        // piece by piece or with the slash left alone. Encoding it whole would give
        // "updates%2Fnew%20one.apk".
        QTest::newRow("a folder and a space") << "updates/new one.apk"
                                              << "content://app.zarnel.files/updates/new%20one.apk";
    }
    void package_goes_to_the_installer() {
        QFETCH(QString, file);
        QFETCH(QString, uri);
        RecordingBridge java;
        AndroidPlatform phone(java);
        QVERIFY(phone.install_package(java.files_dir + QLatin1Char('/') + file));
        const QList<QStringList> started = java.calls_of(QStringLiteral("startActivity"));
        QCOMPARE(started.size(), 1);
        // A recorded start holds the action, the address, the MIME type and the flags, in that
        // order. The read grant matters because the installer is another app and the package lies
        // in this app's private directory.
        QCOMPARE(started[0], (QStringList{"android.intent.action.VIEW", uri,
                                          "application/vnd.android.package-archive",
                                          QString::number(GRANT_READ | NEW_TASK)}));
    }

    // Until the member allows this app to install apps, the setting opens
    // instead; once allowed, the install button reaches the installer.
    void install_unknown_apps_setting_first() {
        RecordingBridge java;
        java.answer("canInstallPackages", QStringLiteral("no"));
        AndroidPlatform phone(java);
        const QString package = java.files_dir + QStringLiteral("/zarnel_update.apk");
        // True although no installer opened: the result says that an activity was started, not
        // which one.
        QVERIFY(phone.install_package(package));
        QList<QStringList> started = java.calls_of(QStringLiteral("startActivity"));
        QCOMPARE(started.size(), 1);
        // The "package:" address leads the setting to this app's own entry. No file is handed
        // over, so the MIME type is empty and the read grant is left out.
        QCOMPARE(started[0], (QStringList{"android.settings.MANAGE_UNKNOWN_APP_SOURCES",
                                          "package:app.zarnel", "", QString::number(NEW_TASK)}));
        // The answer changes under the same platform object, so the permission has to be asked for
        // at every install; a value kept from the first call would open the setting again.
        java.answer("canInstallPackages", QStringLiteral("yes"));
        QVERIFY(phone.install_package(package));
        started = java.calls_of(QStringLiteral("startActivity"));
        // The recorded calls add up over the test: the setting is still at index 0 and the
        // installer's start is at index 1.
        QCOMPARE(started.size(), 2);
        QCOMPARE(started[1].value(1),
                 QStringLiteral("content://app.zarnel.files/zarnel_update.apk"));
    }

    void package_refused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("installer"); // an app takes the intent
        // The one row whose path is acceptable: it has to lie inside the data directory the bridge
        // reports, or it would be refused for its path and the intent would not be tried.
        QTest::newRow("no installer") << "/data/user/0/app.zarnel/files/zarnel_update.apk" << false;
        QTest::newRow("outside the data directory") << "/sdcard/Download/zarnel.apk" << true;
        // The text begins with the data directory but leads to its neighbour shared_prefs, so
        // comparing the beginning of the path as given would let it through.
        QTest::newRow("climbing out of it")
            << "/data/user/0/app.zarnel/files/../shared_prefs/x.apk" << true;
        QTest::newRow("the directory itself") << "/data/user/0/app.zarnel/files" << true;
    }
    void package_refused() {
        QFETCH(QString, path);
        QFETCH(bool, installer);
        RecordingBridge java;
        if (!installer) java.answer("startActivity", std::nullopt);
        AndroidPlatform phone(java);
        QVERIFY(!phone.install_package(path));
        // Tells the two refusals apart: a bad path is turned down before any intent is sent, while
        // a missing installer shows only once the start has been tried and has failed.
        QCOMPARE(java.calls_of(QStringLiteral("startActivity")).size(), installer ? 0 : 1);
    }

    // ------------------------------------------------------------ links

    void links_open_as_given_data() {
        QTest::addColumn<QByteArray>("link");
        QTest::addColumn<bool>("taken"); // an app (a browser) takes it
        QTest::newRow("Telegram's share link")
            << QByteArray(
                   "https://t.me/share/url?url=https%3A%2F%2Fzarnel.app%2Fr%2FAB12&text=Join%20me")
            << true;
        QTest::newRow("WhatsApp's, Bengali text")
            << QByteArray("https://wa.me/?text=%E0%A6%86%E0%A6%B8%E0%A7%81%E0%A6%A8") << true;
        QTest::newRow("nothing takes it") << QByteArray("https://zarnel.app/download") << false;
    }
    void links_open_as_given() {
        QFETCH(QByteArray, link);
        QFETCH(bool, taken);
        RecordingBridge java;
        if (!taken) java.answer("startActivity", std::nullopt);
        AndroidPlatform phone(java);
        // The link goes in as encoded bytes and has to come out the same. Decoding it on the way
        // would turn "%2F" into "/" or "%E0%A6%86" into a letter, and the comparison below would
        // fail.
        QCOMPARE(phone.open_url(QUrl::fromEncoded(link, QUrl::StrictMode)), taken);
        const QList<QStringList> started = java.calls_of(QStringLiteral("startActivity"));
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0], (QStringList{"android.intent.action.VIEW", QString::fromLatin1(link),
                                          "", QString::number(NEW_TASK)}));
    }

    // ------------------------------------------------------------ push

    void push_token_data() {
        QTest::addColumn<std::optional<QString>>("answer"); // of the plug-in lookup
        QTest::addColumn<QString>("token");
        QTest::newRow("plug-in missing") << std::optional<QString>() << "";
        // An empty answer from a plug-in that is there gives the same empty token as a missing
        // plug-in; the caller of push_token() cannot tell them apart.
        QTest::newRow("no token yet") << std::optional<QString>(QString()) << "";
        QTest::newRow("a token") << std::optional<QString>(QStringLiteral("fcm:42")) << "fcm:42";
    }
    void push_token() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, token);
        RecordingBridge java;
        java.answer("pushToken", answer);
        AndroidPlatform phone(java);
        QCOMPARE(phone.push_token(), token);
        // One lookup whatever came back: an empty token is not asked for a second time within the
        // call.
        QCOMPARE(java.calls_of(QStringLiteral("pushToken")).size(), 1);
    }

    // ------------------------------------------------------------ key store

    void token_kept_sealed_data() {
        QTest::addColumn<QString>("token");
        QTest::newRow("a session token") << "3f9a1c0e7b2d4e6f8a0b1c2d3e4f5a6b";
        // Far past the 245 bytes one RSA-2048 block could seal.
        QTest::newRow("longer than a key block") << QString(5000, QLatin1Char('t')) + "end";
        // Bengali and Chinese letters take several bytes each, so this row fails if the token is
        // narrowed to Latin-1 anywhere between write() and read().
        QTest::newRow("not only ASCII") << "টোকেন-令牌";
    }
    void token_kept_sealed() {
        QFETCH(QString, token);
        QTemporaryDir dir;
        RecordingBridge java;
        // The store is a temporary, gone at the end of this line, so the write has to be complete
        // before write() returns or at the latest when the store is destroyed.
        AndroidTokenStore(java, dir.path()).write(token);
        const QString file = dir.filePath(AndroidTokenStore::FILE_NAME);
        QVERIFY(QFile::exists(file));
        // The first 32 characters are the whole of the session token in the first row and a
        // recognisable part of the long one; a shorter token is looked for whole.
        QVERIFY(!read_all(file).contains(token.left(32)));
        const QList<QStringList> sealed = java.calls_of(QStringLiteral("sealToken"));
        QCOMPARE(sealed.size(), 1);
        // The token reaches the bridge whole, in a single call, even at 5003 characters; the store
        // does not cut it into blocks itself.
        QCOMPARE(sealed[0], QStringList{token});
        // A second store over the same directory stands for the next launch: it has no memory of
        // the first, so the token has to come from the sealed file.
        AndroidTokenStore again(java, dir.path());
        QCOMPARE(await_sync(again.read()), token);
    }

    void signing_out_removes_the_token() {
        QTemporaryDir dir;
        RecordingBridge java;
        AndroidTokenStore store(java, dir.path());
        QSignalSpy settled(&store, &TokenStore::settled);
        store.write(QStringLiteral("tok-1"));
        // An empty token means signing out: the file is removed instead of an empty text being
        // sealed.
        store.write(QString());
        // Each write settles once, the removal too, and has done so by the time write() returns,
        // as no event loop runs in between. The spy is therefore set up before the first write.
        QCOMPARE(settled.size(), 2);
        QVERIFY(store.idle());
        QVERIFY(!QFile::exists(dir.filePath(AndroidTokenStore::FILE_NAME)));
        QCOMPARE(await_sync(AndroidTokenStore(java, dir.path()).read()), QString());
    }

    // Nothing can open the sealed file any more: no session, the file goes,
    // and the next sign-in is kept again.
    void unopenable_token_reads_as_none_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("key store wiped") << "wipe";
        QTest::newRow("file damaged") << "damage";
        QTest::newRow("file emptied") << "empty";
    }
    void unopenable_token_reads_as_none() {
        QFETCH(QString, meanwhile);
        QTemporaryDir dir;
        RecordingBridge java;
        AndroidTokenStore(java, dir.path()).write(QStringLiteral("tok-1"));
        const QString file = dir.filePath(AndroidTokenStore::FILE_NAME);
        if (meanwhile == "wipe") java.wipe_key_store();
        QFile f(file);
        if (meanwhile != "wipe") {
            // Opening for writing already cuts the file to nothing, which is all the "empty" row
            // needs; "damage" then puts other text in its place.
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (meanwhile == "damage") f.write("bm90IHNlYWxlZA==");
            f.close();
        }
        AndroidTokenStore store(java, dir.path());
        QCOMPARE(await_sync(store.read()), QString());
        QVERIFY(!QFile::exists(file));
        // The store whose read just failed is used again on purpose: the failure must not keep it
        // from sealing the next token.
        store.write(QStringLiteral("tok-2"));
        QCOMPARE(await_sync(AndroidTokenStore(java, dir.path()).read()), QStringLiteral("tok-2"));
    }

    // A token that cannot be sealed lives in memory only: the one sealed
    // before it does not come back at the next launch.
    void unsealable_token_leaves_no_older_one() {
        QTemporaryDir dir;
        RecordingBridge java;
        AndroidTokenStore(java, dir.path()).write(QStringLiteral("tok-old"));
        // Set after "tok-old" has been sealed, so that an older file is there to be left behind
        // when sealing starts to fail.
        java.answer("sealToken", std::nullopt);
        AndroidTokenStore store(java, dir.path());
        QSignalSpy settled(&store, &TokenStore::settled);
        store.write(QStringLiteral("tok-new"));
        // A failed write settles as well, so whoever waits for the signal is not left waiting.
        QCOMPARE(settled.size(), 1);
        QCOMPARE(await_sync(AndroidTokenStore(java, dir.path()).read()), QString());
    }

    // ------------------------------------------------------------ screen

    // The test runs at two physical pixels to the window's pixel (main()).
    void safe_area_in_window_pixels_data() {
        // The fields are in physical pixels: width and height first, the left inset third, the
        // bottom one sixth, the keyboard's height last. In the gesture bar row the height is (2400
        // - 96) / 2 = 1152; in the notch row the left edge is 88 / 2 = 44 and the width (2400 -
        // 88) / 2 = 1156.
        QTest::addColumn<std::optional<QString>>("insets");
        QTest::addColumn<QRect>("safe");
        QTest::newRow("between the bars")
            << std::optional<QString>("1080 2400 0 0 0 0 0") << QRect(0, 0, 540, 1200);
        QTest::newRow("a gesture bar over the bottom")
            << std::optional<QString>("1080 2400 0 0 0 96 0") << QRect(0, 0, 540, 1152);
        QTest::newRow("a notch at the left, landscape")
            << std::optional<QString>("2400 1080 88 0 0 0 0") << QRect(44, 0, 1156, 540);
        QTest::newRow("not measured yet") << std::optional<QString>() << QRect();
        QTest::newRow("not laid out") << std::optional<QString>("0 0 0 0 0 0 0") << QRect();
        // One unreadable field spoils the whole answer: an empty rectangle comes back, not one
        // made from the fields that could be read.
        QTest::newRow("garbled") << std::optional<QString>("1080 2400 0 0 x 96 0") << QRect();
        QTest::newRow("a field short") << std::optional<QString>("1080 2400 0 0 0 96") << QRect();
    }
    void safe_area_in_window_pixels() {
        QFETCH(std::optional<QString>, insets);
        QFETCH(QRect, safe);
        RecordingBridge java;
        java.answer("insets", insets);
        AndroidPlatform phone(java);
        QCOMPARE(phone.safe_area(), safe);
    }

    // Sized before it is shown, so that the safe area is measured against it.
    void window_takes_the_view_size_data() {
        // The window takes the full view, insets included: in landscape it is 2400 / 2 = 1200
        // wide, not the 1156 of the safe area.
        QTest::addColumn<std::optional<QString>>("insets");
        QTest::addColumn<QSize>("size");
        QTest::newRow("portrait") << std::optional<QString>("1080 2400 0 0 0 96 0")
                                  << QSize(540, 1200);
        QTest::newRow("landscape")
            << std::optional<QString>("2400 1080 88 0 0 0 0") << QSize(1200, 540);
        QTest::newRow("not measured yet") << std::optional<QString>() << QSize(300, 200);
    }
    void window_takes_the_view_size() {
        QFETCH(std::optional<QString>, insets);
        QFETCH(QSize, size);
        RecordingBridge java;
        java.answer("insets", insets);
        AndroidPlatform phone(java);
        Window window;
        // A size unlike any the insets give, so that the row without a measurement can show that
        // watch() left the window alone.
        window.resize(300, 200);
        phone.watch(&window);
        QCOMPARE(window.size(), size);
    }

    void keyboard_height_in_window_pixels() {
        RecordingBridge java;
        AndroidKeyboard keyboard(java);
        QSignalSpy changed(&keyboard, &KeyboardSource::changed);
        QCOMPARE(keyboard.height_px(), 0.0);
        // The last field is the keyboard's height: 840 physical pixels are 420 of the window's.
        java.send(QStringLiteral("insets"), {"1080", "2400", "0", "0", "0", "96", "840"});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(keyboard.height_px(), 420.0);
        // The same height again, a garbled event, another event: nothing new.
        java.send(QStringLiteral("insets"), {"1080", "2400", "0", "0", "0", "0", "840"});
        // A negative height makes the event garbled. It is dropped whole, and the last good height
        // stays instead of falling to 0.
        java.send(QStringLiteral("insets"), {"1080", "2400", "0", "0", "0", "96", "-1"});
        java.send(QStringLiteral("other"), {"1", "2", "3", "4", "5", "6", "7"});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(keyboard.height_px(), 420.0);
        java.send(QStringLiteral("insets"), {"1080", "2400", "0", "0", "0", "96", "0"});
        QCOMPARE(changed.size(), 2);
        QCOMPARE(keyboard.height_px(), 0.0);
    }

    // ------------------------------------------------------------ window

    // Back reaches the window, which decides where it leads; its release is
    // taken, so that none of it goes back to the system.
    void back_stays_in_the_app() {
        RecordingBridge java;
        AndroidPlatform phone(java);
        Window window;
        phone.watch(&window);
        QCOMPARE(java.calls_of(QStringLiteral("watchInsets")).size(), 1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Back, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        QCOMPARE(window.pressed, QList<int>{Qt::Key_Back});
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Back, Qt::NoModifier);
        // A key event starts out accepted. Clearing that first makes the check below prove that
        // the platform took the release.
        release.ignore();
        QVERIFY(QCoreApplication::sendEvent(&window, &release));
        QVERIFY(release.isAccepted());
        // Other keys go their way.
        QKeyEvent other(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &other);
        // This event started out accepted and QWidget ignored it, which shows that the platform
        // let it through to the window.
        QVERIFY(!other.isAccepted());
    }

    void background_and_front_data() {
        QTest::addColumn<QList<int>>("states"); // Qt::ApplicationState, in order
        QTest::addColumn<QStringList>("expected");
        // Suspended and hidden both count as away. Inactive alone does not, since the app may
        // still be in sight behind a dialog.
        const int suspended = Qt::ApplicationSuspended, hidden = Qt::ApplicationHidden,
                  inactive = Qt::ApplicationInactive, active = Qt::ApplicationActive;
        QTest::newRow("away and back")
            << QList<int>{inactive, suspended, active} << QStringList{"background", "front"};
        QTest::newRow("a system dialog on top") << QList<int>{inactive, active} << QStringList{};
        // Two states of being away in a row make one "background", so the platform has to remember
        // that it has already told of it.
        QTest::newRow("hidden, then suspended") << QList<int>{hidden, suspended, inactive, active}
                                                << QStringList{"background", "front"};
        QTest::newRow("twice") << QList<int>{suspended, active, suspended, active}
                               << QStringList{"background", "front", "background", "front"};
    }
    void background_and_front() {
        QFETCH(QList<int>, states);
        QFETCH(QStringList, expected);
        RecordingBridge java;
        AndroidPlatform phone(java);
        QStringList seen;
        connect(&phone, &Platform::went_background, this, [&] { seen << "background"; });
        connect(&phone, &Platform::came_back, this, [&] { seen << "front"; });
        // The states are handed to the platform directly, as the test cannot put the real
        // application in the background. "front" is told only after a "background", so the return
        // to active from a mere dialog stays silent.
        for (int s : states)
            phone.follow_app_state(Qt::ApplicationState(s));
        QCOMPARE(seen, expected);
    }
};

// Two physical pixels to each of the window's, as on a phone.
int main(int argc, char** argv) {
    // Has to be set before the QApplication is made, as Qt reads it while starting up. Without it
    // the sizes would not be halved, and the safe area, window and keyboard tests would fail.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestAndroid test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_android.moc"
