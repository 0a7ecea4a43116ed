// The list that costs what is on screen: only the rows near the page's view
// exist (before the first paint only those in it), placed end to end whatever their heights;
// scrolling builds what comes near and drops what goes far; a row's button takes a press; a row
// that holds the focus stays; a new width measures the rows again; a list
// too tall for a widget shows its first rows and says how many it leaves
// out; a screen reader meets a list. Lists inside a list's rows, a list
// sized by estimates before it is shown, and the pieces a long text is cut
// into.
#include "i18n/lang.h"
#include "support/tap.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/lazy_list.h"
#include "ui/long_text.h"
#include "ui/style.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <memory>

using namespace zarnel;
using namespace zarnel::ui;

Q_DECLARE_METATYPE(QList<zarnel::ui::Piece>)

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

void build_with(Page& page, int count, LazyList::RowBuilder rows) {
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
    page.list = new LazyList(count, std::move(rows), SPACING);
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

// A bare page for `list`: a window, its scroll area and a column holding
// only the list (added by `add`), shown but not yet drawn.
void bare_page(Page& page, const std::function<void(QWidget* content)>& add) {
    page.win = std::make_unique<QWidget>();
    page.win->resize(WIN_W, WIN_H);
    page.sc = new QScrollArea(page.win.get());
    page.sc->setGeometry(0, 0, WIN_W, WIN_H);
    page.sc->setWidgetResizable(true);
    auto* content = new QWidget;
    new QVBoxLayout(content);
    add(content);
    page.sc->setWidget(content);
    page.win->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void build(Page& page, int count, bool wrapping = false) {
    build_with(page, count, [&page, wrapping](int i) { return make_row(page, i, wrapping); });
}

constexpr int HEAD_H = 40;
constexpr int INNER_ROWS = 30;

// A row that holds a list of its own: a heading, then INNER_ROWS lines of
// heights from 60 to 149 px.
QWidget* nested_row(int i) {
    auto* row = new QWidget;
    row->setProperty("row", i);
    auto* col = new QVBoxLayout(row);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto* head = new QLabel(QStringLiteral("Group %1").arg(i));
    head->setFixedHeight(HEAD_H);
    col->addWidget(head);
    auto* inner = new LazyList(INNER_ROWS, [i](int j) {
        auto* line = new QWidget;
        line->setProperty("line", j);
        line->setFixedHeight(row_height(i + j));
        return line;
    });
    inner->setObjectName(QStringLiteral("inner"));
    inner->set_overhang(0);
    col->addWidget(inner);
    return row;
}

// The built lines of all inner lists.
int inner_lines(const Page& page) {
    int n = 0;
    for (auto* inner : page.list->findChildren<LazyList*>(QStringLiteral("inner")))
        n += int(inner->built_rows().size());
    return n;
}

// Why a text cut into `pieces` is not `text` whole, or "".
QString not_whole(const QString& text, const QList<Piece>& pieces) {
    QString joined;
    qsizetype at = 0;
    for (const Piece& p : pieces) {
        // Between two pieces, nothing, or the line break they were cut at.
        if (p.start == at + 1 && text[at] == QLatin1Char('\n'))
            joined += QLatin1Char('\n');
        else if (p.start != at)
            return QStringLiteral("a piece starts at %1, after %2").arg(p.start).arg(at);
        joined += text.mid(p.start, p.length);
        at = p.start + p.length;
    }
    return joined == text ? QString() : QStringLiteral("the pieces make \"%1\"").arg(joined);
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
        bare_page(page, [&page](QWidget* content) {
            page.list = new LazyList(
                1000, [&page](int i) { return make_row(page, i, false); }, SPACING);
            attach_list(content, page.list);
        });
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

    // Rows that hold lists of their own: each row is as tall as its heading
    // and its list, rows stay end to end as the inner lists measure their
    // lines, only lines near the view exist, and the end of the last inner
    // list can be reached.
    void lists_in_rows_are_measured_with_their_rows() {
        Page page;
        build_with(page, 500, nested_row);
        const auto heights_agree = [&] {
            for (QWidget* r : page.list->built_rows()) {
                auto* inner = r->findChild<LazyList*>(QStringLiteral("inner"));
                if (r->height() != HEAD_H + inner->sizeHint().height()) return false;
            }
            return true;
        };
        QVERIFY(heights_agree());
        QCOMPARE(misplaced(page), QString());
        // The first group alone is taller than the view: the lines of one
        // view and its margins, and the first line of the groups near it.
        QVERIFY2(inner_lines(page) <= MOST_BUILT + 10,
                 qPrintable(QString::number(inner_lines(page))));
        page.scroll_to(page.bar()->maximum() / 2);
        page.scroll_to(page.bar()->value() + 3000);
        QVERIFY(heights_agree());
        QCOMPARE(misplaced(page), QString());
        QVERIFY(inner_lines(page) <= 2 * MOST_BUILT);
        page.scroll_to_end();
        QWidget* last = page.built_row(499);
        QVERIFY(last);
        auto* inner = last->findChild<LazyList*>(QStringLiteral("inner"));
        QWidget* line = inner->built_rows().last();
        QCOMPARE(line->property("line").toInt(), INNER_ROWS - 1);
        const int bottom = line->mapTo(page.sc->viewport(), QPoint(0, line->height())).y();
        QVERIFY(bottom > 0 && bottom <= WIN_H);
    }

    // Given an estimate, a list says how tall it will be before it was ever
    // shown, at any width, and builds only the rows in view once it is.
    void an_estimate_sizes_a_list_before_it_is_shown() {
        Page page;
        auto* list = new LazyList(
            1000,
            [](int) {
                auto* r = new QWidget;
                r->setFixedHeight(50);
                return r;
            },
            SPACING);
        list->set_overhang(0);
        list->set_estimate([](int, int width) { return width >= 400 ? 50 : 80; });
        QVERIFY(list->hasHeightForWidth());
        QCOMPARE(list->heightForWidth(WIN_W), 1000 * 50 + 999 * SPACING);
        QCOMPARE(list->heightForWidth(300), 1000 * 80 + 999 * SPACING);
        bare_page(page, [list](QWidget* content) { content->layout()->addWidget(list); });
        QCOMPARE(list->height(), 1000 * 50 + 999 * SPACING);
        QCOMPARE(int(list->built_rows().size()), WIN_H / (50 + SPACING) + 1);
    }

    // A long text in pieces of at most `most` units, each at least half of
    // that but the last, cut at a line break, else after a space, else
    // between two characters as drawn; together, the text whole.
    void a_long_text_is_cut_into_pieces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("most");
        QTest::addColumn<QList<Piece>>("pieces");
        const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two units
        const QString accented = QStringLiteral("e\u0301");          // one character, two units
        QTest::newRow("short") << "hello" << 10 << QList<Piece>{{0, 5}};
        QTest::newRow("empty") << "" << 10 << QList<Piece>{{0, 0}};
        QTest::newRow("at a line break") << "aaaaaa\nbbbbbb" << 10 << QList<Piece>{{0, 6}, {7, 6}};
        QTest::newRow("the last line break of the piece's second half")
            << "aaaaa\nbb\nbbbbbb" << 10 << QList<Piece>{{0, 8}, {9, 6}};
        QTest::newRow("a line break in the first half stays in the piece")
            << "aa\nbbbbbbbbbbbb" << 10 << QList<Piece>{{0, 10}, {10, 5}};
        QTest::newRow("after a space") << "aaaaaa bbbbbbbb" << 10 << QList<Piece>{{0, 7}, {7, 8}};
        QTest::newRow("unbroken") << QString(25, QLatin1Char('w')) << 10
                                  << QList<Piece>{{0, 10}, {10, 10}, {20, 5}};
        QTest::newRow("never inside an emoji")
            << emoji.repeated(8) << 9 << QList<Piece>{{0, 8}, {8, 8}};
        QTest::newRow("never between a letter and its accent")
            << accented.repeated(8) << 9 << QList<Piece>{{0, 8}, {8, 8}};
    }
    void a_long_text_is_cut_into_pieces() {
        QFETCH(QString, text);
        QFETCH(int, most);
        QFETCH(QList<Piece>, pieces);
        const QList<Piece> cut = pieces_of(text, most);
        QCOMPARE(cut, pieces);
        QCOMPARE(not_whole(text, cut), QString());
    }

    // A long text of the page's column: pieces of ordinary labels, only
    // those near the view built, in reading order; a short one is one label.
    void a_long_text_is_a_list_of_labels() {
        QWidget col;
        auto* l = new QVBoxLayout(&col);
        Q_UNUSED(l);
        QVERIFY(qobject_cast<QLabel*>(long_text(&col, QStringLiteral("A short answer."))));
        QString words;
        for (int i = 0; words.size() < 100000; ++i)
            words += QStringLiteral("word%1 ").arg(i);
        Page page;
        build_with(page, 1, [words](int) {
            auto* row = new QWidget;
            auto* col = new QVBoxLayout(row);
            col->setContentsMargins(0, 0, 0, 0);
            long_text(row, words);
            return row;
        });
        auto* text = page.list->findChild<LazyList*>(QStringLiteral("long_text"));
        QVERIFY(text);
        const QList<QWidget*> built = text->built_rows();
        QVERIFY(!built.isEmpty() && built.size() < 10);
        QString read;
        for (QWidget* w : built)
            read += qobject_cast<QLabel*>(w)->text();
        QVERIFY(words.startsWith(read));
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(text);
        QVERIFY(a && a->childCount() == built.size());
        // Read as its words: the space it was cut after is not heard.
        QCOMPARE(a->child(0)->text(QAccessible::Name),
                 qobject_cast<QLabel*>(built[0])->text().trimmed());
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
