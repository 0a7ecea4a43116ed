#include "shell/intro.h"

#include "logic/async.h"
#include "logic/clock.h"
#include "logic/download.h"
#include "logic/json.h"
#include "logic/net.h"
#include "logic/ogg.h"
#include "logic/session.h"
#include "logic/worker.h"
#include "shell/flow.h"
#include "shell/root.h"
#include "shell/update.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/images.h"
#include "ui/kit.h"
#include "ui/style.h"

#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace zarnel {

namespace {

constexpr qint64 MIN_VIDEO_BYTES = 2000;
// Waiting for a download of the same video that another task started.
constexpr int SAME_DOWNLOAD_STEPS = 900;
constexpr int SAME_DOWNLOAD_STEP_MS = 100;
constexpr int FADE_IN_MS = 250;
constexpr int SKIP_FADE_MS = 300;
constexpr int FADE_OUT_MS = 300;
constexpr int SKIP_SIDE_PAD = 34;
// The skip button: white text on 18 % white.
// The skip button: a translucent white pill over the video.
const ui::ButtonStyle SKIP{QColor(255, 255, 255, 46), Qt::white, {}, 76, 26, 38};

const QString MODE_OFF = QStringLiteral("off");
const QString MODE_ONCE = QStringLiteral("once");

void write_marker(const QString& video, const QByteArray& text) {
    QFile f(Intro::intro_bad_path(video));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(text);
}

// What one playback has come to. Every event that may end its wait says so.
class Playback : public QObject {
    Q_OBJECT
public:
    bool shown = false;   // a picture counted as shown
    bool over = false;    // played to its end, skipped, cut at the longest time
    bool gave_up = false; // no picture came in time
    bool faded = false;   // the fade-out is done

    void note() { emit changed(); }

signals:
    // Something changed: the playback looks again.
    void changed();
};

// The full-window black layer: it lets touches through until a picture
// shows, then takes them all. The video sits in a holder that keeps its
// aspect ratio and fits the window.
class IntroLayer final : public QWidget {
public:
    explicit IntroLayer(Root& root) : root_(root), holder_(new QWidget(this)) {
        setObjectName(QStringLiteral("intro"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* fx = new QGraphicsOpacityEffect(this);
        fx->setOpacity(0.0);
        setGraphicsEffect(fx);
        holder_->setObjectName(QStringLiteral("intro_holder"));
        auto* l = new QVBoxLayout(holder_);
        l->setContentsMargins(0, 0, 0, 0);
    }

    void hold(QWidget* view) {
        view->setParent(holder_);
        holder_->layout()->addWidget(view);
    }
    void set_aspect(double aspect) {
        aspect_ = aspect;
        place();
    }
    void take_touches() { setAttribute(Qt::WA_TransparentForMouseEvents, false); }
    void set_skip(QWidget* skip) {
        skip_ = skip;
        skip->hide();
        place();
    }
    // The skip button fades in once its delay is over and the layer itself
    // is in: two fades at once would nest their effects.
    void skip_due() {
        skip_due_ = true;
        reveal_skip();
    }
    void came_in() {
        in_ = true;
        // Without a skip button the layer is complete once it is in.
        if (!skip_) root_.complete(this, QStringLiteral("intro"));
        reveal_skip();
    }
    // The layer fades out as one picture, the button with it.
    void before_fade_out() {
        if (skip_) skip_->setGraphicsEffect(nullptr);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }
    void resizeEvent(QResizeEvent*) override { place(); }
    // Once it takes touches, none reaches the page beneath.
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}

private:
    void reveal_skip() {
        if (!skip_ || !skip_due_ || !in_ || skip_->isVisible()) return;
        skip_->show();
        ui::fade(skip_, 0.0, 1.0, SKIP_FADE_MS);
        root_.complete(this, QStringLiteral("intro"));
    }
    void place() {
        const QSize fitted =
            QSizeF(aspect_, 1.0).scaled(QSizeF(size()), Qt::KeepAspectRatio).toSize();
        QRect r(QPoint(0, 0), fitted);
        r.moveCenter(rect().center());
        holder_->setGeometry(r);
        if (!skip_) return;
        // The button's text with room either side, at least its own height.
        const QSize hint = skip_->sizeHint();
        const QSize s(hint.width() + 2 * ui::px(SKIP_SIDE_PAD),
                      std::max(hint.height(), skip_->minimumHeight()));
        const double bottom_units = 60 + ui::kit_of(this).safe_bottom();
        skip_->setGeometry(width() - ui::px(40) - s.width(),
                           height() - ui::px(bottom_units) - s.height(), s.width(), s.height());
    }

    Root& root_;
    QWidget* holder_;
    QPointer<QWidget> skip_;
    bool skip_due_ = false;
    bool in_ = false;
    double aspect_ = 16.0 / 9.0;
};

// The skip button, shown only after a delay; pressing it ends the playback.
void add_skip(IntroLayer* layer, Clock& clock, const std::shared_ptr<Playback>& run) {
    ui::Button* skip = ui::cbtn(
        layer, QStringLiteral("এড়িয়ে যান  ›"),
        [run] {
            run->over = true;
            run->note();
        },
        SKIP);
    skip->setObjectName(QStringLiteral("intro_skip"));
    layer->set_skip(skip);
    clock.after(INTRO_SKIP_DELAY_MS, layer, [layer] { layer->skip_due(); });
}

} // namespace

IntroConfig IntroConfig::of(const QJsonObject& pubc) {
    const QString key = QStringLiteral("intro");
    if (!json::has_rec(pubc, key)) return {};
    const QJsonObject r = json::rec(pubc, key);
    IntroConfig c;
    c.present = true;
    c.mode = json::str(r, QStringLiteral("mode"), c.mode);
    c.url = json::str(r, QStringLiteral("url"));
    c.v = json::integer(r, QStringLiteral("v"), 0);
    c.skip = json::flag(r, QStringLiteral("skip"), true);
    return c;
}

Intro::Intro(IntroParts parts, QObject* parent) : QObject(parent), p_(std::move(parts)) {}

bool Intro::intro_wanted() const {
    const IntroConfig c = IntroConfig::of(p_.session.pubc());
    if (!c.present || c.mode == MODE_OFF || c.url.isEmpty()) return false;
    if (c.mode == MODE_ONCE && p_.session.st.intro_seen == c.v) return false;
    return !QFile::exists(intro_bad_path(intro_path(c.url)));
}

QString Intro::intro_path(const QString& url) const {
    const quint32 h = ui::cache_hash(p_.session.full_url(url));
    return p_.session.file(QStringLiteral("intro_%1.ogv").arg(h));
}

QString Intro::intro_bad_path(const QString& path) {
    return path + QStringLiteral(".bad");
}

bool Intro::intro_ok_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() <= MIN_VIDEO_BYTES) return false;
    return f.read(4) == "OggS";
}

