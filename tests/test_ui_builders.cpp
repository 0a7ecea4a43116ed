// The widget builders, built offscreen and inspected by object name.
#include "i18n/lang.h"
#include "logic/clock.h"
#include "shell/root.h"
#include "support/lookup.h"
#include "support/tap.h"
#include "ui/builders.h"
#include "ui/code_entry.h"
#include "ui/icons.h"
#include "ui/kit.h"
#include "ui/layers.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace zarnel;
using namespace zarnel::ui;
using zarnel::test::must;
using zarnel::test::press_at;
using zarnel::test::tap;
using zarnel::test::text_of;

namespace {

// The colour of the first label in `w`; invalid when it holds none.
QColor label_colour(const QWidget* w) {
    // `w` may be the result of a lookup that found nothing. Null then gives an invalid colour,
    // which fails the caller's comparison instead of crashing the test.
    const auto* label = w ? w->findChild<Label*>() : nullptr;
    return label ? label->palette().color(QPalette::WindowText) : QColor();
}

// A green given by its channels, which cbtn treats like GR when it decides on a shadow.
const QColor ADDRESS_GREEN{0x04, 0x78, 0x57};

// Sets the alpha, it does not multiply it, and works on a copy so the shared colour constants stay
// as they are.
QColor with_alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

// Allows one step per channel because colours pass between fractions and 8-bit values. White at
// 0.86 is 219.3, for example, and may be held as a neighbouring whole number after another
// conversion. Alpha is compared in the same way.
bool same_rgb(const QColor& a, const QColor& b, int tolerance = 1) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// A shown column to build into, 720 pixels wide at a canvas scale of 1.
struct Page {
    // The column starts without a parent and becomes a child of `w` through the layout, so it and
    // what is built into it are destroyed with the page. The stretch takes the height left over,
    // which lets the tests compare a widget's own height.
    QWidget w;
    Box* col;
    Page() : col(vb(nullptr, 0)) {
        auto* l = new QVBoxLayout(&w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(col);
        l->addStretch(1);
        w.resize(720, 1280);
        w.show();
    }
    // Lays the column out now and delivers the pending events. Sizes and positions read before
    // this may still be those from before the build.
    void settle() {
        w.layout()->activate();
        QCoreApplication::processEvents();
    }
};

// Records each copied text in order, so a test can check both what was copied and how often,
// without touching the system clipboard.
class FakeClipboard final : public Clipboard {
public:
    void put(const QString& text) override { texts << text; }
    QStringList texts;
};

// Asks through the accessibility interface, so names a widget derives from its label or text count
// too, not only those set on it. No interface gives an empty name.
QString accessible_name(QWidget* w) {
    QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(w);
    return ai ? ai->text(QAccessible::Name) : QString();
}

// Takes the first icon found below `w`. Where a widget holds several, as a menu row with its
// chevron does, pass the part that is meant.
Icon* icon_in(QWidget* w) {
    return w->findChild<Icon*>();
}

// Carries out the deletions queued by deleteLater. The tests that move a ManualClock do not go
// back to the event loop, so without this a QPointer to an ended toast would still be set.
void drop_deferred() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Each test builds widgets into its own Page, Root or plain window and then finds the parts by
// object name, which makes those names part of what the builders promise. Data rows hold the
// expected look, so a change of design is mostly a change of rows.
class TestUiBuilders : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void cbtn_shadow_data();
    void cbtn_shadow();
    void cbtn_pressed_colour_data();
    void cbtn_pressed_colour();
    void cbtn_height_and_icon_data();
    void cbtn_height_and_icon();
    void cbtn_press_reaches_button();

    void menu_row_tint_data();
    void menu_row_tint();
    void menu_row_value_weight_data();
    void menu_row_value_weight();
    void menu_row_hairline_unless_last();

    void badge_dot_data();
    void badge_dot();
    void thin_bar_limits_data();
    void thin_bar_limits();

    void step_card_states_data();
    void step_card_states();

    void toggle_secret_flips();
    void field_keyboard_hints_data();
    void field_keyboard_hints();
    void focus_look();
    void area_grows_with_content();

    void kv_copies_raw_value();
    void chips_and_tabs_report_index();

    void toast_lifetime();
    void toasts_overlap_newest_on_top();
    void toast_over_modal_layers();
    void each_window_has_its_own_kit();
    void toast_text_and_sound_data();
    void toast_text_and_sound();

    void markup_shows_as_text_data();
    void markup_shows_as_text();
    void long_word_breaks_inside();
    void hostile_text_is_cut_short_data();
    void hostile_text_is_cut_short();
    void a_long_run_fills_its_lines_data();
    void a_long_run_fills_its_lines();
    void accessible_names_data();
    void accessible_names();
    void decorations_are_not_read();

