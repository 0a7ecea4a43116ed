#pragma once
// The page host: the frame under the root's layers, the standard scrolling
// page every screen starts with, the side margins that keep content at most
// MAXW wide, the safe-area insets, the fade of a new page, where a new page
// opens scrolled to, and when the current page is due at a new scale.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QStringList>
#include <optional>

namespace zarnel {

enum class Layers;
class Platform;
class Root;
namespace ui {
class Box;
class Touch;
} // namespace ui

inline constexpr int MAXW = 780;
// The spacing of a standard page's content column, in units.
inline constexpr int PAGE_SPACING = 26;

class PageHost : public QObject {
    Q_OBJECT
public:
    PageHost(Root& root, Platform& platform, ui::Touch* touch, QObject* parent = nullptr);

    // A new frame: the page host filling the height, with `bar` (when given)
    // under it. The old frame goes with its page; its transient layers go
    // too, or are drawn again on the new one (Root::set_frame).
    void new_frame(QWidget* bar, Layers layers);

    // A fresh standard page titled `title` (shown through T) with a back
    // button leading to `back` when given; returns its content column. The
    // page object is named `name`.
    ui::Box* screen(const QString& title = {}, const QString& back = {},
                    const QString& name = QStringLiteral("page"));
    // The standard page of route `route` as its row in the route table
    // describes it; `title_args` fill the "%s" of the title.
    ui::Box* route_page(const QString& route, const QStringList& title_args = {});
    // A page's scroll area (no bar, no dragging of its own) holding `body`
    // above the keyboard spacer, which it returns in `spacer`.
    QScrollArea* page_area(const QString& name, QWidget* body, QWidget*& spacer);
    // Makes a built page the current one, with its back route, and fades it in.
    void show_page(QScrollArea* sc, QWidget* spacer, const QString& back);
    // Makes `page` (which does not scroll and has no back route) the current
    // one, and fades it in.
    void show_plain(QWidget* page);

    // The current page's filling is finished: it shows what it waited for
    // (Root::page_complete, under `name`). `part`: the part of it that was
    // filled last, when the page stays while that part is drawn again.
    void complete(const QString& name, QWidget* part = nullptr);

    // The back route of the current page, "" for none.
    const QString& back_route() const { return back_; }
    // The current page's scroll area, if it has one.
    QScrollArea* scroll_area() const { return sc_; }
    int scroll_offset() const;
    // Scrolls the current page to `offset`, or as near as its content allows
    // until the content has grown that far (a page still being filled).
    void set_scroll_offset(int offset);
    // The next page opens at the current page's scroll offset: the member's
    // own action on a page builds it again in place, and what was under the
    // finger stays there. (Going back to the page one came from does this by
    // itself.)
    void keep_scroll();

    // The current page is drawn from the member's records alone (no server
    // call): when a flow re-reads them, it is drawn again.
    void shows_records();
    bool shown_from_records() const;

    // The larger of 32 and (canvas width − MAXW) / 2, in whole units.
    int side_margin() const;
    // `holder`'s left and right margins follow the window width from now on.
    void mreg(QWidget* holder, int extra = 0);
    void relayout();
    // Computes the insets once, at start-up.
    void calc_safe();
    double safe_top() const { return safe_top_; }
    double safe_bottom() const { return safe_bot_; }

signals:
    // The back button of a standard page was pressed; it leads to `route`.
    void back_button(const QString& route);
    // The window has settled at a size with another canvas scale than the
    // frame was built at.
    void rescale_due();

private:
    struct Margin {
        QPointer<QWidget> holder;
        int extra;
    };
    // The page left for one whose back route leads to it, and where it was.
    struct Return {
        QString page;
        int offset = 0;
    };

    int opening_offset(const QString& name, const QString& back);
    double built_or_current_scale() const;
    void hold_place();
    void watch_scale();

    Root& root_;
    Platform& platform_;
    ui::Touch* touch_;
    QString back_;
    QPointer<QScrollArea> sc_;
    QList<Margin> margins_;
    QPointer<QWidget> bar_;
    double kept_units_ = -1;
    std::optional<double> resize_units_;
    Return return_;
    QPointer<QWidget> records_page_;
    double built_scale_ = 0;
    int resize_n_ = 0;
    double safe_top_ = 0;
    double safe_bot_ = 0;
};

} // namespace zarnel
