#pragma once
// The sound effects: each named sound is synthesised once (logic/sound_synth.h)
// and replayed from memory through a small pool of voices. The pool belongs to
// the sound system, not to any page, so no rebuild of the frame cuts one off.
// Either switch, the member's (`snd_user`) or the server's (`snd_pub`),
// silences everything.
#include "ui/kit.h"
#include "ui/sound_out.h"

#include <QByteArray>
#include <QHash>
#include <memory>
#include <vector>

namespace zarnel {
class Session;
}

namespace zarnel::ui {

inline constexpr int MAX_VOICES = 5;
// Every voice plays a little below full scale.
inline constexpr double VOICE_DB = -4.0;

// Which voice plays the next sound, given which voices of the pool play now:
// the first one that is idle; when all play and there is room, a new one
// (the index one past the pool); otherwise the first one created.
int pick_voice(const std::vector<bool>& playing, int max = MAX_VOICES);

class SoundPlayer final : public Sound {
public:
    // `out` outlives the player.
    SoundPlayer(const Session& session, AudioOut& out);
    ~SoundPlayer() override;

    void play(const QString& name) override { sfx(name); }
    // Plays `nm` and returns at once; "none" is silence.
    void sfx(const QString& nm);
    bool sound_on() const;
    int voice_count() const { return int(voices_.size()); }
    // How many sounds were synthesised so far: one per name played.
    int syntheses() const { return syntheses_; }

private:
    const QByteArray& sound(const QString& nm);
    Voice* voice_for_next();

    const Session& session_;
    AudioOut& out_;
    QHash<QString, QByteArray> cache_;
    std::vector<std::unique_ptr<Voice>> voices_;
    int syntheses_ = 0;
};

} // namespace zarnel::ui
