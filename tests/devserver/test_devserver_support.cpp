// Support tickets, the notification inbox and the help fields of the member's configuration.
// Threads run in-process with a chosen clock; the control route and the demo go through the
// real binary.
#include "accounts.h"
#include "api.h"
#include "in_process.h"
#include "support/devserver_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using zarnel::devserver::json;
using zarnel::devserver::Notification;
using zarnel::devserver::TicketChange;
using zarnel::test::DevServer;
using zarnel::test::error_of;

namespace {

// Default time of the in-process calls. Because it is fixed, stored times can be compared exactly,
// and offsets put events in order: kNow - 300 comes before kNow - 100.
constexpr std::int64_t kNow = 1'700'000'000;
const QString kPassword = QStringLiteral("Good1234");

// Puts the chosen clock behind short helpers, so a test names a time only where the time matters.
// Tests that need support's side or the inbox directly go through services.db instead of a call.
struct LocalServer : zarnel::test::InProcessServer {
    json call(const std::string& action, json fields, const std::string& token,
              std::int64_t now = kNow) {
        // The qualifier is needed: this method hides the base one, and a plain call(...) with
        // these four arguments would call itself without end.
        return InProcessServer::call(action, std::move(fields), token, now);
    }
    std::int64_t add(const std::string& email) { return add_member(email, kNow); }
    std::string login(const std::string& email) { return login_member(email, kNow); }
    // A new ticket of the member; its id as the server gave it.
    json create(const std::string& token, const std::string& subject = "Payment missing",
                const std::string& message = "I paid but nothing arrived.",
                std::int64_t now = kNow) {
        // The time is passed on, so the ticket and its first message can be dated in the past
        // while later calls run at kNow.
        const json reply =
            call("ticket_create", {{"subject", subject}, {"message", message}}, token, now);
        // A refusal is only logged here, and a reply without "ok" counts as one. The test goes on
        // and fails at its own check, with the server's reply already in the output.
        if (reply.value("ok", false) != true) qWarning("%s", reply.dump().c_str());
        // Null when the reply has no id. A caller that turns the id into a number with
        // get<std::int64_t>() would then get an exception, not a zero.
        return reply.value("id", json());
    }
    // Not a passive look: when the owner views a thread, its from_admin mark in the list is
    // cleared. Tests that check the mark must read the list first.
    json view(const std::string& token, const json& id) {
        return call("ticket_view", {{"id", id}}, token);
    }
};

// A member signed in on a fresh in-process server.
struct Member {
    // Each Member owns its server, so a test starts without tickets or notifications and cannot
    // see what another test stored.
    LocalServer local;
    // The account's id, needed where a test writes to the notification store directly rather than
    // through the session token.
    std::int64_t id = 0;
    std::string token;
    // The account has to exist before the login, which supplies the token that the calls carry.
    Member() {
        id = local.add("rina@zarnel.test");
        token = local.login("rina@zarnel.test");
    }
};

// Text that must come back byte for byte: scripts, emoji with a joiner, combining marks,
// right-to-left text, markup and entities, JSON-looking text, control characters and white
// space at both ends.
const std::string kAwkwardText =
    "  আমার টাকা 💸 আসেনি\n中文「测试」\tالعربية e\u0301 👩‍💻\n"
    "<b>bold</b> &amp; <script>alert(1)</script> {\"ok\":false} "
    "\\n '; DROP TABLE tickets; -- \x01\x7f  ";

// The same within the subject's limit.
const std::string kAwkwardSubject =
    " আমার টাকা 💸 <b>&amp;</b> 中文 e\u0301 👩‍💻 \\n\t ";

// The count is in units, not bytes: 120 times a four-byte emoji is 480 bytes but still 120
// characters. Zero or a negative count gives an empty string.
std::string repeated(const std::string& unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

// Rows keep their request as JSON text so that wrong types and absent fields can be written out
// literally. Malformed text makes json::parse throw, so a typing slip in a row ends the test with
// an exception instead of passing as a refusal.
json parsed(const QString& text) {
    return json::parse(text.toStdString());
}

} // namespace

// Two kinds of test share this class. Those that build a Member get a fresh in-process server
// each, while the control tests share server_, one process for the whole run, and so must not
// depend on what an earlier test left in it. The demo test starts a further process of its own,
// because it needs different start options.
class TestDevserverSupport : public QObject {
    Q_OBJECT

    DevServer server_;
    // Numbers the accounts of control_refusals. Qt Test runs the rows on one object, so the count
    // carries over from row to row: ctl1, ctl2 and so on.
    int control_rows_ = 0;

