#pragma once
// A text that is what a page shows (an article, an answer, a message, a
// notification) shown whole, however long the server made it, at the cost
// of what is on screen: a long text is laid out in pieces of about a screen
// each, one ordinary label per piece, built as the view reaches them (a
// LazyList). A screen reader reads the pieces in order, as it reads labels.
#include "ui/styles.h"

#include <QList>
#include <QString>
#include <QStringView>

class QWidget;

namespace zarnel::ui {

// The most characters (UTF-16 units) of one piece; a text no longer than
// this is one label. Laid out at one width, a piece costs well under a
// millisecond.
inline constexpr qsizetype PIECE_UNITS = 1000;

// Where a piece of a text lies in it.
struct Piece {
    qsizetype start = 0;
    qsizetype length = 0;
    bool operator==(const Piece&) const = default;
};

// `text` cut into pieces of at most `most` units, in order, each at least
// half of that but the last: cut at a line break (which goes with the cut),
// else after a space, else between two characters as they are drawn
// (grapheme clusters), never inside one. Together the pieces and the line
// breaks they were cut at are the whole text.
QList<Piece> pieces_of(QStringView text, qsizetype most = PIECE_UNITS);

// Appends to `parent` the text T(t) as `lbl` shows it: one wrapping label
// when it is short, a list of them, one per piece, when it is long. Returns
// the label or the list.
QWidget* long_text(QWidget* parent, const QString& t, const TextStyle& st = st::body,
                   Qt::Alignment al = Qt::AlignLeft);

} // namespace zarnel::ui
