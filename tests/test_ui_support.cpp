// Support tickets in the real app against the local server: the list, the
// new-complaint form, the thread with its reply box, the thread reopened at
// launch, and a whole conversation with support answering through the
// server's control interface.
#include "i18n/lang.h"
#include "logic/actions_support.h"
#include "logic/nav.h"
#include "logic/session.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "ui/builders.h"
#include "ui/lazy_list.h"

#include <QAbstractButton>
#include <QDateTime>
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

// The fixed second at which each app under test starts its clock. The canned replies date
// themselves by offsets from it: a list entry was updated 60 seconds earlier, a message came 30
// seconds earlier.
constexpr double NOW = 1700000000.0;
const QString kClosedLine =
    QStringLiteral("এই অভিযোগটি বন্ধ হয়ে গেছে। নতুন সমস্যা হলে নতুন অভিযোগ করুন।");

// One entry of the list reply. The id is taken as a JSON value because the tests use both numbers
// and texts, and the app has to send back the same kind it received.
QJsonObject summary(const QJsonValue& id, const QString& status, bool from_admin) {
    return {{"id", id},
            {"subject", "Late payout"},
            {"status", status},
            {"last", "Any news?"},
            {"updated", NOW - 60},
            {"from_admin", from_admin}};
}

// A successful thread answer. It carries no id, so what the app sends with a later reply must come
// from the id the thread was opened by.
QJsonObject thread_reply(const QString& status, const QJsonArray& msgs) {
    return {
        {"ok", true},
        {"ticket", QJsonObject{{"subject", "Late payout"}, {"status", status}, {"msgs", msgs}}}};
}

// The sender decides the side of the bubble: "user" is captioned as the member, and "agent" as
// support.
QJsonObject msg(const QString& from, const QString& text) {
    return {{"from", from}, {"text", text}, {"t", NOW - 30}};
}

