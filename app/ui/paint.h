#pragma once
// Painting the kit's small pieces straight onto a widget: for rows that long
// lists repeat thousands of times, where a widget per piece would cost
// several times the time and memory. They look exactly like their builders.
#include "ui/box.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <limits>

class QPainter;

namespace zarnel::ui {

// The width of `t` on one line in `f`, in pixels.
int line_width(const QFont& f, const QString& t);
// `t` on one line inside `r`, vertically centred, elided at the right when
// it does not fit.
void paint_line(QPainter& p, const QFont& f, const QColor& col, const QRect& r, const QString& t,
                Qt::Alignment al = Qt::AlignLeft);

// The box of the pill `chip` builds in `col`.
BoxStyle chip_style(const QColor& col);
// The pill `chip` builds for T(t) in `col` (design size `fs`): its size, and
// the pill painted at `at`, at most `max_w` pixels wide (its text elides).
QSize chip_size(const QString& t, int fs = 23);
void paint_chip(QPainter& p, const QPoint& at, const QString& t, const QColor& col, int fs = 23,
                int max_w = std::numeric_limits<int>::max());

// The logo tile `mlogo` builds for payment method `m`, `sz` units square,
// painted with its top-left corner at `at`. Scaled logos are cached per
// method and size, so a thousand tiles share one picture.
void paint_mlogo(QPainter& p, const QPoint& at, const QString& m, int sz);

} // namespace zarnel::ui
