// Texts that are what a page shows (an article, an answer, a message, a
// notification, a complaint's last line, the customer-service text, the
// announcement) in the real app against the local server: a text of more
// than 100 000 characters is shown whole, to its last words, and no label
// of it ends cut short.
#include "i18n/lang.h"
#include "shell/announce.h"
#include "shell/launch.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "ui/access.h"
#include "ui/builders.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

const QString kLastWords = QStringLiteral("These are the last words.");

// Sentences in paragraphs, more than 100 000 characters, ending in kLastWords.
QString long_text() {
    QString t;
    for (int i = 1; t.size() < 100000; ++i) {
        t += QStringLiteral("Sentence %1 of a long text that the server sent. ").arg(i);
        if (i % 12 == 0) t += QLatin1Char('\n');
    }
    return t + kLastWords;
}

struct SignedIn : MemberApp {
    explicit SignedIn(DevServer& server) : MemberApp(server, {.name = QStringLiteral("texts")}) {}
    bool open(const QString& route, const QJsonValue& arg = {}) {
        open_page(r.app->nav(), route, arg);
        const bool done = r.settle([&] {
            return r.app->net().in_flight() == 0 && r.page() == route &&
                   !page()->findChild<QWidget*>(QStringLiteral("skeleton"));
        });
        r.linger();
        return done;
    }
    // Opens the one card of an accordion page, as a finger does.
    bool open_card() {
        auto* head = page()->findChild<QAbstractButton*>(QStringLiteral("accordion_tap"));
        if (!press(head)) return false;
        r.linger();
        return true;
    }
    // Scrolls `area` to its end until the end stays put (its content is
    // measured as it comes into view).
    void scroll_to_end(QScrollArea* area) {
        QScrollBar* bar = area->verticalScrollBar();
        int last = -1;
        for (int i = 0; i < 200 && (bar->maximum() != last || bar->value() != bar->maximum());
             ++i) {
            last = bar->maximum();
            bar->setValue(bar->maximum());
            r.linger();
        }
    }
};

// The texts on screen in `view`, as far as their labels show them.
QStringList shown_texts(QWidget* in, QWidget* view) {
    QStringList out;
    const auto on_window = [](QWidget* w) {
        return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    };
    for (auto* l : in->findChildren<ui::Label*>())
        if (l->isVisible() && on_window(l).intersects(on_window(view))) out.append(l->shown_text());
    return out;
}

} // namespace

class TestLongTexts : public QObject {
    Q_OBJECT
    DevServer server;

    bool can(const QString& action, const QJsonObject& reply) {
        return server.fault(action, QStringLiteral("canned"), {{"body", body(reply)}});
    }
    // The server's state for `place`, holding `text` where that place shows it.
    bool hold(const QString& place, const QString& text) {
        if (place == QLatin1String("article"))
            return server.setState(
                {{"cfg", QJsonObject{{"articles", QJsonArray{QJsonObject{{"title", "Long"},
                                                                         {"body", text}}}}}}});
        if (place == QLatin1String("answer"))
            return server.setState(
                {{"cfg",
                  QJsonObject{{"faq", QJsonArray{QJsonObject{{"q", "Long?"}, {"a", text}}}}}}});
        if (place == QLatin1String("support text"))
            return server.setState({{"cfg", QJsonObject{{"support_text", text}}}});
        // Past what the local server's own announcements hold: in the
        // member's configuration as the server sends it.
        if (place == QLatin1String("announcement"))
            return server.setState(
                {{"cfg",
                  QJsonObject{
                      {"announce",
                       QJsonObject{{"left", 1}, {"v", 1}, {"title", "Long"}, {"text", text}}}}}});
        if (place == QLatin1String("message"))
            return can(
                QStringLiteral("ticket_view"),
                {{"ok", true},
                 {"ticket", QJsonObject{{"subject", "Long"},
                                        {"status", "open"},
                                        {"msgs", QJsonArray{QJsonObject{{"from", "admin"},
                                                                        {"text", text},
                                                                        {"t", 1700000000}}}}}}});
        if (place == QLatin1String("notification"))
            return can(QStringLiteral("notifs"),
                       {{"ok", true},
                        {"notifs", QJsonArray{QJsonObject{
                                       {"title", "Long"}, {"body", text}, {"t", 1700000000}}}}});
        if (place == QLatin1String("last line"))
            return can(QStringLiteral("tickets"),
                       {{"ok", true},
                        {"tickets", QJsonArray{QJsonObject{{"id", 1},
                                                           {"subject", "Long"},
                                                           {"status", "open"},
                                                           {"last", text},
                                                           {"updated", 1700000000},
                                                           {"from_admin", false}}}}});
        return false;
    }

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() {
        server.resetBetweenTests();
        server.control(QStringLiteral("/control/announce"), {{"clear", true}});
        i18n::apply_lang(QString());
    }
    void cleanup() { server.control(QStringLiteral("/control/announce"), {{"clear", true}}); }

