#pragma once
// What the app needs from the operating system. Phones and the desktop each
// have their implementation; tests set the facts to walk the phone-only paths.
#include <QObject>
#include <QRect>
#include <QString>
#include <QUrl>

namespace zarnel {

struct DeviceFacts {
    QString model;          // "Pixel 7", "ThinkPad X1"
    QString system_name;    // "Android", "Debian GNU/Linux"
    QString system_version; // "14", "12"
    bool android = false;
};

// Reads the facts of the machine the app runs on.
DeviceFacts read_device_facts();

// The device name sent with every request: model, " / ", system and version.
QString device_name(const DeviceFacts& f);

class Platform : public QObject {
    Q_OBJECT
public:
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

signals:
    // The app went to the background, and came back to the front.
    void went_background();
    void came_back();

private:
    DeviceFacts facts_;
};

} // namespace zarnel
