#include "logic/sound_synth.h"

#include <QtMath>
#include <algorithm>
#include <cmath>

namespace zarnel {

namespace {

// Each note opens with a short linear attack, so that it starts without a click.
constexpr double ATTACK_S = 0.008;
// The decay reaches e^-DECAY at the note's end.
constexpr double DECAY = 4.0;
constexpr double HARMONIC = 0.08;
constexpr double FULL_SCALE = 30000.0;

void append_sample(QByteArray& out, double value) {
    // The conversion truncates towards zero; the clamp keeps it in range.
    const auto s = static_cast<qint16>(std::clamp(value, -1.0, 1.0) * FULL_SCALE);
    const auto bits = static_cast<quint16>(s);
    out.append(static_cast<char>(bits & 0xFF));
    out.append(static_cast<char>(bits >> 8));
}

void append_note(QByteArray& out, const Note& note, double volume) {
    const int n = static_cast<int>(SOUND_RATE * note.seconds);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / SOUND_RATE;
        const double envelope = std::min(1.0, t / ATTACK_S) * std::exp(-t * DECAY / note.seconds);
        const double tone =
            std::sin(2 * M_PI * note.hz * t) + HARMONIC * std::sin(2 * M_PI * 2 * note.hz * t);
        append_sample(out, tone * envelope * volume);
    }
}

} // namespace

SoundRecipe sound_recipe(const QString& name) {
    if (name == QLatin1String("nav")) return {{{880, 0.045}}, 0.16};
    if (name == QLatin1String("ok")) return {{{784, 0.07}, {1175, 0.16}}, 0.2};
    if (name == QLatin1String("err")) return {{{196, 0.14}}, 0.22};
    if (name == QLatin1String("pop")) return {{{700, 0.06}}, 0.17};
    return {{{1250, 0.035}}, 0.17};
}

QByteArray snd_make(const QString& name) {
    const SoundRecipe recipe = sound_recipe(name);
    QByteArray out;
    for (const Note& note : recipe.notes)
        append_note(out, note, recipe.volume);
    return out;
}

} // namespace zarnel
