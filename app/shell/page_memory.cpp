#include "shell/page_memory.h"

#include "logic/clock.h"
#include "ui/code_entry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <memory>

namespace zarnel {

namespace {

// The fields of `page` a memo keeps, by name; a name given twice names none.
QHash<QString, QWidget*> named_fields(const QWidget* page) {
    QHash<QString, QWidget*> fields;
    QSet<QString> twice;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        const bool field = (qobject_cast<QLineEdit*>(w) && !qobject_cast<ui::OtpEdit*>(w)) ||
                           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w);
        if (!field || w->objectName().isEmpty()) continue;
        if (fields.contains(w->objectName())) twice.insert(w->objectName());
        fields.insert(w->objectName(), w);
    }
    for (const QString& name : twice)
        fields.remove(name);
    return fields;
}

QString text_of(const QWidget* w) {
    if (auto* le = qobject_cast<const QLineEdit*>(w)) return le->text();
    if (auto* pe = qobject_cast<const QPlainTextEdit*>(w)) return pe->toPlainText();
    if (auto* te = qobject_cast<const QTextEdit*>(w)) return te->toPlainText();
    return {};
}

void set_text(QWidget* w, const QString& text) {
    if (auto* le = qobject_cast<QLineEdit*>(w)) return le->setText(text);
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) return pe->setPlainText(text);
    if (auto* te = qobject_cast<QTextEdit*>(w)) te->setPlainText(text);
}

} // namespace

PageMemo memo_of(const QWidget* page) {
    PageMemo memo;
    if (!page) return memo;
    memo.page = page->objectName();
    const QHash<QString, QWidget*> fields = named_fields(page);
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        memo.fields.insert(it.key(), text_of(it.value()));
        if (it.value() == QApplication::focusWidget()) memo.focus = it.key();
    }
    return memo;
}

void recall(const PageMemo& memo, QWidget* page) {
    if (!page || memo.page.isEmpty() || page->objectName() != memo.page) return;
    const QHash<QString, QWidget*> fields = named_fields(page);
    for (auto it = memo.fields.constBegin(); it != memo.fields.constEnd(); ++it)
        if (QWidget* w = fields.value(it.key())) set_text(w, it.value());
    if (QWidget* w = fields.value(memo.focus)) w->setFocus(Qt::OtherFocusReason);
}

void hold_scroll(QScrollBar* bar, int offset, Clock& clock, int ms) {
    if (!bar) return;
    bar->setValue(offset);
    if (bar->value() == offset) return;
    // Where the bar was left: any other value is the member's doing.
    auto left_at = std::make_shared<int>(bar->value());
    auto hold = std::make_shared<QMetaObject::Connection>();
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
