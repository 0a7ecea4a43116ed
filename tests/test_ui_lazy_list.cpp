// The list that costs what is on screen: only the rows near the page's view
// exist (before the first paint only those in it), placed end to end whatever their heights;
// scrolling builds what comes near and drops what goes far; a row's button takes a press; a row
// that holds the focus stays; a new width measures the rows again; a list
// too tall for a widget shows its first rows and says how many it leaves
// out; a screen reader meets a list.
#include "i18n/lang.h"
#include "support/tap.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/lazy_list.h"
#include "ui/style.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace zarnel;
using namespace zarnel::ui;

namespace {

constexpr int WIN_W = 450, WIN_H = 800;
constexpr int SPACING = 10; // units; one unit is a pixel here
// The most rows the band around an 800 px view holds (three views of the
// shortest rows, and the rows half a band further that wait to be dropped).
constexpr int MOST_BUILT = 4 * WIN_H / 60 + 4;

// Rows of heights from 60 to 149 px, each with a button; its presses count.
int row_height(int i) {
    return 60 + (i * 37) % 90;
}

// A page as the page host builds it: a scroll area over the window and a
// column with a title, the list and a line after it.
struct Page {
    std::unique_ptr<QWidget> win;
    QScrollArea* sc = nullptr;
    LazyList* list = nullptr;
    QLabel* after = nullptr;
    QMap<int, int> presses; // row → presses of its button
    int built = 0;          // rows built so far

    QScrollBar* bar() const { return sc->verticalScrollBar(); }
    void scroll_to(int y) {
        bar()->setValue(y);
        settle();
    }
    // As a long fling would: on to the end, which moves as the rows near it
    // are measured.
    void scroll_to_end() {
        for (int i = 0; i < 50 && !(bar()->value() == bar()->maximum() && i > 0); ++i)
            scroll_to(bar()->maximum());
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The built row `i`, or null.
    QWidget* built_row(int i) const {
        for (QWidget* r : list->built_rows())
            if (r->property("row").toInt() == i) return r;
        return nullptr;
    }
};

QWidget* make_row(Page& page, int i, bool wrapping) {
    auto* row = new QWidget;
    row->setProperty("row", i);
    auto* col = new QVBoxLayout(row);
    col->setContentsMargins(0, 0, 0, 0);
    if (wrapping) {
        // Two hundred characters: more lines in a narrower window.
        col->addWidget(lbl(nullptr, QStringLiteral("Ledger entry %1 ").arg(i).repeated(12)));
    } else {
        row->setFixedHeight(row_height(i));
    }
    auto* b = new QPushButton(QStringLiteral("Row %1").arg(i));
    b->setObjectName(QStringLiteral("row_btn"));
    b->setFixedHeight(40);
    QObject::connect(b, &QPushButton::clicked, [&page, i] { ++page.presses[i]; });
    col->addWidget(b);
    ++page.built;
    return row;
}

void build(Page& page, int count, bool wrapping = false) {
    page.win = std::make_unique<QWidget>();
    page.win->resize(WIN_W, WIN_H);
    page.sc = new QScrollArea(page.win.get());
    page.sc->setGeometry(0, 0, WIN_W, WIN_H);
    page.sc->setFrameShape(QFrame::NoFrame);
    page.sc->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page.sc->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(20);
    auto* title = new QLabel(QStringLiteral("History"));
    title->setFixedHeight(100);
    col->addWidget(title);
    page.list = new LazyList(
        count, [&page, wrapping](int i) { return make_row(page, i, wrapping); }, SPACING);
    attach_list(content, page.list);
    page.after = new QLabel(QStringLiteral("The end"));
    page.after->setFixedHeight(50);
    col->addWidget(page.after);
    col->addStretch(1);
    page.sc->setWidget(content);
    page.win->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.win.get()));
    Page::settle();
}