    void celebration_opens_and_closes();
    void skeleton_pulses();
};

// Both settings are shared by the whole process and set once for all tests. At scale 1 a canvas
// size equals a pixel size, and with English chosen a Bengali key must show up as its English
// text.
void TestUiBuilders::initTestCase() {
    set_canvas_scale(1.0);
    i18n::apply_lang(QStringLiteral("en"));
}

// Runs after each test and each data row, so widgets still waiting to be deleted do not live on
// into the next one.
void TestUiBuilders::cleanup() {
    drop_deferred();
}

// ---------------------------------------------------------------- cbtn

void TestUiBuilders::cbtn_shadow_data() {
    // The shadow belongs to certain fills, not to every opaque one: RD is opaque and has none. A
    // colour one step from GR in blue, 0x6A for 0x69, has none either. With GR, an alpha of 0.95
    // keeps the shadow and 0.9 loses it.
    QTest::addColumn<QColor>("bg");
    QTest::addColumn<bool>("shadow");
    QTest::newRow("GR") << GR << true;
    QTest::newRow("DK") << DK << true;
    QTest::newRow("Y") << Y << true;
    QTest::newRow("address green") << ADDRESS_GREEN << true;
    QTest::newRow("GR at 0.95") << with_alpha(GR, 0.95) << true;
    QTest::newRow("GR at 0.9") << with_alpha(GR, 0.9) << false;
    QTest::newRow("GR at 0.5") << with_alpha(GR, 0.5) << false;
    QTest::newRow("YL") << YL << false;
    QTest::newRow("RDL") << RDL << false;
    QTest::newRow("FILL") << FILL << false;
    QTest::newRow("RD") << RD << false;
    QTest::newRow("translucent white") << QColor(255, 255, 255, 60) << false;
    QTest::newRow("near GR") << QColor(0x05, 0x96, 0x6A) << false;
}

void TestUiBuilders::cbtn_shadow() {
    QFETCH(QColor, bg);
    QFETCH(bool, shadow);
    Page page;
    Button* b = cbtn(page.col, QStringLiteral("OK"), noop, {bg});
    page.settle();
    const BoxStyle& n = b->normal_style();
    QCOMPARE(has_shadow(n), shadow);
    // The shadow is a widget of its own, so a button without one must leave none behind in the
    // column.
    QCOMPARE(page.col->findChildren<BoxShadow*>().size(), shadow ? 1 : 0);
    if (shadow) {
        // The shadow takes the button's colour with its alpha set to 0.14. The row at 0.95
        // therefore also expects 0.14, not the product of the two.
        QVERIFY(same_rgb(n.shadow, with_alpha(bg, 0.14)));
        QCOMPARE(n.shadow_size, 5);
        QCOMPARE(n.shadow_offset, QPoint(0, 2));
    }
    // A held button loses its shadow whatever its fill.
    QVERIFY(!has_shadow(b->pressed_style()));
    QCOMPARE(n.radius, 10); // 30 through the radius rule
    QCOMPARE(n.pad, QMargins());
}

// A pressed fill is each colour channel times 0.86 with the alpha left alone. In GR the green
// channel 150 becomes 129, and Y at half alpha stays at half alpha.
void TestUiBuilders::cbtn_pressed_colour_data() {
    QTest::addColumn<QColor>("bg");
    QTest::addColumn<QColor>("pressed");
    QTest::newRow("GR") << GR
                        << QColor::fromRgbF(0x05 / 255.f * 0.86f, 0x96 / 255.f * 0.86f,
                                            0x69 / 255.f * 0.86f);
    QTest::newRow("white") << QColor(Qt::white) << QColor::fromRgbF(0.86f, 0.86f, 0.86f);
    QTest::newRow("Y keeps alpha")
        << with_alpha(Y, 0.5)
        << QColor::fromRgbF(0xF7 / 255.f * 0.86f, 0xC5 / 255.f * 0.86f, 0x1E / 255.f * 0.86f, 0.5f);
}

void TestUiBuilders::cbtn_pressed_colour() {
    QFETCH(QColor, bg);
    QFETCH(QColor, pressed);
    Page page;
    Button* b = cbtn(page.col, QStringLiteral("OK"), noop, {bg});
    page.settle();
    QVERIFY(same_rgb(b->pressed_style().bg, pressed));
    // The style on show follows the touch: normal before it, pressed while it is held, and normal
    // again once it is released.
    QCOMPARE(b->shown_style().bg, b->normal_style().bg);
    QTest::mousePress(b, Qt::LeftButton, {}, b->rect().center());
    QVERIFY(same_rgb(b->shown_style().bg, pressed));
    QTest::mouseRelease(b, Qt::LeftButton, {}, b->rect().center());
    QCOMPARE(b->shown_style().bg, b->normal_style().bg);
}

// The height is 0.9 of the one asked for and the icon 1.1 times the font size, both with the
// fraction dropped: 84 gives 75.6 and so 75, and a size of 28 gives 30.8 and so 30. Rounding to
// nearest would fail that row.
void TestUiBuilders::cbtn_height_and_icon_data() {
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("fs");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("icon");
    QTest::newRow("defaults") << 100 << 31 << 90 << 34;
    QTest::newRow("88") << 88 << 31 << 79 << 34;
    QTest::newRow("84, 28") << 84 << 28 << 75 << 30;
    QTest::newRow("120, 40") << 120 << 40 << 108 << 44;
}

void TestUiBuilders::cbtn_height_and_icon() {
    QFETCH(int, h);
    QFETCH(int, fs);
    QFETCH(int, height);
    QFETCH(int, icon);
    Page page;
    Button* b =
        cbtn(page.col, QStringLiteral("OK"), noop, {GR, Qt::white, QStringLiteral("check"), h, fs});
    page.settle();
    QCOMPARE(b->minimumHeight(), height);
    QCOMPARE(b->height(), height);
    // The button fills the column's width, however short its text.
    QCOMPARE(b->width(), 720);
    Icon* ic = icon_in(b);
    QVERIFY(ic);
    QCOMPARE(ic->size(), QSize(icon, icon));
    QCOMPARE(ic->tint(), QColor(Qt::white));
}

void TestUiBuilders::cbtn_press_reaches_button() {
    Page page;
    int pressed = 0;
    Button* b = cbtn(page.col, QStringLiteral("লগইন"), [&] { ++pressed; },
                     {GR, Qt::white, QStringLiteral("check")});
    page.settle();
    // Without a focus policy a tap leaves the focus where it is, so a field being typed in keeps
    // it.
    QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    QCOMPARE(b->property("snd").toString(), QStringLiteral("tap"));
    // Label and icon let the touch through to the button.
    auto* label = b->findChild<Label*>();
    QVERIFY(label);
    const QPoint on_label = label->mapTo(b, label->rect().center());
    // childAt passes over children that are transparent to the mouse, so null here means the label
    // does not stand in the way.
    QCOMPARE(b->childAt(on_label), nullptr);
    // The press is given to the window at the label's place, so it has to find its way to the
    // button as a real touch would.
    press_at(b->window(), b->mapTo(b->window(), on_label));
    QCOMPARE(pressed, 1);
}

// ---------------------------------------------------------------- menu rows

void TestUiBuilders::menu_row_tint_data() {
    // Three icons stand for leaving, deleting or warning and are red. Every other name, even one
    // with no icon behind it, gets SL.
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QColor>("tint");
    QTest::newRow("logout") << "logout" << RD;
    QTest::newRow("trash") << "trash" << RD;
    QTest::newRow("alert") << "alert" << RD;
    QTest::newRow("wallet") << "wallet" << SL;
    QTest::newRow("lock") << "lock" << SL;
    QTest::newRow("unknown") << "no_such_icon" << SL;
}

void TestUiBuilders::menu_row_tint() {
    QFETCH(QString, icon);
    QFETCH(QColor, tint);
    Page page;
    Button* row = menu_row(page.col, icon, QStringLiteral("Row"), noop);
    page.settle();
    // The colour rule is checked by itself first, then in the row, where the tile carries it at
    // 0.09 alpha and the icon at full strength.
    QCOMPARE(mcol(icon), tint);
    auto* tile = row->findChild<Panel*>(QStringLiteral("tile"));
    QVERIFY(tile);
    QVERIFY(same_rgb(tile->box().bg, with_alpha(tint, 0.09)));
    QCOMPARE(tile->size(), QSize(76, 76));
    QCOMPARE(tile->box().radius, 8);
    // Searched for in the tile, not in the row, since the row can hold a chevron as well.
    Icon* ic = icon_in(tile);
    QCOMPARE(ic->name(), icon);
    QCOMPARE(ic->tint(), tint);
    // Half the side of the tile it sits in, 38 of 76.
    QCOMPARE(ic->size(), QSize(38, 38));
    QCOMPARE(row->height(), 116);
    QCOMPARE(row->pressed_style().bg, FILL);
}

// The value's colour also decides its weight: RD and GR call for attention and are bold, while MUT
// stays plain.
void TestUiBuilders::menu_row_value_weight_data() {
    QTest::addColumn<QColor>("rc");
    QTest::addColumn<bool>("bold");
    QTest::newRow("RD") << RD << true;
    QTest::newRow("GR") << GR << true;
    QTest::newRow("MUT") << MUT << false;
}

void TestUiBuilders::menu_row_value_weight() {
    QFETCH(QColor, rc);
    QFETCH(bool, bold);
    Page page;
    Button* row = menu_row(page.col, QStringLiteral("pin"), QStringLiteral("লেনদেন পিন"), noop,
                           QStringLiteral("সেট করা হয়নি"), rc);
    auto* value = row->findChild<Label*>(QStringLiteral("value"));
    QVERIFY(value);
    // The value was passed as a translation key, so the row itself translates it.
    QCOMPARE(value->text(), QStringLiteral("Not set"));
    // Compares against DemiBold as a threshold, so any heavier face counts as bold too.
    QCOMPARE(value->font().weight() >= QFont::DemiBold, bold);
    QCOMPARE(value->palette().color(QPalette::WindowText), rc);
    Button* plain = menu_row(page.col, QStringLiteral("pin"), QStringLiteral("x"), noop);
    // A row made without a value gets no value label at all, so nothing empty takes up room.
    QVERIFY(!plain->findChild<Label*>(QStringLiteral("value")));
}

void TestUiBuilders::menu_row_hairline_unless_last() {
    Page page;
    Card* group = card(page.col);
    menu_row(group, QStringLiteral("mail"), QStringLiteral("a"), noop);
    // The first row adds two items, itself and the line below it. The last row adds only itself,
    // which makes three in all with the row at index 2 and no line at the card's lower edge.
    QCOMPARE(group->lay()->count(), 2);
    Button* last =
        menu_row(group, QStringLiteral("logout"), QStringLiteral("b"), noop, {}, MUT, false, true);
    QCOMPARE(group->lay()->count(), 3);
    QCOMPARE(group->lay()->itemAt(2)->widget(), last);
    // Without the chevron only the tile's icon is left.
    QCOMPARE(last->findChildren<Icon*>().size(), 1);
}

// ---------------------------------------------------------------- dot and bar

void TestUiBuilders::badge_dot_data() {
    // The dot says only that something is waiting, so 1 and 12 look alike. Zero and negative
    // counts give a null result.
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("shown");
    QTest::newRow("1") << 1 << true;
    QTest::newRow("12") << 12 << true;
    QTest::newRow("0") << 0 << false;
    QTest::newRow("-3") << -3 << false;
}

void TestUiBuilders::badge_dot() {
    QFETCH(int, n);
    QFETCH(bool, shown);
    Page page;
    Button* b = sqbtn(page.col, QStringLiteral("bell"), noop, 84);
    page.settle();
    // Counted beforehand so that the rows without a dot can show that nothing was added to the
    // button.
    const int children = b->children().size();
    // Qualified because the test method has the same name and would otherwise hide the builder.
    QWidget* dot = ui::badge_dot(b, n);
    QCOMPARE(dot != nullptr, shown);
    if (!shown) {
        QCOMPARE(b->children().size(), children);
        return;
    }
    QCOMPARE(dot->parentWidget(), b);
    // Set 6 in from the top and right edges: on a button 84 wide, a dot of 24 starts at 84 - 6 -
    // 24 = 54.
    QCOMPARE(dot->geometry(), QRect(84 - 6 - 24, 6, 24, 24));
    QVERIFY(dot->testAttribute(Qt::WA_TransparentForMouseEvents));
    auto* panel = qobject_cast<Panel*>(dot);
    QCOMPARE(panel->box().bg, RD);
    QCOMPARE(panel->box().border, QColor(Qt::white));
    QCOMPARE(panel->box().border_w, 1);
    QVERIFY(!dot->findChild<QLabel*>()); // no number
    // The dot has to follow its button. At a width of 120 it moves to 90, and this is checked at
    // once, without another layout pass.
    b->setFixedSize(120, 120);
    QCOMPARE(dot->pos(), QPoint(120 - 30, 6));
}

void TestUiBuilders::thin_bar_limits_data() {
    // The share is val / mx held between 0 and 1. A maximum of 0 gives an empty bar whatever the
    // value, so there is no division by it. The tiny maximum shows that small numbers are not
    // rounded away before dividing: 0.00005 of 0.0001 is still a half.
    QTest::addColumn<double>("val");
    QTest::addColumn<double>("mx");
    QTest::addColumn<double>("fraction");
    QTest::newRow("half") << 50.0 << 100.0 << 0.5;
    QTest::newRow("max 0 → empty") << 0.0 << 0.0 << 0.0;
    QTest::newRow("max 0, value 5 → empty") << 5.0 << 0.0 << 0.0;
    QTest::newRow("over → full") << 150.0 << 100.0 << 1.0;
    QTest::newRow("negative → empty") << -5.0 << 100.0 << 0.0;
    QTest::newRow("tiny max") << 0.00005 << 0.0001 << 0.5;
}

void TestUiBuilders::thin_bar_limits() {
    QFETCH(double, val);
    QFETCH(double, mx);
    QFETCH(double, fraction);
    Page page;
    ThinBar* b = thin_bar(page.col, val, mx, AM, 10);
    page.settle();
    QVERIFY(std::abs(b->fraction() - fraction) < 1e-6);
    QVERIFY(!b->isTextVisible());
    QCOMPARE(b->height(), 10);
    QCOMPARE(b->colour(), AM);
    // Its own range and value, as a plain progress bar is driven.
    b->setRange(0, 1000);
    b->setValue(250);
    // The later range and value replace the share given at the build: 250 of 1000 is 0.25.
    QCOMPARE(b->fraction(), 0.25);
}

// ---------------------------------------------------------------- step card

void TestUiBuilders::step_card_states_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QColor>("card");
    QTest::addColumn<QColor>("badge");
    QTest::addColumn<QColor>("number");
    QTest::addColumn<QColor>("title");
    QTest::newRow("done") << "done" << GRL << GR << QColor() << DK;
    QTest::newRow("active") << "active" << QColor(Qt::white) << Y << DK << DK;
    QTest::newRow("todo") << "todo" << QColor(Qt::white) << FILL << MUT << MUT;
    QTest::newRow("other") << "waiting" << QColor(Qt::white) << FILL << MUT << DK;
}

