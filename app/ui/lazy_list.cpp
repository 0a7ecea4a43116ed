#include "ui/lazy_list.h"

#include "i18n/lang.h"
#include "logic/format.h"
#include "ui/box.h"
#include "ui/builders.h"
#include "ui/style.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>

namespace zarnel::ui {

namespace {

// Rows are kept this many view heights beyond the view; those past twice
// that are dropped. The gap between keeps a row from being built and dropped
// over and over at the edge.
constexpr int KEEP_VIEWS = 1;

const QString kLeftOut = QStringLiteral("আরও %s টি দেখানো হয়নি");

} // namespace

// ---------------------------------------------------------------- heights

void LazyList::Heights::reset(int n, int each) {
    assign(n, [each](int) { return each; });
}

// Linear-time build of the Fenwick tree: each node first holds its own row,
// then passes its sum on to the node that covers it.
void LazyList::Heights::assign(int n, const std::function<int(int index)>& height) {
    tree_.assign(std::size_t(n) + 1, 0);
    for (std::size_t i = 1; i < tree_.size(); ++i) {
        tree_[i] += height(int(i) - 1);
        const std::size_t up = i + (i & -i);
        if (up < tree_.size()) tree_[up] += tree_[i];
    }
}

void LazyList::Heights::set(int index, int height) {
    const qint64 delta = qint64(height) - at(index);
    if (delta == 0) return;
    for (std::size_t i = std::size_t(index) + 1; i < tree_.size(); i += i & -i)
        tree_[i] += delta;
}

qint64 LazyList::Heights::sum(int index) const {
    qint64 sum = 0;
    for (std::size_t i = std::size_t(index); i > 0; i -= i & -i)
        sum += tree_[i];
    return sum;
}

int LazyList::Heights::at(int index) const {
    return int(sum(index + 1) - sum(index));
}

int LazyList::Heights::top(int index) const {
    return int(std::min<qint64>(sum(index), QWIDGETSIZE_MAX));
}

int LazyList::Heights::index_at(int y) const {
    // The largest prefix of rows whose heights sum to at most y: the row
    // after it holds y.
    std::size_t pos = 0;
    qint64 left = y;
    std::size_t step = 1;
    while (step * 2 < tree_.size())
        step *= 2;
    for (; step > 0; step /= 2)
        if (pos + step < tree_.size() && tree_[pos + step] <= left) {
            pos += step;
            left -= tree_[pos];
        }
    return int(std::min(pos, tree_.size() <= 1 ? 0 : tree_.size() - 2));
}

// ---------------------------------------------------------------- the list

LazyList::LazyList(int count, RowBuilder build, int spacing, QWidget* parent)
    : QWidget(parent), count_(std::max(0, count)), shown_(count_),
      overhang_units_(soft_shadow_reach()), build_(std::move(build)), spacing_(spacing),
      measured_(std::size_t(count_), false) {
    setObjectName(QStringLiteral("lazy_list"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    heights_.reset(count_, spacing_px());
}

int LazyList::spacing_px() const {
    return px(spacing_);
}

QList<QWidget*> LazyList::built_rows() const {
    QList<QWidget*> out;
    for (const auto& [index, row] : rows_)
        out.append(row);
    return out;
}

QWidget* LazyList::row(int index) {
    if (index < 0 || index >= shown_) return nullptr;
    if (const auto it = rows_.find(index); it != rows_.end()) return it->second;
    QWidget* r = build(index);
    updateGeometry();
    return r;
}

int LazyList::row_top(int index) const {
    return heights_.top(std::clamp(index, 0, shown_));
}

QSize LazyList::sizeHint() const {
    const int note = note_ ? note_->sizeHint().height() : 0;
    // The last row has no gap after it.
    const int rows = shown_ > 0 ? heights_.top(shown_) - spacing_px() : 0;
    return {0, std::min(rows + note + 2 * overhang(), QWIDGETSIZE_MAX)};
}

int LazyList::overhang() const {
    return px(overhang_units_);
}

void LazyList::set_overhang(int units) {
    overhang_units_ = units;
    updateGeometry();
}

void LazyList::row_changed(QWidget* inside) {
    QList<QWidget*> between;
    QWidget* w = inside;
    for (; w && !qobject_cast<LazyList*>(w); w = w->parentWidget())
        between.append(w);
    if (!w) return;
    // Each widget's size is asked again of its layout; the row's own change
    // reaches the list as a layout request.
    for (QWidget* b : between)
        b->updateGeometry();
}

QSize LazyList::minimumSizeHint() const {
    return sizeHint();
}

void LazyList::set_estimate(RowEstimate estimate) {
    estimate_ = std::move(estimate);
    estimated_ = false;
    updateGeometry();
}

// At the width the rows were estimated for, the list's height; at any other,
// the sum of the estimates there.
int LazyList::heightForWidth(int width) const {
    if (!estimate_ || (estimated_ && width == estimated_width_)) return sizeHint().height();
    if (estimated_at_.first == width) return estimated_at_.second;
    qint64 sum = 0;
    for (int i = 0; i < shown_; ++i)
        sum += estimate_(i, width) + spacing_px();
    const int rows = shown_ > 0 ? int(std::min<qint64>(sum, QWIDGETSIZE_MAX)) - spacing_px() : 0;
    const int note = note_ ? note_->sizeHint().height() : 0;
    estimated_at_ = {width, std::min(rows + note + 2 * overhang(), QWIDGETSIZE_MAX)};
    return estimated_at_.second;
}

bool LazyList::event(QEvent* e) {
    // A row asked for another size (a picture came, a text changed).
    if (e->type() == QEvent::LayoutRequest) {
        remeasure_built();
        refresh();
    }
    return QWidget::event(e);
}

void LazyList::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Estimates hold at one width; the rows built are measured again below.
    if (estimate_ && estimated_ && width() != estimated_width_) estimate_rows();
    remeasure_built();
    refresh();
}

void LazyList::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    watch_view();
    refresh();
}

// The first screen is drawn: the rows near the view are built in the next turn
// of the event loop, after this frame rather than before it.
void LazyList::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    if (painted_) return;
    painted_ = true;
    QMetaObject::invokeMethod(this, &LazyList::refresh, Qt::QueuedConnection);
}

