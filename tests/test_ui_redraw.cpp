// A rotation (the window at a size with another scale) in the real app
// against the local server: the frame and the page are drawn again at the new
// scale from what the page holds, and nothing the member had is lost: typed
// text with its caret, the focus, the authenticator key, the open layers and
// the lit tab. Nothing is asked of the server again.
#include "logic/nav.h"
#include "shell/announce.h"
#include "shell/navigator.h"
#include "support/app_run.h"
#include "support/records.h"
#include "support/tap.h"
#include "ui/builders.h"
#include "ui/code_entry.h"
#include "ui/style.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QTextEdit>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// From the window the tests start at (450 × 800) to one with a larger scale.
const QSize kTurned(675, 1200);

QJsonObject open_thread() {
    const QJsonArray msgs{QJsonObject{{"from", "user"}, {"text", "My payout is late"}, {"t", 1}},
                          QJsonObject{{"from", "admin"}, {"text", "We are checking"}, {"t", 2}}};
    return {
        {"ok", true},
        {"ticket", QJsonObject{{"subject", "Late payout"}, {"status", "open"}, {"msgs", msgs}}}};
}

QColor pill_of(Root& root, const QString& tab) {
    auto* b = root.findChild<QWidget*>(QStringLiteral("tab:") + tab);
    auto* pill = b ? b->findChild<ui::Panel*>() : nullptr;
    return pill ? pill->box().bg : QColor();
}

// The texts the page shows, in their order.
QStringList shown_texts(QWidget* page) {
    QStringList texts;
    if (page)
        for (const QLabel* l : page->findChildren<QLabel*>())
            if (l->isVisibleTo(page) && !l->text().isEmpty()) texts << l->text();
    return texts;
}

// The tabs lit on the bar.
QStringList lit_tabs(Root& root) {
    QStringList lit;
    for (const char* tab : {"home", "orders", "team", "profile"})
        if (pill_of(root, QLatin1String(tab)) == ui::YL) lit << QLatin1String(tab);
    return lit;
}

} // namespace

class TestRedraw : public QObject {
    Q_OBJECT
    DevServer server;

    struct Member {
        explicit Member(DevServer& server, bool signed_in = true) : r(server) {
            static int n = 0;
            if (signed_in)
                r.memory.value =
                    member_token(server, QStringLiteral("redraw%1@zarnel.test").arg(++n));
            r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
            r.start();
        }
        bool idle() {
            return r.settle([this] { return r.app->net().in_flight() == 0; });
        }
        QWidget* page() { return r.app->root().page(); }
        template <class W = QWidget> W* find(const QString& name) {
            return page() ? page()->findChild<W*>(name) : nullptr;
        }
        template <class W = QWidget> W* layer_part(const QString& name) {
            return r.app->root().findChild<W*>(name);
        }
        // Taps `w` once it is scrolled into the window, as a finger would.
        bool reach(QWidget* w) {
            if (!w) return false;
            if (QScrollArea* sc = r.app->pages().scroll_area()) sc->ensureWidgetVisible(w);
            QCoreApplication::processEvents();
            const QString why = unreachable(w);
            if (!why.isEmpty()) qWarning("%s", qPrintable(why));
            return tap(w);
        }
        // The window turned and left at its new size, and every redraw run out.
        bool turn() {
            scale_before = ui::canvas_scale();
            page_before = page();
            r.app->root().resize(kTurned);
            QTest::qWait(5);
            r.clock.advance(400);
            QTest::qWait(5);
            return idle() && ui::canvas_scale() != scale_before && page() != page_before;
        }
        // `now` is about `before` pixels at the new scale.
        bool scaled(int before, int now) const {
            return std::abs(now - before * ui::canvas_scale() / scale_before) <= 2;
        }

        AppRun r;
        double scale_before = 0;
        QPointer<QWidget> page_before;
    };

