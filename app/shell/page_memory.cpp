/*
 * Copies what was typed into a page's named text fields, with caret, selection and focus, and puts
 * it back into a page built again under the same name. Both directions find the fields through
 * named_fields, so object names alone pair old widgets with new ones. Separately, hold_scroll
 * retries a scroll offset whenever the bar's range changes.
 */
#include "shell/page_memory.h"

#include "logic/clock.h"
#include "ui/code_entry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <memory>

namespace zarnel {

namespace {

// The fields of `page` a memo keeps, by name; a name given twice names none.
QHash<QString, QWidget*> named_fields(const QWidget* page) {
    QHash<QString, QWidget*> fields;
    QSet<QString> twice;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                           qobject_cast<QTextEdit*>(w);
        if (!field || w->objectName().isEmpty()) continue;
        if (fields.contains(w->objectName())) twice.insert(w->objectName());
        fields.insert(w->objectName(), w);
    }
    // Removed only after the whole walk: dropped at its second sighting, a name used three times
    // would come back with the third.
    for (const QString& name : twice)
        fields.remove(name);
    return fields;
}

// The text, the caret and the selection of a multi-line field.
FieldMemo memo_of_text(const QString& text, const QTextCursor& at) {
    return {text, at.anchor(), at.position()};
}

FieldMemo memo_of_field(const QWidget* w) {
    if (auto* le = qobject_cast<const QLineEdit*>(w)) {
        const int caret = le->cursorPosition();
        if (!le->hasSelectedText()) return {le->text(), caret, caret};
        // The start is the lower end whichever way the selection was made, so the anchor is the
        // end without the caret: 2 to 5 with the caret at 2 gives anchor 5.
        const int start = le->selectionStart();
        return {le->text(), caret == start ? le->selectionEnd() : start, caret};
    }
    if (auto* pe = qobject_cast<const QPlainTextEdit*>(w))
        return memo_of_text(pe->toPlainText(), pe->textCursor());
    if (auto* te = qobject_cast<const QTextEdit*>(w))
        return memo_of_text(te->toPlainText(), te->textCursor());
    return {};
}

QTextCursor cursor_of(QTextDocument* doc, const FieldMemo& m) {
    QTextCursor c(doc);
    // The count includes the closing paragraph separator: an empty document counts 1, and its last
    // valid position is 0.
    const int end = doc->characterCount() - 1;
    c.setPosition(std::clamp(m.anchor, 0, end));
    c.setPosition(std::clamp(m.position, 0, end), QTextCursor::KeepAnchor);
    return c;
}

void put_line(QLineEdit* le, const FieldMemo& m) {
    le->setText(m.text);
    const int end = int(le->text().size());
    // Clamped to the text the field really took, which a maximum length may have cut. For anchor 5
    // and position 2, the caret is set at 5 and moves back 3 while selecting.
    const int anchor = std::clamp(m.anchor, 0, end), caret = std::clamp(m.position, 0, end);
    le->setCursorPosition(anchor);
    if (caret > anchor) le->cursorForward(true, caret - anchor);
    if (caret < anchor) le->cursorBackward(true, anchor - caret);
}

void put_field(QWidget* w, const FieldMemo& m) {
    // Asked before the general kinds, as a cast to a base class would match too. Only the text is
    // handed over, not the caret or selection.
    if (auto* code = qobject_cast<ui::OtpEdit*>(w)) return code->put_back(m.text);
    if (auto* le = qobject_cast<QLineEdit*>(w)) return put_line(le, m);
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
        pe->setPlainText(m.text);
        pe->setTextCursor(cursor_of(pe->document(), m));
        return;
    }
    if (auto* te = qobject_cast<QTextEdit*>(w)) {
        te->setPlainText(m.text);
        te->setTextCursor(cursor_of(te->document(), m));
    }
}

} // namespace

PageMemo memo_of(const QWidget* page) {
    PageMemo memo;
    if (!page) return memo;
    memo.page = page->objectName();
    const QHash<QString, QWidget*> fields = named_fields(page);
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        memo.fields.insert(it.key(), memo_of_field(it.value()));
        if (it.value() == QApplication::focusWidget()) memo.focus = it.key();
    }
    return memo;
}

void recall(const PageMemo& memo, QWidget* page) {
    if (!page || memo.page.isEmpty() || page->objectName() != memo.page) return;
    const QHash<QString, QWidget*> fields = named_fields(page);
    for (auto it = memo.fields.constBegin(); it != memo.fields.constEnd(); ++it)
        if (QWidget* w = fields.value(it.key())) put_field(w, it.value());
    // With no focus saved the lookup finds nothing, since unnamed fields are never in the map, and
    // the focus stays where it is.
    if (QWidget* w = fields.value(memo.focus)) w->setFocus(Qt::OtherFocusReason);
}

void hold_scroll(QScrollBar* bar, int offset, Clock& clock, int ms) {
    if (!bar) return;
    bar->setValue(offset);
    // The bar limits a value to its range. Offset 900 with a maximum of 400 stops at 400; a
    // maximum of 700 moves it to 700, and one of 1000 lets it reach 900, which ends the hold.
    if (bar->value() == offset) return;
    // Where the bar was left: any other value is the member's doing.
    auto left_at = std::make_shared<int>(bar->value());
    auto hold = std::make_shared<QMetaObject::Connection>();
    // No timer runs: the deadline is checked only when the range changes, so `clock` must outlive
    // the connection.
    const qint64 until = clock.mono_ms() + ms;
    *hold = QObject::connect(bar, &QScrollBar::rangeChanged, bar,
                             [bar, offset, left_at, hold, &clock, until] {
                                 if (bar->value() != *left_at || clock.mono_ms() > until) {
                                     QObject::disconnect(*hold);
                                     return;
                                 }
                                 bar->setValue(offset);
                                 *left_at = bar->value();
                                 if (*left_at == offset) QObject::disconnect(*hold);
                             });
}

} // namespace zarnel
