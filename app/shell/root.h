#pragma once
// The full-window root: the frame (page host and, signed in, the bottom bar),
// transient layers above it, and the kept layers (busy, forced update) on top.
#include "ui/kit.h"

#include <QList>
#include <QPointer>
#include <QWidget>

namespace zarnel {

// What a new frame does with the transient layers of the one it replaces:
// drops them (a new session, a new start), or draws each again on itself
// (the same page at a new scale or in a new language).
enum class Layers { dropped, drawn_again };

class Root : public QWidget, public ui::LayerHost {
    Q_OBJECT
public:
    explicit Root(QWidget* parent = nullptr);

    // Puts a new frame in place, dropping the old one with its page; its
    // transient layers go, or are drawn again in their order; the kept
    // layers stay on top.
    void set_frame(QWidget* frame, QWidget* body, QWidget* bar, Layers layers = Layers::dropped);
    bool has_frame() const { return frame_ != nullptr; }
    QWidget* body() const { return body_; }
    QWidget* bar() const { return bar_; }

    // Replaces the page shown in the page host; the host owns it.
    void set_page(QWidget* page);
    QWidget* page() const { return page_; }
    QString page_name() const;
    // How many pages (and frames) have been put in place so far: a flow
    // tells by it that another page was opened since it began.
    quint64 pages_shown() const { return pages_shown_; }

    void add_transient(QWidget* layer) override;
    void add_kept(QWidget* layer);

    // `shown` (the page, a part of it, or a layer above it) is complete: built
    // and showing what it waited for. The page host says it for pages.
    void complete(QWidget* shown, const QString& name);

signals:
    void resized();
    // The window has a new size, and its layers do not follow it yet.
    void resizing();
    // The system back button (Escape and the mouse's back button on the desktop).
    void back_pressed();
    // A page or overlay of the window is complete (complete()), under `name`:
    // the route, or the overlay's or page state's own name.
    void page_complete(QWidget* shown, const QString& name);

protected:
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void fit(QWidget* layer);
    QList<QWidget*> transients_drawn_again() const;
    void raise_kept();

    QPointer<QWidget> frame_;
    QPointer<QWidget> body_;
    QPointer<QWidget> bar_;
    QPointer<QWidget> page_;
    quint64 pages_shown_ = 0;
    QList<QPointer<QWidget>> transients_;
    QList<QPointer<QWidget>> kept_;
};

} // namespace zarnel
