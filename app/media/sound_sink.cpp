// The sound effects' voices on the system's audio output.
#include "logic/sound_synth.h"
#include "media/players.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace zarnel::media {

namespace {

QAudioFormat sound_format() {
    QAudioFormat f;
    f.setSampleRate(SOUND_RATE);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}

// A sink of the device reading one sound from memory.
class SinkVoice final : public ui::Voice {
public:
    explicit SinkVoice(const QAudioDevice& device) : sink_(device, sound_format()) {}

    bool playing() const override { return sink_.state() == QAudio::ActiveState; }

    void play(const QByteArray& pcm, double gain) override {
        // Dropping what is still queued first lets the stop end at once.
        sink_.reset();
        sink_.stop();
        buffer_.close();
        buffer_.setData(pcm);
        buffer_.open(QIODevice::ReadOnly);
        sink_.setVolume(gain);
        sink_.start(&buffer_);
    }

private:
    QBuffer buffer_; // read by the sink: declared first, so it outlives it
    QAudioSink sink_;
};

class SystemAudio final : public ui::AudioOut {
public:
    std::unique_ptr<ui::Voice> make_voice() override {
        // Asked anew each time: a device plugged in later is found.
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(sound_format())) return nullptr;
        return std::make_unique<SinkVoice>(device);
    }
};

} // namespace

std::unique_ptr<ui::AudioOut> system_audio() {
    return std::make_unique<SystemAudio>();
}

} // namespace zarnel::media
