// The six-digit code entry: typing and its filter, the busy undo, the
// outcomes and their motions, focus and the look of every box.
#include "logic/clock.h"
#include "platform/keyboard.h"
#include "support/tap.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/code_entry.h"
#include "ui/kit.h"
#include "ui/style.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

using namespace zarnel;
using namespace zarnel::ui;
using zarnel::test::press_at;

namespace {

// One box's look as a letter: e(mpty), c(urrent), f(illed), o(k), b(ad).
struct Look {
    QColor bg;
    QColor border; // transparent: no border
};

// Inverse of letter_of for the five letters it tries. Any letter other than c, f, o or b falls to
// the default and gives the empty look, so a misspelt letter in an expected string is read as an
// empty box wherever this function turns it into colours.
Look look_of(QChar c) {
    switch (c.unicode()) {
    case 'c':
        return {Qt::white, Y};
    case 'f':
        return {YL, Y};
    case 'o':
        return {GRL, GR};
    case 'b':
        return {RDL, RD};
    default:
        return {FILL, CLR};
    }
}

// Tries the five looks in turn. Backgrounds must be equal; borders are compared by alpha first and
// by colour when the look has a visible border, because two fully transparent colours can differ
// in their red, green and blue and still look the same.
QChar letter_of(const BoxStyle& s) {
    for (QChar c : QStringLiteral("ecfob")) {
        const Look l = look_of(c);
        if (s.bg == l.bg && s.border.alpha() == l.border.alpha() &&
            (l.border.alpha() == 0 || s.border == l.border))
            return c;
    }
    // No expected string contains a question mark, so a box in an unlisted style makes the
    // comparison fail and shows its position.
    return QLatin1Char('?');
}

// One letter per box, left to right. A box that has been destroyed gives a dash instead of being
// dereferenced, which keeps the later letters at their own positions.
QString looks(const Otp& o) {
    QString out;
    for (const auto& b : o.boxes)
        out += b ? letter_of(b->box()) : QLatin1Char('-');
    return out;
}

// Reads the digit labels inside the boxes, not the line edit, so it tells what the user sees. An
// empty label becomes an underscore to keep six positions: with 12 entered the result is 12____.
QString shown(const Otp& o) {
    QString out;
    for (const auto& b : o.boxes) {
        const QString d = otp_digit(b)->text();
        out += d.isEmpty() ? QStringLiteral("_") : d;
    }
    return out;
}

// Typing as a keyboard does it: one key event per character, with its text.
void type(QWidget* w, const QString& s) {
    for (QChar c : s) {
        // Qt's key codes for ASCII letters are those of the capitals, so a is sent as key 0x41
        // with the text a. Characters beyond ASCII have no such code here and travel in the
        // event's text alone.
        const int key = c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        // sendEvent delivers at once and takes no ownership, so events on the stack are enough.
        // The widget is a plain pointer: where the callback destroys the page, the completing
        // digit has to be the last character of the string, or the next event would go to a
        // deleted widget.
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        // Keys arrive one event-loop turn apart.
        QCoreApplication::processEvents();
    }
}

// Runs the event loop after the key, so whatever the edit has queued is done before the caller
// compares anything.
void backspace(QWidget* w) {
    QTest::keyClick(w, Qt::Key_Backspace);
    QCoreApplication::processEvents();
}

// A keyboard's suggestion strip hands over a whole text at once.
void commit(QWidget* w, const QString& s) {
    QInputMethodEvent e;
    e.setCommitString(s);
    QApplication::sendEvent(w, &e);
    QCoreApplication::processEvents();
}

// Goes through the real clipboard and the platform's paste shortcut, so the line edit handles it
// as a user's paste. The previous clipboard text is lost.
void paste(QLineEdit* le, const QString& s) {
    QGuiApplication::clipboard()->setText(s);
    QTest::keySequence(le, QKeySequence::Paste);
    QCoreApplication::processEvents();
}

// Does nothing unless ZARNEL_SHOTS names a folder, so ordinary runs write no files. A failed save
// is recorded as a test failure, but QVERIFY returns from this helper alone and the calling test
// goes on.
void save_shot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("ZARNEL_SHOTS");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    QVERIFY(w->grab().save(dir + QStringLiteral("/otp_") + name + QStringLiteral(".png")));
}