    void shown_whole_to_the_last_words_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("route"); // "" for the announcement over home
        QTest::addColumn<bool>("folded");   // the text is in a card that opens on a tap
        QTest::newRow("article") << "article"
                                 << "articles" << true;
        QTest::newRow("FAQ answer") << "answer"
                                    << "faq" << true;
        QTest::newRow("message") << "message"
                                 << "tv" << false;
        QTest::newRow("notification") << "notification"
                                      << "notifs" << false;
        QTest::newRow("complaint's last line") << "last line"
                                               << "tickets" << false;
        QTest::newRow("customer-service text") << "support text"
                                               << "support" << false;
        QTest::newRow("announcement") << "announcement"
                                      << "" << false;
    }
    void shown_whole_to_the_last_words() {
        QFETCH(QString, place);
        QFETCH(QString, route);
        QFETCH(bool, folded);
        const QString text = long_text();
        QVERIFY(text.size() > 100000);
        QVERIFY(hold(place, text));
        SignedIn s(server);
        QVERIFY(s.ready());
        QScrollArea* area = nullptr;
        QWidget* in = nullptr;
        if (route.isEmpty()) {
            Announcer& a = s.r.app->launch().announcer();
            QVERIFY(a.ov_open());
            s.r.linger();
            in = a.layer();
            area = in->findChild<QScrollArea*>(QStringLiteral("ann_area"));
        } else {
            QVERIFY(s.open(route, route == QLatin1String("tv") ? QJsonValue(1) : QJsonValue()));
            if (folded) QVERIFY(s.open_card());
            in = s.page();
            area = s.r.app->pages().scroll_area();
        }
        QVERIFY(area);
        // The first words are on screen as the text opens.
        const QString first = text.left(text.indexOf(QLatin1Char('.')) + 1);
        bool first_shown = false;
        for (const QString& t : shown_texts(in, area->viewport()))
            first_shown = first_shown || t.startsWith(first);
        QVERIFY2(first_shown, qPrintable(first));
        s.scroll_to_end(area);
        bool last_shown = false;
        for (const QString& t : shown_texts(in, area->viewport())) {
            QVERIFY2(!t.endsWith(QChar(0x2026)), qPrintable(t.right(40)));
            last_shown = last_shown || t.endsWith(kLastWords);
        }
        QVERIFY2(last_shown, qPrintable(place));
    }

    // A long answer opened puts the screen reader on it, as a short one does:
    // on its first piece, which begins with the answer's first words.
    void a_long_answer_opened_is_read() {
        const QString text = long_text();
        QVERIFY(hold(QStringLiteral("answer"), text));
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open(QStringLiteral("faq")));
        QVERIFY(s.open_card());
        auto* answer = s.page()->findChild<QWidget*>(QStringLiteral("accordion_body"));
        QVERIFY(answer);
        QWidget* point = ui::reader_point(answer);
        QVERIFY(point && answer->isAncestorOf(point));
        auto* piece = qobject_cast<QLabel*>(point);
        QVERIFY(piece);
        QVERIFY(text.startsWith(piece->text()));
    }
};

QTEST_MAIN(TestLongTexts)
#include "test_ui_long_texts.moc"