void TestUiBuilders::step_card_states() {
    QFETCH(QString, state);
    QFETCH(QColor, card);
    QFETCH(QColor, badge);
    QFETCH(QColor, number);
    QFETCH(QColor, title);
    Page page;
    Card* panel = step_card(page.col, 2, QStringLiteral("Step"), state);
    page.settle();
    QCOMPARE(panel->lay()->spacing(), 18);
    QCOMPARE(panel->box().bg, card);
    auto* b = panel->findChild<Panel*>(QStringLiteral("step_badge"));
    QCOMPARE(b->box().bg, badge);
    QCOMPARE(b->size(), QSize(64, 64));
    auto* t = panel->findChild<Label*>(QStringLiteral("step_title"));
    QCOMPARE(t->palette().color(QPalette::WindowText), title);
    auto* num = b->findChild<Label*>();
    // A finished step has no number label at all, so the test ends here after checking the white
    // tick.
    if (!number.isValid()) {
        QVERIFY(!num);
        QCOMPARE(icon_in(b)->name(), QStringLiteral("check"));
        QCOMPARE(icon_in(b)->tint(), QColor(Qt::white));
        return;
    }
    QCOMPARE(num->text(), QStringLiteral("2"));
    QCOMPARE(num->palette().color(QPalette::WindowText), number);
}

