/*
 * Paints text lines, chips and logo tiles directly with a QPainter, creating no widgets. A chip is
 * measured and painted with the same font, padding and translated text, so the two agree. Layout
 * sizes go through px(), while logos are scaled in device pixels and their finished pictures
 * shared through QPixmapCache.
 */
#include "ui/paint.h"

#include "i18n/lang.h"
#include "ui/box.h"
#include "ui/builders.h"
#include "ui/icons.h"
#include "ui/style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace zarnel::ui {

namespace {

QMargins pad_px(const BoxStyle& s) {
    return {px(s.pad.left()), px(s.pad.top()), px(s.pad.right()), px(s.pad.bottom())};
}

// The logo of `m` contained in a square of `side` device pixels.
QPixmap logo_pixmap(const QString& m, int side, qreal dpr) {
    const QString key = QStringLiteral("mlogo:%1:%2").arg(m).arg(side);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached)) return cached;
    const QImage src = mlogo_image(m, QSize(side, side));
    QImage canvas(side, side, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // Without an image the canvas stays transparent, and that blank picture is cached like a real
    // one.
    if (!src.isNull()) {
        // Integer scaling can round a side to 0: a 1000 by 4 logo in a square of 50 gives 50 by 0,
        // so each side is held to at least 1.
        const QSize s = src.size().scaled(side, side, Qt::KeepAspectRatio).expandedTo({1, 1});
        QPainter p(&canvas);
        p.drawImage(QPoint((side - s.width()) / 2, (side - s.height()) / 2),
                    src.scaled(s, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    QPixmap pm = QPixmap::fromImage(canvas);
    pm.setDevicePixelRatio(dpr);
    QPixmapCache::insert(key, pm);
    return pm;
}

} // namespace

BoxStyle chip_style(const QColor& col) {
    QColor wash = col;
    wash.setAlphaF(0.1f);
    BoxStyle st = sb(wash, 26);
    st.pad = QMargins(20, 8, 20, 8);
    return st;
}

int line_width(const QFont& f, const QString& t) {
    // The extra pixel is slack, so that a chip at its natural width has room for its whole text.
    return QFontMetrics(f).horizontalAdvance(capped(t, LINE_LIMIT)) + 1;
}

void paint_line(QPainter& p, const QFont& f, const QColor& col, const QRect& r, const QString& t,
                Qt::Alignment al) {
    p.setFont(f);
    p.setPen(col);
    const QString shown =
        QFontMetrics(f).elidedText(capped(t, LINE_LIMIT), Qt::ElideRight, r.width());
    p.drawText(r, int(al | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

QSize chip_size(const QString& t, int fs) {
    const QFont f = font(fs, true);
    // Any colour would do here: the padding does not depend on it.
    const QMargins m = pad_px(chip_style(DK));
    return {line_width(f, i18n::T(t)) + m.left() + m.right(),
            QFontMetrics(f).height() + m.top() + m.bottom()};
}

void paint_chip(QPainter& p, const QPoint& at, const QString& t, const QColor& col, int fs,
                int max_w) {
    const BoxStyle st = chip_style(col);
    QSize size = chip_size(t, fs);
    size.setWidth(std::min(size.width(), max_w));
    const QRect box(at, size);
    paint_box(p, QRectF(box), st);
    paint_line(p, font(fs, true), shade(col, 0.84), box.marginsRemoved(pad_px(st)), i18n::T(t));
}

void paint_mlogo(QPainter& p, const QPoint& at, const QString& m, int sz) {
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QRect tile(at, QSize(px(sz), px(sz)));
    paint_box(p, QRectF(tile), mlogo_style(sz));
    const int inner = px(sz - 2 * mlogo_pad(sz));
    // At a ratio of 2, an `inner` of 40 asks for an 80-pixel picture, which still covers 40
    // logical pixels.
    const QPixmap logo = logo_pixmap(m, int(inner * dpr), dpr);
    const int off = (tile.width() - inner) / 2;
    p.drawPixmap(tile.topLeft() + QPoint(off, off), logo);
}

} // namespace zarnel::ui