// The page's scroll area: its moves and size decide which rows exist.
void LazyList::watch_view() {
    if (view_) return;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (!area || !area->viewport()->isAncestorOf(this)) continue;
        view_ = area;
        QScrollBar* bar = area->verticalScrollBar();
        connect(bar, &QScrollBar::valueChanged, this, &LazyList::refresh);
        connect(bar, &QScrollBar::rangeChanged, this, [this] {
            shift_view(0);
            refresh();
        });
        return;
    }
}

// The band of the list, in its own pixels, whose rows should exist: the view,
// and once the list was painted, a margin around it.
QPair<int, int> LazyList::view_band() const {
    const QWidget* view = view_ ? view_->viewport() : window();
    const int top = view_top();
    const int margin = painted_ ? view->height() * KEEP_VIEWS : 0;
    return {top - margin, top + view->height() + margin};
}

void LazyList::refresh() {
    if (refreshing_ || !isVisible() || width() <= 0 || shown_ == 0) return;
    refreshing_ = true;
    if (!estimated_ && estimate_) {
        estimate_rows();
    } else if (!estimated_) {
        build(0);
        first_measure(heights_.at(0) - spacing_px());
    }
    // The row at the top of the view stays where it is on screen when rows
    // above it are measured at other heights than counted.
    const int anchor = heights_.index_at(std::max(0, view_top()));
    const int anchor_top = heights_.top(anchor);
    const auto [from, to] = view_band();
    int first = heights_.index_at(std::max(0, from));
    for (int i = first; i < shown_ && heights_.top(i) <= to; ++i)
        if (!rows_.count(i)) build(i);
    // The rows around the view may have other heights than counted: the
    // band is read again before far rows go.
    const auto [far_from, far_to] = view_band();
    const int reach = far_to - far_from;
    first = heights_.index_at(std::max(0, far_from - reach / 2));
    drop_far(first, heights_.index_at(std::max(0, far_to + reach / 2)));
    fit_height_limit();
    refreshing_ = false;
    updateGeometry();
    // A list in a row of another: the row is measured again with this height.
    if (const int h = sizeHint().height(); h != told_height_) {
        told_height_ = h;
        row_changed(parentWidget());
    }
    if (view_top() > 0) shift_view(heights_.top(anchor) - anchor_top);
}

int LazyList::view_top() const {
    const QWidget* view = view_ ? view_->viewport() : window();
    return mapFrom(view, QPoint(0, 0)).y() - overhang();
}

// Moves the page by `dy`: at once as far as its range allows, the rest once
// the page has grown (rangeChanged).
void LazyList::shift_view(int dy) {
    pending_shift_ += dy;
    if (!view_ || pending_shift_ == 0) return;
    QScrollBar* bar = view_->verticalScrollBar();
    const int want = bar->value() + pending_shift_;
    const int to = std::clamp(want, bar->minimum(), bar->maximum());
    pending_shift_ = want - to;
    bar->setValue(to);
}

QWidget* LazyList::build(int index) {
    QWidget* r = build_ ? build_(index) : nullptr;
    if (!r) r = new QWidget;
    r->setParent(this);
    // Reading order follows the rows: a row is stacked under the next one.
    const auto next = rows_.upper_bound(index);
    if (next != rows_.end()) r->stackUnder(next->second);
    rows_[index] = r;
    const int h = measure(r);
    measured_[std::size_t(index)] = true;
    heights_.set(index, h + spacing_px());
    place(index, r);
    if (r->findChild<LazyList*>()) settle_row(index, r, h);
    return r;
}

