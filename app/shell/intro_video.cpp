// The intro's player on QtMultimedia: QMediaPlayer decodes into a QVideoSink,
// and the frames are painted by hand, so no video widget module is needed.
#include "shell/intro.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

namespace zarnel {

namespace {

class VideoView final : public QWidget {
public:
    explicit VideoView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("intro_video"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void set_frame(const QVideoFrame& frame) {
        frame_ = frame;
        update();
    }
    const QVideoFrame& frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (!frame_.isValid()) {
            p.fillRect(rect(), Qt::black);
            return;
        }
        // The holder already has the video's shape.
        QVideoFrame::PaintOptions options;
        options.backgroundColor = Qt::black;
        options.aspectRatioMode = Qt::IgnoreAspectRatio;
        frame_.paint(&p, rect(), options);
    }

private:
    QVideoFrame frame_;
};

class MediaIntroVideo final : public IntroVideo {
public:
    explicit MediaIntroVideo(QWidget* layer) : IntroVideo(layer), view_(new VideoView(layer)) {
        player_.setVideoSink(&sink_);
        // Without a device the video plays silent; an audio output there
        // would stop it with an error.
        if (!QMediaDevices::defaultAudioOutput().isNull()) {
            audio_ = new QAudioOutput(this);
            player_.setAudioOutput(audio_);
        }
        connect(&sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) {
            // The last picture stays up while the layer fades out.
            if (!f.isValid() || !view_) return;
            view_->set_frame(f);
            emit picture(f.size());
        });
        connect(&player_, &QMediaPlayer::mediaStatusChanged, this,
                [this](QMediaPlayer::MediaStatus s) {
                    if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
                        emit ended();
                });
        connect(&player_, &QMediaPlayer::errorOccurred, this, [this] { emit ended(); });
    }

    ~MediaIntroVideo() override {
        // Nothing the player says while it shuts down reaches the playback.
        player_.disconnect(this);
        sink_.disconnect(this);
        player_.stop();
    }

    void start(const QString& path) override {
        player_.setSource(QUrl::fromLocalFile(path));
        player_.play();
    }
    void stop() override { player_.stop(); }
    QWidget* view() override { return view_; }

private:
    QVideoSink sink_; // the player draws into it, so it goes after the player
    QMediaPlayer player_;
    QAudioOutput* audio_ = nullptr;
    QPointer<VideoView> view_;
};

} // namespace

IntroVideo* media_intro_video(QWidget* layer) {
    return new MediaIntroVideo(layer);
}

} // namespace zarnel