    // Adds the session token as "_t", next to the action's own fields. The fields are taken by
    // value, so the caller's object stays as it was; a "_t" already in it is replaced.
    QJsonObject call(const QString& token, const QString& action, QJsonObject fields = {}) {
        fields[QStringLiteral("_t")] = token;
        return server_.api(action, fields);
    }
    // Takes the server as a parameter because the demo test logs in to its own one. A refused
    // login shows up as an empty string, since a missing "token" converts to one.
    QString login(DevServer& server, const QString& email, const QString& password) {
        return server.api("login", {{"email", email}, {"password", password}})
            .value("token")
            .toString();
    }

private slots:
    // One start serves the whole class, with the control route switched on for the control tests.
    // If this check fails, Qt Test runs none of the tests.
    void initTestCase() { QVERIFY(server_.start(/*control=*/true)); }
    // Qt Test calls this after each test function and also after each data row, so rows do not
    // share tickets on server_ either.
    void cleanup() { server_.resetBetweenTests(); }

    // Qt Test pairs this with the function of the same name without "_data" and runs that once per
    // row. QFETCH finds a column by name and needs the exact type declared here.
    void actions_need_a_session_data() {
        QTest::addColumn<QString>("action");
        for (const char* a : {"tickets", "ticket_create", "ticket_view", "ticket_reply", "notifs"})
            QTest::newRow(a) << QString::fromLatin1(a);
    }
    void actions_need_a_session() {
        QFETCH(QString, action);
        Member m;
        const json id = m.local.create(m.token);
        // A valid id, subject and message go to each action, so the session is the only thing
        // wrong with the request.
        const json fields = {{"id", id}, {"subject", "S"}, {"message", "M"}};
        // An empty token and an unknown one must give the same error.
        QCOMPARE(error_of(m.local.call(action.toStdString(), fields, "")), QStringLiteral("auth"));
        QCOMPARE(error_of(m.local.call(action.toStdString(), fields, "not-a-token")),
                 QStringLiteral("auth"));
        // Only the message from the creation is there, so the refused ticket_reply stored nothing
        // before the session was checked.
        QCOMPARE(m.local.view(m.token, id)["ticket"]["msgs"].size(), std::size_t(1));
    }

    void a_new_ticket_is_listed_and_viewed() {
        Member m;
        // Created at kNow - 100 but listed and viewed at kNow, so the times checked below must
        // come from the stored message and not from the request that reads it.
        const json id = m.local.create(m.token, "Payment missing", "I paid 20.", kNow - 100);
        // Catches a failed creation, where the id is null, before get<std::int64_t>() below would
        // throw on it.
        QVERIFY(id.is_number_integer());
        const json list = m.local.call("tickets", json::object(), m.token);
        QVERIFY(list["ok"] == true);
        // Compares the whole array, so it also fails on a second ticket or an extra field in an
        // entry. A field added to the list on purpose has to be added here too; the order of the
        // keys does not matter.
        QVERIFY(list["tickets"] == json::array({{{"id", id},
                                                 {"subject", "Payment missing"},
                                                 {"status", "open"},
                                                 {"last", "I paid 20."},
                                                 {"updated", kNow - 100},
                                                 {"from_admin", false}}}));
        // The id also works as text, as a thread restored at launch sends it.
        for (const json& as_sent : {id, json(std::to_string(id.get<std::int64_t>()))}) {
            const json view = m.local.view(m.token, as_sent);
            QVERIFY2(view["ok"] == true, view.dump().c_str());
            QCOMPARE(view["ticket"]["subject"].get<std::string>(), std::string("Payment missing"));
            QCOMPARE(view["ticket"]["status"].get<std::string>(), std::string("open"));
            // Again a whole comparison: one message, marked as the member's, with exactly these
            // three fields.
            QVERIFY(view["ticket"]["msgs"] ==
                    json::array({{{"from", "user"}, {"text", "I paid 20."}, {"t", kNow - 100}}}));
        }
    }

    void texts_come_back_exactly_as_sent() {
        Member m;
        const json id = m.local.create(m.token, kAwkwardSubject, kAwkwardText);
        // The added "!" makes the reply differ from the first message, so the check of "last"
        // below can tell which of the two the list shows.
        QVERIFY(m.local.call("ticket_reply", {{"id", id}, {"message", kAwkwardText + "!"}},
                             m.token)["ok"] == true);
        const json ticket = m.local.view(m.token, id)["ticket"];
        QCOMPARE(ticket["subject"].get<std::string>(), kAwkwardSubject);
        // The text starts and ends with spaces, so this fails if the server trims what it stores.
        // Blank texts are refused elsewhere, but that check must not alter a text that is
        // accepted.
        QCOMPARE(ticket["msgs"][0]["text"].get<std::string>(), kAwkwardText);
        QCOMPARE(ticket["msgs"][1]["text"].get<std::string>(), kAwkwardText + "!");
        const json listed = m.local.call("tickets", json::object(), m.token)["tickets"][0];
        QCOMPARE(listed["subject"].get<std::string>(), kAwkwardSubject);
        QCOMPARE(listed["last"].get<std::string>(), kAwkwardText + "!");
    }