void Intro::intro_prefetch() {
    const IntroConfig c = IntroConfig::of(p_.session.pubc());
    if (!c.present || c.mode == MODE_OFF || c.url.isEmpty()) return;
    if (!intro_dl_.isEmpty()) return;
    detach(ensure_video(c.url));
}

void Intro::remove_old_videos() const {
    // Earlier videos and unfinished downloads; the markers stay.
    QDir dir(p_.session.run().data_dir);
    const QStringList names =
        dir.entryList({QStringLiteral("intro_*.ogv"), QStringLiteral("intro_*.part")},
                      QDir::Files | QDir::CaseSensitive);
    for (const QString& name : names)
        dir.remove(name);
}

QCoro::Task<QString> Intro::ensure_video(QString url) {
    // The video is the run's, past any sign-out.
    Flow flow = p_.flows.of_run(this);
    const QString path = intro_path(url);
    if (QFile::exists(path)) co_return path;
    if (intro_dl_ == path) {
        for (int i = 0; i < SAME_DOWNLOAD_STEPS && intro_dl_ == path; ++i)
            if (!co_await flow.sleep(SAME_DOWNLOAD_STEP_MS) || !flow.session()) co_return QString();
        co_return QFile::exists(path) ? path : QString();
    }
    intro_dl_ = path;
    remove_old_videos();
    const QString part = path + QStringLiteral(".part");
    auto* download = new FileDownload(p_.net, p_.clock, QUrl(p_.session.full_url(url)), part,
                                      INTRO_DOWNLOAD_MS, INTRO_CEILING_BYTES);
    if (!download->started()) {
        delete download;
        QFile::remove(part);
        intro_dl_.clear();
        co_return QString();
    }
    // The request holder owns the download: it ends on its own when the
    // asker is gone.
    QPointer<FileDownload> guard(download);
    if (download->running() &&
        (!co_await flow.until(download, &FileDownload::finished) || !flow.session()))
        co_return QString();
    const bool ok = guard && guard->succeeded();
    if (guard) guard->deleteLater();
    if (ok) {
        QFile::remove(path);
        QFile::rename(part, path);
    } else {
        QFile::remove(part);
    }
    if (!flow.session()) co_return QString();
    intro_dl_.clear();
    const bool there = ok && QFile::exists(path);
    co_return there ? path : QString();
}

