#include "ui/images.h"

#include "logic/async.h"
#include "logic/clock.h"
#include "logic/download.h"
#include "logic/net.h"
#include "logic/session.h"
#include "logic/settings.h"
#include "logic/worker.h"
#include "platform/wait.h"
#include "ui/access.h"
#include "ui/box.h"
#include "ui/builders.h"
#include "ui/kit.h"
#include "ui/style.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QPromise>
#include <QVBoxLayout>
#include <optional>

namespace zarnel::ui {

namespace {

// Enough for the largest picture the size check lets through, decoded at
// 8 bytes a pixel (16-bit PNGs), in MiB.
constexpr int DECODE_LIMIT_MIB = int(MAX_IMAGE_PIXELS * 8 / (1024 * 1024));

const char* decoder_for(char first_byte) {
    switch (static_cast<unsigned char>(first_byte)) {
    case 137:
        return "png";
    case 255:
        return "jpeg";
    case 82:
        return "webp";
    default:
        return nullptr;
    }
}

bool acceptable_size(const QSize& s, const DecodeBounds& bounds) {
    return s.isValid() && !s.isEmpty() && s.width() <= bounds.side && s.height() <= bounds.side &&
           qint64(s.width()) * s.height() <= bounds.pixels;
}

unsigned byte_at(const QByteArray& b, qsizetype i) {
    return static_cast<unsigned char>(b.at(i));
}

// Markers that stand alone, without a length: TEM and the restarts.
bool lone_marker(unsigned m) {
    return m == 0x01 || (m >= 0xD0 && m <= 0xD7);
}

// Where the entropy-coded data that starts at `i` ends: at the next marker
// (0xFF followed by neither a stuffed 0x00 nor a restart).
qsizetype after_entropy_data(const QByteArray& b, qsizetype i) {
    while (i + 1 < b.size()) {
        if (byte_at(b, i) != 0xFF) {
            ++i;
            continue;
        }
        const unsigned next = byte_at(b, i + 1);
        if (next == 0x00 || lone_marker(next))
            i += 2;
        else if (next == 0xFF)
            ++i;
        else
            return i;
    }
    return b.size();
}

// The scans (SOS markers) of a JPEG up to its end, as its decoder walks them.
int jpeg_scans(const QByteArray& b) {
    constexpr unsigned SOS = 0xDA, EOI = 0xD9;
    int scans = 0;
    qsizetype i = 2; // after SOI
    while (i + 3 < b.size()) {
        if (byte_at(b, i) != 0xFF) {
            ++i; // stray bytes between segments are skipped, as the decoder does
            continue;
        }
        const unsigned marker = byte_at(b, i + 1);
        if (marker == 0xFF || marker == 0x00 || lone_marker(marker)) {
            i += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == EOI) break;
        const qsizetype length = qsizetype(byte_at(b, i + 2) << 8 | byte_at(b, i + 3));
        i += 2 + length;
        if (marker == SOS) {
            ++scans;
            i = after_entropy_data(b, i);
        }
    }
    return scans;
}

// The bytes of a picture as the decoder reads them, in pieces: past its time
// the device runs dry, so a decode that takes too long ends within a piece.
class TimedBytes final : public QBuffer {
public:
    TimedBytes(const QByteArray& bytes, int ms) : ms_(ms) {
        setData(bytes);
        open(QIODevice::ReadOnly);
        clock_.start();
    }
    bool late() const { return clock_.elapsed() > ms_; }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (late()) return -1;
        return QBuffer::readData(data, max);
    }

private:
    QElapsedTimer clock_;
    int ms_;
};

// Exact multiply in premultiplied space: colour × tint, alpha × tint alpha.
QImage tinted(const QImage& src, const QColor& tint) {
    QImage out = src.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const uint tr = tint.red(), tg = tint.green(), tb = tint.blue(), ta = tint.alpha();
    const auto mul = [](uint v, uint f) { return (v * f + 127) / 255; };
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb p = line[x];
            line[x] = qRgba(mul(mul(qRed(p), tr), ta), mul(mul(qGreen(p), tg), ta),
                            mul(mul(qBlue(p), tb), ta), mul(qAlpha(p), ta));
        }
    }
    return out;
}