    void texts_over_the_limit_are_refused_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("unit"); // one character, of one to four bytes
        // Repeats one character of each width, so that a limit counted in the wrong unit shows.
        // Counted in bytes, 41 of the three-byte "ব" (123) would already pass 120; counted in
        // UTF-16 units, 61 of the emoji (122) would.
        for (const char* unit : {"a", "ব", "中", "💸"}) {
            QTest::addRow("subject of %s", unit) << "subject" << 120 << QString::fromUtf8(unit);
            QTest::addRow("message of %s", unit) << "message" << 4000 << QString::fromUtf8(unit);
        }
    }
    void texts_over_the_limit_are_refused() {
        QFETCH(QString, field);
        QFETCH(int, limit);
        QFETCH(QString, unit);
        Member m;
        // Both fields start out valid and only the one under test is replaced, so the refusal
        // cannot come from the other.
        json fields = {{"subject", "Subject"}, {"message", "Message"}};
        const std::string key = field.toStdString();
        // Exactly at the limit must be accepted; the next request, one character longer, must not.
        // Together they pin the boundary from both sides.
        fields[key] = repeated(unit.toStdString(), limit);
        QVERIFY(m.local.call("ticket_create", fields, m.token)["ok"] == true);
        fields[key] = repeated(unit.toStdString(), limit + 1);
        // The expected words are built from the row, for example "The subject can be at most 120
        // characters".
        QCOMPARE(error_of(m.local.call("ticket_create", fields, m.token)),
                 QStringLiteral("The %1 can be at most %2 characters").arg(field).arg(limit));
        // The one ticket is the one created at the limit; the refused request left none.
        QCOMPARE(m.local.call("tickets", json::object(), m.token)["tickets"].size(),
                 std::size_t(1));
        // A reply has no subject, so only the message rows repeat the check there. fields[key]
        // still holds the text that is one character too long, here 4001.
        if (field == QLatin1String("message")) {
            const json id = m.local.call("tickets", json::object(), m.token)["tickets"][0]["id"];
            QCOMPARE(error_of(m.local.call("ticket_reply", {{"id", id}, {"message", fields[key]}},
                                           m.token)),
                     QStringLiteral("The message can be at most 4000 characters"));
            QCOMPARE(m.local.view(m.token, id)["ticket"]["msgs"].size(), std::size_t(1));
        }
    }

    void ticket_create_refusals_data() {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QString>("error");
        // With both fields absent the error is about the subject, which fixes the order of the
        // checks: subject first, then message.
        QTest::newRow("nothing") << "{}"
                                 << "Enter a subject";
        // In the raw literal, \t and \n stay as two characters each and become real white space
        // only when the JSON is parsed.
        QTest::newRow("blank subject") << R"({"subject":" \t\n ","message":"M"})"
                                       << "Enter a subject";
        QTest::newRow("numeric subject") << R"({"subject":12,"message":"M"})"
                                         << "The subject must be text";
        // Null is treated as a wrong type, not as an absent field: compare the empty request
        // above, which asks for a subject.
        QTest::newRow("null subject") << R"({"subject":null,"message":"M"})"
                                      << "The subject must be text";
        QTest::newRow("no message") << R"({"subject":"S"})"
                                    << "Enter your message";
        QTest::newRow("empty message") << R"({"subject":"S","message":""})"
                                       << "Enter your message";
        QTest::newRow("blank message") << R"({"subject":"S","message":"   "})"
                                       << "Enter your message";
        QTest::newRow("list message") << R"({"subject":"S","message":["M"]})"
                                      << "The message must be text";
    }
    void ticket_create_refusals() {
        QFETCH(QString, fields);
        QFETCH(QString, error);
        Member m;
        const json reply = m.local.call("ticket_create", parsed(fields), m.token);
        QVERIFY(reply["ok"] == false);
        QCOMPARE(error_of(reply), error);
        // A refusal must leave nothing behind, not even a ticket without messages.
        QVERIFY(m.local.call("tickets", json::object(), m.token)["tickets"].empty());
    }

