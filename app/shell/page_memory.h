#pragma once
// What a member has put into a page, kept across a redraw of that page (a
// new canvas scale or language): the text typed in its named fields with
// their caret and selection, and the field that had the focus. And the hold
// on a scroll offset that a page being filled cannot take yet.
#include <QHash>
#include <QString>

class QScrollBar;
class QWidget;

namespace zarnel {

class Clock;

struct FieldMemo {
    QString text;
    // The selection runs from `anchor` to the caret at `position`; the same
    // value twice: a caret and no selection.
    int anchor = 0;
    int position = 0;
};

struct PageMemo {
    QString page; // the page's object name; a memo fits only a page of that name
    QHash<QString, FieldMemo> fields;
    QString focus;
};

// The memo of `page`: every field whose name is its own on the page, the
// six-digit code entry's digits among them.
PageMemo memo_of(const QWidget* page);
// Puts the memo's texts back into `page`'s fields of the same names, and the
// focus, when `page` is the page it was taken from.
void recall(const PageMemo& memo, QWidget* page);

// Keeps `bar` at `offset`: at once when the page is long enough, otherwise
// as its content grows, until it is there, the member moves it, or `ms` have
// passed on `clock`.
void hold_scroll(QScrollBar* bar, int offset, Clock& clock, int ms);

} // namespace zarnel