// ---------------------------------------------------------------- fields

void TestUiBuilders::toggle_secret_flips() {
    Page page;
    // The fourth argument makes the field secret and the last one fills it, so that the text can
    // be compared after the toggling.
    QLineEdit* e = field(page.col, QStringLiteral("পাসওয়ার্ড"), QStringLiteral("পাসওয়ার্ড লিখুন"),
                         true, QStringLiteral("Secret123"));
    page.settle();
    // The eye is not inside the line edit, so the search starts from the block around the whole
    // field.
    auto* eye = block_of(e)->findChild<Button*>(QStringLiteral("eye"));
    QVERIFY(eye);
    QCOMPARE(eye->size(), QSize(100, 104));
    // Tapping the eye must not take the focus from the field while a password is being typed.
    QCOMPARE(eye->focusPolicy(), Qt::NoFocus);
    Icon* ic = icon_in(eye);
    QCOMPARE(e->echoMode(), QLineEdit::Password);
    QCOMPARE(ic->name(), QStringLiteral("eye"));
    QCOMPARE(accessible_name(eye), QStringLiteral("Show password"));
    QVERIFY(!QAccessible::queryAccessibleInterface(eye)->state().checked);
    QVERIFY(tap(eye));
    QCOMPARE(e->echoMode(), QLineEdit::Normal);
    QCOMPARE(ic->name(), QStringLiteral("eye_off"));
    // The same toggle, now on: its state says so, not only its icon.
    QCOMPARE(accessible_name(eye), QStringLiteral("Show password"));
    QVERIFY(QAccessible::queryAccessibleInterface(eye)->state().checked);
    QVERIFY(tap(eye));
    QCOMPARE(e->echoMode(), QLineEdit::Password);
    QVERIFY(!QAccessible::queryAccessibleInterface(eye)->state().checked);
    QCOMPARE(ic->name(), QStringLiteral("eye"));
    // Showing and hiding changes only how the text is drawn; the text itself comes through both
    // taps unchanged.
    QCOMPARE(e->text(), QStringLiteral("Secret123"));

    // A field that is not secret gets no eye and shows its text from the start.
    QLineEdit* open = field(page.col, QStringLiteral("ইমেইল"), QString());
    QVERIFY(!block_of(open)->findChild<Button*>(QStringLiteral("eye")));
    QCOMPARE(open->echoMode(), QLineEdit::Normal);
}

// The enums travel as int columns and are turned back into Kb in the test. `must` holds the hints
// that have to be present, and for the secret number field that is two of them at once.
void TestUiBuilders::field_keyboard_hints_data() {
    QTest::addColumn<int>("kb");
    QTest::addColumn<bool>("secret");
    QTest::addColumn<int>("must");
    QTest::newRow("text") << int(Kb::Text) << false << int(Qt::ImhNone);
    QTest::newRow("email") << int(Kb::Email) << false << int(Qt::ImhEmailCharactersOnly);
    QTest::newRow("number") << int(Kb::Number) << false << int(Qt::ImhDigitsOnly);
    QTest::newRow("phone") << int(Kb::Phone) << false << int(Qt::ImhDialableCharactersOnly);
    QTest::newRow("secret pin") << int(Kb::Number) << true
                                << int(Qt::ImhDigitsOnly | Qt::ImhSensitiveData);
}

void TestUiBuilders::field_keyboard_hints() {
    QFETCH(int, kb);
    QFETCH(bool, secret);
    QFETCH(int, must);
    Page page;
    QLineEdit* e = field(page.col, QString(), QStringLiteral("x"), secret, {}, Kb(kb));
    const int hints = int(e->inputMethodHints());
    // Compared through the mask, so a field may carry further hints besides the required ones.
    QCOMPARE(hints & must, must);
    // With no required hint the comparison above is 0 against 0 and cannot fail, so here the hints
    // have to be exactly none.
    if (must == int(Qt::ImhNone)) QCOMPARE(hints, int(Qt::ImhNone));
    QCOMPARE(e->height(), 104);
    QCOMPARE(e->textMargins(), QMargins(30, 0, 12, 0));
    QCOMPARE(e->palette().color(QPalette::PlaceholderText), SLM);
}

void TestUiBuilders::focus_look() {
    Page page;
    QLineEdit* e = field(page.col, QStringLiteral("নাম"), QStringLiteral("x"));
    QLineEdit* other = field(page.col, QStringLiteral("নাম"), QStringLiteral("y"));
    page.settle();
    // The look of the focus is drawn by the panel around the line edit, so it is the panel's style
    // that has to change.
    auto* frame = qobject_cast<Panel*>(e->parentWidget());
    auto* other_frame = qobject_cast<Panel*>(other->parentWidget());
    QVERIFY(frame && other_frame);
    // Focus needs an active window; without this, the wait for hasFocus() could time out.
    QApplication::setActiveWindow(&page.w);
    e->setFocus();
    QTRY_VERIFY(e->hasFocus());
    QCOMPARE(frame->box().bg, QColor(Qt::white));
    QCOMPARE(frame->box().border, Y);
    QCOMPARE(frame->box().border_w, 2);
    QCOMPARE(other_frame->box().bg, FILL);
    QCOMPARE(other_frame->box().border_w, 2);
    // The border keeps its width of 2 without focus and is only made transparent. Gaining focus
    // therefore changes colours but does not shift the text.
    QCOMPARE(other_frame->box().border.alpha(), 0);
    QCOMPARE(other_frame->box().radius, 8);
    // Moving the focus has to restore the first frame as well as mark the second, so at most one
    // of the two is marked.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(frame->box().bg, FILL);
    QCOMPARE(frame->box().border.alpha(), 0);
    QCOMPARE(other_frame->box().border, Y);
    // The caret is drawn in green.
    const QImage shot = other->grab().toImage();
    // One pixel within 2 of GR in each channel is enough, and both loops end as soon as it is
    // found.
    bool green = false;
    for (int y = 0; y < shot.height() && !green; ++y)
        for (int x = 0; x < shot.width() && !green; ++x)
            green = same_rgb(shot.pixelColor(x, y), GR, 2);
    QVERIFY(green);
}

void TestUiBuilders::area_grows_with_content() {
    Page page;
    QTextEdit* a = area(page.col, QStringLiteral("বিবরণ"), QStringLiteral("x"), 140);
    page.settle();
    // The height given is a minimum, kept while there is little or no text.
    QCOMPARE(a->height(), 140);
    // 40 times 19 characters make 760, far more than 140 pixels of height can hold at this width.
    a->setPlainText(QString(QStringLiteral("many words to wrap ")).repeated(40));
    page.settle();
    QVERIFY(a->height() > 300);
    // The area has grown enough to show everything from the top, so it has not scrolled inside
    // itself.
    QCOMPARE(a->verticalScrollBar()->value(), 0);
    a->clear();
    page.settle();
    // It shrinks back with its content but not below the given height.
    QCOMPARE(a->height(), 140);
}

// ---------------------------------------------------------------- kv, chips, tabs