    void ticket_view_and_reply_refusals_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("fields"); // "<own>" and "<other>" stand for ticket ids
        QTest::addColumn<QString>("error");
        // Viewing and replying must treat a bad id alike, so both get the same rows. The message
        // "M" is valid, which leaves the id as the only fault when the action is ticket_reply.
        for (const char* action : {"ticket_view", "ticket_reply"}) {
            const QString a = QString::fromLatin1(action);
            QTest::addRow("%s: no id", action) << a << R"({"message":"M"})"
                                               << "Choose a complaint";
            // An id may be sent as text, so this row shows that the text must still hold a number.
            QTest::addRow("%s: id not a number", action)
                << a << R"({"id":"abc","message":"M"})"
                << "The complaint id must be a whole number";
            QTest::addRow("%s: negative id", action) << a << R"({"id":-4,"message":"M"})"
                                                     << "The complaint id must be a whole number";
            QTest::addRow("%s: id 1.5", action) << a << R"({"id":1.5,"message":"M"})"
                                                << "The complaint id must be a whole number";
            QTest::addRow("%s: unknown id", action) << a << R"({"id":999999,"message":"M"})"
                                                    << "Complaint not found";
            // The same words as for an unknown id, so the answer does not tell a member that the
            // ticket exists.
            QTest::addRow("%s: another member's", action)
                << a << R"({"id":"<other>","message":"M"})"
                << "Complaint not found";
        }
        // These rows use the member's own open ticket, so the id passes and the message is what
        // gets refused. Viewing takes no message and has no such rows.
        QTest::newRow("ticket_reply: no message") << "ticket_reply"
                                                  << R"({"id":"<own>"})"
                                                  << "Enter your message";
        QTest::newRow("ticket_reply: blank message") << "ticket_reply"
                                                     << R"({"id":"<own>","message":" \n"})"
                                                     << "Enter your message";
        QTest::newRow("ticket_reply: numeric message") << "ticket_reply"
                                                       << R"({"id":"<own>","message":5})"
                                                       << "The message must be text";
    }
    void ticket_view_and_reply_refusals() {
        QFETCH(QString, action);
        QFETCH(QString, fields);
        QFETCH(QString, error);
        Member m;
        const json own = m.local.create(m.token);
        m.local.add("other@zarnel.test");
        const std::string other_token = m.local.login("other@zarnel.test");
        const json other = m.local.create(other_token, "Theirs", "Their message");
        json request = parsed(fields);
        // Read with value(), because request["id"] on a changeable object would insert a null id
        // and turn the "no id" row into a different case. The rows without a placeholder go
        // through unchanged.
        if (request.value("id", json()) == "<own>") request["id"] = own;
        if (request.value("id", json()) == "<other>") request["id"] = other;

        const json reply = m.local.call(action.toStdString(), request, m.token);
        QVERIFY(reply["ok"] == false);
        QCOMPARE(error_of(reply), error);
        // A refusal must not carry the thread along with the error.
        QVERIFY(!reply.contains("ticket"));
        // Nothing was added to either thread.
        QCOMPARE(m.local.view(m.token, own)["ticket"]["msgs"].size(), std::size_t(1));
        // The second thread is read with its owner's token, since the first member's view of it
        // would be refused.
        QCOMPARE(m.local.view(other_token, other)["ticket"]["msgs"].size(), std::size_t(1));
    }

    void another_members_tickets_stay_out_of_the_list() {
        Member m;
        m.local.create(m.token, "Mine");
        m.local.add("other@zarnel.test");
        // Creates the second member's ticket after the first one's, so if the list mixed members,
        // it would hold two entries here.
        m.local.create(m.local.login("other@zarnel.test"), "Theirs");
        const json list = m.local.call("tickets", json::object(), m.token)["tickets"];
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list[0]["subject"].get<std::string>(), std::string("Mine"));
    }

    void a_thread_runs_both_ways_and_the_list_follows_it() {
        Member m;
        const json older = m.local.create(m.token, "Older", "First", kNow - 5000);
        const json id = m.local.create(m.token, "Wallet", "Question", kNow - 4000);
        auto& db = m.local.services.db;
        // Support answers through the store, as there is no member action for it. The arguments
        // are the ticket, the text, whether to close it, and the time.
        QVERIFY(db.support.answer(id.get<std::int64_t>(), "Answer", false, kNow - 3000) ==
                TicketChange::done);

        json list = m.local.call("tickets", json::object(), m.token)["tickets"];
        // This ticket would come first anyway, being created at kNow - 4000 against kNow - 5000.
        // The order is really tested further down, when the older ticket moves up.
        QVERIFY(list[0]["id"] == id);
        QCOMPARE(list[0]["last"].get<std::string>(), std::string("Answer"));
        QCOMPARE(list[0]["updated"].get<std::int64_t>(), kNow - 3000);
        QVERIFY(list[0]["from_admin"] == true);

        // The member's own reply is enough to drop the mark: the thread is not viewed in between,
        // so the change in from_admin comes from the reply alone.
        QVERIFY(m.local.call("ticket_reply", {{"id", id}, {"message", "Thanks"}}, m.token,
                             kNow - 2000)["ok"] == true);
        list = m.local.call("tickets", json::object(), m.token)["tickets"];
        QVERIFY(list[0]["from_admin"] == false);
        QCOMPARE(list[0]["last"].get<std::string>(), std::string("Thanks"));

        // Activity on the older ticket brings it to the top.
        QVERIFY(m.local.call("ticket_reply", {{"id", older}, {"message", "Again"}}, m.token,
                             kNow - 1000)["ok"] == true);
        list = m.local.call("tickets", json::object(), m.token)["tickets"];
        QVERIFY(list[0]["id"] == older);
        QVERIFY(list[1]["id"] == id);

        // Messages run from oldest to newest, the reverse of the list of tickets, and each keeps
        // the time of its own call. The thread is viewed last because viewing clears the
        // from_admin mark checked above.
        QVERIFY(m.local.view(m.token, id)["ticket"]["msgs"] ==
                json::array({{{"from", "user"}, {"text", "Question"}, {"t", kNow - 4000}},
                             {{"from", "admin"}, {"text", "Answer"}, {"t", kNow - 3000}},
                             {{"from", "user"}, {"text", "Thanks"}, {"t", kNow - 2000}}}));
    }

    // The list marks a thread whose latest message is support's until the member opens it.
    void opening_a_thread_clears_its_new_reply_mark() {
        Member m;
        const json id = m.local.create(m.token, "Wallet", "Question", kNow - 4000);
        auto& db = m.local.services.db;
        // Asks the server again on each use. The plain return type makes a copy of the value,
        // which is needed because the reply it is taken from is gone when the lambda returns.
        const auto mark = [&] {
            return m.local.call("tickets", json::object(), m.token)["tickets"][0]["from_admin"];
        };
        QVERIFY(mark() == false);
        QVERIFY(db.support.answer(id.get<std::int64_t>(), "Answer", false, kNow - 3000) ==
                TicketChange::done);
        QVERIFY(mark() == true);
        QVERIFY(mark() == true); // listing is not opening
        // The owner's view is the only step between the two readings of the mark, so it must be
        // what clears it.
        QVERIFY(m.local.view(m.token, id)["ok"] == true);
        QVERIFY(mark() == false);
        // A later answer marks it again; another member's view of it changes nothing.
        QVERIFY(db.support.answer(id.get<std::int64_t>(), "More", false, kNow - 2000) ==
                TicketChange::done);
        m.local.add("other@zarnel.test");
        // The view is refused, and a refused view must not count as opening the thread: the mark
        // has to be there afterwards.
        QCOMPARE(error_of(m.local.view(m.local.login("other@zarnel.test"), id)),
                 QStringLiteral("Complaint not found"));
        QVERIFY(mark() == true);
    }

    // Support's answer leaves the member a notification ("New reply", in the app's language,
    // with the complaint's subject); closing alone leaves none.
    void a_support_answer_notifies_the_member() {
        Member m;
        const json id = m.local.create(m.token, "Payout late", "Question", kNow - 100);
        m.local.add("other@zarnel.test");
        // A second signed-in member, to check that the notification reaches the ticket's owner
        // alone.
        const std::string other = m.local.login("other@zarnel.test");
        auto& db = m.local.services.db;
        QVERIFY(db.support.answer(id.get<std::int64_t>(), "We are on it", false, kNow - 50) ==
                TicketChange::done);
        const json arrived = m.local.call("notif_new", {{"since", 0}}, m.token);
        QCOMPARE(arrived["new"].size(), std::size_t(1));
        QCOMPARE(arrived["new"][0]["title"].get<std::string>(), std::string("নতুন উত্তর"));
        // The body is the ticket's subject, not the text of the answer; the member has to open the
        // thread to read that.
        QCOMPARE(arrived["new"][0]["body"].get<std::string>(), std::string("Payout late"));
        // Dated with the time of the answer, kNow - 50, not with the time at which the member
        // asks.
        QCOMPARE(arrived["new"][0]["t"].get<std::int64_t>(), kNow - 50);
        QCOMPARE(arrived["unread"].get<int>(), 1);
        QVERIFY(m.local.call("notif_new", {{"since", 0}}, other)["new"].empty());
        // An empty answer together with the close flag closes the ticket without adding a message.
        QVERIFY(db.support.answer(id.get<std::int64_t>(), "", true, kNow) == TicketChange::done);
        // Asks from 0 again, so the first notification is counted once more. A size of 1 therefore
        // means that closing added none; 2 would mean it did.
        QCOMPARE(m.local.call("notif_new", {{"since", 0}}, m.token)["new"].size(), std::size_t(1));
    }

    void a_closed_ticket_takes_no_reply() {
        Member m;
        const json id = m.local.create(m.token, "Done", "Question", kNow - 100);
        auto& db = m.local.services.db;
        // Answers and closes in one step, so the thread then holds two messages: the question and
        // "Solved".
        QVERIFY(db.support.answer(id.get<std::int64_t>(), "Solved", true, kNow - 50) ==
                TicketChange::done);
        const json before = m.local.view(m.token, id)["ticket"];
        QCOMPARE(before["status"].get<std::string>(), std::string("closed"));
        QCOMPARE(before["msgs"].size(), std::size_t(2));

        const json reply =
            m.local.call("ticket_reply", {{"id", id}, {"message", "But..."}}, m.token);
        QCOMPARE(error_of(reply),
                 QStringLiteral("This complaint is closed. Submit a new complaint instead"));
        // Comparing the whole ticket with the copy taken before catches a change in its status,
        // its messages or their times at once.
        QVERIFY(m.local.view(m.token, id)["ticket"] == before);
        const json listed = m.local.call("tickets", json::object(), m.token)["tickets"][0];
        QCOMPARE(listed["status"].get<std::string>(), std::string("closed"));
        // Still the time of the closing answer: the refused reply at kNow must not move the ticket
        // up the list.
        QCOMPARE(listed["updated"].get<std::int64_t>(), kNow - 50);
        // Support cannot answer it either; closing it again changes nothing.
        QVERIFY(db.support.answer(id.get<std::int64_t>(), "More", false, kNow) ==
                TicketChange::closed);
        // Closing a closed ticket reports done, while sending it an answer reports closed. Callers
        // can therefore repeat a close without handling an error.
        QVERIFY(db.support.answer(id.get<std::int64_t>(), "", true, kNow) == TicketChange::done);
        QVERIFY(m.local.view(m.token, id)["ticket"] == before);
    }

    void control_answers_and_closes() {
        QVERIFY(server_.createAccount("ctl@zarnel.test", kPassword).value("ok").toBool());
        const QString token = login(server_, "ctl@zarnel.test", kPassword);
        const QJsonObject created =
            call(token, "ticket_create", {{"subject", "Help"}, {"message", "Question"}});
        QVERIFY(created.value("ok").toBool());
        const QJsonValue id = created.value("id");
        // Sends the awkward text through the control route too, so its characters have to survive
        // JSON and the process boundary on the way in and back.
        const QString answer = QString::fromStdString(kAwkwardText);

        QJsonObject reply = server_.control("/control/ticket", {{"id", id}, {"answer", answer}});
        QVERIFY2(reply.value("ok").toBool(), qPrintable(reply.value("error").toString()));
        // Answering over the control route must notify the member just as an answer made through
        // the store does.
        QCOMPARE(call(token, "notif_new", {{"since", 0}}).value("new").toArray().size(), 1);
        // Marked as a new reply until the member opens the thread.
        QVERIFY(call(token, "tickets")
                    .value("tickets")
                    .toArray()
                    .first()
                    .toObject()
                    .value("from_admin")
                    .toBool());
        // Has to come after the from_admin check, because this view clears the mark.
        QJsonObject ticket = call(token, "ticket_view", {{"id", id}}).value("ticket").toObject();
        QCOMPARE(ticket.value("status").toString(), QStringLiteral("open"));
        const QJsonObject last = ticket.value("msgs").toArray().last().toObject();
        QVERIFY(last.value("from").toString() != QLatin1String("user"));
        QCOMPARE(last.value("text").toString(), answer);

        // Answer and close in one step; then the member cannot reply.
        reply = server_.control(
            "/control/ticket",
            {{"id", QString::number(id.toInteger())}, {"answer", "Closing now"}, {"close", true}});
        // The id went as text this time and as a number before; the control route has to take
        // both.
        QVERIFY2(reply.value("ok").toBool(), qPrintable(reply.value("error").toString()));
        ticket = call(token, "ticket_view", {{"id", id}}).value("ticket").toObject();
        QCOMPARE(ticket.value("status").toString(), QStringLiteral("closed"));
        // Three messages: the member's question, the first answer and the one that closed the
        // ticket.
        QCOMPARE(ticket.value("msgs").toArray().size(), 3);
        QVERIFY(!call(token, "ticket_reply", {{"id", id}, {"message", "M"}}).value("ok").toBool());
        // The control route has its own wording for a closed ticket, different from the sentence
        // shown to the member.
        QCOMPARE(server_.control("/control/ticket", {{"id", id}, {"answer", "Late"}})
                     .value("error")
                     .toString(),
                 QStringLiteral("the ticket is closed"));
    }

    void control_refusals_data() {
        QTest::addColumn<QString>("body"); // "<id>" stands for an open ticket's id
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing to do") << R"({"id":"<id>"})"
                                       << R"(give an "answer", "close": true, or both)";
        // A blank answer counts as no answer, so the request is refused as having nothing to do,
        // not for its text.
        QTest::newRow("blank answer") << R"({"id":"<id>","answer":"  "})"
                                      << R"(give an "answer", "close": true, or both)";
        QTest::newRow("numeric answer") << R"({"id":"<id>","answer":3})"
                                        << R"("answer" must be text)";
        // Only a JSON boolean is accepted. Text such as "yes" must be refused, not read as true or
        // quietly ignored.
        QTest::newRow("close as text") << R"({"id":"<id>","close":"yes"})"
                                       << R"("close" must be true or false)";
        QTest::newRow("no id") << R"({"answer":"A"})"
                               << R"("id" must name a ticket)";
        QTest::newRow("unknown id") << R"({"id":987654,"answer":"A","close":true})"
                                    << "no such ticket";
    }
    void control_refusals() {
        QFETCH(QString, body);
        QFETCH(QString, error);
        // Accounts outlive the reset between tests: one per row.
        const QString email = QStringLiteral("ctl%1@zarnel.test").arg(++control_rows_);
        QVERIFY(server_.createAccount(email, kPassword).value("ok").toBool());
        const QString token = login(server_, email, kPassword);
        const QJsonValue id =
            call(token, "ticket_create", {{"subject", "S"}, {"message", "M"}}).value("id");
        // The quotes are part of what is replaced, so the id becomes a JSON number: {"id":"<id>"}
        // turns into {"id":7} for ticket 7. Rows without the placeholder stay as written.
        body.replace(QStringLiteral("\"<id>\""), QString::number(id.toInteger()));
        const QJsonObject reply =
            server_.control("/control/ticket", QJsonDocument::fromJson(body.toUtf8()).object());
        QVERIFY(!reply.value("ok").toBool());
        QCOMPARE(reply.value("error").toString(), error);
        const QJsonObject ticket =
            call(token, "ticket_view", {{"id", id}}).value("ticket").toObject();
        // Whatever the row sent, the ticket must still be open and hold only its first message, so
        // no part of a refused request was carried out.
        QCOMPARE(ticket.value("status").toString(), QStringLiteral("open"));
        QCOMPARE(ticket.value("msgs").toArray().size(), 1);
    }

    void notifs_are_newest_first_and_marked_read() {
        Member m;
        auto& db = m.local.services.db;
        m.local.add("other@zarnel.test");
        // The lookup result is used without a check because the account was added just above.
        const std::int64_t other = db.members.by_email("other@zarnel.test")->id;
        // Title, body, time and read flag follow the leading 0. This one belongs to the other
        // member, to show that neither the count nor the list mixes inboxes.
        QVERIFY(db.notices.add(other, {0, "Not yours", "", kNow, false}));
        QVERIFY(db.notices.add(m.id, {0, "Old", "read before", kNow - 300, true}));
        QVERIFY(db.notices.add(m.id, {0, "Middle", kAwkwardText, kNow - 200, false}));
        QVERIFY(db.notices.add(m.id, {0, "New", "newest", kNow - 100, false}));
        // Two, not three or four: "Old" was stored as read and "Not yours" is in another inbox. It
        // has to be read before the notifs call, which resets it.
        QCOMPARE(m.local.call("me", json::object(), m.token)["user"]["unread"].get<int>(), 2);

        const json first = m.local.call("notifs", json::object(), m.token);
        QVERIFY(first["ok"] == true);
        const json& list = first["notifs"];
        QCOMPARE(list.size(), std::size_t(3));
        QCOMPARE(list[0]["title"].get<std::string>(), std::string("New"));
        QCOMPARE(list[1]["body"].get<std::string>(), kAwkwardText);
        QCOMPARE(list[2]["t"].get<std::int64_t>(), kNow - 300);
        // The ids must fall strictly down the list, so the newest entry has the highest one.
        QVERIFY(list[0]["id"].get<std::int64_t>() > list[1]["id"].get<std::int64_t>());
        QVERIFY(list[1]["id"].get<std::int64_t>() > list[2]["id"].get<std::int64_t>());
        // The reply shows the flags as they were before this call, although the call itself marks
        // the entries as read. The next request is the first to show the new state.
        QVERIFY(list[0]["read"] == false && list[1]["read"] == false && list[2]["read"] == true);

        QCOMPARE(m.local.call("me", json::object(), m.token)["user"]["unread"].get<int>(), 0);
        const json again = m.local.call("notifs", json::object(), m.token)["notifs"];
        QCOMPARE(again.size(), std::size_t(3));
        for (const json& n : again)
            QVERIFY(n["read"] == true);
        // Another member's inbox is untouched.
        QCOMPARE(db.notices.unread(other), std::int64_t(1));

        // Reading marks only what is there at the time; a notification added later counts as
        // unread again.
        QVERIFY(db.notices.add(m.id, {0, "Later", "", kNow, false}));
        QCOMPARE(m.local.call("me", json::object(), m.token)["user"]["unread"].get<int>(), 1);
    }

    void an_empty_inbox_is_an_empty_list() {
        Member m;
        const json reply = m.local.call("notifs", json::object(), m.token);
        QVERIFY(reply["ok"] == true);
        // Must be an empty array. A null would not compare equal, and neither would a missing
        // field.
        QVERIFY(reply["notifs"] == json::array());
        QVERIFY(m.local.call("tickets", json::object(), m.token)["tickets"] == json::array());
    }

    void cfg_carries_the_help_fields() {
        Member m;
        json cfg = m.local.call("me", json::object(), m.token)["cfg"];
        // Without any setting the help fields must still be present and have their usual types. A
        // missing key would read as null, which equals neither [] nor "".
        QVERIFY(cfg["faq"] == json::array());
        QVERIFY(cfg["articles"] == json::array());
        QVERIFY(cfg["support"] == "");
        QVERIFY(cfg["support_text"] == "");
        const json faq = json::array({{{"q", "প্রশ্ন?"}, {"a", "উত্তর"}}});
        std::string error;
        QVERIFY(m.local.services.scenario.apply_state(
            {{"cfg", {{"faq", faq}, {"support", "https://t.example/help"}}}}, error));
        // cfg is a copy taken from the earlier reply, so it has to be fetched again to show the
        // new state. The session from before the change is still used.
        cfg = m.local.call("me", json::object(), m.token)["cfg"];
        QVERIFY(cfg["faq"] == faq);
        QVERIFY(cfg["support"] == "https://t.example/help");
    }

    void demo_has_tickets_notifications_and_help() {
        DevServer demo;
        // Control is off and the demo data on, the opposite of server_, which is why this test
        // cannot share that process.
        QVERIFY(demo.start(/*control=*/false, /*demo=*/true));
        QString token = login(demo, "demo@zarnel.test", "Demo1234");
        QVERIFY(!token.isEmpty());
        // Captures token by reference, so that after the restart the same lambda sends the new
        // token without being rebuilt.
        auto call_demo = [&](const QString& action, QJsonObject fields = {}) {
            fields["_t"] = token;
            return demo.api(action, fields);
        };

        // Fetched once, before the loop views the threads. Viewing clears from_admin on the
        // server, but the count below uses this earlier copy.
        const QJsonArray tickets = call_demo("tickets").value("tickets").toArray();
        QCOMPARE(tickets.size(), 3);
        int open = 0, answered = 0;
        QJsonValue closed_id;
        // Starts at the largest value so that the first ticket passes the order check. Equal times
        // are allowed, rising ones are not.
        qint64 previous = std::numeric_limits<qint64>::max();
        for (const QJsonValue& v : tickets) {
            const QJsonObject t = v.toObject();
            QVERIFY(t.value("updated").toInteger() <= previous);
            previous = t.value("updated").toInteger();
            // Anything not open is taken as closed. With three tickets, of which two must be open,
            // closed_id ends up naming exactly one.
            if (t.value("status") == QLatin1String("open"))
                ++open;
            else
                closed_id = t.value("id");
            if (t.value("from_admin").toBool()) ++answered;
            // Every thread has messages from both sides.
            const QJsonArray msgs = call_demo("ticket_view", {{"id", t.value("id")}})
                                        .value("ticket")
                                        .toObject()
                                        .value("msgs")
                                        .toArray();
            bool user = false, support = false;
            // The conditional picks which of the two flags is set. A sender other than "user"
            // counts as support.
            for (const QJsonValue& msg : msgs)
                (msg.toObject().value("from") == QLatin1String("user") ? user : support) = true;
            QVERIFY(user && support);
        }
        QCOMPARE(open, 2);
        QCOMPARE(answered, 1);
        QVERIFY(
            !call_demo("ticket_reply", {{"id", closed_id}, {"message", "M"}}).value("ok").toBool());

        const QJsonObject cfg = call_demo("me").value("cfg").toObject();
        QVERIFY(!cfg.value("support").toString().isEmpty());
        QVERIFY(!cfg.value("support_text").toString().isEmpty());
        // Joins the texts of all entries under the key and then looks for signs of each of the
        // three languages, so the check does not depend on the number, order or field names of the
        // entries.
        for (const char* key : {"faq", "articles"}) {
            QString all;
            for (const QJsonValue& v : cfg.value(key).toArray())
                for (const QJsonValue& text : v.toObject())
                    all += text.toString();
            QVERIFY2(all.contains(QChar(0x0986)) || all.contains(QChar(0x09A8)), key); // Bengali
            QVERIFY2(all.contains(QStringLiteral("the")), key);                        // English
            QVERIFY2(all.contains(QChar(0x7684)) || all.contains(QChar(0x60A8)) ||
                         all.contains(QChar(0x5982)),
                     key); // Chinese
        }

        // Must come before the notifs call, which marks the entries as read. The same 3 is then
        // counted from the list itself.
        QCOMPARE(call_demo("me").value("user").toObject().value("unread").toInt(), 3);
        const QJsonArray notifs = call_demo("notifs").value("notifs").toArray();
        QCOMPARE(notifs.size(), 6);
        int unread = 0;
        for (const QJsonValue& n : notifs)
            if (!n.toObject().value("read").toBool()) ++unread;
        QCOMPARE(unread, 3);
        QCOMPARE(call_demo("me").value("user").toObject().value("unread").toInt(), 0);

        // A restart adds nothing twice.
        QVERIFY(demo.restart());
        // The lambda reads this variable by reference, so the calls below run in the new session.
        // The counts must match those from before the restart, 3 tickets and 6 notifications.
        token = login(demo, "demo@zarnel.test", "Demo1234");
        QCOMPARE(call_demo("tickets").value("tickets").toArray().size(), 3);
        QCOMPARE(call_demo("notifs").value("notifs").toArray().size(), 6);
    }
};

// Supplies main() with a QCoreApplication and no GUI, so the test runs without a display. The
// include after it is needed because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestDevserverSupport)
#include "test_devserver_support.moc"
