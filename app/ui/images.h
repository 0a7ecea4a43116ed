#pragma once
// Remote images: decoding of downloaded bytes within a bound of work, the
// picture widget, and the loader `rimg` with its memory cache (bounded by the
// bytes it holds) and its disk cache in the private data directory. Pictures
// are decoded off the interface thread, at the size they are shown at.
#include <QCache>
#include <QColor>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QThreadPool>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Clock;
class Net;
class Session;
} // namespace zarnel

namespace zarnel::ui {

class Panel;

// Downloads stop past this size.
inline constexpr qint64 MAX_IMAGE_BYTES = 20 * 1024 * 1024;
// One GET may take this long in all.
inline constexpr int IMAGE_TIMEOUT_MS = 20000;
// Decoding limits: a small file announcing a huge picture is rejected before
// any pixel memory is taken.
inline constexpr int MAX_IMAGE_SIDE = 8192;
inline constexpr qint64 MAX_IMAGE_PIXELS = 4096LL * 4096;
// A progressive JPEG is decoded scan after scan, each over the whole
// picture: the encoders' own progressions use about ten.
inline constexpr int MAX_JPEG_SCANS = 64;
// The longest one picture may take to decode.
inline constexpr int MAX_DECODE_MS = 3000;
// The decoded pictures the memory cache may hold, in bytes.
inline constexpr qint64 IMAGE_CACHE_BYTES = 24 * 1024 * 1024;

// The work one decode may take; a picture past any of these is refused.
struct DecodeBounds {
    int side = MAX_IMAGE_SIDE;
    qint64 pixels = MAX_IMAGE_PIXELS;
    int jpeg_scans = MAX_JPEG_SCANS;
    int ms = MAX_DECODE_MS;
};

// How a picture fills its box: contained (aspect kept, centred) or covering
// (aspect kept, cropped).
enum class Fit { Contain, Cover };

// The size a picture of `source` pixels is decoded at to be shown in `box`
// (device pixels) with `fit`: as large as the box needs, never larger than
// the picture. An empty box keeps the picture's own size.
QSize shown_size(const QSize& source, const QSize& box, Fit fit);

// The name hash of the cache files (images "rc_<h>.bin", intro videos
// "intro_<h>.ogv"): 32-bit FNV-1a over the UTF-8 bytes of the text, written
// in decimal. Stable across runs and platforms.
quint32 cache_hash(const QString& text);

// The decoded image of PNG, JPEG or WebP bytes, or a null image. The first
// byte alone picks the decoder; 12 bytes or fewer are never tried, nor a
// picture past the bounds. Decoded at the size `box` shows it at (shown_size).
// Safe on any thread; slow for a large picture, so the app calls it on a
// worker.
QImage bytes_tex(const QByteArray& b, const QSize& box = {}, Fit fit = Fit::Contain,
                 const DecodeBounds& bounds = {});
// The same, with the picture's own size (before it was decoded smaller).
struct ShownPicture {
    QImage image;
    QSize natural;
};
ShownPicture decode_shown(const QByteArray& b, const QSize& box, Fit fit,
                          const DecodeBounds& bounds = {});

// A picture fitted into the widget: contained or covering, clipped to rounded
// corners, optionally tinted.
class Picture : public QWidget {
    Q_OBJECT
public:
    using Fit = ui::Fit;
    explicit Picture(QWidget* parent = nullptr, Fit fit = Fit::Contain);

    Fit fit() const { return fit_; }
    // An empty image shows nothing. `natural` is the picture's own size when
    // the image holds it smaller (decoded for its box).
    void set_image(const QImage& image, const QSize& natural = {});
    const QImage& image() const { return image_; }
    // The picture's own size, whatever size it is held at.
    QSize natural_size() const { return natural_.isValid() ? natural_ : image_.size(); }
    // Multiplies every pixel by `tint`, so a white glyph shows exactly in it.
    // An invalid colour shows the image's own colours.
    void set_tint(const QColor& tint);
    const QColor& tint() const { return tint_; }
    // Corner radius of the drawn picture, in canvas units (exact, no rule).
    void set_corner(int radius_units);
    // The largest box the widget is shown in, in canvas units, for a widget
    // whose size follows its layout: pictures are decoded for it.
    void set_box(const QSize& units) { box_units_ = units; }
    // The device pixels pictures are decoded for: the box, else the size the
    // widget was given; empty while neither is known (then pictures keep
    // their own size).
    QSize device_box() const;
    // The full URL that `rimg` last started for this widget; an answer for
    // any other URL arriving later is not shown.
    void set_source(const QString& full_url) { source_ = full_url; }
    const QString& source() const { return source_; }
    // The broken-picture state: the picture that came was refused (it does
    // not decode, or takes more than a picture may). The widget keeps what it
    // showed; a later image ends the state.
    void set_broken();
    bool broken() const { return broken_; }
    // Whether the widget has been shown at least once.
    bool shown_once() const { return shown_once_; }
    // Asked of `rimg` before the widget is in a window: `u` loads when the
    // widget is first shown (a later call replaces an earlier one).
    void load_when_shown(const QString& u) { pending_ = u; }

signals:
    void image_changed();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* e) override;

private:
    QPixmap rendered(const QSize& device_size) const;
    QString rendered_key(const QSize& device_size) const;