void TestUiBuilders::kv_copies_raw_value() {
    FakeClipboard clip;
    ManualClock clock;
    Page page;
    // Clock and clipboard are declared before the kit that is given them, so they are destroyed
    // after it. The kit is tied to the page's window, and the row finds it from there.
    Kit kit({clock, &clip}, &page.w);
    // The value is a key of the translation table: shown translated, copied raw.
    Box* row = kv(page.col, QStringLiteral("অর্ডার নং"), QStringLiteral("সফল"), true);
    page.settle();
    QCOMPARE(text_of(row, QStringLiteral("value")), QStringLiteral("Success"));
    auto* copy_btn = row->findChild<Button*>(QStringLiteral("sqbtn"));
    QVERIFY(copy_btn);
    QCOMPARE(copy_btn->size(), QSize(64, 64));
    QVERIFY(tap(copy_btn));
    // The text copied is the key, although the row shows "Success". A copied value must not depend
    // on the language in use.
    QCOMPARE(clip.texts, QStringList{QStringLiteral("সফল")});
    auto* t = page.w.findChild<QWidget*>(QStringLiteral("toast"));
    QVERIFY(t);
    QCOMPARE(text_of(t, QStringLiteral("toast_text")), QStringLiteral("Copied"));
    QCOMPARE(t->property("sound").toString(), QStringLiteral("ok"));
    // Key and value, then the hairline after the row.
    QCOMPARE(page.col->lay()->count(), 2);
}

void TestUiBuilders::chips_and_tabs_report_index() {
    Page page;
    // Both controls report into one list. The tabs add 10, so a tap on chip 2 gives 2 and one on
    // tab 1 gives 11, which shows who reported as well as the index counted from 0.
    QList<int> picked;
    Box* c =
        chips(page.col, {QStringLiteral("ছোট"), QStringLiteral("মাঝারি"), QStringLiteral("বড়")}, 1,
              [&](int i) { picked << i; });
    Box* t = utabs(page.col, {QStringLiteral("কিনুন"), QStringLiteral("বিক্রি")}, 0,
                   [&](int i) { picked << 10 + i; });
    page.settle();
    auto* sel = c->findChild<Button*>(QStringLiteral("chip:1"));
    auto* off = c->findChild<Button*>(QStringLiteral("chip:2"));
    QCOMPARE(sel->normal_style().bg, Y);
    QCOMPARE(sel->normal_style().border, Y);
    QCOMPARE(off->normal_style().bg, QColor(Qt::white));
    QCOMPARE(off->normal_style().border, LINE);
    // White times 0.92, a lighter press than the 0.86 of cbtn.
    QVERIFY(same_rgb(off->pressed_style().bg, QColor::fromRgbF(0.92f, 0.92f, 0.92f)));
    QCOMPARE(sel->height(), 82);
    QCOMPARE(label_colour(sel), DK);
    QCOMPARE(label_colour(off), MUT);
    QVERIFY(tap(off));
    auto* tab1 = t->findChild<Button*>(QStringLiteral("tab:1"));
    QCOMPARE(tab1->height(), 92);
    QVERIFY(tap(tab1));
    QCOMPARE(picked, (QList<int>{2, 11}));
    const auto bars = t->findChildren<Panel*>(QStringLiteral("tab_bar"));
    QCOMPARE(bars.size(), 2);
    // Tab 1 has been tapped, yet the mark is still under tab 0. The control only reports the
    // choice; showing it is left to the caller, who has to build the tabs again with the new
    // index.
    QCOMPARE(bars[0]->box().bg, Y);
    // The bar of a tab not chosen is there but transparent, so both tabs keep the same height.
    QCOMPARE(bars[1]->box().bg.alpha(), 0);
    auto* tab0 = must<Button>(t, QStringLiteral("tab:0"));
    QVERIFY(tab0);
    QCOMPARE(tab1->width(), tab0->width());
}

// ---------------------------------------------------------------- toasts

void TestUiBuilders::toast_lifetime() {
    ManualClock clock;
    Root root;
    Kit kit({clock}, &root);
    kit.set_safe_bottom(20);
    root.resize(720, 1280);
    root.show();
    // Held in a QPointer because the toast deletes itself; a plain pointer would dangle at the end
    // of this test.
    QPointer<QWidget> t = toast(&root, QStringLiteral("x"));
    QVERIFY(t);
    QCOMPARE(t->geometry(), root.rect());
    auto* bubble = t->findChild<Panel*>(QStringLiteral("toast_bubble"));
    // QRect::bottom() is the last row inside, so one is added to get the edge. That edge lies 170
    // above the window's bottom and another 20 for the safe area: 1280 - 170 - 20 = 1090.
    QCOMPARE(bubble->geometry().bottom() + 1, 1280 - 170 - 20);
    // One pixel of play, because a bubble of even width has no exact middle column.
    QVERIFY(std::abs(bubble->geometry().center().x() - 360) <= 1);
    // The least width is the sum of 470 for the text, 38 for the icon, 16 between them and 26 of
    // padding on each side, 576 in all.
    QVERIFY(bubble->width() >= 470 + 38 + 16 + 2 * 26);
    QVERIFY(t->testAttribute(Qt::WA_TransparentForMouseEvents));
    // One step short of the end the toast must still be up, even after the queued deletions have
    // run.
    clock.advance(TOAST_MS - 1);
    drop_deferred();
    QVERIFY(t && t->isVisible());
    clock.advance(1);
    // At its time the toast is hidden at once, but the object itself goes only with the queued
    // deletion. That is why it can still be asked here and is gone after the next step.
    QVERIFY(!t->isVisible());
    drop_deferred();
    QVERIFY(!t);
}

void TestUiBuilders::toasts_overlap_newest_on_top() {
    ManualClock clock;
    Root root;
    Kit kit({clock}, &root);
    root.resize(720, 1280);
    root.show();
    QPointer<QWidget> first = toast(&root, QStringLiteral("first"));
    clock.advance(1000);
    QPointer<QWidget> second = toast(&root, QStringLiteral("second"));
    // Accepts a toast that has already gone and then gives an empty rectangle.
    auto bubble = [](QWidget* t) {
        const auto* panel = t ? t->findChild<Panel*>() : nullptr;
        return panel ? panel->geometry() : QRect();
    };
    // The texts differ in length, yet both bubbles have the same place and size: toasts lie over
    // one another instead of stacking up, and short texts share the least width.
    QCOMPARE(bubble(first), bubble(second));
    // Later children are drawn above earlier ones, so a higher index means the newer toast covers
    // the older.
    QVERIFY(root.children().indexOf(second) > root.children().indexOf(first));
    // The first toast is now 1000 + 2200 = 3200 ms old and ends. The second is only 2200 old and
    // has to stay, so each one counts from its own start.
    clock.advance(2200); // 3.2 s after the first
    drop_deferred();
    QVERIFY(!first);
    QVERIFY(second && second->isVisible());
    clock.advance(1000); // 3.2 s after the second
    drop_deferred();
    QVERIFY(!second);
}

