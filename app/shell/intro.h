#pragma once
// The operator's intro video. The configuration names it (`pubc` `intro`); it
// is downloaded in the background into the private data directory the first
// time a configuration names it, and played full screen at a later launch,
// between the splash and the first screen. A file that cannot be played is
// marked and never tried again.
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace zarnel {

class Clock;
class Flows;
class Net;
class Root;
class Session;
class Updater;

inline constexpr int INTRO_DOWNLOAD_MS = 120000;
inline constexpr int INTRO_FIRST_PICTURE_MS = 6000;
inline constexpr int INTRO_LONGEST_MS = 60000;
inline constexpr int INTRO_SKIP_DELAY_MS = 2000;

// The `intro` record of a configuration, read defensively.
struct IntroConfig {
    bool present = false;                    // the configuration has an intro record
    QString mode = QStringLiteral("always"); // "off", "once", or at every launch
    QString url;                             // a full URL or a site path; "" for none
    qint64 v = 0;                            // the version, for mode "once"
    bool skip = true;                        // a skip button is offered

    static IntroConfig of(const QJsonObject& pubc);
};

// Plays one video file and reports its pictures and its end. The app's comes
// from its media module; tests hand in their own.
class IntroVideo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(const QString& path) = 0;
    virtual void stop() = 0;
    // The widget that shows the pictures; the layer sizes it.
    virtual QWidget* view() = 0;

signals:
    // A picture of `size` is on screen (every picture, not only the first).
    void picture(QSize size);
    // The video played to its end, or cannot be played at all.
    void ended();
};

// Makes the player of one playback, a child of `layer`; null when this system
// has no player.
using IntroVideoMaker = std::function<IntroVideo*(QWidget* layer)>;

struct IntroParts {
    Session& session;
    Net& net; // the request holder: it owns the downloads
    Clock& clock;
    Root& root;
    Updater& updater;
    Flows& flows;
    IntroVideoMaker video = {}; // none: no intro plays
};

class Intro : public QObject {
    Q_OBJECT
public:
    explicit Intro(IntroParts parts, QObject* parent = nullptr);

    // Whether an intro should be offered now.
    bool intro_wanted() const;
    // The local path of the video of `url`.
    QString intro_path(const QString& url) const;
    // The marker of a video that cannot be played: "bad" (it failed the file
    // check) or "no picture" (none came in time). Never deleted.
    static QString intro_bad_path(const QString& path);
    // The file exists, is longer than 2000 bytes and starts with "OggS".
    static bool intro_ok_file(const QString& path);

    // Starts the download in the background when the configuration names a
    // video and none is being downloaded; returns at once.
    void intro_prefetch();
    // The video's path once it is downloaded, or "" when it is not there.
    QCoro::Task<QString> ensure_video(QString url);
    // Offers the intro; the launch waits for it.
    QCoro::Task<> maybe_intro();
    // Plays the video; true when a picture was shown.
    QCoro::Task<bool> play_intro(QString path, bool can_skip);

    // The path being downloaded, "" when none.
    const QString& downloading() const { return intro_dl_; }
    bool playing() const { return layer_ != nullptr; }

signals:
    // The playing intro showed its first picture.
    void shown();

private:
    void remove_old_videos() const;

    IntroParts p_;
    QString intro_dl_;
    QPointer<QWidget> layer_;
};

} // namespace zarnel
