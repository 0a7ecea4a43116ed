#pragma once
// What the app plays through Qt Multimedia: the sound effects' voices and the
// intro's video. On the desktop this folder is a module of its own
// (libzarnel_media), loaded the first time a sound or an intro plays, so that
// a launch maps none of the media libraries (Qt Multimedia, the sound
// server's client and its codecs). It reaches the app only through these
// interfaces: it shares no object, signal or global with it.
#include "ui/sound_out.h"

#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace zarnel::media {

// One playback of a video file, its pictures drawn in view().
class VideoPlayer {
public:
    virtual ~VideoPlayer() = default;
    virtual void start(const QString& path) = 0;
    virtual void stop() = 0;
    // The widget that shows the pictures, a child of the parent given at its making.
    virtual QWidget* view() = 0;

    // Called on the interface thread: a picture of that size is on screen; the video
    // played to its end or cannot be played at all.
    std::function<void(QSize)> on_picture;
    std::function<void()> on_ended;
};

// The module's entry points, in one table.
struct Entry {
    // The system's default audio output; without a device it makes no voice.
    std::unique_ptr<ui::AudioOut> (*audio)();
    // A player whose view is a child of `parent`.
    std::unique_ptr<VideoPlayer> (*video)(QWidget* parent);
};

// The name the module exports its table under.
inline constexpr char ENTRY_SYMBOL[] = "zarnel_media_entry";

} // namespace zarnel::media

extern "C" const zarnel::media::Entry* zarnel_media_entry();