void TestUiBuilders::toast_over_modal_layers() {
    ManualClock clock;
    Root root;
    Kit kit({clock}, &root);
    root.resize(720, 1280);
    root.show();
    auto* modal = new DimLayer(0.38);
    root.add_kept(modal);
    QWidget* t = toast(&root, QStringLiteral("x"));
    // A kept layer stays above a celebration opened after it, but a toast has to be readable even
    // over a kept layer.
    QVERIFY(root.children().indexOf(t) > root.children().indexOf(modal));
    QCOMPARE(root.childAt(QPoint(360, 1280 - 200)), modal); // touches pass through the toast
}

// Two windows, each with its kit: a toast ends on its own window's clock, and
// a copy lands on its own window's clipboard.
void TestUiBuilders::each_window_has_its_own_kit() {
    ManualClock clock_a, clock_b;
    FakeClipboard clip_a, clip_b;
    QWidget a, b;
    Kit kit_a({clock_a, &clip_a}, &a);
    Kit kit_b({clock_b, &clip_b}, &b);
    QCOMPARE(&kit_of(&a), &kit_a);
    // A child without a kit of its own gets the one of the window it is in. The new widget belongs
    // to `b` and is deleted with it.
    QCOMPARE(&kit_of(new QWidget(&b)), &kit_b);
    QPointer<QWidget> on_a = toast(&a, QStringLiteral("a"));
    QPointer<QWidget> on_b = toast(&b, QStringLiteral("b"));
    // Only the first clock moves. The second toast has to stay, although it was raised at nearly
    // the same moment.
    clock_a.advance(TOAST_MS);
    drop_deferred();
    QVERIFY(!on_a);
    QVERIFY(on_b);
    copy(&b, QStringLiteral("for b"));
    QCOMPARE(clip_b.texts, QStringList{QStringLiteral("for b")});
    QVERIFY(clip_a.texts.isEmpty());
    // A widget in no app window gets the default kit, never another window's.
    QWidget alone;
    // kit_in reports that there is none, while kit_of always gives something to work with, here
    // the default.
    QVERIFY(!kit_in(&alone));
    QVERIFY(&kit_of(&alone) != &kit_a && &kit_of(&alone) != &kit_b);
}

void TestUiBuilders::toast_text_and_sound_data() {
    // A message that is a translation key is shown translated, and any other text, such as one
    // from the server, is shown as it came. `good` picks the icon, its tint and the sound.
    QTest::addColumn<QString>("m");
    QTest::addColumn<bool>("good");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("sound");
    QTest::newRow("key, good") << "কপি হয়েছে" << true << "Copied"
                               << "checkc"
                               << "ok";
    QTest::newRow("server text") << "Insufficient balance" << false << "Insufficient balance"
                                 << "alert"
                                 << "err";
}

void TestUiBuilders::toast_text_and_sound() {
    QFETCH(QString, m);
    QFETCH(bool, good);
    QFETCH(QString, shown);
    QFETCH(QString, icon);
    QFETCH(QString, sound);
    ManualClock clock;
    // A plain window instead of a Root: a toast needs only a host with a kit.
    QWidget host;
    Kit kit({clock}, &host);
    host.resize(720, 1280);
    host.show();
    QWidget* t = toast(&host, m, good);
    QCOMPARE(text_of(t, QStringLiteral("toast_text")), shown);
    QCOMPARE(icon_in(t)->name(), icon);
    QCOMPARE(icon_in(t)->tint(), good ? GR : Y);
    QCOMPARE(t->property("sound").toString(), sound);
    // The toast has to follow its host's size at once, without waiting for a layout pass.
    host.resize(1000, 800);
    QCOMPARE(t->geometry(), host.rect());
}

// ---------------------------------------------------------------- text

void TestUiBuilders::markup_shows_as_text_data() {
    // The last row covers two things: an entity must stay undecoded, and a bare ampersand must
    // keep its place in the text.
    QTest::addColumn<QString>("text");
    QTest::newRow("bold") << "<b>bold</b>";
    QTest::newRow("image") << "<img src=\"x.png\">";
    QTest::newRow("entity and ampersand") << "&amp; Tom & Jerry";
}

void TestUiBuilders::markup_shows_as_text() {
    QFETCH(QString, text);
    // Both kinds of label are tried, the one-line tl and the wrapping lbl. They are made without a
    // parent, so the unique_ptr has to free them.
    for (Label* l : {tl(nullptr, text), lbl(nullptr, text)}) {
        std::unique_ptr<Label> owner(l);
        QCOMPARE(l->text(), text);
        QCOMPARE(l->textFormat(), Qt::PlainText);
        // Every character takes room: nothing was read as markup.
        QVERIFY(std::abs(l->sizeHint().width() - QFontMetrics(l->font()).horizontalAdvance(text)) <=
                1);
        // The screen reader gets the same characters as the eye, with the markup signs included.
        QCOMPARE(accessible_name(l), text);
    }
}

void TestUiBuilders::long_word_breaks_inside() {
    Page page;
    Label* word = lbl(page.col, QString(60, QLatin1Char('W')), {28});
    const QString text = QStringLiteral("aa bbbbbbbbbb cc");
    Label* words = lbl(page.col, text, {28});
    Label* anywhere = break_anywhere(lbl(page.col, text, {28}));
    page.settle();
    const int line = QFontMetrics(word->font()).height() + 1; // whole pixels, rounded up
    // line - 1 is the plain font height. Sixty wide letters without a space need at least three
    // lines in 200 pixels, so the word has to be broken, and the limit below keeps the height from
    // running away.
    QVERIFY(word->heightForWidth(200) >= 3 * (line - 1));
    QVERIFY(word->heightForWidth(200) < 20 * line);
    QVERIFY(word->heightForWidth(5000) <= line);
    // Between any two characters, the first line is filled past the space.
    const int w = QFontMetrics(words->font()).horizontalAdvance(QStringLiteral("bbbbbbbbbb")) + 2;
    // The width holds the ten letters b and 2 pixels more. Breaking at spaces gives "aa", the b
    // word and "cc", three lines. Breaking anywhere starts the b word on the first line and needs
    // only two. The division drops spare pixels.
    QCOMPARE(words->heightForWidth(w) / (line - 1), 3);
    QCOMPARE(anywhere->heightForWidth(w) / (line - 1), 2);
    // The unbroken word must not push its label wider than the column.
    QCOMPARE(word->width(), 720);
}

// However long the text, a label lays out a bounded part of it, ending in
// "…", never inside a surrogate pair, and asks its row for no more than a
// few characters' width (a short line, its own); its height follows a new
// text.
void TestUiBuilders::hostile_text_is_cut_short_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wraps");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair in UTF-16
    // The leading "a" makes each pair start at an odd position, so a cut after an even number of
    // units would land inside one. The amount is the ordinary case, which has to come through
    // untouched.
    const QList<std::pair<const char*, QString>> texts{
        {"1 MB unbroken", QString(1 << 20, QLatin1Char('W'))},
        {"100 KB of words", QStringLiteral("words ").repeated(17000)},
        {"65 537 with a line break", QString(65524, QLatin1Char('A')) + QStringLiteral("\nt=X")},
        {"pairs across the cut", QStringLiteral("a") + emoji.repeated(30000)},
        {"an amount", QStringLiteral("$1,234,567.89")}};
    // Each text runs twice, once in a label of one line and once in a wrapping one, as the two
    // have limits of their own.
    for (const auto& [name, text] : texts) {
        QTest::addRow("%s, one line", name) << text << false;
        QTest::addRow("%s, wrapping", name) << text << true;
    }
}