// The sounds a kit was asked to play.
struct RecordedSounds final : Sound {
    void play(const QString& name) override { names << name; }
    QStringList names;
};

// A page holding one entry, with a kit on a clock that moves only when told
// to, a keyboard whose height the test sets, and its sounds recorded.
struct Fixture {
    // The clock, the keyboard and the sound recorder are handed to the kit by reference or
    // pointer. They are declared before the page and the destructor drops the page first, so they
    // outlive whatever still uses them.
    ManualClock clock;
    ManualKeyboard keyboard;
    RecordedSounds played;
    QStringList done;
    QStringList& sounds = played.names;
    std::unique_ptr<QWidget> page;
    // A handle, not an owner: its widget pointers turn null when the page is deleted, while the
    // state behind st stays readable. The tests that drop the page early rely on both.
    Otp o;

    Fixture() {
        page = std::make_unique<QWidget>();
        new Kit({clock, nullptr, nullptr, &keyboard, &played}, page.get());
        auto* col = new QVBoxLayout(page.get());
        col->setContentsMargins(px(20), px(20), px(20), px(20));
        o = otp_input(page.get(), [this](const QString& code) { done << code; });
        page->show();
        page->activateWindow();
        // On failure QVERIFY returns from the function around it. Inside the lambda this ends just
        // the lambda, so the failure is recorded and the constructor still clears the focus. The
        // wait matters because a widget reports focus only while its window is active.
        [this] { QVERIFY(QTest::qWaitForWindowActive(page.get())); }();
        // Showing the window focuses the entry; each test decides.
        o.le->clearFocus();
    }
    // The page must go before the clock is moved. The other way round, a clear left pending by a
    // refused code would run on live widgets during teardown.
    ~Fixture() {
        page.reset();
        // Lets every pending clear run out against the gone page.
        clock.advance(OTP_CLEAR_MS);
        QCoreApplication::processEvents();
    }
    // A failed check is recorded here but does not stop the calling test, since QVERIFY leaves
    // this helper alone.
    void focus() {
        o.le->setFocus();
        QVERIFY(o.le->hasFocus());
    }
};

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Two kinds of time are in play: the clear after a refusal and the frame before
// refocusing follow the manual clock, while the box motions run on Qt's event loop and are waited
// for with QTRY_VERIFY.
class TestCodeEntry : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. The pixel sizes compared in layout, such as 70 by 96 for a box,
    // hold at scale 1.0.
    void initTestCase() { set_canvas_scale(1.0); }

    // The look column has one letter per box: fffffc is five filled boxes and the current one
    // after them. A full code has no current box, hence ffffff. The done column lists the codes
    // expected in the callback, in order.
    void typing_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("look");
        QTest::addColumn<QStringList>("done");
        QTest::newRow("five digits") << "12345"
                                     << "12345"
                                     << "fffffc" << QStringList{};
        QTest::newRow("sixth digit completes") << "123456"
                                               << "123456"
                                               << "ffffff" << QStringList{"123456"};
        // The extra digit must neither replace the sixth nor complete the code again, so there is
        // still one callback and one sound.
        QTest::newRow("seventh digit cut") << "1234567"
                                           << "123456"
                                           << "ffffff" << QStringList{"123456"};
        QTest::newRow("letters dropped") << "1a2B"
                                         << "12"
                                         << "ffceee" << QStringList{};
        QTest::newRow("signs dropped") << "+3-. ,"
                                       << "3"
                                       << "fceeee" << QStringList{};
        // These are digits to Unicode, and QChar::isDigit accepts them. The row fails if the
        // filter relies on that instead of taking just 0 to 9.
        QTest::newRow("bengali digits dropped") << "১২৩"
                                                << ""
                                                << "ceeeee" << QStringList{};
        QTest::newRow("bengali letters dropped") << "ক৭খ9"
                                                 << "9"
                                                 << "fceeee" << QStringList{};
    }
    void typing() {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(QString, look);
        QFETCH(QStringList, done);
        Fixture f;
        f.focus();
        type(f.o.le, keys);
        QCOMPARE(f.o.le->text(), text);
        QCOMPARE(f.o.st->txt, text);
        QCOMPARE(looks(f.o), look);
        QCOMPARE(f.done, done);
        // Only a complete code makes a sound; a dropped character is silent.
        QCOMPARE(f.sounds, done.isEmpty() ? QStringList{} : QStringList{"pop"});
    }

    void pasting_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("done");
        QTest::newRow("letters among digits") << ""
                                              << "12a3b4"
                                              << "1234" << QStringList{};
        // Fixes the order of the two steps: the paste is first cut to its first six characters,
        // 12a3b4, and then loses its letters, leaving 1234. Filtering first would give 123456 and
        // a callback.
        QTest::newRow("cut to six, then digits") << ""
                                                 << "12a3b4c5d6"
                                                 << "1234" << QStringList{};
        QTest::newRow("long code cut") << ""
                                       << "987654321"
                                       << "987654" << QStringList{"987654"};
        // The limit counts the text already there: 12 plus 3456789 is nine digits, of which the
        // first six stay.
        QTest::newRow("completes the typed part") << "12"
                                                  << "3456789"
                                                  << "123456" << QStringList{"123456"};
        QTest::newRow("bengali digits") << ""
                                        << "১২৩৪৫৬"
                                        << "" << QStringList{};
    }
    void pasting() {
        QFETCH(QString, before);
        QFETCH(QString, pasted);
        QFETCH(QString, text);
        QFETCH(QStringList, done);
        // Each row runs through both routes, clipboard and input method, with a new fixture each
        // time so that the first route leaves nothing behind for the second.
        for (bool from_keyboard : {false, true}) {
            Fixture f;
            f.focus();
            type(f.o.le, before);
            if (from_keyboard)
                commit(f.o.le, pasted);
            else
                paste(f.o.le, pasted);
            QCOMPARE(f.o.le->text(), text);
            QCOMPARE(f.o.le->cursorPosition(), text.size());
            QCOMPARE(f.done, done);
        }
    }

    // Deleting from a complete code and completing it again counts as a new attempt: 123456
    // becomes 12345, then 123457, with a callback and a sound for each.
    void each_completion_calls_back() {
        Fixture f;
        f.focus();
        type(f.o.le, "123456");
        backspace(f.o.le);
        QCOMPARE(looks(f.o), "fffffc");
        type(f.o.le, "7");
        QCOMPARE(f.done, (QStringList{"123456", "123457"}));
        QCOMPARE(f.sounds, (QStringList{"pop", "pop"}));
    }

    void code_undone_before_the_callback_is_not_sent() {
        Fixture f;
        f.focus();
        type(f.o.le, "12345");
        // The sixth digit and a delete within one turn of the event loop.
        QInputMethodEvent six;
        six.setCommitString("6");
        // Sent directly instead of through commit, because commit runs the event loop and would
        // let the callback go out before the delete arrives.
        QApplication::sendEvent(f.o.le, &six);
        QTest::keyClick(f.o.le, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        QCOMPARE(f.o.le->text(), "12345");
        // The callback was still waiting for the event loop when the code went back to five
        // digits, so it must not be called, not even with the old code.
        QVERIFY(f.done.isEmpty());
    }

    void callback_may_leave_the_page_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("typed") << "type";
        QTest::newRow("pasted") << "paste";
        QTest::newRow("keyboard suggestion") << "commit";
    }
    void callback_may_leave_the_page() {
        QFETCH(QString, how);
        ManualClock clock;
        auto page = std::make_unique<QWidget>();
        new Kit({clock}, page.get());
        new QVBoxLayout(page.get());
        QStringList got;
        Otp o = otp_input(page.get(), [&](const QString& code) {
            got << code;
            // Deletes the entry while its own callback is running. Code that runs after the
            // callback returns must not touch the widgets, whichever way the sixth digit came in.
            page.reset();
        });
        page->show();
        if (how == "type") type(o.le, "123456");
        if (how == "paste") paste(o.le, "123456");
        if (how == "commit") commit(o.le, "123456");
        QCOMPARE(got, QStringList{"123456"});
        QVERIFY(!page);
        QVERIFY(!o.le);
    }

    void widget_changes_do_not_count() {
        Fixture f;
        f.o.le->setText("123456");
        QVERIFY(f.done.isEmpty());
        QVERIFY(f.sounds.isEmpty());
    }

    // Each edit would change something if it were let through: 123 followed by 456, or 12 followed
    // by 3456, would complete a code, and the delete would open a full one.
    void busy_undoes_edits_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("edit");
        QTest::newRow("typing") << "123"
                                << "type";
        QTest::newRow("deleting") << "123456"
                                  << "delete";
        QTest::newRow("pasting") << "12"
                                 << "paste";
        QTest::newRow("keyboard suggestion") << "12"
                                             << "commit";
    }
    void busy_undoes_edits() {
        QFETCH(QString, before);
        QFETCH(QString, edit);
        Fixture f;
        f.focus();
        type(f.o.le, before);
        const QString look = looks(f.o);
        // Counted after the setup typing: in the deleting row the full code has already caused one
        // callback, so the comparison is with 1 and not with 0.
        const int calls = f.done.size();
        // The test plays the caller here. The flag sits in the state shared with the entry, which
        // looks at it when the next edit arrives.
        f.o.st->busy = true;
        if (edit == "type") type(f.o.le, "456");
        if (edit == "delete") backspace(f.o.le);
        if (edit == "paste") paste(f.o.le, "3456");
        if (edit == "commit") commit(f.o.le, "3456");
        QCOMPARE(f.o.le->text(), before);
        QCOMPARE(f.o.le->cursorPosition(), before.size());
        QCOMPARE(looks(f.o), look);
        QCOMPARE(f.done.size(), calls);
    }

    void edit_returns_to_idle() {
        Fixture f;
        f.focus();
        type(f.o.le, "12");
        // Writing the mode alone paints nothing; refresh then applies it. In bad mode all six
        // boxes turn red, although two of them hold a digit.
        f.o.st->mode = "bad";
        f.o.refresh();
        QCOMPARE(looks(f.o), "bbbbbb");
        type(f.o.le, "3");
        QCOMPARE(f.o.st->mode, "idle");
        QCOMPARE(looks(f.o), "fffcee");
    }

    void success() {
        Fixture f;
        f.focus();
        type(f.o.le, "123456");
        f.o.st->busy = true;
        qreal peak = 1;
        // Context object of the connection. It is declared after peak and the fixture, so it is
        // destroyed before them and takes the connection along, and the lambda cannot run with
        // dead references.
        QObject watch;
        QObject::connect(qobject_cast<BoxMotion*>(f.o.boxes[0]->graphicsEffect()),
                         &BoxMotion::moved, &watch, [&] {
                             peak = std::max(
                                 peak,
                                 qobject_cast<BoxMotion*>(f.o.boxes[0]->graphicsEffect())->scale());
                         });
        auto t = otp_set(f.o, "ok");
        // Success has nothing to wait for, so the result is ready at once, unlike a refusal, which
        // finishes after the clear.
        QVERIFY(t.isReady());
        QCOMPARE(f.o.st->mode, "ok");
        QCOMPARE(looks(f.o), "oooooo");
        QCOMPARE(f.sounds, (QStringList{"pop", "ok"}));
        for (const auto& b : f.o.boxes)
            QVERIFY(qobject_cast<BoxMotion*>(b->graphicsEffect())->playing());
        QTRY_VERIFY(!qobject_cast<BoxMotion*>(f.o.boxes[0]->graphicsEffect())->playing());
        // The peak is the largest scale seen in the moved signals, so a sampled frame has to fall
        // between 1.035 and 1.045. The tolerance is there because frames need not land exactly on
        // the top.
        QVERIFY(qAbs(peak - 1.04) < 0.005);
        QCOMPARE(qobject_cast<BoxMotion*>(f.o.boxes[0]->graphicsEffect())->scale(), 1.0);
        // Green stays; busy is the caller's.
        f.clock.advance(5000);
        QCOMPARE(looks(f.o), "oooooo");
        QVERIFY(f.o.st->busy);
        QCOMPARE(f.o.le->text(), "123456");
    }

    void failure_clears_after_600ms_data() {
        QTest::addColumn<bool>("focused");
        QTest::newRow("entry focused") << true;
        QTest::newRow("focus elsewhere") << false;
    }
    void failure_clears_after_600ms() {
        QFETCH(bool, focused);
        Fixture f;
        f.focus();
        type(f.o.le, "123456");
        f.o.st->busy = true;
        if (!focused) f.o.le->clearFocus();
        auto* fx = qobject_cast<BoxMotion*>(f.o.boxes[3]->graphicsEffect());
        qreal low = 0, high = 0;
        QObject watch;
        QObject::connect(fx, &BoxMotion::moved, &watch, [&] {
            low = std::min(low, fx->angle());
            high = std::max(high, fx->angle());
        });

        auto t = otp_set(f.o, "bad");
        QCOMPARE(f.sounds, (QStringList{"pop", "err"}));
        QCOMPARE(looks(f.o), "bbbbbb");
        QVERIFY(fx->playing());
        // The shake runs in real time while the manual clock stands still, so this wait brings the
        // clear no closer, however long it takes.
        QTRY_VERIFY(!fx->playing());
        // The box has to swing both ways: the lowest angle seen must be within 0.05 of -2 and the
        // highest within 0.05 of 2, before it settles at exactly 0.
        QVERIFY(qAbs(low + 2) < 0.05);
        QVERIFY(qAbs(high - 2) < 0.05);
        QCOMPARE(fx->angle(), 0.0);

        // One millisecond short of the limit nothing may have changed. The single millisecond that
        // follows makes the clear due, which pins the delay exactly.
        f.clock.advance(OTP_CLEAR_MS - 1);
        QCoreApplication::processEvents();
        QVERIFY(!t.isReady());
        QCOMPARE(looks(f.o), "bbbbbb");
        QCOMPARE(f.o.le->text(), "123456");
        QVERIFY(f.o.st->busy);

        f.clock.advance(1);
        // Moving the clock makes the wait due, but its continuation may need a turn of the event
        // loop, so readiness is polled.
        QTRY_VERIFY(t.isReady());
        QCOMPARE(f.o.le->text(), "");
        QCOMPARE(f.o.st->txt, "");
        QVERIFY(!f.o.st->busy);
        QCOMPARE(f.o.st->mode, "idle");
        // Holds in both rows: the clear takes the focus back even when it was elsewhere during the
        // refusal.
        QVERIFY(f.o.le->hasFocus());
        QCOMPARE(looks(f.o), "ceeeee");
        QCOMPARE(shown(f.o), "______");
        // The next try is accepted.
        type(f.o.le, "654321");
        QCOMPARE(f.done, (QStringList{"123456", "654321"}));
    }

    // Once a refused code is cleared, a screen reader is put back on the
    // entry (and says it, empty): the error itself is the caller's toast.
    void a_refused_code_puts_the_reader_back_on_the_entry_data() {
        failure_clears_after_600ms_data();
    }
    void a_refused_code_puts_the_reader_back_on_the_entry() {
        QFETCH(bool, focused);
        Fixture f;
        auto* elsewhere = new QLabel(QStringLiteral("Enter the code"), f.page.get());
        // Places the reader on another widget before the entry is focused and typed in. The check
        // just before the clear then proves that neither of those, nor the refusal itself, moves
        // it.
        move_reader(elsewhere);
        f.focus();
        type(f.o.le, "123456");
        f.o.st->busy = true;
        if (!focused) f.o.le->clearFocus();
        auto t = otp_set(f.o, "bad");
        f.clock.advance(OTP_CLEAR_MS - 1);
        QCoreApplication::processEvents();
        QCOMPARE(reader_point(f.o.le), elsewhere); // still showing the refusal
        f.clock.advance(1);
        QTRY_VERIFY(t.isReady());
        QCOMPARE(reader_point(f.o.le), f.o.le.data());
    }

    void page_left_during_failure() {
        Fixture f;
        f.focus();
        type(f.o.le, "123456");
        f.o.st->busy = true;
        auto t = otp_set(f.o, "bad");
        f.clock.advance(100);
        QPointer<QWidget> boxes_alive = f.o.boxes[0].data();
        // The page goes while the refusal is still waiting for its clear, with 100 ms of the delay
        // gone.
        f.page.reset();
        QVERIFY(!boxes_alive);
        QVERIFY(!f.o.le);
        QVERIFY(!f.o.wrap);
        f.clock.advance(OTP_CLEAR_MS);
        // The pending result must still finish, or code waiting for it would hang for good.
        QTRY_VERIFY(t.isReady());
        // Nothing was touched: the state is as the failure left it.
        QVERIFY(f.o.st->busy);
        QCOMPARE(f.o.st->mode, "bad");
        QCOMPARE(f.o.st->txt, "123456");
        // A handle that outlived its page is harmless.
        f.o.refresh();
        otp_enable(f.o, false);
        otp_focus(f.o);
        auto again = otp_set(f.o, "bad");
        // With no widgets left there is nothing to show or clear, so even a refusal is ready at
        // once without the clock moving.
        QVERIFY(again.isReady());
        // Real time for any leftover animation or timer to fire. One that still touched a deleted
        // widget would do so here.
        QTest::qWait(300);
    }

    void disabled_entry() {
        Fixture f;
        f.focus();
        QCOMPARE(looks(f.o), "ceeeee");
        otp_enable(f.o, false);
        QVERIFY(!f.o.le->hasFocus());
        QCOMPARE(looks(f.o), "eeeeee");
        save_shot(f.page.get(), "disabled");

        press_at(f.o.le->window(),
                 f.o.le->mapTo(f.o.le->window(), f.o.boxes[2]->geometry().center()));
        QVERIFY(!f.o.le->hasFocus());
        otp_focus(f.o);
        // A focus request may finish one frame later, so the clock is moved before checking that a
        // disabled entry has refused it.
        f.clock.advance(OTP_FRAME_MS);
        QVERIFY(!f.o.le->hasFocus());
        QCOMPARE(looks(f.o), "eeeeee");

        otp_enable(f.o, true);
        press_at(f.o.le->window(), f.o.le->mapTo(f.o.le->window(), QPoint(5, 5)));
        QVERIFY(f.o.le->hasFocus());
        QCOMPARE(looks(f.o), "ceeeee");
    }

    void focus_data() {
        QTest::addColumn<bool>("focused");
        QTest::addColumn<double>("keyboard");
        QTest::addColumn<int>("outs");
        QTest::addColumn<int>("ins");
        QTest::newRow("not focused: taken") << false << 0.0 << 0 << 1;
        QTest::newRow("focused, keyboard up: nothing") << true << 420.0 << 0 << 0;
        // Calling setFocus on a widget that already has the focus causes no focus event. With the
        // keyboard closed, the entry therefore has to let go first and take the focus again,
        // giving one out and one in.
        QTest::newRow("focused, keyboard closed: dropped and retaken") << true << 0.0 << 1 << 1;
    }
    void focus() {
        QFETCH(bool, focused);
        QFETCH(double, keyboard);
        QFETCH(int, outs);
        QFETCH(int, ins);
        Fixture f;
        f.keyboard.set_height(keyboard * canvas_scale());
        const int opened_before = f.keyboard.opened;
        if (focused) f.focus();
        int in = 0, out = 0;
        QStringList order;
        QObject watch;
        // Connected after the setup has given the focus, so the counts cover what otp_focus does
        // and nothing earlier.
        QObject::connect(f.o.le, &OtpEdit::focus_changed, &watch, [&] {
            (f.o.le->hasFocus() ? in : out)++;
            order << (f.o.le->hasFocus() ? "in" : "out");
        });
        otp_focus(f.o);
        if (outs) {
            // One frame between the release and the new focus.
            QCOMPARE(order, QStringList{"out"});
            QVERIFY(!f.o.le->hasFocus());
        }
        f.clock.advance(OTP_FRAME_MS);
        QCOMPARE(out, outs);
        QCOMPARE(in, ins);
        // Every focus the entry takes asks for the keyboard.
        QCOMPARE(f.keyboard.opened - opened_before, ins);
        QVERIFY(f.o.le->hasFocus());
    }

    void focus_of_gone_entry_waits_for_nothing() {
        Fixture f;
        f.focus();
        otp_focus(f.o);
        f.page.reset();
        f.clock.advance(OTP_FRAME_MS);
        // A result of -1 stands for no wait left on the clock: the request made before the page
        // went has ended instead of lingering.
        QCOMPARE(f.clock.next_due_in(), -1);
    }

    // Covers the priorities between mode, text, focus and the enabled flag. The modes ok and bad
    // colour all boxes whatever the text, the current box needs focus and an enabled entry, and an
    // unknown mode is painted like idle.
    void repaint_table_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("look");
        QTest::newRow("empty") << "idle"
                               << "" << false << true << "eeeeee";
        QTest::newRow("empty, focused") << "idle"
                                        << "" << true << true << "ceeeee";
        QTest::newRow("typing, focused") << "idle"
                                         << "123" << true << true << "fffcee";
        QTest::newRow("typing, not focused") << "idle"
                                             << "123" << false << true << "fffeee";
        QTest::newRow("complete") << "idle"
                                  << "123456" << true << true << "ffffff";
        QTest::newRow("ok") << "ok"
                            << "123456" << true << true << "oooooo";
        QTest::newRow("bad") << "bad"
                             << "123456" << false << true << "bbbbbb";
        QTest::newRow("ok beats empty") << "ok"
                                        << "" << false << true << "oooooo";
        QTest::newRow("disabled") << "idle"
                                  << "" << true << false << "eeeeee";
        QTest::newRow("unknown mode") << "waiting"
                                      << "12" << true << true << "ffceee";
    }
    void repaint_table() {
        QFETCH(QString, mode);
        QFETCH(QString, text);
        QFETCH(bool, focused);
        QFETCH(bool, enabled);
        QFETCH(QString, look);
        Fixture f;
        if (focused) f.focus();
        f.o.le->setText(text);
        otp_enable(f.o, enabled);
        // In the bad row the clear is now pending, but the clock is not moved during the checks,
        // so the text and the red boxes stay as they are until the fixture is torn down.
        auto t = otp_set(f.o, mode);
        if (mode != "ok" && mode != "bad") QVERIFY(t.isReady());
        for (int i = 0; i < OTP_LEN; ++i) {
            const BoxStyle& s = f.o.boxes[i]->box();
            const Look want = look_of(look[i]);
            QCOMPARE(s.bg, want.bg);
            QCOMPARE(s.radius, 8);
            QCOMPARE(s.pad, QMargins());
            QCOMPARE(s.shadow.alpha(), 0);
            // For a borderless look the alpha is enough; colour and width of an invisible border
            // are left unchecked.
            if (want.border.alpha() == 0) {
                QCOMPARE(s.border.alpha(), 0);
            } else {
                QCOMPARE(s.border, want.border);
                QCOMPARE(s.border_w, 1);
            }
            QCOMPARE(otp_digit(f.o.boxes[i])->text(), i < text.size() ? QString(text[i]) : "");
        }
        save_shot(f.page.get(), QTest::currentDataTag());
    }

    void layout() {
        Fixture f;
        const QWidget* holder = f.o.le->parentWidget();
        QCOMPARE(holder->parentWidget(), f.o.wrap.data());
        QCOMPARE(f.o.wrap->parentWidget(), f.page.get());
        for (int i = 0; i < OTP_LEN; ++i) {
            Panel* b = f.o.boxes[i];
            QCOMPARE(b->size(), QSize(70, 96));
            QVERIFY(b->testAttribute(Qt::WA_TransparentForMouseEvents));
            QCOMPARE(otp_digit(b)->font().pixelSize(), applied_size(46));
            QVERIFY(otp_digit(b)->font().bold() || otp_digit(b)->font().weight() >= 600);
            // Brings the box into the coordinates of the entry's parent, which are those of the
            // entry's geometry, so the two rectangles can be compared.
            const QRect on_holder(b->mapTo(holder, QPoint()), b->size());
            // The entry lies over every box, so any tap reaches it.
            QVERIFY(f.o.le->geometry().contains(on_holder));
            QCOMPARE(holder->childAt(on_holder.center()), f.o.le.data());
            if (i > 0) {
                const QPoint prev = f.o.boxes[i - 1]->geometry().topRight();
                // QRect's right edge is the last pixel inside, hence the extra 1. A box at 0 that
                // is 70 wide ends at 69; with the next one at 78 the gap is 78 - 69 - 1 = 8.
                QCOMPARE(b->geometry().left() - prev.x() - 1, 8);
            }
        }
        // Centred row.
        const int left = f.o.boxes[0]->mapTo(holder, QPoint()).x();
        const int right = holder->width() - f.o.boxes[5]->mapTo(holder, QPoint(70, 0)).x();
        // An odd remainder cannot be halved. Six boxes of 70 and five gaps of 8 make 460; in a
        // holder 665 wide, 205 pixels remain, split as 102 and 103.
        QVERIFY(qAbs(left - right) <= 1);
        QCOMPARE(f.o.le->maxLength(), OTP_LEN);
        // A hint for on-screen keyboards that blocks no characters by itself, so it does not
        // replace the filter checked in typing and pasting.
        QVERIFY(f.o.le->inputMethodHints() & Qt::ImhDigitsOnly);
        QCOMPARE(f.o.le->contextMenuPolicy(), Qt::NoContextMenu);
    }

    void tap_focuses_and_keeps_caret_at_end() {
        Fixture f;
        type(f.o.le, "123");
        press_at(f.o.le->window(),
                 f.o.le->mapTo(f.o.le->window(), f.o.boxes[0]->geometry().center()));
        QVERIFY(f.o.le->hasFocus());
        // A plain line edit puts the caret where it is pressed, which over the first box would be
        // near the start. Here it must stay behind the third digit.
        QCOMPARE(f.o.le->cursorPosition(), 3);
        // A double click normally selects a word in a line edit, and the next key would replace
        // it: typing 4 would leave 4 instead of 1234.
        QTest::mouseDClick(f.o.le, Qt::LeftButton, {}, f.o.boxes[1]->geometry().center());
        QVERIFY(!f.o.le->hasSelectedText());
        type(f.o.le, "4");
        QCOMPARE(f.o.le->text(), "1234");
    }

    void motion_frames() {
        // Fixed frames of the motions, to look at.
        Fixture f;
        f.focus();
        type(f.o.le, "123456");
        auto ok = otp_set(f.o, "ok");
        for (const auto& b : f.o.boxes) {
            auto* fx = qobject_cast<BoxMotion*>(b->graphicsEffect());
            // The motion must be over before a frame is set by hand, or its next step would
            // overwrite the value.
            QTRY_VERIFY(!fx->playing());
            fx->set_scale(1.04);
        }
        save_shot(f.page.get(), "pulse_peak");
        auto bad = otp_set(f.o, "bad");
        for (const auto& b : f.o.boxes) {
            auto* fx = qobject_cast<BoxMotion*>(b->graphicsEffect());
            QTRY_VERIFY(!fx->playing());
            // Undoes the enlarged scale set by hand above, so the second picture shows the tilt
            // alone.
            fx->set_scale(1.0);
            fx->set_angle(-2);
        }
        save_shot(f.page.get(), "shake_peak");
        const QImage img = f.page->grab().toImage();
        QVERIFY(!img.isNull());
    }
};

// Supplies a main that creates the QApplication and runs the class. The moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCodeEntry)
#include "test_ui_code_entry.moc"
