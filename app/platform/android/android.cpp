/*
 * Serves the app's platform requests on a phone, largely by named calls over the Java bridge that
 * take texts and may answer one. Links, files and packages all end in start_activity; files and
 * packages first pass through content_uri, which turns a path in the private directory into a
 * provider address. The insets are asked of Java anew for each safe_area and scaled to window
 * pixels. watch ties the platform to the app's window, and android_parts builds it beside a token
 * store and a keyboard on the same bridge.
 */
#include "platform/android/android.h"

#include "platform/android/android_keyboard.h"
#include "platform/android/android_token_store.h"
#include "platform/android/java_bridge.h"
#include "platform/android/view_insets.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeDatabase>
#include <QUrl>
#include <QWidget>

namespace zarnel {

namespace {

const QString ACTION_VIEW = QStringLiteral("android.intent.action.VIEW");
const QString ACTION_UNKNOWN_APP_SOURCES =
    QStringLiteral("android.settings.MANAGE_UNKNOWN_APP_SOURCES");
const QString PACKAGE_MIME = QStringLiteral("application/vnd.android.package-archive");
const QString POST_NOTIFICATIONS = QStringLiteral("android.permission.POST_NOTIFICATIONS");
constexpr int FLAG_GRANT_READ_URI_PERMISSION = 0x00000001;
constexpr int FLAG_ACTIVITY_NEW_TASK = 0x10000000;

DeviceFacts phone_facts(JavaBridge& java) {
    DeviceFacts f;
    f.android = true;
    f.model = java.text_field(QStringLiteral("android/os/Build"), QStringLiteral("MODEL"));
    f.system_name = QStringLiteral("Android");
    f.system_version =
        java.text_field(QStringLiteral("android/os/Build$VERSION"), QStringLiteral("RELEASE"));
    return f;
}

} // namespace

// The bridge is kept by reference and must outlive this object. The SDK level is read once here,
// since it cannot change while the app runs.
AndroidPlatform::AndroidPlatform(JavaBridge& java, QObject* parent)
    : Platform(phone_facts(java), parent), java_(java),
      sdk_(java.int_field(QStringLiteral("android/os/Build$VERSION"), QStringLiteral("SDK_INT"))) {}

bool AndroidPlatform::open_url(const QUrl& url) {
    // An encoded URL is pure ASCII, so reading it as Latin-1 loses nothing.
    return start_activity(ACTION_VIEW, QString::fromLatin1(url.toEncoded()), {},
                          FLAG_ACTIVITY_NEW_TASK);
}

bool AndroidPlatform::open_file(const QString& path) {
    const std::optional<QString> uri = content_uri(path);
    return uri && view(*uri, QMimeDatabase().mimeTypeForFile(path).name());
}

bool AndroidPlatform::install_package(const QString& path) {
    const std::optional<QString> uri = content_uri(path);
    if (!uri) return false;
    // A failed call gives an empty optional, which never equals "yes", so it leads to the setting
    // too. True from that branch means the setting was opened, not the installer.
    if (java_.call(QStringLiteral("canInstallPackages")) != QLatin1String("yes")) {
        const QString package = java_.call(QStringLiteral("packageName")).value_or(QString());
        return start_activity(ACTION_UNKNOWN_APP_SOURCES, QStringLiteral("package:") + package, {},
                              FLAG_ACTIVITY_NEW_TASK);
    }
    return view(*uri, PACKAGE_MIME);
}

std::optional<QString> AndroidPlatform::content_uri(const QString& path) const {
    const std::optional<QString> files = java_.call(QStringLiteral("filesDir"));
    const std::optional<QString> package = java_.call(QStringLiteral("packageName"));
    if (!files || files->isEmpty() || !package || package->isEmpty()) return std::nullopt;
    const QString relative = QDir(*files).relativeFilePath(QFileInfo(path).absoluteFilePath());
    if (relative.isEmpty() || relative == QLatin1String(".") ||
        relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative))
        return std::nullopt;
    // Both values go in at one pass, so a percent sequence in the encoded path is not taken for a
    // place marker. Slashes stay unencoded to keep the path's segments.
    return QStringLiteral("content://%1.files/%2")
        .arg(*package, QString::fromLatin1(QUrl::toPercentEncoding(relative, "/")));
}

// The installer, or whatever app views the type, reads the file through the
// provider for as long as the permission the intent grants it lasts.
bool AndroidPlatform::view(const QString& uri, const QString& mime) {
    return start_activity(ACTION_VIEW, uri, mime,
                          FLAG_GRANT_READ_URI_PERMISSION | FLAG_ACTIVITY_NEW_TASK);
}

bool AndroidPlatform::start_activity(const QString& action, const QString& uri, const QString& mime,
                                     int flags) {
    // Any answer counts as success, even an empty text; only null or an exception in Java gives
    // false.
    return java_.call(QStringLiteral("startActivity"), {action, uri, mime, QString::number(flags)})
        .has_value();
}

std::optional<ViewInsets> AndroidPlatform::insets() const {
    const std::optional<QString> answer = java_.call(QStringLiteral("insets"));
    return answer ? ViewInsets::parse(answer->split(QLatin1Char(' '))) : std::nullopt;
}

QRect AndroidPlatform::safe_area() const {
    const std::optional<ViewInsets> in = insets();
    return in ? in->safe_area(qGuiApp->devicePixelRatio()) : QRect();
}

QString AndroidPlatform::clipboard_text() const {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

QString AndroidPlatform::push_token() {
    return java_.call(QStringLiteral("pushToken")).value_or(QString());
}

bool AndroidPlatform::notif_perm_granted() const {
    // Older systems have no such permission to ask about. From level 33 on, a call that fails
    // counts as not granted.
    if (sdk_ < NOTIF_PERM_SDK) return true;
    return java_.call(QStringLiteral("permissionGranted"), {POST_NOTIFICATIONS}) ==
           QLatin1String("yes");
}

void AndroidPlatform::request_notif_perm() {
    if (sdk_ >= NOTIF_PERM_SDK)
        java_.call(QStringLiteral("requestPermission"), {POST_NOTIFICATIONS});
}

// Java is told to watch the insets before they are first read below. A window that is no QWidget
// is still filtered, but not resized.
void AndroidPlatform::watch(QObject* window) {
    window->installEventFilter(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &Platform::follow_app_state);
    java_.call(QStringLiteral("watchInsets"));
    // The window will fill the app's view once shown; sized so already, what
    // is measured against it before then (the safe area) has its real size.
    auto* widget = qobject_cast<QWidget*>(window);
    const std::optional<ViewInsets> in = insets();
    // Unreadable insets or a view not yet laid out give an empty size, and the window then keeps
    // its own.
    const QSize size = in ? in->size(qGuiApp->devicePixelRatio()) : QSize();
    if (widget && !size.isEmpty()) widget->resize(size);
}

// The press of back reaches the window, which decides where back leads. The
// release is taken here: a back key that nothing in the app accepted goes
// back to the system, which would close the app.
bool AndroidPlatform::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Back) {
        event->accept();
        return true;
    }
    return Platform::eventFilter(watched, event);
}

// Fills only the null members, so a caller can put in its own part and keep it.
SystemParts android_parts(JavaBridge& java, SystemParts given, const QString& data_dir,
                          QObject* owner) {
    if (!given.platform) given.platform = new AndroidPlatform(java, owner);
    if (!given.tokens) given.tokens = new AndroidTokenStore(java, data_dir, owner);
    if (!given.keyboard) given.keyboard = new AndroidKeyboard(java, owner);
    return given;
}

} // namespace zarnel