// Why the built rows are not end to end, each `SPACING` after the last, at
// the place the list gives it, or "".
QString misplaced(const Page& page) {
    const QList<QWidget*> rows = page.list->built_rows();
    for (int k = 0; k < rows.size(); ++k) {
        const int i = rows[k]->property("row").toInt();
        const int want = page.list->row_top(i) + page.list->overhang();
        if (rows[k]->y() != want)
            return QStringLiteral("row %1 is at %2, not %3").arg(i).arg(rows[k]->y()).arg(want);
        if (k > 0 && rows[k - 1]->property("row").toInt() == i - 1 &&
            rows[k - 1]->geometry().bottom() + 1 + SPACING != rows[k]->y())
            return QStringLiteral("row %1 (at %3) does not follow row %2 (%4 to %5)")
                .arg(i)
                .arg(i - 1)
                .arg(rows[k]->y())
                .arg(rows[k - 1]->y())
                .arg(rows[k - 1]->geometry().bottom());
    }
    return {};
}

// The rows whose area meets the view.
QList<int> rows_in_view(const Page& page) {
    QList<int> out;
    const QRect view(QPoint(0, 0), page.sc->viewport()->size());
    for (QWidget* r : page.list->built_rows()) {
        const QRect at(r->mapTo(page.sc->viewport(), QPoint(0, 0)), r->size());
        if (at.intersects(view)) out << r->property("row").toInt();
    }
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

class TestLazyList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        set_canvas_scale(1.0);
        i18n::apply_lang(QStringLiteral("en"));
        install_access();
    }

    // However long the list, a few rows exist; the list is as tall as its
    // rows, and what follows it comes after it.
    void only_rows_near_the_view_exist_data() {
        QTest::addColumn<int>("count");
        for (int n : {0, 1, 5, 1000, 100000})
            QTest::addRow("%d rows", n) << n;
    }
    void only_rows_near_the_view_exist() {
        QFETCH(int, count);
        Page page;
        build(page, count);
        const int built = int(page.list->built_rows().size());
        QCOMPARE(built, std::min(count, built));
        QVERIFY2(built <= MOST_BUILT, qPrintable(QString::number(built)));
        if (count > 0 && count <= 5) QCOMPARE(built, count);
        QCOMPARE(misplaced(page), QString());
        const int rows_h = count > 0 ? page.list->row_top(count) - SPACING : 0;
        QCOMPARE(page.list->sizeHint().height(), rows_h + 2 * page.list->overhang());
        const int list_top = page.list->y() + page.list->overhang();
        QCOMPARE(page.after->y(), list_top + rows_h + 20);
    }

    // Until its first screen is drawn, a list builds only the rows in the
    // view; the rows near it come right after that paint.
    void the_first_screen_builds_only_the_rows_in_view() {
        Page page;
        page.win = std::make_unique<QWidget>();
        page.win->resize(WIN_W, WIN_H);
        page.sc = new QScrollArea(page.win.get());
        page.sc->setGeometry(0, 0, WIN_W, WIN_H);
        page.sc->setWidgetResizable(true);
        auto* content = new QWidget;
        new QVBoxLayout(content);
        page.list = new LazyList(
            1000, [&page](int i) { return make_row(page, i, false); }, SPACING);
        attach_list(content, page.list);
        page.sc->setWidget(content);
        page.win->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QList<int> seen = rows_in_view(page);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(int(page.list->built_rows().size()), int(seen.size()));
        QVERIFY(QTest::qWaitForWindowExposed(page.win.get()));
        Page::settle();
        QCOMPARE(rows_in_view(page), seen);
        QVERIFY(int(page.list->built_rows().size()) > seen.size());
        QVERIFY(page.built_row(seen.last() + 1));
        QCOMPARE(misplaced(page), QString());
    }

    // Scrolled anywhere, the rows in view exist where they belong, the far
    // ones are gone, and the list keeps its length.
    void scrolling_builds_and_drops_rows_data() {
        QTest::addColumn<double>("at"); // of the page's length
        QTest::newRow("the middle") << 0.5;
        QTest::newRow("the end") << 1.0;
        QTest::newRow("back at the top") << 0.0;
    }
    void scrolling_builds_and_drops_rows() {
        QFETCH(double, at);
        Page page;
        build(page, 10000);
        page.scroll_to(page.bar()->maximum() / 2);
        if (at == 1.0)
            page.scroll_to_end();
        else
            page.scroll_to(int(page.bar()->maximum() * at));
        const QList<int> seen = rows_in_view(page);
        QVERIFY(!seen.isEmpty());
        for (int k = 1; k < seen.size(); ++k)
            QCOMPARE(seen[k], seen[k - 1] + 1);
        QVERIFY(int(page.list->built_rows().size()) <= MOST_BUILT);
        QCOMPARE(misplaced(page), QString());
        if (at == 1.0) QCOMPARE(seen.last(), 9999);
        if (at == 0.0) QCOMPARE(seen.first(), 0);
        // The estimate gave way to measured rows: the page's end is still the list's.
        page.scroll_to_end();
        QVERIFY(page.built_row(9999));
        QVERIFY(page.after->mapTo(page.sc->viewport(), QPoint(0, 0)).y() < WIN_H);
    }

    // Scrolling up into rows not measured yet, the page moves by what the
    // finger moved it: the rows measured above the view do not push the
    // rows in view down.
    void rows_measured_above_do_not_move_the_view() {
        Page page;
        build(page, 10000);
        page.scroll_to(page.bar()->maximum() / 2);
        for (int step = 0; step < 40; ++step) {
            QWidget* row = page.built_row(rows_in_view(page).first() + 1);
            const int y = row->mapTo(page.sc->viewport(), QPoint(0, 0)).y();
            page.scroll_to(page.bar()->value() - 60);
            QCOMPARE(row->mapTo(page.sc->viewport(), QPoint(0, 0)).y(), y + 60);
        }
    }

    // A finger on a row's button, wherever the list was scrolled to.
    void a_row_button_takes_a_press() {
        Page page;
        build(page, 10000);
        page.scroll_to(page.bar()->maximum() / 3);
        const QList<int> seen = rows_in_view(page);
        const int row = seen.at(seen.size() / 2);
        auto* b = page.built_row(row)->findChild<QPushButton*>(QStringLiteral("row_btn"));
        QVERIFY(zarnel::test::tap(b));
        QCOMPARE(page.presses.value(row), 1);
        QCOMPARE(page.presses.size(), 1);
    }

    // Scrolled far away, the row with the focus is kept, and a field in it
    // keeps what was typed.
    void a_focused_row_is_kept() {
        Page page;
        build(page, 1000);
        QWidget* first = page.built_row(1);
        auto* field = new QLineEdit(first);
        field->show();
        field->setFocus();
        field->setText(QStringLiteral("typed"));
        page.scroll_to(page.bar()->maximum());
        QCOMPARE(page.built_row(1), first);
        QCOMPARE(field->text(), QStringLiteral("typed"));
        QVERIFY(!page.built_row(2));
    }

    // Wrapping rows are measured again at a new width: still end to end.
    void a_new_width_measures_the_rows_again() {
        Page page;
        build(page, 200, true);
        const int wide_h = page.built_row(0)->height();
        page.win->resize(300, WIN_H);
        page.sc->resize(300, WIN_H);
        Page::settle();
        QVERIFY(page.built_row(0)->height() > wide_h);
        QCOMPARE(page.built_row(0)->width(), page.sc->viewport()->width());
        QCOMPARE(misplaced(page), QString());
    }

    // Past the tallest a widget may be: the first rows, then a line saying
    // how many are not shown.
    void a_list_too_tall_says_what_it_leaves_out() {
        Page page;
        build(page, 200000);
        const int shown = page.list->shown();
        QVERIFY(shown < 200000);
        QVERIFY(page.list->row_top(shown) <= LazyList::MAX_HEIGHT);
        QVERIFY(page.list->sizeHint().height() < QWIDGETSIZE_MAX);
        auto* note = page.list->findChild<QLabel*>(QStringLiteral("left_out"));
        QVERIFY(note);
        QVERIFY2(note->text().contains(QString::number(200000 - shown)), qPrintable(note->text()));
        // Measured rows are taller than the first: fewer fit.
        page.scroll_to_end();
        const int fit = page.list->shown();
        QVERIFY(fit <= shown);
        QVERIFY(page.built_row(fit - 1));
        QVERIFY(!page.built_row(fit));
        note = page.list->findChild<QLabel*>(QStringLiteral("left_out"));
        QVERIFY(note);
        QVERIFY2(note->text().contains(QString::number(200000 - fit)), qPrintable(note->text()));
    }

    void a_screen_reader_meets_a_list() {
        Page page;
        build(page, 50);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(page.list);
        QVERIFY(a);
        QCOMPARE(a->role(), QAccessible::List);
        QCOMPARE(a->childCount(), int(page.list->built_rows().size()));
    }
};

QTEST_MAIN(TestLazyList)
#include "test_ui_lazy_list.moc"