QCoro::Task<> Intro::maybe_intro() {
    if (!intro_wanted() || p_.updater.upd_up()) co_return;
    const IntroConfig c = IntroConfig::of(p_.session.pubc());
    const QString path = intro_path(c.url);
    if (!QFile::exists(path)) {
        // Nothing plays at this launch; the video is there for the next one.
        detach(ensure_video(c.url));
        co_return;
    }
    Flow flow = p_.flows.of_run(this);
    const bool shown = co_await flow.wait(play_intro(path, c.skip));
    if (!flow.session() || !shown || c.mode != MODE_ONCE) co_return;
    p_.session.st.intro_seen = c.v;
    p_.session.save_cfg();
}

QCoro::Task<bool> Intro::play_intro(QString path, bool can_skip) {
    if (!intro_ok_file(path)) {
        write_marker(path, "bad");
        co_return false;
    }
    Flow flow = p_.flows.of_run(this);
    // A frame larger than a screen would take its size times the player's
    // buffers in memory at every launch: such a video is never played.
    auto reading = off_thread(
        *QThreadPool::globalInstance(), [path] { return check_ogg_video(path); }, this);
    const std::optional<OggCheck> frames = co_await flow.wait(std::move(reading));
    if (!flow.session() || !frames) co_return false;
    if (*frames != OggCheck::Fits) {
        write_marker(path, "bad");
        co_return false;
    }
    auto* layer = new IntroLayer(p_.root);
    IntroVideo* video = p_.video ? p_.video(layer) : nullptr;
    if (!video) {
        // Nothing here can play it; the file is not to blame, so it is not marked.
        delete layer;
        co_return false;
    }
    layer->hold(video->view());
    layer_ = layer;
    auto run = std::make_shared<Playback>();
    Clock& clock = p_.clock;
    connect(video, &IntroVideo::picture, this, [this, layer, run, can_skip](QSize size) {
        if (run->shown || size.width() <= 0 || size.height() <= 0) return;
        run->shown = true;
        layer->set_aspect(double(size.width()) / size.height());
        layer->take_touches();
        ui::fade(layer, 0.0, 1.0, FADE_IN_MS, [layer] { layer->came_in(); });
        if (can_skip) add_skip(layer, p_.clock, run);
        emit shown();
        run->note();
    });
    connect(video, &IntroVideo::ended, run.get(), [r = run.get()] {
        r->over = true;
        r->note();
    });
    clock.after(INTRO_FIRST_PICTURE_MS, layer, [run] {
        if (run->shown) return;
        run->gave_up = true;
        run->note();
    });
    clock.after(INTRO_LONGEST_MS, layer, [run] {
        run->over = true;
        run->note();
    });
    // The video has no words of its own: the dialog is the app's.
    layer->setAccessibleName(p_.session.appname());
    ui::modal(layer);
    p_.root.add_kept(layer);
    video->start(path);
    // The layer ends only with the window; its timers and its video with it,
    // and then this playback ends as well.
    const QPointer<IntroLayer> held(layer);
    connect(layer, &QObject::destroyed, run.get(), [r = run.get()] { r->note(); });
    while (!run->over && !run->gave_up)
        if (!co_await flow.until(run.get(), &Playback::changed) || !flow.session() || !held)
            co_return false;

    video->stop();
    if (run->shown) {
        layer->before_fade_out();
        ui::fade(layer, 1.0, 0.0, FADE_OUT_MS, [r = run.get()] {
            r->faded = true;
            r->note();
        });
        while (!run->faded)
            if (!co_await flow.until(run.get(), &Playback::changed) || !flow.session() || !held)
                co_return false;
    } else {
        write_marker(path, "no picture");
    }
    layer->hide();
    layer->deleteLater();
    layer_ = nullptr;
    co_return run->shown;
}

} // namespace zarnel

#include "intro.moc"
