/*
 * Plays named sounds from a cache of synthesised samples. A request first passes the mute check,
 * then fetches its samples, then takes a voice from a pool that grows only when every voice in it
 * is busy.
 */
#include "ui/sound.h"

#include "logic/session.h"
#include "logic/sound_synth.h"

#include <cmath>

namespace zarnel::ui {

int pick_voice(const std::vector<bool>& playing, int max) {
    for (std::size_t i = 0; i < playing.size(); ++i)
        if (!playing[i]) return int(i);
    if (int(playing.size()) < max) return int(playing.size());
    return 0;
}

SoundPlayer::SoundPlayer(const Session& session, AudioOut& out) : session_(session), out_(out) {}

SoundPlayer::~SoundPlayer() = default;

bool SoundPlayer::sound_on() const {
    return session_.st.snd_user && session_.snd_pub();
}

void SoundPlayer::sfx(const QString& nm) {
    if (nm == QLatin1String("none") || !sound_on()) return;
    const QByteArray& pcm = sound(nm);
    // The gain turns decibels into a linear factor: -4 dB gives 10^(-0.2), about 0.63.
    if (Voice* v = voice_for_next()) v->play(pcm, std::pow(10.0, VOICE_DB / 20.0));
}

const QByteArray& SoundPlayer::sound(const QString& nm) {
    auto it = cache_.find(nm);
    if (it == cache_.end()) {
        it = cache_.insert(nm, snd_make(nm));
        ++syntheses_;
    }
    return *it;
}

Voice* SoundPlayer::voice_for_next() {
    std::vector<bool> playing;
    playing.reserve(voices_.size());
    for (const auto& v : voices_)
        playing.push_back(v->playing());
    const int i = pick_voice(playing);
    // An index equal to the pool's size asks for a new voice; a smaller one reuses a voice,
    // cutting it off if it still plays.
    if (i < int(voices_.size())) return voices_[std::size_t(i)].get();
    std::unique_ptr<Voice> fresh = out_.make_voice();
    if (!fresh) return nullptr; // no device: nothing plays, nothing fails
    voices_.push_back(std::move(fresh));
    return voices_.back().get();
}

} // namespace zarnel::ui
