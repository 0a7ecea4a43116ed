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
    height_.assign(std::size_t(n), each);
    tree_.assign(std::size_t(n) + 1, 0);
    // Linear-time build of the Fenwick tree.
    for (int i = 1; i <= n; ++i) {
        tree_[std::size_t(i)] += each;
        const int up = i + (i & -i);
        if (up <= n) tree_[std::size_t(up)] += tree_[std::size_t(i)];
    }
}

void LazyList::Heights::set(int index, int height) {
    const qint64 delta = qint64(height) - height_[std::size_t(index)];
    if (delta == 0) return;
    height_[std::size_t(index)] = height;
    for (std::size_t i = std::size_t(index) + 1; i < tree_.size(); i += i & -i)
        tree_[i] += delta;
}

int LazyList::Heights::top(int index) const {
    qint64 sum = 0;
    for (std::size_t i = std::size_t(index); i > 0; i -= i & -i)
        sum += tree_[i];
    return int(std::min<qint64>(sum, QWIDGETSIZE_MAX));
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
    return int(std::min(pos, height_.empty() ? 0 : height_.size() - 1));
}

// ---------------------------------------------------------------- the list

LazyList::LazyList(int count, RowBuilder build, int spacing, QWidget* parent)
    : QWidget(parent), count_(std::max(0, count)), shown_(count_), build_(std::move(build)),
      spacing_(spacing), measured_(std::size_t(count_), false) {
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
    return px(soft_shadow_reach());
}

QSize LazyList::minimumSizeHint() const {
    return sizeHint();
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
    if (!estimated_) {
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
    return r;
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
