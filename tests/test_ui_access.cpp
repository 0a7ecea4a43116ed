// What a screen reader meets on the kit's widgets, offscreen, through Qt's
// accessibility interfaces: a control standing for a card, glyphs left
// unsaid, presses refused beneath a modal layer, the scroll actions of a
// page, the reader's next item brought into view, touches between the parts
// of a card, a field or a list, and the window told as the kit's from the
// moment it exists.
#include "i18n/lang.h"
#include "logic/clock.h"
#include "platform/desktop/keychain_token_store.h"
#include "shell/root.h"
#include "support/app_run.h"
#include "support/tap.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/kit.h"
#include "ui/layers.h"
#include "ui/lazy_list.h"

#include <QAccessible>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace zarnel;
using namespace zarnel::ui;
using zarnel::test::DevServer;

namespace {

QAccessibleInterface* ai_of(QWidget* w) {
    return QAccessible::queryAccessibleInterface(w);
}

QString name_of(QWidget* w) {
    return ai_of(w)->text(QAccessible::Name);
}

// The names of every node beneath `w`, in reading order.
QStringList names_beneath(QWidget* w) {
    QStringList out;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* ai) {
        for (int i = 0; i < ai->childCount(); ++i) {
            QAccessibleInterface* c = ai->child(i);
            if (!c) continue;
            if (!c->text(QAccessible::Name).isEmpty()) out << c->text(QAccessible::Name);
            walk(c);
        }
    };
    walk(ai_of(w));
    return out;
}

// What a touch at `at` (window pixels) finds, going down from the window.
QAccessibleInterface* touched(QWidget* window, QPoint at) {
    const QPoint global = window->mapToGlobal(at);
    QAccessibleInterface* hit = ai_of(window);
    for (int depth = 0; depth < 64; ++depth) {
        QAccessibleInterface* next = hit->childAt(global.x(), global.y());
        if (!next) break;
        hit = next;
    }
    return hit;
}

// The kit's accessibility, installed before any widget is made (as the app does).
struct Installed {
    Installed() { install_access(); }
};

// A phone-sized window with its kit and a scrolling page, as the page host
// makes them.
struct Screen {
    Installed installed;
    ManualClock clock;
    Root root;
    Kit kit{{clock}, &root};
    QScrollArea* area = new QScrollArea(&root);
    Box* col = vb(nullptr, 24);

    Screen() {
        auto* content = new QWidget;
        auto* l = new QVBoxLayout(content);
        l->setContentsMargins(20, 20, 20, 20);
        l->addWidget(col);
        l->addStretch(1);
        area->setObjectName(QStringLiteral("page"));
        area->setWidgetResizable(true);
        area->setWidget(content);
        root.resize(450, 800);
        area->setGeometry(root.rect());
        root.show();
    }
    void settle() {
        QCoreApplication::processEvents();
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    int scrolled() const { return area->verticalScrollBar()->value(); }
};

Label* text_in(Box* box, const QString& t) {
    return lbl(box, t, {28});
}

// What the kit told screen readers that keep what they read: which nodes
// came (true) and went (false), in order.
struct Told {
    explicit Told(Kit& kit) {
        QObject::connect(&kit, &Kit::reader_updated, &watch, [this](QWidget* w, bool shown) {
            events.append({w, shown});
        });
    }
    bool came(QObject* w) const { return events.contains({w, true}); }
    bool went(QObject* w) const { return events.contains({w, false}); }
    QObject watch;
    QList<std::pair<QObject*, bool>> events;
};

int pressed_count(QAbstractButton* b) {
    return b->property("presses").toInt();
}

Button* counting_button(QWidget* parent, const QString& t) {
    Button* b = cbtn(parent, t, {});
    QObject::connect(b, &QAbstractButton::clicked, b,
                     [b] { b->setProperty("presses", pressed_count(b) + 1); });
    return b;
}

} // namespace