// One run of the app for a member against the shared server. Canned answers are set up before it
// is built, so that the first request already meets them. A saved entry, when given, is the page
// the app should come back to at launch.
struct SignedIn : MemberApp {
    explicit SignedIn(DevServer& server, const QString& lang = QStringLiteral("en"),
                      const std::optional<nav::Entry>& saved = std::nullopt)
        : MemberApp(server, {.lang = lang,
                             .name = QStringLiteral("support"),
                             .unix_start = NOW,
                             .saved = saved}) {}
    bool ready() { return MemberApp::ready({}); }
    // Goes to `route` and waits for its page to have nothing loading.
    bool open(const QString& route) {
        open_page(r.app->nav(), route);
        return loaded(route);
    }
    // All three conditions are needed together. With no request in flight the old page may still
    // be showing, and the right page may be up while its placeholder still stands for the data.
    bool loaded(const QString& page_name) {
        return r.settle([&] {
            return r.app->net().in_flight() == 0 && r.page() == page_name &&
                   !find(QStringLiteral("skeleton"));
        });
    }
    // The texts of every label named `name`; a long text (a list of labels,
    // one per piece) reads as its pieces in order.
    QStringList labels(const QString& name) {
        // Two kinds of widget can carry the same name: a plain label, and a lazy list that holds a
        // long text in pieces. Either gives one entry, so the size of the result is the number of
        // texts, not of pieces.
        QStringList out;
        for (QWidget* w : page()->findChildren<QWidget*>(name)) {
            if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
            auto* list = qobject_cast<ui::LazyList*>(w);
            // A plain label has been added by now and is no list, so it leaves the loop here.
            if (!list) continue;
            QString whole;
            // The pieces are joined with nothing between them, so a text of 4000 characters must
            // compare equal to the one that was sent.
            for (int i = 0; i < list->count(); ++i)
                if (auto* piece = qobject_cast<QLabel*>(list->row(i))) whole += piece->text();
            out << whole;
        }
        return out;
    }
    QString chip_text(QWidget* in, const QString& name) {
        QWidget* c = in ? in->findChild<QWidget*>(name) : nullptr;
        QLabel* l = c ? c->findChild<QLabel*>() : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }
    // Opens the thread of complaint `id` from the list, as a member does.
    bool open_thread(const QJsonValue& id) {
        // Only the list is provided here. The caller must set up the thread's own answer first,
        // because pressing the card asks for it at once.
        const QJsonObject list{{"ok", true}, {"tickets", QJsonArray{summary(id, "open", false)}}};
        if (!can(QStringLiteral("tickets"), list) || !open(QStringLiteral("tickets"))) return false;
        r.linger();
        return press(find(QStringLiteral("ticket_card"))) && loaded(QStringLiteral("tv"));
    }
    // Types into the new-complaint form and sends it as a member does, with
    // the server's log emptied first; true once the answer's toast shows.
    bool send_complaint(const QString& subject, const QString& details) {
        // Both fields exist only on the form, so calling this from another page gives false. A
        // true result does not mean the complaint was accepted, since a refusal shows a toast too;
        // the caller must look at the toast and the page.
        auto* subject_field = find<QLineEdit>(QStringLiteral("subject"));
        auto* details_field = find<QTextEdit>(QStringLiteral("details"));
        if (!subject_field || !details_field) return false;
        subject_field->setText(subject);
        details_field->setPlainText(details);
        r.linger();
        // Requests still running from the opening of the form have to end before the log is
        // emptied. One that arrived later would be counted among those caused by the button.
        if (!idle()) return false;
        server.clearLog();
        return press(button_for(page(), QStringLiteral("পাঠান"))) &&
               r.settle([&] { return !toasts().isEmpty(); }) && idle();
    }
    // The card of the listed complaint with this subject; null when none is shown.
    QWidget* card_of(const QString& subject) {
        // The whole subject has to match, and the first match wins when several complaints share
        // it. The card belongs to the page, so look it up again after the page has been reopened.
        for (QWidget* card : page()->findChildren<QWidget*>(QStringLiteral("ticket_card"))) {
            auto* label = card->findChild<QLabel*>(QStringLiteral("ticket_subject"));
            if (label && label->text() == subject) return card;
        }
        return nullptr;
    }
};

} // namespace

// The server is started once and shared, while each test that needs the app builds its own. What
// one test leaves on the server is cleared by init(), so the tests do not depend on their order.
class TestSupport : public QObject {
    Q_OBJECT
    DevServer server;

private slots:
    // When this check fails, Qt Test runs none of the test functions, which spares a row of
    // failures with the same cause.
    void initTestCase() { QVERIFY(server.start()); }
    // Runs before each test function and again before each data row. The language is reset along
    // with the server because apply_lang() is not tied to one app: the Chinese run below could
    // otherwise affect the test after it.
    void init() {
        server.resetBetweenTests();
        i18n::apply_lang(QString());
    }

