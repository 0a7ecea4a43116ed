#pragma once
// What the app needs from the operating system. Phones and the desktop each
// have their implementation; tests set the facts to walk the phone-only paths.
#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>
#include <Qt>

namespace zarnel {

struct DeviceFacts {
    QString model;          // "Pixel 7", "ThinkPad X1"
    QString system_name;    // "Android", "Debian GNU/Linux"
    QString system_version; // "14", "12"
    bool android = false;
};

// Reads the facts of the desktop machine the app runs on (a phone reads its
// own through its side of the platform).
DeviceFacts read_device_facts();

// The device name sent with every request: model, " / ", system and version.
QString device_name(const DeviceFacts& f);

class KeyboardSource;
class TokenStore;

class Platform : public QObject {
    Q_OBJECT
public:
    // The facts of the machine the app runs on (read_device_facts()).
    explicit Platform(QObject* parent = nullptr);
    const DeviceFacts& facts() const { return facts_; }
    void set_facts(const DeviceFacts& f) { facts_ = f; }
    bool is_android() const { return facts_.android; }

    // Opens a URL with the system's handler (browser, other apps).
    virtual bool open_url(const QUrl& url) = 0;
    // Opens a local file with the system (on phones: the package installer).
    virtual bool open_file(const QString& path) = 0;
    // The display's safe area in window pixels (what cut-outs and system bars
    // leave free), or an empty rectangle when the display has no such insets.
    virtual QRect safe_area() const { return {}; }
    // The text on the system clipboard; empty where there is none.
    virtual QString clipboard_text() const { return {}; }
    // Leaves the app (the second press of back where back leads nowhere).
    virtual void quit();
    // Follows the app's window: its system back button and its going to the
    // background and coming back.
    virtual void watch(QObject* window) { Q_UNUSED(window); }

    // The device's current push token from the system's push plug-in; empty
    // while there is none, and always where the system has no plug-in.
    virtual QString push_token() { return {}; }
    // Whether the app may post system notifications. Systems that ask for no
    // such permission grant it.
    virtual bool notif_perm_granted() const { return true; }
    // Asks the system for the notification permission; the system shows its
    // own dialog and the answer is not awaited.
    virtual void request_notif_perm() {}
    // Hands a downloaded package to the system's installer; false when the
    // system refused it or cannot install packages at all.
    virtual bool install_package(const QString& path) {
        Q_UNUSED(path);
        return false;
    }

public slots:
    // The system's word on the app's state: suspended or hidden is the
    // background, active the front; inactive (a system dialog on top) is
    // neither.
    void follow_app_state(Qt::ApplicationState state);

signals:
    // The app went to the background, and came back to the front.
    void went_background();
    void came_back();

protected:
    Platform(DeviceFacts facts, QObject* parent);
    // Signals the change, once per change.
    void set_background(bool background);

private:
    DeviceFacts facts_;
    bool in_background_ = false;
};

// What each side of the platform gives the app: the system's services, the
// key store of the session token and the on-screen keyboard. A side builds
// the parts it is not given.
struct SystemParts {
    Platform* platform = nullptr;
    TokenStore* tokens = nullptr;
    KeyboardSource* keyboard = nullptr;
};

} // namespace zarnel