class TestUiAccess : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        set_canvas_scale(1.0);
        i18n::apply_lang(QStringLiteral("en"));
    }

    // A screen reader asks about the window as soon as it shows, before the
    // first page is built: the window is told by the kit from then on, so a
    // modal layer holds the reader.
    // (First of the suite: nothing of the kit has been made before it.)
    void window_told_by_the_kit_from_its_first_moment() {
        DevServer server;
        QVERIFY(server.start(true, true));
        QAccessible::setActive(true);
        // The key store answers after the window shows, as on a phone.
        QTemporaryDir keys;
        KeychainTokenStore store(keys.path());
        zarnel::test::AppRun r(server, &store);
        r.start();
        QVERIFY(r.rested());
        QAccessibleInterface* window = ai_of(&r.app->root());
        QCOMPARE(window->role(), QAccessible::Window);
        auto* layer = new DimLayer(0.4);
        r.app->root().add_kept(layer);
        QCOMPARE(window->childCount(), 1);
        QCOMPARE(window->child(0)->object(), layer);
        QAccessible::setActive(false);
    }

    // A control laid over a card is named by what the card shows, in reading
    // order (hidden texts left out, lines joined), and the card's texts are
    // not read again apart from it.
    void stands_for_names_the_card_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<int>("hidden"); // the index of a text hidden, or -1
        QTest::addColumn<QString>("name");
        QTest::newRow("all shown") << QStringList{"Bonus tasks", "Buy $250 in orders", "Claim"}
                                   << -1 << "Bonus tasks, Buy $250 in orders, Claim";
        QTest::newRow("one hidden")
            << QStringList{"Invite friends", "Earn more", "Soon"} << 1 << "Invite friends, Soon";
        QTest::newRow("lines joined") << QStringList{"Zarnel", "Safe transactions,\nfast earnings"}
                                      << -1 << "Zarnel, Safe transactions, fast earnings";
    }
    void stands_for_names_the_card() {
        QFETCH(QStringList, texts);
        QFETCH(int, hidden);
        QFETCH(QString, name);
        Screen s;
        auto* card = new Panel(nullptr, sb(Qt::white, 34));
        card->setObjectName(QStringLiteral("teaser_card"));
        auto* grid = new QGridLayout(card);
        Box* words = vb(nullptr, 8);
        QList<Label*> labels;
        for (const QString& t : texts)
            labels << text_in(words, t);
        if (hidden >= 0) labels[hidden]->hide();
        grid->addWidget(words, 0, 0);
        auto* cover = new Button(nullptr, sbx(CLR, 34), sbx(CLR, 34));
        grid->addWidget(cover, 0, 0);
        attach(s.col, card);
        stands_for(cover, card);
        s.settle();
        QCOMPARE(name_of(cover), name);
        QCOMPARE(names_beneath(card), QStringList{name});
    }

    // A mark drawn as a character is a picture: it is not read out.
    void glyphs_are_not_read_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("said");
        QTest::newRow("a dot before a state") << "● On"
                                              << "On";
        QTest::newRow("an arrow after a link") << "Details ›"
                                               << "Details";
        QTest::newRow("two spaces and an arrow") << "Skip  ›"
                                                 << "Skip";
        QTest::newRow("an arrow before a comma") << "Details ›, # 1043"
                                                 << "Details, # 1043";
        QTest::newRow("signs that are words") << "1 ZRC = $1, +67.12"
                                              << "1 ZRC = $1, +67.12";
        QTest::newRow("no glyph") << "# 1043"
                                  << "# 1043";
    }
    void glyphs_are_not_read() {
        QFETCH(QString, shown);
        QFETCH(QString, said);
        Screen s;
        Label* label = text_in(s.col, shown);
        Button* named = cbtn(s.col, shown, {});
        s.settle();
        QCOMPARE(name_of(label), said);
        QCOMPARE(name_of(named), said);
    }

    // While a modal layer is up, the reader's double-tap (the press action)
    // and its "go here" (set focus) on what lies beneath do nothing; once the
    // layer closes they work again.
    void presses_beneath_a_modal_layer_are_refused_data() {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<bool>("closing");
        QTest::addColumn<int>("presses");
        QTest::newRow("a sheet") << "sheet" << false << 0;
        QTest::newRow("the busy overlay's dim layer") << "dim" << false << 0;
        QTest::newRow("a sheet fading away") << "sheet" << true << 1;
    }
    void presses_beneath_a_modal_layer_are_refused() {
        QFETCH(QString, layer);
        QFETCH(bool, closing);
        QFETCH(int, presses);
        Screen s;
        Button* below = counting_button(s.col, QStringLiteral("Take order"));
        s.settle();
        QWidget* over = nullptr;
        if (layer == QLatin1String("sheet")) {
            auto* sheet = new ModalLayer(0.45);
            text_in(sheet->column(), QStringLiteral("Language"));
            over = sheet;
            s.root.add_transient(sheet);
            if (closing) sheet->fade_away(180);
        } else {
            over = new DimLayer(0.38);
            s.root.add_kept(over);
        }
        s.settle();
        QAccessibleActionInterface* act = ai_of(below)->actionInterface();
        QVERIFY(act);
        act->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(pressed_count(below), presses);
        act->doAction(QAccessibleActionInterface::setFocusAction());
        QCOMPARE(reader_point(below) == below, presses > 0);
        // The layer that holds shows its own parts only.
        QCOMPARE(ai_of(&s.root)->indexOfChild(ai_of(s.area)) >= 0, presses > 0);
        (void)over;
    }

    // A page scrolls a screen at a time for the reader: what was at the
    // bottom of the view comes into it, and nothing is skipped.
    void scroll_actions_move_a_screen_data() {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("where"); // "top", "moved" (part of a screen), "bottom"
        const QString down = QAccessibleActionInterface::scrollDownAction();
        const QString up = QAccessibleActionInterface::scrollUpAction();
        QTest::newRow("down once") << QStringList{down} << "moved";
        QTest::newRow("down and up") << QStringList{down, up} << "top";
        QTest::newRow("up at the top") << QStringList{up} << "top";
        QTest::newRow("down to the end")
            << QStringList{down, down, down, down, down, down, down, down} << "bottom";
    }
    void scroll_actions_move_a_screen() {
        QFETCH(QStringList, actions);
        QFETCH(QString, where);
        Screen s;
        for (int i = 0; i < 60; ++i)
            text_in(s.col, QStringLiteral("Row %1").arg(i));
        s.settle();
        const int view = s.area->viewport()->height();
        QVERIFY(s.area->verticalScrollBar()->maximum() > view);
        QAccessibleActionInterface* act = ai_of(s.area)->actionInterface();
        QVERIFY(act);
        QVERIFY(act->actionNames().contains(QAccessibleActionInterface::scrollDownAction()));
        QVERIFY(act->actionNames().contains(QAccessibleActionInterface::scrollUpAction()));
        for (const QString& a : actions)
            act->doAction(a);
        if (where == QLatin1String("top")) QCOMPARE(s.scrolled(), 0);
        if (where == QLatin1String("moved")) {
            QVERIFY2(s.scrolled() >= view / 2 && s.scrolled() < view,
                     qPrintable(QString::number(s.scrolled())));
        }
        if (where == QLatin1String("bottom"))
            QCOMPARE(s.scrolled(), s.area->verticalScrollBar()->maximum());
    }

    // A screen reader that keeps what it read of each node is told, as the
    // page scrolls, which nodes came into view (and to read them afresh) and
    // which left it.
    void a_reader_is_told_what_scrolled_in_and_out() {
        Screen s;
        QList<Label*> rows;
        for (int i = 0; i < 60; ++i)
            rows << text_in(s.col, QStringLiteral("Row %1").arg(i));
        s.settle();
        Told told(s.kit);
        QAccessibleInterface* page = ai_of(s.area); // a reader meets the page
        QCoreApplication::processEvents();
        const auto first_hidden = std::find_if(
            rows.begin(), rows.end(), [](Label* l) { return ai_of(l)->state().offscreen; });
        QVERIFY(first_hidden != rows.end());
        Label* below = *first_hidden;
        told.events.clear();
        page->actionInterface()->doAction(QAccessibleActionInterface::scrollDownAction());
        QCoreApplication::processEvents();
        QVERIFY(!ai_of(below)->state().offscreen);
        QVERIFY(told.came(below));
        QVERIFY(ai_of(rows[0])->state().offscreen);
        QVERIFY(told.went(rows[0]));
        QVERIFY(!told.came(rows.last())); // still out of view
        QVERIFY(!told.came(rows[0]) && !told.went(below));
    }

    // A layer that holds the reader takes the page out of the reader's tree,
    // and a reader that keeps the window's children is told; once the layer
    // closes, the page comes back.
    void a_reader_is_told_the_page_leaves_and_comes_back() {
        Screen s;
        text_in(s.col, QStringLiteral("Home"));
        s.settle();
        Told told(s.kit);
        auto* sheet = new ModalLayer(0.45);
        text_in(sheet->column(), QStringLiteral("Maintenance tonight"));
        s.root.add_transient(sheet);
        s.settle();
        QCOMPARE(told.events, (QList<std::pair<QObject*, bool>>{{s.area, false}}));
        QCOMPARE(ai_of(&s.root)->indexOfChild(ai_of(s.area)), -1);
        told.events.clear();
        sheet->fade_away(180);
        s.settle();
        QVERIFY(told.came(s.area));
        QVERIFY(!told.went(s.area));
        QVERIFY(ai_of(&s.root)->indexOfChild(ai_of(s.area)) >= 0);
    }

    // The reader's next item is put on a node below the view: the page
    // scrolls it into view, and from then on it is reported showing.
    void the_reader_brings_a_node_into_view() {
        Screen s;
        for (int i = 0; i < 30; ++i)
            text_in(s.col, QStringLiteral("Row %1").arg(i));
        Button* far = cbtn(s.col, QStringLiteral("Add wallet"), {});
        s.settle();
        QVERIFY(ai_of(far)->state().offscreen);
        ai_of(far)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        s.settle();
        QVERIFY(!ai_of(far)->state().offscreen);
        QVERIFY(s.scrolled() > 0);
        QCOMPARE(reader_point(far), far);
        QVERIFY(zarnel::test::unreachable(far).isEmpty()); // a finger could press it now
    }

    // A touch on a card or a field lands on something with a name, even
    // between its parts: on the nearest control of a card that shows no text
    // of its own, on the field inside a field's frame, on the nearest row of
    // a list.
    void a_touch_between_parts_finds_the_nearest_data() {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("name");
        QTest::newRow("card padding above a field") << "card"
                                                    << "Reply";
        QTest::newRow("inside a text area") << "area"
                                            << "Reply";
        QTest::newRow("between two rows of a list") << "list"
                                                    << "Row 0";
    }
    void a_touch_between_parts_finds_the_nearest() {
        QFETCH(QString, built);
        QFETCH(QString, name);
        Screen s;
        QWidget* target = nullptr;
        QPoint inside;
        if (built == QLatin1String("list")) {
            Card* c = card(s.col);
            auto* list = new LazyList(
                3, [](int i) { return lbl(nullptr, QStringLiteral("Row %1").arg(i), {28}); }, 40);
            attach_list(c, list);
            s.settle();
            target = list;
            // Below the first row, in the spacing before the second.
            const QWidget* first = list->row(0);
            inside = first->mapTo(&s.root, QPoint(first->width() / 2, first->height() + 10));
        } else if (built == QLatin1String("area")) {
            QTextEdit* a = area(card(s.col), QString(), QStringLiteral("Reply"));
            s.settle();
            target = a;
            inside = a->mapTo(&s.root, a->rect().center());
        } else {
            Card* c = card(s.col, {Qt::white, 60});
            QLineEdit* f = field(c, QString(), QStringLiteral("Reply"));
            s.settle();
            target = c->parentWidget();
            // Inside the card, a few pixels from its top edge, above the field.
            inside = target->mapTo(&s.root, QPoint(target->width() / 2, 4));
            QVERIFY(!QRect(f->mapTo(&s.root, QPoint(0, 0)), f->size()).contains(inside));
        }
        QVERIFY(QRect(target->mapTo(&s.root, QPoint(0, 0)), target->size()).contains(inside));
        QCOMPARE(touched(&s.root, inside)->text(QAccessible::Name), name);
    }
};

QTEST_MAIN(TestUiAccess)
#include "test_ui_access.moc"
