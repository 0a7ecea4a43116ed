// The intro's player: QMediaPlayer decodes into a QVideoSink, and the frames
// are painted by hand, so no video widget module is needed.
#include "media/players.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPainter>
#include <QPointer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QWidget>

namespace zarnel::media {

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

class MediaVideoPlayer final : public VideoPlayer {
public:
    explicit MediaVideoPlayer(QWidget* parent) : view_(new VideoView(parent)) {
        player_.setVideoSink(&sink_);
        // Without a device the video plays silent; an audio output there
        // would stop it with an error.
        if (!QMediaDevices::defaultAudioOutput().isNull()) {
            audio_ = std::make_unique<QAudioOutput>();
            player_.setAudioOutput(audio_.get());
        }
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_,
                         [this](const QVideoFrame& f) {
                             // The last picture stays up while the layer fades out.
                             if (!f.isValid() || !view_) return;
                             view_->set_frame(f);
                             if (on_picture) on_picture(f.size());
                         });
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_,
                         [this](QMediaPlayer::MediaStatus s) {
                             if (s == QMediaPlayer::EndOfMedia || s == QMediaPlayer::InvalidMedia)
                                 ended();
                         });
        QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_, [this] { ended(); });
    }

    ~MediaVideoPlayer() override {
        // Nothing the player says while it shuts down reaches the playback.
        player_.disconnect();
        sink_.disconnect();
        player_.stop();
    }

    void start(const QString& path) override {
        player_.setSource(QUrl::fromLocalFile(path));
        player_.play();
    }
    void stop() override { player_.stop(); }
    QWidget* view() override { return view_; }

private:
    void ended() {
        if (on_ended) on_ended();
    }

    // The player plays and draws into these: declared before it, they outlive it.
    std::unique_ptr<QAudioOutput> audio_;
    QVideoSink sink_;
    QMediaPlayer player_;
    QPointer<VideoView> view_;
};

} // namespace

std::unique_ptr<VideoPlayer> video_player(QWidget* parent) {
    return std::make_unique<MediaVideoPlayer>(parent);
}

} // namespace zarnel::media
