#pragma once
// Presses as a finger makes them: at a position of the window, through the
// window, so that a widget of no size, or one covered by another, is not
// reached (a press on the widget itself in code would reach it anyway). A
// control below the fold is scrolled to first, as the member would.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QScrollArea>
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

// How a failure names `w`: its object name, else what a screen reader says,
// else its class.
inline QString name_of(const QWidget* w) {
    if (!w) return QStringLiteral("nothing");
    if (!w->objectName().isEmpty()) return w->objectName();
    if (!w->accessibleName().isEmpty())
        return QLatin1Char('"') + w->accessibleName() + QLatin1Char('"');
    return QLatin1String(w->metaObject()->className());
}

// Where a finger lands on `w`: the middle of the part of it that shows, inside
// every widget holding it (a card taller than the screen is pressed where it
// shows), in `w`'s coordinates.
inline QPoint finger_point(const QWidget* w) {
    QRect shown = w->rect();
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        shown &= QRect(w->mapFrom(p, QPoint(0, 0)), p->size());
    return shown.isEmpty() ? w->rect().center() : shown.center();
}

// Why a finger cannot press `w`, or "" when it can: `w` must be shown, have
// an area, and be (or hold) what lies where the finger lands on it.
inline QString unreachable(QWidget* w) {
    if (!w) return QStringLiteral("no widget");
    if (!w->isVisible()) return QStringLiteral("%1 is not shown").arg(name_of(w));
    if (w->width() <= 0 || w->height() <= 0)
        return QStringLiteral("%1 has no area (%2 x %3)")
            .arg(name_of(w))
            .arg(w->width())
            .arg(w->height());
    QWidget* window = w->window();
    const QPoint centre = w->mapTo(window, finger_point(w));
    QWidget* top = window->childAt(centre);
    if (top != w && !w->isAncestorOf(top))
        return QStringLiteral("%1 is covered by %2").arg(name_of(w), name_of(top));
    return {};
}

// Whether `w` lies whole inside the view of scroll area `sc` (or fills it).
inline bool in_view(const QScrollArea* sc, const QWidget* w) {
    const QRect view = sc->viewport()->rect();
    const QRect at(w->mapTo(sc->viewport(), QPoint()), w->size());
    return view.contains(at) || at.contains(view.center());
}

// Where `w` is in its window.
inline QRect place_of(const QWidget* w) {
    return QRect(w->mapTo(w->window(), QPoint()), w->size());
}

// Drawn as the member sees it: painted, and what the paint set off (rows of
// a list built near the view) done.
inline void drawn(QWidget* w) {
    QCoreApplication::processEvents();
    if (w && w->isVisible()) w->window()->repaint();
    QCoreApplication::processEvents();
}

// Scrolls every scroll area holding `w` (the page, a row of chips) until `w`
// shows and stays put, as the member scrolls to a control before pressing it,
// and again when the page grows or rows come in as it moves.
inline void scroll_into_view(QWidget* w) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        drawn(w);
        if (!w || !w->isVisible()) return;
        const QRect before = place_of(w);
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            auto* sc = qobject_cast<QScrollArea*>(p);
            if (sc && sc->widget() && sc->widget()->isAncestorOf(w) && !in_view(sc, w))
                sc->ensureWidgetVisible(w);
        }
        drawn(w);
        if (place_of(w) == before) return;
    }
}

// Scrolls to `w` and presses it where it shows as a finger would; false (and a
// warning naming `w` and what covers it) when a finger could not.
inline bool tap(QWidget* w) {
    scroll_into_view(w);
    if (const QString why = unreachable(w); !why.isEmpty()) {
        qWarning("tap: cannot press %s", qPrintable(why));
        return false;
    }
    QWidget* window = w->window();
    press_at(window, w->mapTo(window, finger_point(w)));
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
