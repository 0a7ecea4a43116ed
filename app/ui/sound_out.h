#pragma once
// Where the sound effects are played: an audio output and its voices. Only
// these two interfaces, so that the media module that plays them through the
// system's audio needs nothing else of the kit.
#include <QByteArray>
#include <memory>

namespace zarnel::ui {

// One player of the pool.
class Voice {
public:
    virtual ~Voice() = default;
    virtual bool playing() const = 0;
    // Plays `pcm` (mono 16-bit at SOUND_RATE) from its start at `gain` (linear),
    // cutting off whatever this voice played.
    virtual void play(const QByteArray& pcm, double gain) = 0;
};

// Where voices come from.
class AudioOut {
public:
    virtual ~AudioOut() = default;
    // A new voice, or null when there is no device to play on.
    virtual std::unique_ptr<Voice> make_voice() = 0;
};

} // namespace zarnel::ui