    void reads_defensively() {
        // Works on the parsing functions alone, with no app. Of the three entries the bare 5 is
        // not an object and is dropped, which leaves two.
        const proto::TicketsReply r = proto::read_tickets(QJsonObject{
            {"ok", true},
            {"tickets", QJsonArray{QJsonObject{{"id", 12}, {"from_admin", 1}, {"status", 3}},
                                   QJsonObject{{"id", "t-9"}, {"from_admin", true}}, 5}}});
        QCOMPARE(r.tickets.size(), 2);
        QCOMPARE(r.tickets[0].id, QJsonValue(12));
        // The number 1 is not taken for true, and the status 3, not being a text, does not count
        // as open.
        QVERIFY(!r.tickets[0].from_admin);
        QVERIFY(!r.tickets[0].open());
        // An id keeps its JSON type: 12 stays a number and "t-9" stays a text.
        QCOMPARE(r.tickets[1].id, QJsonValue("t-9"));
        QVERIFY(r.tickets[1].from_admin);
        QVERIFY(proto::read_tickets(QJsonObject{{"ok", false}}).tickets.isEmpty());
        // "ok" alone does not make a thread. Without a ticket that is an object there is nothing
        // to show, whether the key is absent or holds a text.
        QVERIFY(!proto::read_ticket_view(QJsonObject{{"ok", true}}).shown());
        QVERIFY(!proto::read_ticket_view(QJsonObject{{"ok", true}, {"ticket", "x"}}).shown());
        QCOMPARE(proto::read_ticket_create(QJsonObject{{"ok", true}, {"id", 77}}).id,
                 QJsonValue(77));
        // The message loses the white space at both ends, so "  hi \n" goes out as "hi", while the
        // id stays the number 5.
        QCOMPARE(proto::ticket_reply_fields(QJsonValue(5), QStringLiteral("  hi \n")),
                 (QJsonObject{{"id", 5}, {"message", "hi"}}));
    }

    // ---------------------------------------------------------------- list and thread

