// The frame and the navigator in the real app: tab highlight, the back button,
// side margins, restoring the last page and links.
#include "logic/nav.h"
#include "shell/navigator.h"
#include "shell/update.h"
#include "support/await.h"
#include "support/member.h"
#include "ui/box.h"
#include "ui/style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// The text of the field `name` on `page`, or "<no NAME>" when there is none.
QString text_in(const QWidget* page, const QString& name) {
    // A null page gives the same answer as a page without the field, so a comparison fails with
    // the field's name in its message instead of crashing the test.
    const auto* field = page ? page->findChild<QLineEdit*>(name) : nullptr;
    return field ? field->text() : QStringLiteral("<no %1>").arg(name);
}

// Written as pub.json before the app starts, so that launch has the file from its first moment.
const QByteArray kCachedConfig = R"({"coin":"ZRC"})";

// A missing tab or pill gives an invalid QColor, which equals no valid colour, so a tab that is
// gone cannot pass for one that is merely unlit.
QColor pill_of(Root& root, const QString& tab) {
    auto* b = root.findChild<QWidget*>(QStringLiteral("tab:") + tab);
    // Found by type alone: the first Panel under the tab is taken as its pill, so another Panel
    // put ahead of it would be read instead.
    auto* pill = b ? b->findChild<ui::Panel*>() : nullptr;
    return pill ? pill->box().bg : QColor();
}

// Pixels of `now` inside `area` that are not on the way from the page
// background to `final`, channel by channel: what a fading page shows of
// anything but itself.
int foreign_pixels(const QImage& now, const QImage& final, const QRect& area) {
    // True when a channel lies outside the span between the background and the final value,
    // widened by 3 levels for rounding in the blend. With bg 20 and end 200, values from 17 to 203
    // pass and 210 is off. The min and max make it work for fades towards lighter and darker
    // alike.
    const auto off = [](int v, int bg, int end) {
        const int slack = 3;
        return v < std::min(bg, end) - slack || v > std::max(bg, end) + slack;
    };
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence the <=
    // in both loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            // `area` is in widget units while pixelColor counts image pixels, so the two agree at
            // a device pixel ratio of 1. Both images must cover the area.
            const QColor c = now.pixelColor(x, y), f = final.pixelColor(x, y);
            // The channels are joined with || before the sum, so a pixel adds 1 at most, however
            // many of its channels are off.
            n += off(c.red(), ui::BG.red(), f.red()) || off(c.green(), ui::BG.green(), f.green()) ||
                 off(c.blue(), ui::BG.blue(), f.blue());
        }
    return n;
}

// Counts toasts by object name anywhere under the root, including hidden ones, for as long as
// their widgets exist.
int toasts(Root& root) {
    return root.findChildren<QWidget*>(QStringLiteral("toast")).size();
}

} // namespace

// One server serves all the tests and nothing resets it between them, so each signed-in test or
// data row uses an email address of its own. The app is built anew in each test as a local AppRun
// and ends with it. A new test needs an address that no other uses.
class TestNavigator : public QObject {
    Q_OBJECT
    DevServer server;

    QString token_for(const QString& email) { return member_token(server, email); }
    // A signed-in app resting on home.
    void signed_in(AppRun& r, const QString& email) {
        // The cached config and the token have to be in place before start(), because launch is
        // what picks them up. The QtTest macros below return without a value on failure, so this
        // helper has to stay void.
        r.write_file(QStringLiteral("pub.json"), kCachedConfig);
        r.memory.value = token_for(email);
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.result(), Launch::Result::Ok);
    }

