#include "ui/images.h"

#include "logic/async.h"
#include "logic/clock.h"
#include "logic/net.h"
#include "logic/session.h"
#include "logic/settings.h"
#include "logic/wait.h"
#include "ui/access.h"
#include "ui/box.h"
#include "ui/builders.h"
#include "ui/kit.h"
#include "ui/style.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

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

bool acceptable_size(const QSize& s) {
    return s.isValid() && !s.isEmpty() && s.width() <= MAX_IMAGE_SIDE &&
           s.height() <= MAX_IMAGE_SIDE && qint64(s.width()) * s.height() <= MAX_IMAGE_PIXELS;
}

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

void cap_download(QNetworkReply* reply) {
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply] {
        bool known = false;
        const qint64 len = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && len > MAX_IMAGE_BYTES) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply](qint64 received, qint64) {
                         if (received > MAX_IMAGE_BYTES) reply->abort();
                     });
}

QByteArray read_small_file(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > MAX_IMAGE_BYTES) return {};
    return f.readAll();
}

} // namespace

quint32 cache_hash(const QString& text) {
    quint32 h = 2166136261u;
    for (const char c : text.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

QImage bytes_tex(const QByteArray& b) {
    if (b.size() <= 12) return {};
    const char* format = decoder_for(b.at(0));
    if (!format) return {};
    QBuffer buffer;
    buffer.setData(b);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(DECODE_LIMIT_MIB);
    if (!acceptable_size(reader.size())) return {};
    QImage image;
    if (!reader.read(&image) || !acceptable_size(image.size())) return {};
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                         : QImage::Format_RGB32);
}

// ---------------------------------------------------------------- Picture

Picture::Picture(QWidget* parent, Fit fit) : QWidget(parent), fit_(fit) {}

void Picture::set_image(const QImage& image) {
    image_ = image;
    cached_ = QPixmap();
    update();
    emit image_changed();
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
        cached_ = rendered(device_size);
        cached_size_ = device_size;
    }
    QPainter(this).drawPixmap(0, 0, cached_);
}

// ---------------------------------------------------------------- ImageStore

ImageStore::ImageStore(Session& session, Net& net, Clock& clock, QObject* parent)
    : QObject(parent), session_(session), net_(net), clock_(clock) {}

ImageStore::~ImageStore() = default;

QString ImageStore::disk_path(const QString& full_url) const {
    return session_.file(QStringLiteral("rc_%1.bin").arg(cache_hash(full_url)));
}

QImage ImageStore::cached(const QString& full_url) {
    if (const auto it = memory_.constFind(full_url); it != memory_.constEnd()) return *it;
    const QImage image = bytes_tex(read_small_file(disk_path(full_url)));
    if (!image.isNull()) memory_.insert(full_url, image);
    return image;
}

QCoro::Task<QImage> ImageStore::download(QString full_url) {
    QNetworkRequest req{QUrl(full_url)};
    net_.prepare(req);
    QPointer<QNetworkReply> reply = net_.nam().get(req);
    QPointer<ImageStore> self(this);
    auto gave_up = std::make_shared<bool>(false);
    clock_.after(IMAGE_TIMEOUT_MS, reply, [reply, gave_up] {
        *gave_up = true;
        if (reply) reply->abort();
    });
    cap_download(reply);
    if (!reply->isFinished() && !co_await until(reply.data(), &QNetworkReply::finished))
        co_return QImage();
    if (!reply) co_return QImage();
    const bool counts = !*gave_up && answered_200(reply);
    const QByteArray body = counts ? reply->readAll() : QByteArray();
    reply->deleteLater();
    const QImage image = body.size() <= MAX_IMAGE_BYTES ? bytes_tex(body) : QImage();
    if (image.isNull() || !self) co_return QImage();
    memory_.insert(full_url, image);
    // A failed write (a full disk) leaves any earlier file as it was.
    replace_file(disk_path(full_url), body);
    co_return image;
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
    if (const QImage hit = store->cached(full); !hit.isNull()) {
        tr->set_image(hit);
        co_return;
    }
    const QImage image = co_await store->download(full);
    // A page left meanwhile, or a newer image asked for this widget: the
    // caches are filled all the same.
    if (image.isNull() || !tr || tr->source() != full) co_return;
    tr->set_image(image);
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