    void status_decides_chip_and_reply_box_data() {
        // Only the exact text "open" leaves a complaint open. Any other value, even "OPEN" or an
        // empty one, must close it, so an unfamiliar status never offers a reply box.
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("open");
        QTest::newRow("open") << "open" << true;
        QTest::newRow("closed") << "closed" << false;
        QTest::newRow("resolved") << "resolved" << false;
        QTest::newRow("upper case") << "OPEN" << false;
        QTest::newRow("empty") << "" << false;
    }
    void status_decides_chip_and_reply_box() {
        QFETCH(QString, status);
        QFETCH(bool, open);
        // The list and the thread get the same status from the row, so the chip on the card and
        // the reply box in the thread are judged by one value.
        QVERIFY(server.fault(
            "tickets", "canned",
            {{"body", body({{"ok", true}, {"tickets", QJsonArray{summary(5, status, false)}}})}}));
        QVERIFY(server.fault("ticket_view", "canned",
                             {{"body", body(thread_reply(status, {msg("user", "Where is it?"),
                                                                  msg("agent", "Checking")}))}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open(QStringLiteral("tickets")));
        QWidget* card = s.find(QStringLiteral("ticket_card"));
        QVERIFY(card);
        QCOMPARE(s.chip_text(card, QStringLiteral("status_chip")),
                 open ? QStringLiteral("Open") : QStringLiteral("Off"));
        // This entry has from_admin false, so neither the chip nor its text may appear, whatever
        // the status is.
        QCOMPARE(s.chip_text(card, QStringLiteral("reply_chip")), QStringLiteral("<none>"));
        QVERIFY(!s.shows(QStringLiteral("New reply")));
        s.r.linger();
        QVERIFY(s.press(card));
        QVERIFY(s.loaded(QStringLiteral("tv")));
        // Opening the card asks for the thread exactly once, and the id goes back as the number 5,
        // not as "5".
        const QJsonArray views = s.sent("ticket_view");
        QCOMPARE(views.size(), 1);
        QCOMPARE(views[0]["fields"].toObject(), (QJsonObject{{"id", 5}}));
        QCOMPARE(s.r.app->pages().back_route(), QStringLiteral("tickets"));
        // The captions come in the order of the messages in the reply: the member's first, then
        // support's.
        QCOMPARE(s.labels(QStringLiteral("bubble_caption")),
                 (QStringList{QStringLiteral("You"), QStringLiteral("Support")}));
        QVERIFY(s.find(QStringLiteral("bubble_user")));
        QVERIFY(s.find(QStringLiteral("bubble_support")));
        // The reply box with its button and the closing line exclude each other: an open thread
        // has the first two, and a closed one has just the line.
        QCOMPARE(s.find(QStringLiteral("reply_box")) != nullptr, open);
        QCOMPARE(button_for(s.page(), QStringLiteral("পাঠান")) != nullptr, open);
        QCOMPARE(s.shows(QStringLiteral("This complaint has been closed. If you have a new "
                                        "problem, submit a new complaint.")),
                 !open);
        s.r.linger();
    }

    void new_reply_chip_and_empty_list() {
        // The counterpart of the case above: from_admin is true here, so the chip must show, in
        // the language the app was started with.
        QVERIFY(server.fault(
            "tickets", "canned",
            {{"body",
              body({{"ok", true}, {"tickets", QJsonArray{summary("a1", "open", true)}}})}}));
        SignedIn s(server, QStringLiteral("zh"));
        QVERIFY(s.ready());
        QVERIFY(s.open(QStringLiteral("tickets")));
        QCOMPARE(s.chip_text(s.find(QStringLiteral("ticket_card")), QStringLiteral("reply_chip")),
                 QStringLiteral("新回复"));
        s.r.linger();
        // This answer takes over from the first one for the same call, so opening the page again
        // loads a refused list.
        QVERIFY(
            server.fault("tickets", "canned", {{"body", body({{"ok", false}, {"error", "x"}})}}));
        QVERIFY(s.open(QStringLiteral("tickets")));
        // A refused list looks like an empty one: the old card is gone, the line for no complaints
        // shows, and the error "x" is not put in a toast.
        QVERIFY(!s.find(QStringLiteral("ticket_card")));
        QVERIFY(s.shows(QStringLiteral("暂无投诉")));
        QVERIFY(s.toasts().isEmpty());
    }

    void markup_is_shown_as_characters() {
        // Holds tags, an ampersand and a quoted attribute. If the label read it as rich text, the
        // member would see bold type and a link in place of these characters.
        const QString shown = QStringLiteral("<b>bold</b> & <a href='x'>link</a>");
        QVERIFY(server.fault("ticket_view", "canned",
                             {{"body", body(thread_reply("open", {msg("agent", shown)}))}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open_thread(3));
        auto* text = s.find<QLabel>(QStringLiteral("bubble_text"));
        QVERIFY(text);
        QCOMPARE(text->text(), shown);
        // The comparison of texts is not enough by itself, because QLabel::text() returns the
        // source string even when it is drawn as rich text. The format is what shows that the tags
        // are not interpreted; by default a QLabel guesses it from the content.
        QCOMPARE(text->textFormat(), Qt::PlainText);
    }

    void failed_view_leaves_the_title_row() {
        // The list succeeds and the thread is refused, so the app already knows the subject from
        // the card when the thread fails.
        QVERIFY(server.fault("ticket_view", "canned",
                             {{"body", body({{"ok", false}, {"error", "No such ticket"}})}}));
        QVERIFY(server.fault(
            "tickets", "canned",
            {{"body", body({{"ok", true}, {"tickets", QJsonArray{summary(8, "open", false)}}})}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open(QStringLiteral("tickets")));
        QVERIFY(s.press(s.find(QStringLiteral("ticket_card"))));
        QVERIFY(s.loaded(QStringLiteral("tv")));
        // Unlike a refused list, a refused thread puts the server's own error text in a toast.
        QCOMPARE(s.toasts(), QStringList{QStringLiteral("No such ticket")});
        // The page still opens, but with nothing in it that depends on the thread. The subject
        // known from the list must not stand in for the missing one; only the page's title is
        // left.
        QVERIFY(!s.find(QStringLiteral("thread_subject")));
        QVERIFY(!s.find(QStringLiteral("reply_box")));
        QVERIFY(!s.shows(QStringLiteral("Late payout")));
        QVERIFY(s.shows(QStringLiteral("Complaint")));
        // The way back has to work without a thread, or the member would be stuck on an empty
        // page.
        QAbstractButton* back = button_for(s.page(), QStringLiteral("Back"));
        QVERIFY(back);
        s.r.linger();
        QVERIFY(s.press(back));
        QVERIFY(s.loaded(QStringLiteral("tickets")));
    }

    // ---------------------------------------------------------------- sending

    void blank_texts_are_sent_empty_and_kept_on_failure() {
        QVERIFY(server.fault("ticket_create", "canned",
                             {{"body", body({{"ok", false}, {"error", "Subject required"}})}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open(QStringLiteral("tnew")));
        // Both pointers are kept across the sending and read again afterwards, so the checks at
        // the end look at the very fields the member typed into, not at ones filled in anew.
        auto* subject = s.find<QLineEdit>(QStringLiteral("subject"));
        auto* details = s.find<QTextEdit>(QStringLiteral("details"));
        QVERIFY(s.send_complaint(QStringLiteral("   "), QStringLiteral("  order 7 \n")));
        const QJsonArray sent = s.sent("ticket_create");
        QCOMPARE(sent.size(), 1);
        // The blank subject is trimmed to an empty text and still sent: the server, not the form,
        // refuses it. The details go from "  order 7 \n" to "order 7".
        QCOMPARE(sent[0]["fields"].toObject(),
                 (QJsonObject{{"subject", ""}, {"message", "order 7"}}));
        QCOMPARE(s.toasts(), QStringList{QStringLiteral("Subject required")});
        QCOMPARE(s.r.page(), QStringLiteral("tnew"));
        // Trimming applies to what is sent and not to the fields, so after the refusal the member
        // finds the spaces and the line break as typed.
        QCOMPARE(subject->text(), QStringLiteral("   "));
        QCOMPARE(details->toPlainText(), QStringLiteral("  order 7 \n"));
    }

    // A reply that says "created" without an id to open the thread by is a
    // failed creation: the form keeps its text.
    void a_complaint_without_an_id_is_not_created_data() {
        // None of these is a number or a text, the two kinds of id used elsewhere in these tests.
        // The object row has a usable 7 inside, which must not be dug out.
        QTest::addColumn<QJsonValue>("id");
        QTest::newRow("object") << QJsonValue(QJsonObject{{"id", 7}});
        QTest::newRow("list") << QJsonValue(QJsonArray{7});
        QTest::newRow("true") << QJsonValue(true);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
    }
    void a_complaint_without_an_id_is_not_created() {
        QFETCH(QJsonValue, id);
        QJsonObject reply{{"ok", true}};
        // An undefined value stands for a reply without the key; the "null" row is the one where
        // the key is present but holds nothing.
        if (!id.isUndefined()) reply.insert("id", id);
        QVERIFY(server.fault("ticket_create", "canned", {{"body", body(reply)}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open(QStringLiteral("tnew")));
        auto* subject = s.find<QLineEdit>(QStringLiteral("subject"));
        auto* details = s.find<QTextEdit>(QStringLiteral("details"));
        QVERIFY(s.send_complaint(QStringLiteral("Late payout"), QStringLiteral("Order 7")));
        // The reply says "ok" and brings no error text, so the toast can only be the general one.
        QCOMPARE(s.toasts(), QStringList{QStringLiteral("Error")});
        QCOMPARE(s.r.page(), QStringLiteral("tnew"));
        QCOMPARE(subject->text(), QStringLiteral("Late payout"));
        QCOMPARE(details->toPlainText(), QStringLiteral("Order 7"));
        // No thread may be asked for, because there is no id to ask with. The log was emptied just
        // before the button was pressed, so it covers everything since then.
        QCOMPARE(s.sent("ticket_view").size(), 0);
    }

    // The live-support contact opens with the system only as a web page or a
    // Telegram link; anything else stays unopened and the page says it failed.
    void live_support_opens_only_web_and_telegram_links_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        // Two rows may open and the rest may not. The refused ones are well-formed links that a
        // system could hand to a script engine, a file, another app or the dialler, so being a
        // valid URL must not be enough.
        QTest::newRow("web page") << "https://support.zarnel.test/chat" << true;
        QTest::newRow("telegram") << "tg://resolve?domain=zarnel_help" << true;
        QTest::newRow("script") << "javascript:alert(document.cookie)" << false;
        QTest::newRow("local file") << "file:///data/data/app/files/s.cfg" << false;
        QTest::newRow("android intent")
            << "intent://scan/#Intent;scheme=zxing;package=x;end" << false;
        QTest::newRow("content provider") << "content://com.android.contacts/contacts" << false;
        QTest::newRow("ussd code") << "tel:*21*0123%23" << false;
    }
    void live_support_opens_only_web_and_telegram_links() {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        // The link comes from the server's settings, so it is changed before the app starts and
        // reads them.
        QVERIFY(server.setState({{"cfg", QJsonObject{{"support", link}}}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open(QStringLiteral("support")));
        QVERIFY(s.press(s.find(QStringLiteral("live_btn"))));
        // The platform object lists the links the app handed to the system. The expected one goes
        // through QUrl as well, so that a difference in spelling made by QUrl does not count. A
        // refused link must leave this list empty and also raise the error toast.
        QCOMPARE(s.r.platform.opened, opens ? QStringList{QUrl(link).toString()} : QStringList{});
        QCOMPARE(s.toasts(), opens ? QStringList{} : QStringList{QStringLiteral("Error")});
    }

    void reply_rebuilds_the_thread_without_a_toast() {
        QVERIFY(server.fault("ticket_view", "canned",
                             {{"body", body(thread_reply("open", {msg("user", "First")}))}}));
        QVERIFY(server.fault("ticket_reply", "canned", {{"body", body({{"ok", true}})}}));
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open_thread(QStringLiteral("t-4")));
        auto* box = s.find<QTextEdit>(QStringLiteral("reply_box"));
        QVERIFY(box);
        box->setPlainText(QStringLiteral("  Thanks \n"));
        // Replaced only after the thread is open: the first load must show one message, and the
        // load that follows the reply must show two.
        QVERIFY(server.fault(
            "ticket_view", "canned",
            {{"body", body(thread_reply("open", {msg("user", "First"), msg("user", "Thanks")}))}}));
        // Drops the request that opened the thread, so the count of one below refers to the load
        // after the reply.
        server.clearLog();
        QVERIFY(s.press(button_for(s.page(), QStringLiteral("পাঠান"))));
        // Waiting for the page alone would not do. The thread was already showing before the
        // button was pressed, so loaded() could be true before the new request had even gone out.
        QVERIFY(s.r.settle([&] { return s.sent("ticket_view").size() == 1; }));
        QVERIFY(s.loaded(QStringLiteral("tv")));
        const QJsonArray replies = s.sent("ticket_reply");
        QCOMPARE(replies.size(), 1);
        // The text id from the list goes out unchanged with the reply, and again with the request
        // that follows it.
        QCOMPARE(replies[0]["fields"].toObject(),
                 (QJsonObject{{"id", "t-4"}, {"message", "Thanks"}}));
        QCOMPARE(s.sent("ticket_view").at(0)["fields"].toObject(), (QJsonObject{{"id", "t-4"}}));
        QCOMPARE(s.labels(QStringLiteral("bubble_text")),
                 (QStringList{QStringLiteral("First"), QStringLiteral("Thanks")}));
        // The thread has been rebuilt, so the box has to be found again; the earlier pointer may
        // refer to a widget that is gone. An empty box shows that the sent text is not carried
        // over.
        auto* fresh = s.find<QTextEdit>(QStringLiteral("reply_box"));
        QVERIFY(fresh);
        QVERIFY(fresh->toPlainText().isEmpty());
        QVERIFY(s.toasts().isEmpty());
    }

    // ---------------------------------------------------------------- restoring

    void saved_thread_reopens_by_its_id_as_text() {
        QVERIFY(server.fault("ticket_view", "canned",
                             {{"body", body(thread_reply("open", {msg("agent", "Hello")}))}}));
        // The route and its argument as an earlier run would have left them, an hour before the
        // app's clock. The argument is a text, so the id 42 is sent as "42" even if the list once
        // gave it as a number.
        const nav::Entry saved{QStringLiteral("tv"), QStringLiteral("42"), NOW - 3600, 0};
        SignedIn s(server, QStringLiteral("en"), saved);
        QVERIFY(s.ready());
        // Nothing is pressed or opened before this: the launch alone has to bring up the thread.
        QVERIFY(s.loaded(QStringLiteral("tv")));
        const QJsonArray views = s.sent("ticket_view");
        QCOMPARE(views.size(), 1);
        QCOMPARE(views[0]["fields"].toObject(), (QJsonObject{{"id", "42"}}));
        QCOMPARE(s.text(QStringLiteral("thread_subject")), QStringLiteral("Late payout"));
        // Reopening must not lose the saved place. The file still names the same thread, so one
        // more launch would find it again.
        const auto again = nav::read_nav(s.r.dir.filePath(QStringLiteral("nav.cfg")));
        QVERIFY(again);
        QCOMPARE(again->name, QStringLiteral("tv"));
        QCOMPARE(again->arg, QStringLiteral("42"));
    }

    // ---------------------------------------------------------------- many complaints

    // 700 complaints of the longest subject and message would make a list reply past the app's
    // cap, which the app refuses whole: the member still sees the newest and opens them.
    void seven_hundred_complaints_still_open_on_the_app() {
        SignedIn s(server);
        QVERIFY(s.ready());
        // Made a day ago, so that the member's hourly limit leaves room for one more.
        const qint64 day_ago = QDateTime::currentSecsSinceEpoch() - 24 * 3600;
        // Nothing is canned in this test; the server builds its replies from stored complaints.
        // The letter takes three bytes in UTF-8, so the subjects and messages come to 700 × 4120 ×
        // 3 = 8,652,000 bytes.
        const QJsonObject seeded =
            server.control("/control/tickets", {{"email", s.email},
                                                {"count", 700},
                                                {"t", day_ago},
                                                {"subject", QString(120, QChar(0x09AC))},
                                                {"message", QString(4000, QChar(0x09AC))}});
        QVERIFY2(seeded.value("ok").toBool(), qPrintable(seeded.value("error").toString()));
        // Sent straight to the server in the member's name. The app has not opened the list yet,
        // so its first load already meets the 700 long complaints and this one.
        QVERIFY(server
                    .api(QStringLiteral("ticket_create"), {{"_t", s.r.memory.value},
                                                           {"subject", "Newest one"},
                                                           {"message", "Still waiting"}})
                    .value("ok")
                    .toBool());

        QVERIFY(s.open(QStringLiteral("tickets")));
        // A refused list shows as an empty one without a toast, so this line is what tells a reply
        // that was too large from one that was read.
        QVERIFY(!s.shows(QStringLiteral("No complaints")));
        QWidget* newest = s.card_of(QStringLiteral("Newest one"));
        QVERIFY(newest);
        QVERIFY(s.press(newest));
        QVERIFY(s.loaded(QStringLiteral("tv")));
        QCOMPARE(s.text(QStringLiteral("thread_subject")), QStringLiteral("Newest one"));
        QCOMPARE(s.labels(QStringLiteral("bubble_text")), QStringList{"Still waiting"});

        // And one of the long ones behind it.
        QVERIFY(s.open(QStringLiteral("tickets")));
        // The seeded complaints share one subject, so this is whichever of them comes first on the
        // page.
        QWidget* older = s.card_of(QString(120, QChar(0x09AC)));
        QVERIFY(older);
        QVERIFY(s.press(older));
        QVERIFY(s.loaded(QStringLiteral("tv")));
        // The full message has to arrive, with no cut to save room. labels() joins the pieces when
        // the bubble splits so long a text.
        QCOMPARE(s.labels(QStringLiteral("bubble_text")),
                 QStringList{QString(4000, QChar(0x09AC))});
    }

    // ---------------------------------------------------------------- the whole road

    void conversation_with_support() {
        // No canned answers here either: what the member sends and what support does are stored by
        // the server, and each step relies on the one before.
        SignedIn s(server);
        QVERIFY(s.ready());
        QVERIFY(s.open(QStringLiteral("tnew")));
        s.find<QLineEdit>(QStringLiteral("subject"))->setText(QStringLiteral(" Payout "));
        s.find<QTextEdit>(QStringLiteral("details"))->setPlainText(QStringLiteral("Order 9"));
        s.r.linger();
        QVERIFY(s.press(button_for(s.page(), QStringLiteral("পাঠান"))));
        // A created complaint leads straight to its thread, without a stop at the list. The
        // subject shown there has lost the spaces around " Payout ".
        QVERIFY(s.loaded(QStringLiteral("tv")));
        QVERIFY(s.toasts().contains(QStringLiteral("Complaint submitted")));
        QCOMPARE(s.text(QStringLiteral("thread_subject")), QStringLiteral("Payout"));
        // The id is given by the server and is taken from the app's own last request for the
        // thread. Support's side needs it to answer and to close this same complaint.
        const QJsonValue sent_id = s.sent("ticket_view").last()["fields"].toObject().value("id");
        QVERIFY(!sent_id.isUndefined());

        QJsonObject done =
            server.control("/control/ticket", {{"id", sent_id}, {"answer", "On it"}});
        QVERIFY2(done.value("ok").toBool(), qPrintable(done.value("error").toString()));
        QVERIFY(s.open(QStringLiteral("tickets")));
        // The answer was made outside the app, so the member learns of it by loading the list
        // again; the canned tests get the same chip through from_admin.
        QVERIFY(s.shows(QStringLiteral("New reply")));
        QVERIFY(s.press(s.find(QStringLiteral("ticket_card"))));
        QVERIFY(s.loaded(QStringLiteral("tv")));
        QCOMPARE(s.labels(QStringLiteral("bubble_caption")),
                 (QStringList{QStringLiteral("You"), QStringLiteral("Support")}));
        s.find<QTextEdit>(QStringLiteral("reply_box"))->setPlainText(QStringLiteral("Thanks"));
        s.r.linger();
        QVERIFY(s.press(button_for(s.page(), QStringLiteral("পাঠান"))));
        // Three bubbles are the first message, support's answer and this reply. Counting them
        // waits for the rebuilt thread, which the page's name cannot show since it does not
        // change.
        QVERIFY(s.r.settle([&] { return s.labels(QStringLiteral("bubble_text")).size() == 3; }));
        QVERIFY(s.idle());

        // Closed from support's side while the app still shows the thread as open. The list and
        // then the thread are opened again to pick up the new status.
        done = server.control("/control/ticket", {{"id", sent_id}, {"close", true}});
        QVERIFY2(done.value("ok").toBool(), qPrintable(done.value("error").toString()));
        QVERIFY(s.open(QStringLiteral("tickets")));
        QVERIFY(s.shows(QStringLiteral("Off")));
        QVERIFY(s.press(s.find(QStringLiteral("ticket_card"))));
        QVERIFY(s.loaded(QStringLiteral("tv")));
        QVERIFY(!s.find(QStringLiteral("reply_box")));
        QVERIFY(s.shows(QStringLiteral("This complaint has been closed. If you have a new "
                                       "problem, submit a new complaint.")));
    }
};

// The test class is declared with Q_OBJECT in a source file, so its generated .moc has to be
// included here, after the class; without it the program does not link.
QTEST_MAIN(TestSupport)
#include "test_ui_support.moc"