private slots:
    // QtTest runs this once before the other tests and skips them all if it fails, so none runs
    // without a server.
    void initTestCase() { QVERIFY(server.start()); }

    // The route table and the areas' registrations agree: no route opens a
    // page with its title only, and no builder waits for a route.
    void every_route_has_a_builder_and_every_builder_a_route() {
        AppRun r(server);
        r.start();
        QVERIFY(r.rested());
        // From the table to the builders: a route without a builder fails with its own name as the
        // message.
        for (const nav::Route* row : nav::all())
            QVERIFY2(r.app->nav().builds(*row), row->name);
        // From the builders to the table: nav::route() gives null for a name the table lacks.
        for (const QString& built : r.app->nav().built())
            QVERIFY2(nav::route(built), qPrintable(built));
        // The two loops compare names only. Equal sizes also rule out a name listed twice on one
        // side.
        QCOMPARE(r.app->nav().built().size(), qsizetype(nav::all().size()));
    }

    // The routes are grouped by the tab they light, and each row is named after its route. A page
    // without a tab of its own belongs in the group of the tab that stays lit while it is open.
    void every_route_builds_its_page_and_lights_its_tab_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("lit");
        for (const char* r : {"home", "buy", "missions"})
            QTest::newRow(r) << r << "home";
        QTest::newRow("orders") << "orders"
                                << "orders";
        for (const char* r : {"team", "members", "bizcard"})
            QTest::newRow(r) << r << "team";
        for (const char* r :
             {"profile",  "wallets", "addw",     "pin",  "ledger",  "notifs",  "pass",
              "referrer", "phone",   "tg",       "totp", "devices", "support", "tickets",
              "tnew",     "faq",     "articles", "lang", "freeze",  "avatar"})
            QTest::newRow(r) << r << "profile";
    }
    void every_route_builds_its_page_and_lights_its_tab() {
        QFETCH(QString, route);
        QFETCH(QString, lit);
        AppRun r(server);
        signed_in(r, QStringLiteral("routes-") + route + "@zarnel.test");
        open_page(r.app->nav(), route);
        QCOMPARE(r.page(), route);
        QVERIFY(r.app->root().page()->findChild<QLabel*>());
        // All four tabs are checked, not just the lit one, so a second lit tab fails too. For
        // "wallets", profile must be ui::YL and the other three ui::CLR.
        for (const char* tab : {"home", "orders", "team", "profile"})
            QCOMPARE(pill_of(r.app->root(), tab), tab == lit ? ui::YL : ui::CLR);
        r.linger();
    }

    // While a new page fades in, only it and the page background are drawn:
    // nothing of the page before it remains, at any moment of the fade.
    void a_new_page_comes_out_of_the_background_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("home to add wallet") << "home"
                                            << "addw";
        QTest::newRow("add wallet to wallets") << "addw"
                                               << "wallets";
        QTest::newRow("wallets to profile") << "wallets"
                                            << "profile";
    }
    // Takes a picture of the settled old page, three during the fade and one after it, then
    // measures each against the last. The old picture serves as a control: it has to differ
    // clearly, or finding no foreign pixels in the fade would prove nothing.
    void a_new_page_comes_out_of_the_background() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        AppRun r(server);
        signed_in(r, QStringLiteral("fade-") + to + "@zarnel.test");
        const auto idle = [&] { return r.app->net().in_flight() == 0; };
        open_page(r.app->nav(), from);
        // The first page has to be filled and at rest before its picture is taken, or `before`
        // would show a page still on its way in.
        QVERIFY(r.settle(idle));
        r.linger();
        const QImage before = r.app->root().grab().toImage();
        open_page(r.app->nav(), to);
        // The new page's requests are answered before the frames are taken, so that content
        // arriving late does not change the page between them and `after`.
        QVERIFY(wait_real(idle));
        QList<QImage> during;
        // The frames come after 50, 100 and 150 ms of clock time. The 200 ms added below bring the
        // total to 350, when the page has to be fully out.
        for (int step = 0; step < 3; ++step) {
            r.clock.advance(50);
            during << r.app->root().grab().toImage();
        }
        r.clock.advance(200);
        const QImage after = r.app->root().grab().toImage();
        QWidget* page = r.app->root().page();
        // The page's rectangle in the root's coordinates, which are those of the grabbed pictures.
        // Whatever the frame draws outside the page is left out of the count.
        const QRect area(page->mapTo(&r.app->root(), QPoint()), page->size());
        // The old page would show: it differs from the new one.
        QVERIFY(foreign_pixels(before, after, area) > 1000);
        for (const QImage& frame : during)
            QCOMPARE(foreign_pixels(frame, after, area), 0);
        // And the new page does come out, frame by frame.
        QVERIFY(during[0] != during[1] && during[1] != during[2] && during[2] != after);
    }

    // A window resized and left at its new size: the page is built again at
    // the new scale, with the type the member picked, what they typed and
    // the field they were in, and a tap on the save button saves.
    void a_resize_builds_the_page_again_at_the_new_scale_data() {
        QTest::addColumn<QSize>("size");
        // 1.5 times the 450 × 800 window the tests start at, in both directions.
        QTest::newRow("larger") << QSize(675, 1200);
        QTest::newRow("smaller") << QSize(360, 640);
        QTest::newRow("landscape") << QSize(900, 700);
    }
    // Fills the form, notes the scale, button height and scroll offset, resizes, and compares the
    // rebuilt page with those notes. Whatever is needed from the old page is read before the
    // resize, since the rebuild replaces its widgets.
    void a_resize_builds_the_page_again_at_the_new_scale() {
        QFETCH(QSize, size);
        AppRun r(server);
        signed_in(r,
                  QStringLiteral("resize-%1x%2@zarnel.test").arg(size.width()).arg(size.height()));
        r.app->nav().go(nav::routes::addw);
        r.linger();
        // A QPointer turns null when the page is deleted, so a new page that happens to get the
        // same address still compares as different further down.
        QPointer<QWidget> before = r.app->root().page();
        const auto types = before->findChildren<QAbstractButton*>(QRegularExpression("^type_"));
        QVERIFY(types.size() > 1);
        // The second type is picked, so a rebuilt page that went back to the first would be
        // caught. The name is kept because the button itself goes with the old page.
        const QString picked = types[1]->objectName();
        QVERIFY(tap(types[1]));
        // The address comes last, which leaves the focus there. The check after the rebuild relies
        // on this order.
        const QList<QPair<QString, QString>> typed = {
            {"name", "Cash"}, {"pin", "4321"}, {"address", "01812345678"}};
        for (const auto& [name, text] : typed) {
            auto* field = before->findChild<QLineEdit*>(name);
            field->setFocus();
            QTest::keyClicks(field, text);
        }
        // canvas_scale() tells the scale in force now, so the old one has to be kept before the
        // resize.
        const double old_scale = ui::canvas_scale();
        QWidget* old_save = must(before, QStringLiteral("save_btn"));
        QVERIFY(old_save);
        const int old_height = old_save->height();
        // Asks for the current page on each call, so the same lambda reads the old page before the
        // resize and the new one after it. It needs the page itself to be a QScrollArea.
        const auto offset = [&] {
            return qobject_cast<QScrollArea*>(r.app->root().page())->verticalScrollBar()->value();
        };
        qobject_cast<QScrollArea*>(before.data())->verticalScrollBar()->setValue(80);
        // Read back instead of taken as 80, because a scroll bar holds its value to its range and
        // a short page may stop earlier.
        const int old_offset = offset();

        r.app->root().resize(size);
        r.clock.advance(100); // still settling: nothing is rebuilt
        QCOMPARE(r.app->root().page(), before.data());
        // With this the window has been still for 200 ms in all, enough for the rebuild to begin.
        r.clock.advance(100);
        r.linger();
        QWidget* page = r.app->root().page();
        QVERIFY(page != before.data());
        QCOMPARE(ui::canvas_scale(), ui::canvas_scale_for(size.width(), size.height()));
        auto* save = page->findChild<QAbstractButton*>(QStringLiteral("save_btn"));
        // Sizes from the old page times this ratio are what the new page should have. At a ratio
        // of 1.5 a button 80 high should be about 120, and 118 to 122 pass, which leaves room for
        // rounding.
        const double ratio = ui::canvas_scale() / old_scale;
        QVERIFY(std::abs(save->height() - old_height * ratio) <= 2);
        // Where it was, as far as the page at its new size goes down.
        const int scroll_max = qobject_cast<QScrollArea*>(page)->verticalScrollBar()->maximum();
        // An old offset of 80 at a ratio of 1.5 asks for 120, but a new page that scrolls only to
        // 90 is expected at 90. The message prints the offset, the wanted value and the limit.
        QVERIFY2(
            std::abs(offset() - std::min<double>(old_offset * ratio, scroll_max)) <= 1,
            qPrintable(
                QStringLiteral("%1 %2 %3").arg(offset()).arg(old_offset * ratio).arg(scroll_max)));
        // Object names are the same on both pages, so the picked type is found again by its name.
        QWidget* chosen = must(page, picked);
        QVERIFY(chosen && chosen->property("selected").toBool());
        for (const auto& [name, text] : typed)
            QCOMPARE(text_in(page, name), text);
        QCOMPARE(QApplication::focusWidget(),
                 page->findChild<QLineEdit*>(QStringLiteral("address")));

        server.clearLog();
        // The save button may lie outside the scrolled view, and a tap has to land on something
        // visible.
        qobject_cast<QScrollArea*>(page)->ensureWidgetVisible(save);
        QVERIFY(tap(save));
        QVERIFY(r.settle([&] { return r.page() == QLatin1String("wallets"); }));
        // If nothing was sent, at(0) gives an undefined value and the chain ends in an empty
        // object, so the comparisons below fail without a crash.
        const QJsonObject sent = requests_of(server.log(), QStringLiteral("wallet_add"))
                                     .at(0)
                                     .toObject()
                                     .value("fields")
                                     .toObject();
        // Drops the five characters of "type_", leaving the type as the server is sent it.
        QCOMPARE(sent.value("type").toString(), picked.mid(5));
        QCOMPARE(sent.value("pin").toString(), QStringLiteral("4321"));
    }

    // Typing through a form with the keyboard alone: Return moves on to the
    // next field and, in the last one, sends the form, once, however long
    // the key is held.
    void return_moves_through_a_form_and_sends_it_data() {
        // `fields` lists the form's fields in the order Return must visit them, and `texts` holds
        // what is typed into each, so the two lists need the same length. `action` is the request
        // the last Return must send.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("action");
        QTest::newRow("sign-in") << "login" << QStringList{"email", "password"}
                                 << QStringList{"nobody@zarnel.test", "Secret123"} << "login";
        // The invite is left empty on purpose: Return has to move on from an empty field as well.
        QTest::newRow("registration")
            << "register" << QStringList{"email", "invite", "password", "password2"}
            << QStringList{"ret-new@zarnel.test", "", "Secret123", "Secret123"} << "register";
        QTest::newRow("add wallet") << "addw" << QStringList{"name", "address", "pin"}
                                    << QStringList{"Cash", "01812345678", "4321"} << "wallet_add";
        // A form of one field, which is first and last at once, so its only Return sends it.
        QTest::newRow("delete PIN")
            << "pin" << QStringList{"del_pin"} << QStringList{"1234"} << "wallet_del";
    }
    void return_moves_through_a_form_and_sends_it() {
        QFETCH(QString, form);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, texts);
        QFETCH(QString, action);
        AppRun r(server);
        // The sign-in and registration forms belong to a signed-out app, so no token is set.
        // Launch ends on sign-in, and only registration has to be opened.
        if (form == QLatin1String("login") || form == QLatin1String("register")) {
            r.start();
            QVERIFY(r.rested());
            if (form == QLatin1String("register")) open_page(r.app->nav(), form);
        } else {
            const QString email = QStringLiteral("return-%1@zarnel.test").arg(form);
            r.memory.value = token_for(email);
            // Adds a wallet straight through the server before the app starts. The delete form
            // needs it: its PIN, 1234, is the one that row types.
            server.api(QStringLiteral("wallet_add"), {{"_t", r.memory.value},
                                                      {"type", "bkash"},
                                                      {"name", "Old"},
                                                      {"address", "01712345678"},
                                                      {"pin", "1234"}});
            r.write_file(QStringLiteral("pub.json"), kCachedConfig);
            r.start();
            QVERIFY(r.rested());
            // "pin" here means the PIN field that opens from a wallet's delete button, not the
            // route of that name, so the wallets page is opened and the button tapped.
            open_page(r.app->nav(),
                      form == QLatin1String("pin") ? QStringLiteral("wallets") : form);
            r.linger();
            if (form == QLatin1String("pin"))
                QVERIFY(
                    tap(r.app->root().page()->findChild<QWidget*>(QStringLiteral("delete_btn"))));
        }
        r.linger();
        QWidget* page = r.app->root().page();
        // Keys are sent to the window, which passes them to whichever field has the focus. Sent to
        // a field directly, they would arrive even if Return had not moved the focus.
        QWindow* window = r.app->root().windowHandle();
        QVERIFY(tap(page->findChild<QLineEdit*>(fields[0])));
        // Cleared once the setup is over, so the wallet added there is not counted with the one
        // the form sends.
        server.clearLog();
        for (int i = 0; i < fields.size(); ++i) {
            auto* field = page->findChild<QLineEdit*>(fields[i]);
            QCOMPARE(QApplication::focusWidget(), field);
            // What the phone keyboard's action key says.
            QCOMPARE(field->inputMethodQuery(Qt::ImEnterKeyType).toInt(),
                     int(i + 1 < fields.size() ? Qt::EnterKeyNext : Qt::EnterKeyGo));
            // toLatin1() gives 0 for characters outside Latin-1, so the texts in the rows have to
            // stay within it.
            for (const QChar c : texts[i])
                QTest::keyClick(window, c.toLatin1());
            QCOMPARE(field->text(), texts[i]);
            QTest::keyClick(window, Qt::Key_Return);
            // Whether Return moved on is checked at the top of the next turn, where the next field
            // must have the focus.
            if (i + 1 < fields.size()) continue;
            for (int held = 0; held < 3; ++held) {
                // The last argument marks the event as an auto-repeat, which is how a held key
                // arrives. Three of them follow the real press, and the form must still go out
                // once.
                QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
                QApplication::sendEvent(field, &repeat);
            }
        }
        // Waits for the network to come to rest, so that a second request would be in the log by
        // the time it is counted.
        QVERIFY(app_idle(r.app->net()));
        QCOMPARE(requests_of(server.log(), action).size(), 1);
    }

    void back_button_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("after");
        QTest::newRow("back route") << "lang"
                                    << "profile";
        QTest::newRow("no back route") << "orders"
                                       << "home";
        QTest::newRow("tab page") << "profile"
                                  << "home";
    }
    // The signal is emitted by hand in place of the device's back button. "lang" names a page to
    // go back to, while "orders" and the tab page "profile" both end on home.
    void back_button() {
        QFETCH(QString, route);
        QFETCH(QString, after);
        AppRun r(server);
        signed_in(r, QStringLiteral("back-") + route + "@zarnel.test");
        open_page(r.app->nav(), route);
        emit r.app->root().back_pressed();
        QCOMPARE(r.page(), after);
    }

    void back_from_a_sign_in_subpage_opens_sign_in() {
        AppRun r(server);
        r.start();
        QVERIFY(r.rested());
        // Draws a subpage by hand with "login" as the page to go back to, without going through a
        // route.
        r.app->pages().screen(QStringLiteral("নিবন্ধন"), QStringLiteral("login"));
        emit r.app->root().back_pressed();
        QCOMPARE(r.page(), QStringLiteral("login"));
    }

    void back_with_a_focused_field_only_closes_the_keyboard() {
        AppRun r(server);
        r.start();
        QVERIFY(r.rested());
        // A widget has the focus only in the active window, so the window is made active first,
        // and the check waits for the focus to arrive.
        QApplication::setActiveWindow(&r.app->root());
        auto* email = r.app->root().page()->findChild<QLineEdit*>(QStringLiteral("email"));
        email->setFocus();
        QTRY_VERIFY(email->hasFocus());
        emit r.app->root().back_pressed();
        QVERIFY(!email->hasFocus());
        QCOMPARE(r.page(), QStringLiteral("login"));
        // No toast means the press was spent on the keyboard and did not count as the first of the
        // two that leave the app.
        QCOMPARE(toasts(r.app->root()), 0);
    }

    // The rows lie on either side of the time allowed between the presses: 1.5 s is still in time
    // and 2.5 s is too late.
    void two_back_presses_leave_data() {
        QTest::addColumn<int>("apart_ms");
        QTest::addColumn<bool>("quits");
        QTest::newRow("1.5 s") << 1500 << true;
        QTest::newRow("2.5 s") << 2500 << false;
    }
    void two_back_presses_leave() {
        QFETCH(int, apart_ms);
        QFETCH(bool, quits);
        AppRun r(server);
        signed_in(r, QStringLiteral("exit%1@zarnel.test").arg(apart_ms));
        emit r.app->root().back_pressed();
        // The first press on home only shows the toast.
        QCOMPARE(toasts(r.app->root()), 1);
        r.clock.advance(apart_ms);
        emit r.app->root().back_pressed();
        QCOMPARE(r.platform.quits, quits ? 1 : 0);
        // A press in time quits and adds no toast. One that is too late counts as a first press
        // again, so a second toast joins the first, which is still counted.
        QCOMPARE(toasts(r.app->root()), quits ? 1 : 2);
    }

    void back_is_ignored_under_the_update_overlay() {
        AppRun r(server);
        signed_in(r, QStringLiteral("upd-back@zarnel.test"));
        // Back would lead from "lang" to "profile", so a press that got through the overlay would
        // show as a change of page.
        r.app->nav().go(nav::routes::lang);
        r.app->updater().show_update({{"url", "https://x.test"}});
        emit r.app->root().back_pressed();
        QCOMPARE(r.page(), QStringLiteral("lang"));
        // A frame rebuild keeps the overlay on top.
        r.app->nav().shell(true);
        r.app->nav().go(nav::routes::home);
        // Qt keeps child widgets in stacking order with the topmost last, so the last visible one
        // met in the loop is the one on top.
        const QObjectList kids = r.app->root().children();
        QWidget* top = nullptr;
        for (QObject* o : kids)
            if (auto* w = qobject_cast<QWidget*>(o); w && w->isVisible()) top = w;
        QCOMPARE(top, r.app->updater().overlay());
    }

    // The margin is in canvas units: the 360 wide window is a canvas 720 wide. The two wide rows
    // leave 780 between the margins, 1000 - 2 × 110 and 1600 - 2 × 410, while the narrow one has
    // 32 on each side.
    void side_margin_follows_the_canvas_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("margin");
        QTest::newRow("portrait, 720 wide") << QSize(360, 640) << 32;
        QTest::newRow("1000 wide") << QSize(1000, 1280) << 110;
        QTest::newRow("1600 wide") << QSize(1600, 1280) << 410;
    }
    void side_margin_follows_the_canvas() {
        QFETCH(QSize, window);
        QFETCH(int, margin);
        AppRun r(server);
        signed_in(r, QStringLiteral("margin%1@zarnel.test").arg(window.width()));
        r.app->root().resize(window);
        run_turns();
        QCOMPARE(r.app->pages().side_margin(), margin);
    }

    // The two wallets rows lie on either side of the age limit. The other three are only an hour
    // old, so it is the page itself, not its age, that sends them home.
    void restoring_the_last_page_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("age_h");
        QTest::addColumn<QString>("page");
        QTest::newRow("wallets after 11 h") << "wallets" << 11.0 << "wallets";
        QTest::newRow("wallets after 13 h") << "wallets" << 13.0 << "home";
        QTest::newRow("password page") << "pass" << 1.0 << "home";
        QTest::newRow("unknown route") << "nowhere" << 1.0 << "home";
        QTest::newRow("order that is gone") << "task" << 1.0 << "home";
    }
    void restoring_the_last_page() {
        QFETCH(QString, name);
        QFETCH(double, age_h);
        QFETCH(QString, page);
        AppRun r(server);
        r.write_file(QStringLiteral("pub.json"), kCachedConfig);
        r.memory.value =
            token_for(QStringLiteral("restore-") + QString::number(age_h) + name + "@zarnel.test");
        // Saved before start(), since launch is what reads it. The time is counted back from the
        // app's own clock: 11 h is 39600 s. The argument "77" is the same in all rows and matters
        // for "task", where it names an order the server does not have.
        nav::write_nav(r.dir.filePath(QStringLiteral("nav.cfg")),
                       {name, QStringLiteral("77"), r.clock.unix_now() - age_h * 3600, 0});
        r.start();
        QVERIFY(r.rested());
        QCOMPARE(r.page(), page);
    }

    void going_saves_the_route_while_signed_in() {
        AppRun r(server);
        signed_in(r, QStringLiteral("save@zarnel.test"));
        r.app->nav().go(nav::routes::ledger);
        const auto e = nav::read_nav(r.dir.filePath(QStringLiteral("nav.cfg")));
        QVERIFY(e);
        QCOMPARE(e->name, QStringLiteral("ledger"));
        // The time saved comes from the app's clock, not the system's, so it can be compared
        // exactly.
        QCOMPARE(e->t, r.clock.unix_now());
    }

    // `page` is where the app must be afterwards and `opened` the address handed to the platform,
    // empty when nothing may leave the app. A refused link leaves the member on home, where
    // signed_in() put them.
    void links_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("opened");
        QTest::newRow("in-app route") << "missions"
                                      << "missions"
                                      << "";
        // "pin" is a route of the app, yet a link may not open it: being in the route table is not
        // enough.
        QTest::newRow("not a link route") << "pin"
                                          << "home"
                                          << "";
        QTest::newRow("outside") << "https://example.test/promo"
                                 << "home"
                                 << "https://example.test/promo";
        QTest::newRow("empty") << ""
                               << "home"
                               << "";
        QTest::newRow("plain http") << "http://example.test/promo"
                                    << "home"
                                    << "http://example.test/promo";
        // Only web pages leave the app, whatever else a link's start spells.
        QTest::newRow("another scheme that starts with http") << "httpx://evil.test/x"
                                                              << "home"
                                                              << "";
        QTest::newRow("http without a host") << "http:evil"
                                             << "home"
                                             << "";
        QTest::newRow("script") << "javascript:alert(1)"
                                << "home"
                                << "";
    }
    void links() {
        QFETCH(QString, link);
        QFETCH(QString, page);
        QFETCH(QString, opened);
        AppRun r(server);
        // The hash stands in for the link, whose slashes and colons do not belong in an email
        // address.
        signed_in(r, QStringLiteral("link-") + QString::number(qHash(link)) + "@zarnel.test");
        r.app->nav().open_link(link);
        QCOMPARE(r.page(), page);
        // All the addresses opened are joined, so one opened twice or one too many fails as surely
        // as a wrong one.
        QCOMPARE(r.platform.opened.join(','), opened);
    }
};

// Supplies main() with the application object that widgets need. The class is declared in a source
// file, so its moc output has to be included below it.
QTEST_MAIN(TestNavigator)
#include "test_ui_router.moc"
