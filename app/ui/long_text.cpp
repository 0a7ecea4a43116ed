#include "ui/long_text.h"

#include "i18n/lang.h"
#include "ui/builders.h"
#include "ui/lazy_list.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace zarnel::ui {

namespace {

// The end of the piece that starts at `from`, within `most` units, between
// two characters as they are drawn; a cluster longer than the piece's
// second half (no real writing has one) is cut between two code points.
qsizetype cluster_cut(QStringView text, qsizetype from, qsizetype most) {
    // One unit past the cut, so that the finder sees both sides of it.
    const QString window = text.mid(from, most + 1).toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    finder.setPosition(most);
    const qsizetype at = finder.isAtBoundary() ? most : finder.toPreviousBoundary();
    if (at >= most / 2) return from + at;
    const qsizetype cut = from + most;
    return text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate() ? cut - 1 : cut;
}

// The piece that starts at `from`, when more than `most` units are left:
// where it ends and where the next one starts.
std::pair<qsizetype, qsizetype> cut_after(QStringView text, qsizetype from, qsizetype most) {
    const qsizetype least = from + std::max<qsizetype>(1, most / 2);
    const qsizetype limit = from + most;
    // Searched within the piece's second half only: a text without line
    // breaks or spaces is read once, not once a piece.
    const QStringView second_half = text.mid(least, limit - least + 1);
    if (const qsizetype at = second_half.lastIndexOf(QLatin1Char('\n')); at >= 0)
        return {least + at, least + at + 1};
    for (qsizetype i = limit - 1; i >= least; --i)
        if (text[i].isSpace()) return {i + 1, i + 1};
    const qsizetype cut = cluster_cut(text, from, most);
    return {cut, cut};
}

} // namespace

QList<Piece> pieces_of(QStringView text, qsizetype most) {
    QList<Piece> out;
    qsizetype from = 0;
    while (text.size() - from > most) {
        const auto [end, next] = cut_after(text, from, most);
        out.append({from, end - from});
        from = next;
    }
    out.append({from, text.size() - from});
    return out;
}

namespace {

// How tall each piece of `text` is likely to be at a width: its characters
// at the text's mean advance, on lines a little shorter than the width (lines
// break between words), and a line more for each line break in it.
LazyList::RowEstimate piece_heights(const QString& text, const QList<Piece>& pieces,
                                    const QFont& f) {
    constexpr qsizetype SAMPLE = 400;
    constexpr double FILLED = 0.85; // of a line, on average, when it breaks between words
    const QFontMetricsF fm(f);
    const QString sample = text.left(SAMPLE);
    const double advance = std::max(1.0, fm.horizontalAdvance(sample) / double(sample.size()));
    std::vector<int> breaks;
    breaks.reserve(std::size_t(pieces.size()));
    for (const Piece& p : pieces)
        breaks.push_back(int(QStringView(text).mid(p.start, p.length).count(QLatin1Char('\n'))));
    const int line = int(std::ceil(fm.height()));
    return [pieces, breaks = std::move(breaks), advance, line](int i, int width) {
        const double per_line = std::max(1.0, FILLED * width / advance);
        const int lines = int(std::ceil(pieces.at(i).length / per_line)) + breaks[std::size_t(i)];
        return std::max(1, lines) * line;
    };
}

} // namespace

QWidget* long_text(QWidget* parent, const QString& t, const TextStyle& st, Qt::Alignment al) {
    const QString shown = i18n::T(t);
    if (shown.size() <= PIECE_UNITS) return plain_lbl(parent, shown, st, al);
    const auto pieces = std::make_shared<const QList<Piece>>(pieces_of(shown));
    auto* list = new LazyList(int(pieces->size()), [=](int i) -> QWidget* {
        const Piece& p = pieces->at(i);
        return named(plain_lbl(nullptr, shown.mid(p.start, p.length), st, al),
                     QStringLiteral("text_piece"));
    });
    list->set_estimate(piece_heights(shown, *pieces, font(st.size, st.bold)));
    list->setObjectName(QStringLiteral("long_text"));
    // Like a label, a text takes no touch: a press reaches what lies beneath.
    list->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Lines of text cast no shadow.
    list->set_overhang(0);
    attach(parent, list);
    return list;
}

} // namespace zarnel::ui