void TestUiBuilders::hostile_text_is_cut_short() {
    QFETCH(QString, text);
    QFETCH(bool, wraps);
    Page page;
    Label* l = wraps ? lbl(page.col, text, {28}) : tl(page.col, text, {28});
    page.settle();
    const qsizetype limit = wraps ? WRAP_LIMIT : LINE_LIMIT;
    const QString shown = l->shown_text();
    if (text.size() <= limit) {
        QCOMPARE(shown, text);
    } else {
        // The one unit above the limit is the "…" itself.
        QVERIFY(shown.size() <= limit + 1);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        // The unit before the "…" must not be the first half of a pair, which would show as a
        // broken character.
        QVERIFY(!shown[shown.size() - 2].isHighSurrogate());
        // Without the "…" the rest is an unchanged beginning of the text: nothing is replaced or
        // left out in the middle.
        QVERIFY(text.startsWith(shown.chopped(1)));
    }
    // The least width decides how far a row may squeeze the label. Up to 16 characters on one line
    // ask for their full width; anything else may ask for about four characters, so a long text
    // cannot push its neighbours out.
    const QFontMetrics fm(l->font());
    // A short line keeps its width: an amount is never cut.
    if (!wraps && text.size() <= 16)
        QCOMPARE(l->minimumSizeHint().width(), l->sizeHint().width());
    else
        QVERIFY(l->minimumSizeHint().width() <= 4 * fm.averageCharWidth() + 2);
    QVERIFY(l->width() <= 720);
    if (!wraps) return;
    const int line = fm.height() + 1;
    // The worst case is one character on each line, so the height is bounded by the limit times
    // the line height, however long the text was.
    QVERIFY(l->heightForWidth(400) <= line * int(limit));
    // The height has to be worked out again for the new text; one remembered from the long text
    // would leave a tall gap.
    l->setText(QStringLiteral("Cash"));
    QVERIFY(l->heightForWidth(400) <= line);
}

// A run far longer than any word fills its lines to the box's edge, words
// around it or not.
void TestUiBuilders::a_long_run_fills_its_lines_data() {
    // The narrow bold row matters because there few letters fit on a line, so an unused place at
    // the end of each adds up quickly. The last row shows that words in front do not leave the run
    // to start on a line of its own.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("box");
    QTest::newRow("alone") << QString() << 28 << false << 400;
    QTest::newRow("alone, bold in a narrow box") << QString() << 19 << true << 225;
    QTest::newRow("after words") << QStringLiteral("Wallet name ") << 26 << false << 300;
}

void TestUiBuilders::a_long_run_fills_its_lines() {
    QFETCH(QString, before);
    QFETCH(int, size);
    QFETCH(bool, bold);
    QFETCH(int, box);
    Page page;
    const QString run(1000, QLatin1Char('W'));
    Label* l = lbl(page.col, before + run, {size, DK, bold});
    page.settle();
    const QFontMetrics fm(l->font());
    const int w_px = fm.horizontalAdvance(QLatin1Char('W'));
    // The width of the whole text on one endless line, from which both limits on the line count
    // are worked out.
    const int total = fm.horizontalAdvance(before + run);
    const int lines = l->heightForWidth(box) / fm.height();
    // Each line full but for less than a character.
    QVERIFY(lines >= total / box);
    // A line may leave less than one W unused, so it holds more than box - w_px. With a W of 20 in
    // a box of 400, 1000 letters measure 20000: at least 50 lines, and at most 20000 / 380 + 1 =
    // 53.
    QVERIFY2(lines <= total / (box - w_px) + 1, qPrintable(QString::number(lines)));
}

// What a screen reader is told of each builder's widget: role, name, and
// the checked state where the control has one ("-" for none).
void TestUiBuilders::accessible_names_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("checked");
    // Held as int so that one column can take them all. Chips are read as radio buttons, tabs as
    // page tabs and the password eye as a check box, since a plain button could not tell its
    // state.
    const int button = QAccessible::Button, text = QAccessible::StaticText,
              edit = QAccessible::EditableText;
    QTest::newRow("cbtn") << "cbtn"
                          << "Log in" << button << "-";
    // A button showing only an icon takes its name from the kit's table, so it is not silent when
    // the caller names nothing.
    QTest::newRow("sqbtn, the kit's name for its icon") << "sqbtn"
                                                        << "Copy" << button << "-";
    QTest::newRow("sqbtn, named") << "sqbtn_named"
                                  << "Notifications" << button << "-";
    QTest::newRow("field") << "field"
                           << "Email" << edit << "-";
    // Without a label the placeholder serves as the name; with both, as in the row above, the
    // label wins.
    QTest::newRow("field without label") << "field_ph"
                                         << "Enter your email" << edit << "-";
    QTest::newRow("password toggle") << "eye"
                                     << "Show password" << int(QAccessible::CheckBox) << "off";
    QTest::newRow("area") << "area"
                          << "Description" << edit << "-";
    QTest::newRow("label") << "label"
                           << "Sign in to your account" << text << "-";
    QTest::newRow("menu row") << "menu_row"
                              << "My wallets" << button << "-";
    QTest::newRow("chip, chosen") << "chip_on"
                                  << "Small" << int(QAccessible::RadioButton) << "on";
    QTest::newRow("chip") << "chips"
                          << "Medium" << int(QAccessible::RadioButton) << "off";
    QTest::newRow("tab, shown") << "utab_on"
                                << "Buy" << int(QAccessible::PageTab) << "on";
    QTest::newRow("tab") << "utabs"
                         << "Sell" << int(QAccessible::PageTab) << "off";
    QTest::newRow("code entry") << "otp"
                                << "Enter the 6-digit code shown in the authenticator app" << edit
                                << "-";
}