constexpr int MAX_PICTURE_SIDE = 8192;

// The picture scaled into `box` (device pixels) and where it goes.
std::pair<QImage, QRect> fitted(const QImage& src, const QSize& box, Picture::Fit fit) {
    if (fit == Picture::Fit::Contain) {
        const QSize s = src.size().scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        const QRect at(QPoint((box.width() - s.width()) / 2, (box.height() - s.height()) / 2), s);
        return {src.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), at};
    }
    const QSize s = src.size().scaled(box, Qt::KeepAspectRatioByExpanding);
    if (qint64(s.width()) * s.height() <= 4 * qint64(box.width()) * box.height()) {
        const QImage big = src.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRect crop(QPoint((s.width() - box.width()) / 2, (s.height() - box.height()) / 2),
                         box);
        return {big.copy(crop), QRect(QPoint(0, 0), box)};
    }
    // A box of another shape than the picture: only the part that shows is
    // scaled, so the work and the memory stay those of the box.
    const QSizeF part = QSizeF(box).scaled(QSizeF(src.size()), Qt::KeepAspectRatio);
    const QRectF crop(QPointF((src.width() - part.width()) / 2, (src.height() - part.height()) / 2),
                      part);
    const QImage shown = src.copy(crop.toAlignedRect());
    return {shown.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
            QRect(QPoint(0, 0), box)};
}

bool answered_200(QNetworkReply* reply) {
    return reply->error() == QNetworkReply::NoError &&
           reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

// A picture's bytes are taken as they arrive, at most MAX_IMAGE_BYTES of
// them: a larger answer, announced or not, is cut off.
void collect_capped(QNetworkReply* reply, const std::shared_ptr<QByteArray>& body) {
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        bool known = false;
        const qint64 len = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && len > MAX_IMAGE_BYTES) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body] {
        const QByteArray part = reply->readAll();
        if (part.size() > MAX_IMAGE_BYTES - body->size()) {
            body->clear();
            reply->abort();
            return;
        }
        body->append(part);
    });
}

// The disk-cache file decoded as wanted. A file that is there but no
// picture within the bounds is removed: it is never tried again.
struct DiskDecode {
    ShownPicture shown;
    bool refused = false;
};
DiskDecode decode_disk_file(const QString& path, const QSize& box, Fit fit) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.size() <= MAX_IMAGE_BYTES ? f.readAll() : QByteArray();
    f.close();
    ShownPicture shown = decode_shown(bytes, box, fit);
    if (!shown.image.isNull()) return {shown, false};
    QFile::remove(path);
    return {{}, true};
}

QString memory_key(const QString& full_url, const ImageStore::Wanted& want) {
    return QStringLiteral("%1 %2x%3 %4")
        .arg(full_url)
        .arg(want.box.width())
        .arg(want.box.height())
        .arg(want.fit == Fit::Cover ? 'c' : 'f');
}

// Pictures are decoded two at a time: a slow one never holds up all of them.
constexpr int DECODE_THREADS = 2;

} // namespace