    Fit fit_;
    QImage image_;
    QSize natural_;
    QColor tint_;
    int corner_ = 0;
    QSize box_units_;
    QString source_;
    QString pending_;
    bool broken_ = false;
    bool shown_once_ = false;
    mutable QPixmap cached_;
    mutable QSize cached_size_;
};

// The image caches and the downloads. The app's root owns one and hands it
// to its window's kit (kit.h); tests give their windows their own.
class ImageStore : public QObject {
    Q_OBJECT
public:
    ImageStore(Session& session, Net& net, Clock& clock, QObject* parent = nullptr);
    ~ImageStore() override;

    // How a picture is wanted: for a box of device pixels (empty: at its own
    // size), contained or covering.
    struct Wanted {
        QSize box;
        Fit fit = Fit::Contain;
    };
    // What came of one load. A null image that is not refused: nothing came
    // (no answer, another status); the caller keeps what it showed.
    struct Loaded {
        QImage image;
        QSize natural;        // the picture's own size
        bool refused = false; // bytes came but are no picture within the bounds
    };

    Session& session() const { return session_; }
    // The disk-cache file of a full URL.
    QString disk_path(const QString& full_url) const;
    // From the memory cache at once; else a disk-cache file that decodes,
    // else a GET with the time-out and the size cap: only a completed answer
    // with status 200 whose body decodes counts, and it fills both caches. A
    // disk-cache file that is refused is removed. Decoding runs off the
    // interface thread; one GET per URL at a time, shared by every asker.
    QCoro::Task<Loaded> load(QString full_url, Wanted want);

private:
    struct Decoded {
        ShownPicture shown;
        bool refused = false;
    };
    // One GET and the check of what it brought (decoded as its first asker
    // wants it, and kept on disk when it decodes).
    struct Fetched {
        QByteArray bytes; // empty: nothing usable came
        QString key;      // the memory key `first` was decoded for
        Decoded first;
    };

    QCoro::Task<std::optional<QByteArray>> download(QString full_url);
    QCoro::Task<Fetched> fetched(QString full_url, Wanted want);
    QCoro::Task<Decoded> decoded(QString key, std::function<Decoded()> job);
    QCoro::Task<Loaded> from_network(QString full_url, Wanted want, bool refused_on_disk);
    void remember(const QString& key, const ShownPicture& shown);

    Session& session_;
    Net& net_;
    Clock& clock_;
    QCache<QString, ShownPicture> memory_;
    QHash<QString, QFuture<Fetched>> fetching_;
    QHash<QString, QFuture<Decoded>> decoding_;
    QThreadPool decoders_; // last: it waits for a running decode as the store ends
};

// Loads the image at `u` (site-relative or absolute) into `tr` through the
// image store of its window's kit: memory cache, disk cache, then download,
// at the size `tr` shows it at. Finishes when the image has been set or the
// attempt has ended. Failures are silent: `tr` keeps what it showed, and a
// refused picture puts it in the broken-picture state. A widget that is not
// in a window yet loads when it is first shown.
QCoro::Task<> rimg(Picture* tr, QString u);

// A sz × sz box of `bg`, corner radius `rad` by the radius rule: the image at
// `url` covering it, clipped to the shape, or when `url` is empty `letter` in
// bold at design size `lsz` in `fg`, centred.
Panel* avatar_box(int sz, int rad, const QString& url, const QString& letter, int lsz,
                  const QColor& bg, const QColor& fg);

} // namespace zarnel::ui
