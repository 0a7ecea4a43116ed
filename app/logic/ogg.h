#pragma once
// What an Ogg file says about its streams before anything plays it: the
// frame size of its video, read from the stream headers.
#include <QString>

namespace zarnel {

// The largest frame an intro video may have: a phone's full screen.
inline constexpr qint64 VIDEO_MAX_FRAME_PIXELS = 1920LL * 1088;
inline constexpr int VIDEO_MAX_FRAME_SIDE = 4096;

enum class OggCheck {
    Fits,     // every video stream is Theora with a frame within the bounds
    TooLarge, // a Theora stream's frame is larger
    Unknown,  // not readable as Ogg, or a stream of a kind this check cannot size
};

// Reads the header page of every stream of the Ogg file at `path` (chained
// ones too, wherever a valid page starts); sound and index streams pass.
// Reads the whole file: call it off the interface thread.
OggCheck check_ogg_video(const QString& path);

} // namespace zarnel