quint32 cache_hash(const QString& text) {
    quint32 h = 2166136261u;
    for (const char c : text.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

QSize shown_size(const QSize& source, const QSize& box, Fit fit) {
    if (box.isEmpty() || source.isEmpty()) return source;
    const Qt::AspectRatioMode mode =
        fit == Fit::Cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    const QSize s = source.scaled(box, mode);
    if (s.width() >= source.width() || s.height() >= source.height()) return source;
    return s.expandedTo(QSize(1, 1));
}

QImage bytes_tex(const QByteArray& b, const QSize& box, Fit fit, const DecodeBounds& bounds) {
    return decode_shown(b, box, fit, bounds).image;
}

ShownPicture decode_shown(const QByteArray& b, const QSize& box, Fit fit,
                          const DecodeBounds& bounds) {
    if (b.size() <= 12) return {};
    const char* format = decoder_for(b.at(0));
    if (!format) return {};
    if (qstrcmp(format, "jpeg") == 0 && jpeg_scans(b) > bounds.jpeg_scans) return {};
    TimedBytes bytes(b, bounds.ms);
    QImageReader reader(&bytes, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(DECODE_LIMIT_MIB);
    const QSize source = reader.size();
    if (!acceptable_size(source, bounds)) return {};
    const QSize shown = shown_size(source, box, fit);
    if (shown != source) reader.setScaledSize(shown);
    QImage image;
    if (!reader.read(&image) || bytes.late() || !acceptable_size(image.size(), bounds)) return {};
    return {image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                          : QImage::Format_RGB32),
            source};
}

// ---------------------------------------------------------------- Picture

Picture::Picture(QWidget* parent, Fit fit) : QWidget(parent), fit_(fit) {}

void Picture::set_image(const QImage& image, const QSize& natural) {
    image_ = image;
    natural_ = natural;
    broken_ = false;
    setProperty("broken", false);
    cached_ = QPixmap();
    update();
    emit image_changed();
}

void Picture::set_broken() {
    broken_ = true;
    setProperty("broken", true);
}

void Picture::set_tint(const QColor& tint) {
    if (tint == tint_) return;
    tint_ = tint;
    cached_ = QPixmap();
    update();
}

void Picture::set_corner(int radius_units) {
    corner_ = std::max(0, radius_units);
    cached_ = QPixmap();
    update();
}

QSize Picture::device_box() const {
    QSize box;
    if (box_units_.isValid())
        box = QSize(px(box_units_.width()), px(box_units_.height()));
    else if (testAttribute(Qt::WA_Resized))
        box = size();
    if (box.isEmpty()) return {};
    return (QSizeF(box) * devicePixelRatioF()).toSize();
}

QPixmap Picture::rendered(const QSize& device_size) const {
    auto [scaled, at] = fitted(image_, device_size, fit_);
    if (tint_.isValid()) scaled = tinted(scaled, tint_);
    QImage canvas(device_size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    const double dpr = devicePixelRatioF();
    const double r = std::min({px(corner_) * dpr, at.width() / 2.0, at.height() / 2.0});
    if (r > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrushOrigin(at.topLeft());
        p.setBrush(QBrush(scaled));
        p.drawRoundedRect(QRectF(at), r, r);
    } else {
        p.drawImage(at.topLeft(), scaled);
    }
    p.end();
    QPixmap out = QPixmap::fromImage(canvas);
    out.setDevicePixelRatio(dpr);
    return out;
}

// Everything the drawing depends on: widgets that show the same picture the
// same way share it, and a picture shown again (a carousel's next turn) is
// not scaled again.
QString Picture::rendered_key(const QSize& device_size) const {
    return QStringLiteral("pic %1 %2x%3 %4 %5 %6 %7")
        .arg(image_.cacheKey())
        .arg(device_size.width())
        .arg(device_size.height())
        .arg(int(fit_))
        .arg(tint_.isValid() ? tint_.rgba() : 0u)
        .arg(corner_)
        .arg(devicePixelRatioF());
}

void Picture::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    shown_once_ = true;
    if (!pending_.isEmpty()) detach(rimg(this, std::exchange(pending_, QString())));
}

void Picture::paintEvent(QPaintEvent*) {
    if (image_.isNull() || width() <= 0 || height() <= 0) return;
    const QSize device_size = (QSizeF(size()) * devicePixelRatioF()).toSize();
    // No screen is that large: a picture stretched past it by a layout fault
    // is left blank rather than rendered into an image of gigabytes.
    if (device_size.width() > MAX_PICTURE_SIDE || device_size.height() > MAX_PICTURE_SIDE) return;
    if (cached_.isNull() || cached_size_ != device_size) {
        const QString key = rendered_key(device_size);
        if (!QPixmapCache::find(key, &cached_)) {
            cached_ = rendered(device_size);
            QPixmapCache::insert(key, cached_);
        }
        cached_size_ = device_size;
    }
    QPainter(this).drawPixmap(0, 0, cached_);
}

// ---------------------------------------------------------------- ImageStore

ImageStore::ImageStore(Session& session, Net& net, Clock& clock, QObject* parent)
    : QObject(parent), session_(session), net_(net), clock_(clock), memory_(IMAGE_CACHE_BYTES) {
    decoders_.setMaxThreadCount(DECODE_THREADS);
}

ImageStore::~ImageStore() = default;

QString ImageStore::disk_path(const QString& full_url) const {
    return session_.file(QStringLiteral("rc_%1.bin").arg(cache_hash(full_url)));
}

void ImageStore::remember(const QString& key, const ShownPicture& shown) {
    // One larger than the whole cache is shown, not kept.
    memory_.insert(key, new ShownPicture(shown), shown.image.sizeInBytes());
}

QCoro::Task<std::optional<QByteArray>> ImageStore::download(QString full_url) {
    QNetworkRequest req{QUrl(full_url)};
    net_.prepare(req);
    QPointer<QNetworkReply> reply = net_.nam().get(req);
    // Read as it comes: what the link brings faster than this thread takes it
    // waits in the socket, not in memory.
    reply->setReadBufferSize(DOWNLOAD_BUFFER_BYTES);
    auto gave_up = std::make_shared<bool>(false);
    clock_.after(IMAGE_TIMEOUT_MS, reply, [reply, gave_up] {
        *gave_up = true;
        if (reply) reply->abort();
    });
    auto body = std::make_shared<QByteArray>();
    collect_capped(reply, body);
    // Ends with the answer, or with the reply itself (the request holder gone).
    if (!reply->isFinished() && !co_await until(reply.data(), &QNetworkReply::finished))
        co_return std::nullopt;
    if (!reply) co_return std::nullopt;
    if (reply->isOpen()) body->append(reply->readAll());
    const bool counts = !*gave_up && answered_200(reply) && body->size() <= MAX_IMAGE_BYTES;
    reply->deleteLater();
    if (!counts || body->isEmpty()) co_return std::nullopt;
    co_return *body;
}

QCoro::Task<ImageStore::Decoded> ImageStore::decoded(QString key, std::function<Decoded()> job) {
    QPointer<ImageStore> self(this);
    auto it = decoding_.constFind(key);
    const QFuture<Decoded> running =
        it != decoding_.constEnd() ? *it : decoding_.insert(key, start_on(decoders_, job)).value();
    // The store gone first: nothing is decoded for it.
    const std::optional<Decoded> d = co_await until_done(running, this);
    if (!d || !self) co_return Decoded{};
    if (decoding_.value(key).isFinished()) decoding_.remove(key);
    co_return *d;
}

QCoro::Task<ImageStore::Fetched> ImageStore::fetched(QString full_url, Wanted want) {
    if (const auto it = fetching_.constFind(full_url); it != fetching_.constEnd()) {
        const QFuture<Fetched> running = *it;
        const std::optional<Fetched> f = co_await until_done(running, this);
        co_return f ? *f : Fetched{};
    }
    QPointer<ImageStore> self(this);
    auto promise = std::make_shared<QPromise<Fetched>>();
    fetching_.insert(full_url, promise->future());
    promise->start();
    Fetched f;
    const std::optional<QByteArray> body = co_await download(full_url);
    if (body && self) {
        f.bytes = *body;
        f.key = memory_key(full_url, want);
        // Kept on disk only once it decodes; written by the worker.
        auto check = decoded(QStringLiteral("n ") + f.key,
                             [bytes = *body, want, path = disk_path(full_url)] {
                                 const ShownPicture s = decode_shown(bytes, want.box, want.fit);
                                 if (!s.image.isNull()) replace_file(path, bytes);
                                 return Decoded{s, s.image.isNull()};
                             });
        f.first = co_await check;
    }
    promise->addResult(f);
    promise->finish();
    if (self) self->fetching_.remove(full_url);
    co_return f;
}

QCoro::Task<ImageStore::Loaded> ImageStore::from_network(QString full_url, Wanted want,
                                                         bool refused_on_disk) {
    QPointer<ImageStore> self(this);
    const QString key = memory_key(full_url, want);
    const Fetched f = co_await fetched(full_url, want);
    if (!self || f.bytes.isEmpty()) co_return Loaded{{}, {}, refused_on_disk};
    Decoded d = f.first;
    if (f.key != key && !d.refused) {
        // Fetched for another size: this one is decoded from the same bytes.
        auto own = decoded(QStringLiteral("n ") + key, [bytes = f.bytes, want] {
            const ShownPicture s = decode_shown(bytes, want.box, want.fit);
            return Decoded{s, s.image.isNull()};
        });
        d = co_await own;
        if (!self) co_return {};
    }
    if (d.refused) co_return Loaded{{}, {}, true};
    remember(key, d.shown);
    co_return Loaded{d.shown.image, d.shown.natural, false};
}

QCoro::Task<ImageStore::Loaded> ImageStore::load(QString full_url, Wanted want) {
    const QString key = memory_key(full_url, want);
    if (const ShownPicture* hit = memory_.object(key))
        co_return Loaded{hit->image, hit->natural, false};
    // A GET already on its way brings the picture sooner than a disk file
    // that it has not written yet.
    if (fetching_.contains(full_url)) co_return co_await from_network(full_url, want, false);
    QPointer<ImageStore> self(this);
    auto disk = decoded(QStringLiteral("d ") + key, [path = disk_path(full_url), want] {
        const DiskDecode d = decode_disk_file(path, want.box, want.fit);
        return Decoded{d.shown, d.refused};
    });
    const Decoded on_disk = co_await disk;
    if (!self) co_return {};
    if (!on_disk.shown.image.isNull()) {
        remember(key, on_disk.shown);
        co_return Loaded{on_disk.shown.image, on_disk.shown.natural, false};
    }
    co_return co_await from_network(full_url, want, on_disk.refused);
}

QCoro::Task<> rimg(Picture* target, QString u) {
    QPointer<Picture> tr(target);
    if (u.isEmpty() || !tr) co_return;
    if (!kit_in(tr) && !tr->shown_once()) {
        tr->load_when_shown(u);
        co_return;
    }
    ImageStore* store = kit_of(tr).images();
    if (!store) co_return;
    const QString full = store->session().full_url(u);
    tr->set_source(full);
    auto load = store->load(full, {tr->device_box(), tr->fit()});
    const ImageStore::Loaded got = co_await load;
    // A page left meanwhile, or a newer image asked for this widget: the
    // caches are filled all the same.
    if (!tr || tr->source() != full) co_return;
    if (!got.image.isNull())
        tr->set_image(got.image, got.natural);
    else if (got.refused)
        tr->set_broken();
}

// ---------------------------------------------------------------- avatar

Panel* avatar_box(int sz, int rad, const QString& url, const QString& letter, int lsz,
                  const QColor& bg, const QColor& fg) {
    auto* box = new Panel(nullptr, sb(bg, rad));
    box->setObjectName(QStringLiteral("avatar"));
    decor(box); // the member's name is written beside it
    box->setFixedSize(px(sz), px(sz));
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* lay = new QVBoxLayout(box);
    lay->setContentsMargins(0, 0, 0, 0);
    if (!url.isEmpty()) {
        auto* pic = new Picture(box, Picture::Fit::Cover);
        pic->setObjectName(QStringLiteral("avatar_pic"));
        pic->set_box(QSize(sz, sz));
        pic->set_corner(std::min(radius_rule(rad), sz / 2));
        pic->setAttribute(Qt::WA_TransparentForMouseEvents);
        lay->addWidget(pic);
        detach(rimg(pic, url));
        return box;
    }
    auto* l = new QLabel(letter, box);
    l->setObjectName(QStringLiteral("avatar_letter"));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    l->setFont(font(lsz, true));
    set_text_colour(l, fg);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    lay->addWidget(l);
    return box;
}

} // namespace zarnel::ui
