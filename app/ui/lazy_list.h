#pragma once
// A list that costs what is on screen. It stands in a page's column like any
// widget, as tall as all its rows, but only the rows near the page's view
// exist as widgets: they are built as they come near, measured, placed, and
// dropped again once far away. Until the list has been painted once, only the
// rows in the view are built, so that its first screen costs no more than
// those; the rows near the view follow right after that paint. A row that was measured keeps its
// height; the others count as the rows measured so far, on average, until they are built. Rows may
// differ in height and hold buttons; the page around the list scrolls and flings as ever, since the
// page is what moves.
//
// A widget cannot be taller than 16 777 215 pixels. A list that would be
// taller shows its first rows only and says how many it leaves out.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

class QAbstractScrollArea;

namespace zarnel::ui {

class LazyList : public QWidget {
    Q_OBJECT
public:
    // Builds row `index` (0 ≤ index < count) as a parentless widget.
    using RowBuilder = std::function<QWidget*(int index)>;

    // `count` rows, `spacing` canvas units apart.
    LazyList(int count, RowBuilder build, int spacing = 0, QWidget* parent = nullptr);

    int count() const { return count_; }
    // How many rows the list shows (all of them unless it would be too tall).
    int shown() const { return shown_; }
    // The rows that exist now, in order.
    QList<QWidget*> built_rows() const;
    // Row `index`, built (and measured) if it was not.
    QWidget* row(int index);
    // The top of row `index` in the list, in pixels.
    int row_top(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The list reaches this far past both ends of its place in the layout,
    // so that its first and last rows' shadows are not cut (attach_list).
    int overhang() const;

    // The tallest a list may grow, in pixels; a list past it leaves rows out.
    static constexpr int MAX_HEIGHT = 12'000'000;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Prefix sums of the rows' heights (spacing included), for the row at a
    // height and the height at a row in O(log n).
    class Heights {
    public:
        void reset(int n, int each);
        void set(int index, int height);
        int at(int index) const { return height_[index]; }
        int top(int index) const; // the sum of the rows before `index`
        int total() const { return top(int(height_.size())); }
        int index_at(int y) const; // the row that holds height `y`

    private:
        std::vector<int> height_;
        std::vector<qint64> tree_;
    };

    void watch_view();
    void refresh();
    QPair<int, int> view_band() const;
    int view_top() const;
    void shift_view(int dy);
    QWidget* build(int index);
    int measure(QWidget* row) const;
    void remeasure_built();
    void place(int index, QWidget* row);
    void drop_far(int first, int last);
    void first_measure(int height);
    void fit_height_limit();
    void update_note();
    int spacing_px() const;

    int count_;
    int shown_;
    RowBuilder build_;
    int spacing_;
    Heights heights_;
    std::vector<bool> measured_;
    bool estimated_ = false;
    std::map<int, QWidget*> rows_;
    QPointer<QAbstractScrollArea> view_;
    QPointer<QWidget> note_;
    bool refreshing_ = false;
    bool painted_ = false;  // once painted, the rows near the view are built too
    int pending_shift_ = 0; // of the page, waiting for it to grow
};

// Adds `list` to the box layout of `parent`: it takes the place of its rows,
// and reaches its overhang beyond it.
void attach_list(QWidget* parent, LazyList* list);

} // namespace zarnel::ui