    bool can(const QString& action, const QJsonObject& reply) {
        return server.fault(
            action, QStringLiteral("canned"),
            {{"body", QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact))}});
    }
    // A complaint's open thread, reached from the list.
    void on_thread(Member& m) {
        QVERIFY(m.r.rested() && m.idle());
        m.r.app->nav().go(nav::routes::tickets);
        m.r.app->nav().go(nav::routes::tv, QJsonValue(7));
        QVERIFY(m.idle());
    }
    static qint64 unread_of(Member& m) {
        return m.r.app->session().me().value(QStringLiteral("unread")).toInteger();
    }
    // Nothing sent since the log was cleared, and nothing on the wire.
    void nothing_sent(Member& m) {
        QCOMPARE(m.r.app->net().in_flight(), 0);
        QCOMPARE(server.log(), QJsonArray());
    }

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() {
        server.resetBetweenTests();
        server.control(QStringLiteral("/control/announce"), {{"clear", true}});
    }

    // A complaint's thread lights no tab of its own: the one lit when it
    // opened stays lit.
    void a_thread_keeps_the_lit_tab() {
        QVERIFY(can(QStringLiteral("ticket_view"), open_thread()));
        Member m(server);
        on_thread(m);
        if (QTest::currentTestFailed()) return;
        QCOMPARE(lit_tabs(m.r.app->root()), QStringList{QStringLiteral("profile")});
        server.clearLog();

        QVERIFY(m.turn());
        QCOMPARE(lit_tabs(m.r.app->root()), QStringList{QStringLiteral("profile")});
        nothing_sent(m);
    }

    // A reply typed on a complaint's thread stays in its box, with the focus,
    // and the next letters go on after it.
    void a_thread_keeps_its_reply() {
        QVERIFY(can(QStringLiteral("ticket_view"), open_thread()));
        Member m(server);
        on_thread(m);
        if (QTest::currentTestFailed()) return;
        auto* box = m.find<QTextEdit>(QStringLiteral("reply_box"));
        QVERIFY(m.reach(box));
        QTest::keyClicks(box, QStringLiteral("Still waiting"));
        server.clearLog();

        QVERIFY(m.turn());
        box = m.find<QTextEdit>(QStringLiteral("reply_box"));
        QVERIFY(box);
        QCOMPARE(box->toPlainText(), QStringLiteral("Still waiting"));
        QCOMPARE(QApplication::focusWidget(), box);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("!"));
        QCOMPARE(box->toPlainText(), QStringLiteral("Still waiting!"));
        nothing_sent(m);
    }

    // The key the server gave stays on the page with the digits typed so far:
    // a new key would replace the one the member added to their app.
    void the_authenticator_key_and_its_digits_stay() {
        Member m(server);
        QVERIFY(m.r.rested() && m.idle());
        m.r.app->nav().go(nav::routes::totp);
        QVERIFY(m.reach(m.find(QStringLiteral("totp_generate"))));
        QVERIFY(wait_real([&] { return m.find(QStringLiteral("totp_key")); }));
        QVERIFY(m.idle());
        m.r.linger(); // the code's step comes out from under its veil
        const QString key = m.find<QLabel>(QStringLiteral("totp_key"))->text();
        auto* entry = m.find<ui::OtpEdit>(QStringLiteral("otp_entry"));
        QVERIFY(m.reach(entry));
        QTest::keyClicks(entry, QStringLiteral("123"));
        server.clearLog();

        QVERIFY(m.turn());
        QVERIFY(m.find<QLabel>(QStringLiteral("totp_key")));
        QCOMPARE(m.find<QLabel>(QStringLiteral("totp_key"))->text(), key);
        entry = m.find<ui::OtpEdit>(QStringLiteral("otp_entry"));
        QCOMPARE(entry->text(), QStringLiteral("123"));
        QCOMPARE(ui::otp_digit(m.find<ui::Panel>(QStringLiteral("otp_box_2")))->text(),
                 QStringLiteral("3"));
        QVERIFY(!m.find(QStringLiteral("totp_generate")));
        nothing_sent(m);
    }

    // The open announcement, celebration and language sheet stay open, drawn
    // at the new scale, until their own button closes them.
    void open_layers_stay_data() {
        QTest::addColumn<QString>("layer");
        QTest::addColumn<QString>("button");
        QTest::newRow("announcement") << "announce"
                                      << "ann_btn";
        QTest::newRow("celebration") << "celebrate"
                                     << "celebrate_ok";
        QTest::newRow("language sheet") << "lang_sheet"
                                        << "lang:en";
    }
    void open_layers_stay() {
        QFETCH(QString, layer);
        QFETCH(QString, button);
        const bool announcement = layer == QLatin1String("announce");
        if (announcement)
            QVERIFY(server
                        .control(QStringLiteral("/control/announce"),
                                 {{"title", "Maintenance"}, {"text", "Tonight"}, {"left", 5}})
                        .value("ok")
                        .toBool());
        const bool sheet = layer == QLatin1String("lang_sheet");
        Member m(server, !sheet);
        QVERIFY(m.r.rested() && m.idle());
        if (sheet) QVERIFY(m.reach(m.find(QStringLiteral("lang_btn"))));
        if (layer == QLatin1String("celebrate"))
            ui::celebrate(&m.r.app->root(), QStringLiteral("অভিনন্দন!"), QStringLiteral("Done"));
        m.r.linger();
        QVERIFY(m.layer_part(layer));
        const int height = m.layer_part(button)->height();
        server.clearLog();

        QVERIFY(m.turn());
        QCOMPARE(m.r.app->root().findChildren<QWidget*>(layer).size(), 1);
        QWidget* pressed = m.layer_part(button);
        QVERIFY(pressed && pressed->isVisible());
        QVERIFY2(m.scaled(height, pressed->height()),
                 qPrintable(QStringLiteral("%1 → %2").arg(height).arg(pressed->height())));
        if (announcement) QVERIFY(m.r.app->launch().announcer().ov_open());
        nothing_sent(m);
        m.r.linger();
        QVERIFY(tap(pressed));
        QVERIFY(wait_real([&] {
            QWidget* open = m.layer_part(layer);
            return !open || !open->isVisible();
        }));
    }

    // A page filled from the server is drawn again from the answer it had:
    // the same content, and no request.
    void pages_keep_their_answers_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("tab");
        for (const char* route : {"buy", "ledger", "team", "members", "missions", "tickets",
                                  "notifs", "devices", "bizcard", "referrer"})
            QTest::newRow(route) << QString::fromLatin1(route) << -1;
        QTest::newRow("orders, buying") << "orders" << 0;
        QTest::newRow("orders, selling") << "orders" << 1;
    }
    void pages_keep_their_answers() {
        QFETCH(QString, route);
        QFETCH(int, tab);
        Member m(server);
        QVERIFY(m.r.rested() && m.idle());
        // The administrators' block of the devices page is the part filled from the server.
        edit_records(m.r.app->session(),
                     [](QJsonObject& me) { me[QStringLiteral("is_admin")] = true; });
        if (tab >= 0)
            m.r.app->nav().go(nav::routes::orders, tab);
        else
            m.r.app->nav().open(*nav::route(route));
        QVERIFY(m.idle());
        m.r.linger();
        const QStringList before = shown_texts(m.page());
        QVERIFY(!before.isEmpty());
        server.clearLog();

        QVERIFY(m.turn());
        nothing_sent(m);
        m.r.linger();
        QCOMPARE(shown_texts(m.page()), before);
    }

    // The inbox seen once is not seen again by a redraw: a notice counted
    // since it opened stays counted.
    void a_redrawn_inbox_leaves_the_unread_count() {
        Member m(server);
        QVERIFY(m.r.rested() && m.idle());
        m.r.app->nav().go(nav::routes::notifs);
        QVERIFY(m.idle());
        QCOMPARE(unread_of(m), 0);
        edit_records(m.r.app->session(), [](QJsonObject& me) { me[QStringLiteral("unread")] = 2; });
        server.clearLog();

        QVERIFY(m.turn());
        QCOMPARE(unread_of(m), 2);
        nothing_sent(m);
    }

    // A caret in the middle of a multi-line field stays there, and the
    // selection of the line field the member is in stays selected.
    void carets_and_selections_stay() {
        Member m(server);
        QVERIFY(m.r.rested() && m.idle());
        m.r.app->nav().go(nav::routes::tnew);
        m.r.linger();
        auto* details = m.find<QTextEdit>(QStringLiteral("details"));
        QVERIFY(m.reach(details));
        QTest::keyClicks(details, QStringLiteral("hello world"));
        QTextCursor at = details->textCursor();
        at.setPosition(5);
        details->setTextCursor(at);
        auto* subject = m.find<QLineEdit>(QStringLiteral("subject"));
        QVERIFY(m.reach(subject));
        QTest::keyClicks(subject, QStringLiteral("Late payout"));
        subject->setSelection(5, 6); // "payout", the caret after it
        server.clearLog();

        QVERIFY(m.turn());
        details = m.find<QTextEdit>(QStringLiteral("details"));
        QCOMPARE(details->textCursor().position(), 5);
        QTest::keyClicks(details, QStringLiteral(","));
        QCOMPARE(details->toPlainText(), QStringLiteral("hello, world"));
        subject = m.find<QLineEdit>(QStringLiteral("subject"));
        QCOMPARE(QApplication::focusWidget(), subject);
        QCOMPARE(subject->selectedText(), QStringLiteral("payout"));
        QCOMPARE(subject->cursorPosition(), 11);
        nothing_sent(m);
    }
};

QTEST_MAIN(TestRedraw)
#include "test_ui_redraw.moc"