// Lists inside a row build their first rows once the row is shown: the row
// is measured again then, so that it takes its height before the rows after
// it are placed.
void LazyList::settle_row(int index, QWidget* row, int height) {
    const int shown_height = measure(row);
    if (shown_height == height) return;
    heights_.set(index, shown_height + spacing_px());
    place(index, row);
}

int LazyList::measure(QWidget* row) const {
    row->ensurePolished();
    const int w = std::max(1, width());
    const int h = row->hasHeightForWidth() ? row->heightForWidth(w) : row->sizeHint().height();
    // As a layout would: a row's own minimum and maximum heights hold over its hints.
    return std::clamp(std::max(h, row->minimumSizeHint().height()), row->minimumHeight(),
                      row->maximumHeight());
}

void LazyList::remeasure_built() {
    for (const auto& [index, row] : rows_) {
        heights_.set(index, measure(row) + spacing_px());
        place(index, row);
    }
    if (note_)
        note_->setGeometry(0, heights_.top(shown_) + overhang(), width(),
                           note_->sizeHint().height());
}

void LazyList::place(int index, QWidget* row) {
    row->setGeometry(0, heights_.top(index) + overhang(), width(),
                     heights_.at(index) - spacing_px());
    row->show();
}

// Rows far from the view go; one holding the focus stays.
void LazyList::drop_far(int first, int last) {
    const QWidget* focus = QApplication::focusWidget();
    for (auto it = rows_.begin(); it != rows_.end();) {
        const bool far = it->first < first || it->first > last;
        QWidget* r = it->second;
        if (!far || r == focus || (focus && r->isAncestorOf(focus))) {
            ++it;
            continue;
        }
        r->hide();
        r->deleteLater();
        it = rows_.erase(it);
    }
}

// Every row counts as its estimate at the list's width, until it is built
// (and measured) again.
void LazyList::estimate_rows() {
    const int w = width();
    heights_.assign(count_, [this, w](int i) { return estimate_(i, w) + spacing_px(); });
    estimated_ = true;
    estimated_width_ = width();
}

// Until rows are built, each counts as the first one measured.
void LazyList::first_measure(int height) {
    estimated_ = true;
    heights_.reset(count_, height + spacing_px());
    heights_.set(0, height + spacing_px());
}

void LazyList::fit_height_limit() {
    const int fits =
        heights_.top(count_) <= MAX_HEIGHT ? count_ : std::max(1, heights_.index_at(MAX_HEIGHT));
    if (fits == shown_ && (note_ != nullptr) == (shown_ < count_)) return;
    shown_ = fits;
    for (auto it = rows_.lower_bound(shown_); it != rows_.end();) {
        it->second->hide();
        it->second->deleteLater();
        it = rows_.erase(it);
    }
    update_note();
}

void LazyList::update_note() {
    if (shown_ >= count_) {
        delete note_;
        return;
    }
    delete note_;
    note_ = lbl(this, i18n::Tf(kLeftOut, {fmt_n(double(count_ - shown_))}), st::caption,
                Qt::AlignHCenter);
    note_->setObjectName(QStringLiteral("left_out"));
    note_->setGeometry(0, heights_.top(shown_) + overhang(), width(), note_->sizeHint().height());
    note_->show();
}

// ---------------------------------------------------------------- in a layout

namespace {

// The list's place in a box layout: the extent of its rows. The widget
// reaches its overhang past both ends, over the layout's spacing.
class OverhangItem final : public QWidgetItem {
public:
    explicit OverhangItem(LazyList* list) : QWidgetItem(list), list_(list) {}
    QSize sizeHint() const override { return shrunk(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return shrunk(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return shrunk(QWidgetItem::maximumSize()); }
    void setGeometry(const QRect& r) override {
        const int o = list_->overhang();
        list_->setGeometry(r.adjusted(0, -o, 0, o));
    }
    QRect geometry() const override {
        const int o = list_->overhang();
        return list_->geometry().adjusted(0, o, 0, -o);
    }

private:
    QSize shrunk(QSize s) const {
        return {s.width(), std::max(0, s.height() - 2 * list_->overhang())};
    }
    LazyList* list_;
};

} // namespace

void attach_list(QWidget* parent, LazyList* list) {
    if (auto* c = qobject_cast<Card*>(parent)) parent = c->column();
    auto* box = parent ? qobject_cast<QBoxLayout*>(parent->layout()) : nullptr;
    if (!box) return attach(parent, list);
    list->setParent(parent);
    box->addItem(new OverhangItem(list));
    list->show();
}

} // namespace zarnel::ui
