#pragma once
// Presses as a finger makes them: at a position of the window, through the
// window, so that a widget of no size, or one covered by another, is not
// reached (a press on the widget itself in code would reach it anyway).
#include <QAbstractButton>
#include <QCoreApplication>
#include <QString>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>
#include <QtTest>

namespace zarnel::test {

// A press and a release of the left button at `at`, in `window`'s coordinates.
inline void press_at(QWidget* window, QPoint at) {
    QWindow* w = window->windowHandle();
    static int stamp = 5000000;
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress
                                          ? Qt::MouseButtons(Qt::LeftButton)
                                          : Qt::MouseButtons(Qt::NoButton);
        // Far apart in time, so that two taps never make a double click.
        stamp += 10000;
        qt_handleMouseEvent(w, QPointF(at), w->mapToGlobal(QPointF(at)), held, Qt::LeftButton, type,
                            Qt::NoModifier, stamp);
        QCoreApplication::processEvents();
    }
}

// A finger put down at `from` and moved, in steps, by `by` before it lifts
// (in `window`'s coordinates).
inline void drag_at(QWidget* window, QPoint from, QPoint by) {
    QWindow* w = window->windowHandle();
    static int stamp = 9000000;
    constexpr int STEPS = 8;
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        stamp += 16;
        qt_handleMouseEvent(w, QPointF(at), w->mapToGlobal(QPointF(at)), held, Qt::LeftButton, type,
                            Qt::NoModifier, stamp);
        QCoreApplication::processEvents();
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= STEPS; ++i)
        send(QEvent::MouseMove, from + by * i / STEPS, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

// Why a finger cannot press the middle of `w`, or "" when it can: `w` must be
// shown, have an area, and be (or hold) what lies at its centre.
inline QString unreachable(QWidget* w) {
    if (!w) return QStringLiteral("no widget");
    if (!w->isVisible()) return QStringLiteral("%1 is not shown").arg(w->objectName());
    if (w->width() <= 0 || w->height() <= 0)
        return QStringLiteral("%1 has no area (%2 x %3)")
            .arg(w->objectName())
            .arg(w->width())
            .arg(w->height());
    QWidget* window = w->window();
    const QPoint centre = w->mapTo(window, w->rect().center());
    QWidget* top = window->childAt(centre);
    if (top != w && !w->isAncestorOf(top))
        return QStringLiteral("%1 is covered by %2")
            .arg(w->objectName(), top ? top->objectName() : QStringLiteral("nothing"));
    return {};
}

// Presses the middle of `w` as a finger would; false (and a warning) when a
// finger could not.
inline bool tap(QWidget* w) {
    if (const QString why = unreachable(w); !why.isEmpty()) {
        qWarning("tap: %s", qPrintable(why));
        return false;
    }
    QWidget* window = w->window();
    press_at(window, w->mapTo(window, w->rect().center()));
    return true;
}

// Presses `w` as a finger would where it shows: in the middle of the part
// of it on screen (a card taller than the window is pressed where it is
// seen). False (and a warning) when no part of it can be reached.
inline bool tap_shown(QWidget* w) {
    if (!w || !w->isVisible()) return tap(w);
    const QRect shown = w->visibleRegion().boundingRect();
    if (shown.isEmpty()) return tap(w);
    QWidget* window = w->window();
    const QPoint at = w->mapTo(window, shown.center());
    QWidget* top = window->childAt(at);
    if (top != w && !w->isAncestorOf(top)) {
        qWarning("tap: %s is covered by %s", qPrintable(w->objectName()),
                 top ? qPrintable(top->objectName()) : "nothing");
        return false;
    }
    press_at(window, at);
    return true;
}

} // namespace zarnel::test
