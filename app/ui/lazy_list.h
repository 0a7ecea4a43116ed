#pragma once
// A list that costs what is on screen. It stands in a page's column like any
// widget, as tall as all its rows, but only the rows near the page's view
// exist as widgets: they are built as they come near, measured, placed, and
// dropped again once far away. Until the list has been painted once, only the
// rows in the view are built, so that its first screen costs no more than
// those; the rows near the view follow right after that paint. A row that
// was measured keeps its height; the others count as the first row measured
// until they are built, or as an estimate the list is given (set_estimate),
// which also tells a layout how tall the list will be before it is shown.
// Rows may differ in height and hold buttons; the page around the list
// scrolls and flings as ever, since the page is what moves.
//
// A row may hold lists of its own (a card's lines, a long text's pieces):
// such a list builds its rows as the page's view reaches them like any other,
// and the list around it measures the row again as the inner list grows.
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
    // The height, in pixels, that row `index` is likely to take at `width`.
    using RowEstimate = std::function<int(int index, int width)>;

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

    // Rows not yet built count as `estimate` says, not as the first row.
    void set_estimate(RowEstimate estimate);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return bool(estimate_); }
    int heightForWidth(int width) const override;
    // The list reaches this far past both ends of its place in the layout,
    // so that its first and last rows' shadows are not cut (attach_list).
    int overhang() const;
    // Rows without shadows (lines of text) need no room past the list's ends.
    void set_overhang(int units);

    // A widget inside a row of a list changed its size: every layout between
    // it and the list learns it now, and the list measures the row again.
    static void row_changed(QWidget* inside);

    // The tallest a list may grow, in pixels; a list past it leaves rows out.
    static constexpr int MAX_HEIGHT = 12'000'000;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    // Prefix sums of the rows' heights (spacing included), for the row at a
    // height, the height at a row and a row's own height in O(log n), held
    // in one Fenwick tree: eight bytes a row.
    class Heights {
    public:
        void reset(int n, int each);
        void assign(int n, const std::function<int(int index)>& height);
        void set(int index, int height);
        int at(int index) const;
        int top(int index) const;  // the sum of the rows before `index`
        int index_at(int y) const; // the row that holds height `y`

    private:
        qint64 sum(int index) const;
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
    void estimate_rows();
    void fit_height_limit();
    void update_note();
    int spacing_px() const;
    void settle_row(int index, QWidget* row, int height);

    int count_;
    int shown_;
    int overhang_units_;
    RowBuilder build_;
    RowEstimate estimate_;
    int estimated_width_ = -1; // of the estimates, when estimate_ is set
    // A width other than the list's, and the list's height there by the estimates.
    mutable std::pair<int, int> estimated_at_{-1, 0};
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
    int told_height_ = -1;  // the height a list around this one last learnt
};

// Adds `list` to the box layout of `parent`: it takes the place of its rows,
// and reaches its overhang beyond it.
void attach_list(QWidget* parent, LazyList* list);

} // namespace zarnel::ui
