#pragma once
// Remote images: decoding of downloaded bytes, the picture widget, and the
// loader `rimg` with its memory cache and its disk cache in the private data
// directory. Nothing is ever evicted.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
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

// The name hash of the cache files (images "rc_<h>.bin", intro videos
// "intro_<h>.ogv"): 32-bit FNV-1a over the UTF-8 bytes of the text, written
// in decimal. Stable across runs and platforms.
quint32 cache_hash(const QString& text);

// The decoded image of PNG, JPEG or WebP bytes, or a null image. The first
// byte alone picks the decoder; 12 bytes or fewer are never tried.
QImage bytes_tex(const QByteArray& b);

// A picture fitted into the widget: contained (aspect kept, centred) or
// covering (cropped), clipped to rounded corners, optionally tinted.
class Picture : public QWidget {
    Q_OBJECT
public:
    enum class Fit { Contain, Cover };
    explicit Picture(QWidget* parent = nullptr, Fit fit = Fit::Contain);

    // An empty image shows nothing.
    void set_image(const QImage& image);
    const QImage& image() const { return image_; }
    // Multiplies every pixel by `tint`, so a white glyph shows exactly in it.
    // An invalid colour shows the image's own colours.
    void set_tint(const QColor& tint);
    const QColor& tint() const { return tint_; }
    // Corner radius of the drawn picture, in canvas units (exact, no rule).
    void set_corner(int radius_units);
    // The full URL that `rimg` last started for this widget; an answer for
    // any other URL arriving later is not shown.
    void set_source(const QString& full_url) { source_ = full_url; }
    const QString& source() const { return source_; }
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

    Fit fit_;
    QImage image_;
    QColor tint_;
    int corner_ = 0;
    QString source_;
    QString pending_;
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

    Session& session() const { return session_; }
    // The disk-cache file of a full URL.
    QString disk_path(const QString& full_url) const;
    // From the memory cache, else from a disk-cache file that decodes (then
    // remembered); a null image otherwise.
    QImage cached(const QString& full_url);
    // GET with the time-out and the size cap. Only a completed answer with
    // status 200 whose body decodes counts: it fills both caches. Anything
    // else gives a null image and caches nothing.
    QCoro::Task<QImage> download(QString full_url);

private:
    Session& session_;
    Net& net_;
    Clock& clock_;
    QHash<QString, QImage> memory_;
};

// Loads the image at `u` (site-relative or absolute) into `tr` through the
// image store of its window's kit: memory cache, disk cache, then download.
// Finishes when the image has been set or the attempt has ended. Failures are
// silent: `tr` keeps what it showed. A widget that is not in a window yet
// loads when it is first shown.
QCoro::Task<> rimg(Picture* tr, QString u);

// A sz × sz box of `bg`, corner radius `rad` by the radius rule: the image at
// `url` covering it, clipped to the shape, or when `url` is empty `letter` in
// bold at design size `lsz` in `fg`, centred.
Panel* avatar_box(int sz, int rad, const QString& url, const QString& letter, int lsz,
                  const QColor& bg, const QColor& fg);

} // namespace zarnel::ui