void TestUiBuilders::accessible_names() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, checked);
    Page page;
    // `kind` only selects what to build. chip_on and chips build the same pair and look at
    // different members of it, as utab_on and utabs do. The last branch takes whatever is left, so
    // a new kind needs its own branch or it would be tested as a tab.
    QWidget* w = nullptr;
    if (kind == QLatin1String("cbtn"))
        w = cbtn(page.col, QStringLiteral("লগইন"), noop);
    else if (kind == QLatin1String("sqbtn"))
        w = sqbtn(page.col, QStringLiteral("copy"), noop);
    else if (kind == QLatin1String("sqbtn_named"))
        w = sqbtn(page.col, QStringLiteral("bell"), noop, 88, QStringLiteral("নোটিফিকেশন"));
    else if (kind == QLatin1String("eye"))
        w = block_of(field(page.col, QStringLiteral("পাসওয়ার্ড"), QString(), true))
                ->findChild<Button*>(QStringLiteral("eye"));
    else if (kind == QLatin1String("chip_on"))
        w = chips(page.col, {QStringLiteral("ছোট"), QStringLiteral("মাঝারি")}, 0, {})
                ->findChild<Button*>(QStringLiteral("chip:0"));
    else if (kind == QLatin1String("utab_on"))
        w = utabs(page.col, {QStringLiteral("কিনুন"), QStringLiteral("বিক্রি")}, 0, {})
                ->findChild<Button*>(QStringLiteral("tab:0"));
    else if (kind == QLatin1String("otp"))
        w = otp_input(page.col, {}, QStringLiteral("অথেনটিকেটর অ্যাপে দেখানো ৬ সংখ্যার কোডটি দিন"))
                .le;
    else if (kind == QLatin1String("field"))
        w = field(page.col, QStringLiteral("ইমেইল"), QStringLiteral("ইমেইল লিখুন"));
    else if (kind == QLatin1String("field_ph"))
        w = field(page.col, QString(), QStringLiteral("ইমেইল লিখুন"));
    else if (kind == QLatin1String("area"))
        w = area(page.col, QStringLiteral("বিবরণ"), QStringLiteral("x"));
    else if (kind == QLatin1String("label"))
        w = lbl(page.col, QStringLiteral("আপনার অ্যাকাউন্টে প্রবেশ করুন"));
    else if (kind == QLatin1String("menu_row"))
        w = menu_row(page.col, QStringLiteral("wallet"), QStringLiteral("আমার ওয়ালেট"), noop);
    else if (kind == QLatin1String("chips"))
        w = chips(page.col, {QStringLiteral("ছোট"), QStringLiteral("মাঝারি")}, 0, {})
                ->findChild<Button*>(QStringLiteral("chip:1"));
    else
        w = utabs(page.col, {QStringLiteral("কিনুন"), QStringLiteral("বিক্রি")}, 0, {})
                ->findChild<Button*>(QStringLiteral("tab:1"));
    QVERIFY(w);
    // Names are compared in English although the builders were given Bengali keys, so what is read
    // out is translated too.
    QCOMPARE(accessible_name(w), name);
    QAccessibleInterface* ai = QAccessible::queryAccessibleInterface(w);
    QCOMPARE(int(ai->role()), role);
    const QAccessible::State s = ai->state();
    // Toggles and choices are checked; a tab is selected.
    const bool has_state = s.checkable || s.selectable;
    // checkable is asked first, so `selected` counts only for controls that cannot be checked. A
    // control with neither flag gives "-", whatever these bits say.
    const bool on = s.checkable ? s.checked : s.selected;
    QCOMPARE(has_state ? (on ? QStringLiteral("on") : QStringLiteral("off")) : QStringLiteral("-"),
             checked);
    // What is drawn on a button is not read apart from it.
    if (qobject_cast<Button*>(w)) QCOMPARE(ai->childCount(), 0);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) QCOMPARE(b->focusPolicy(), Qt::NoFocus);
}

// Decorations are left out of what a screen reader walks.
void TestUiBuilders::decorations_are_not_read() {
    Page page;
    ui::card(page.col);
    Box* row = hb(page.col);
    row->lay()->addWidget(ico(QStringLiteral("wallet"), 40));
    row->lay()->addWidget(mlogo(QStringLiteral("bkash")));
    tl(row, QStringLiteral("লগইন"));
    gap(page.col, 10);
    hline(page.col);
    QStringList read;
    // A std::function because the lambda has to call itself by name. It goes depth first, gathers
    // each name that is not empty and passes over null interfaces.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* ai) {
        if (!ai) return;
        if (!ai->text(QAccessible::Name).isEmpty()) read << ai->text(QAccessible::Name);
        for (int i = 0; i < ai->childCount(); ++i)
            walk(ai->child(i));
    };
    QAccessibleInterface* r = QAccessible::queryAccessibleInterface(row);
    QCOMPARE(r->childCount(), 1); // the label alone
    walk(QAccessible::queryAccessibleInterface(&page.w));
    // The whole window is walked, so a card, icon, logo, gap or line that carried a name would add
    // an entry and fail this.
    QCOMPARE(read, QStringList{QStringLiteral("Log in")});
}

// ---------------------------------------------------------------- celebration, skeleton

void TestUiBuilders::celebration_opens_and_closes() {
    Root root;
    root.resize(720, 1280);
    root.show();
    celebrate_close(&root);          // nothing to close
    auto* kept = new DimLayer(0.97); // the forced-update overlay stays on top
    root.add_kept(kept);
    // Opened after the kept layer and still has to end up below it.
    QPointer<QWidget> layer = celebrate(&root, QStringLiteral("অভিনন্দন!"), QStringLiteral("sub"));
    QVERIFY(layer);
    QVERIFY(root.children().indexOf(kept) > root.children().indexOf(layer));
    // Hidden so that it no longer lies over the celebration, which lets the hit test and the
    // presses below reach the layer.
    kept->hide();
    QCOMPARE(layer->geometry(), root.rect());
    QCOMPARE(layer->property("sound").toString(), QStringLiteral("ok"));
    QCOMPARE(text_of(layer, QStringLiteral("title")), QStringLiteral("Congratulations!"));
    auto* sheet = layer->findChild<Panel*>(QStringLiteral("sheet"));
    QVERIFY(sheet->geometry().center().y() - 640 <= 1);
    QCOMPARE(root.childAt(QPoint(10, 10)), layer.data()); // touches outside the sheet stop here
    press_at(layer->window(), layer->mapTo(layer->window(), QPoint(10, 10)));
    // Unlike the language sheet, a press beside this one does not close it; the button is needed.
    QVERIFY(layer);
    auto* ok = layer->findChild<Button*>(QStringLiteral("celebrate_ok"));
    QCOMPARE(accessible_name(ok), QStringLiteral("OK"));
    QVERIFY(tap(ok));
    // No manual clock is set up in this test, so the closing is given up to 3 seconds of real time
    // while the event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(!layer, 3000);
    celebrate_close(&root); // already gone
}

void TestUiBuilders::skeleton_pulses() {
    Page page;
    QPointer<Box> block = loading(page.col);
    page.settle();
    auto* fx = qobject_cast<QGraphicsOpacityEffect*>(block->graphicsEffect());
    QVERIFY(fx);
    auto* pulse = block->findChild<QPropertyAnimation*>();
    QVERIFY(pulse);
    // -1 means the pulse repeats until it is stopped or deleted; it does not end on its own.
    QCOMPARE(pulse->loopCount(), -1);
    QCOMPARE(pulse->duration(), 1600);
    // The middle of a cycle is the faintest point checked, 0.45, reached after 800 of the 1600 ms.
    QCOMPARE(pulse->keyValueAt(0.5).toDouble(), 0.45);
    QCOMPARE(block->findChildren<Panel*>(QStringLiteral("card")).size(), 3);
    // Shows that the pulse has really been started and acts on this effect, which its settings
    // alone do not prove. The 2 seconds cover more than one full cycle.
    QTRY_VERIFY_WITH_TIMEOUT(fx->opacity() < 0.9, 2000);
    // Deleted while the pulse is still running, as happens when the content arrives. The animation
    // is a child of the block and goes with it, so nothing is left to drive the effect.
    delete block;
    QVERIFY(!block);
}

QTEST_MAIN(TestUiBuilders)
#include "test_ui_builders.moc"
