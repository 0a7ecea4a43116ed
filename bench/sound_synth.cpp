// The sound effects: the synthesis of every sound of the table, each against
// a plain sine of the same length computed in the same run (one sine and one
// sample store per sample, the least a synthesised note costs), and the
// sound cache: a run of presses, tabs and toasts through the real player,
// counting how many sounds it synthesised. Prints figures; not part of ctest.
#include "logic/sound_synth.h"

#include "logic/session.h"
#include "platform/token_store.h"
#include "ui/sound.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace zarnel;

namespace {

constexpr int REPEATS = 301;

template <typename Fn> double median_us(Fn fn) {
    std::vector<double> t;
    t.reserve(REPEATS);
    for (int i = 0; i < REPEATS; ++i) {
        QElapsedTimer clock;
        clock.start();
        fn();
        t.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    std::nth_element(t.begin(), t.begin() + REPEATS / 2, t.end());
    return t[REPEATS / 2];
}

// The floor: a bare 16-bit sine of `samples` samples.
QByteArray plain_sine(int samples) {
    QByteArray out(2 * samples, Qt::Uninitialized);
    auto* p = reinterpret_cast<qint16*>(out.data());
    for (int i = 0; i < samples; ++i)
        p[i] = qint16(30000 * std::sin(2 * M_PI * 1000.0 * i / SOUND_RATE));
    return out;
}

// Voices that take every sound and play none.
class SilentVoice final : public ui::Voice {
public:
    bool playing() const override { return false; }
    void play(const QByteArray& pcm, double) override { bytes += pcm.size(); }
    qint64 bytes = 0;
};
class SilentAudio final : public ui::AudioOut {
public:
    std::unique_ptr<ui::Voice> make_voice() override { return std::make_unique<SilentVoice>(); }
};

void synthesis() {
    std::printf("%-6s %8s %12s %12s %8s\n", "sound", "samples", "snd_make us", "floor us", "ratio");
    for (const QString& name : {QStringLiteral("tap"), QStringLiteral("nav"), QStringLiteral("ok"),
                                QStringLiteral("err"), QStringLiteral("pop")}) {
        const int samples = int(snd_make(name).size() / 2);
        volatile qint64 sink = 0;
        const double made = median_us([&] { sink = sink + snd_make(name).size(); });
        const double floor = median_us([&] { sink = sink + plain_sine(samples).size(); });
        std::printf("%-6s %8d %12.1f %12.1f %8.2f\n", qPrintable(name), samples, made, floor,
                    made / floor);
    }
}

void cache() {
    QTemporaryDir dir;
    MemoryTokenStore tokens;
    Session session(RunConfig{{}, {}, dir.path(), {}}, tokens);
    SilentAudio audio;
    ui::SoundPlayer player(session, audio);
    // A busy session's worth of sounds: mostly clicks, then tabs, toasts, codes.
    const QStringList names{"tap", "tap", "nav", "tap", "ok", "tap", "err", "pop", "nav", "tap"};
    constexpr int PLAYS = 10000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < PLAYS; ++i)
        player.sfx(names[i % names.size()]);
    const double all_us = double(clock.nsecsElapsed()) / 1000.0;
    std::printf("\ncache: %d plays of %d names, %d syntheses (one per name), %.2f us a play on "
                "average (first plays included)\n",
                PLAYS, 5, player.syntheses(), all_us / PLAYS);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    synthesis();
    cache();
    return 0;
}
