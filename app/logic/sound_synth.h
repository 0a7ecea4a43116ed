#pragma once
// The app's sound effects, synthesised from a small table of notes, so that no
// sound file is packaged. A sound is mono, 16-bit signed little-endian PCM at
// SOUND_RATE samples per second.
#include <QByteArray>
#include <QList>
#include <QString>

namespace zarnel {

inline constexpr int SOUND_RATE = 22050;

// A sine tone with a little second harmonic.
struct Note {
    double hz;
    double seconds;
};

// Notes played one after the other, at one volume for the whole sound.
struct SoundRecipe {
    QList<Note> notes;
    double volume;
};

// The recipe of `name`: "nav", "ok", "err" and "pop" have their own; any other
// name is the button click.
SoundRecipe sound_recipe(const QString& name);

// The samples of `name`, as PCM bytes.
QByteArray snd_make(const QString& name);

} // namespace zarnel
