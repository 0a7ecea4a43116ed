// The server protocol offline: every action's exact request body, and every
// documented reply field read from a typical reply, missing, and replaced by
// each other JSON type. A wrong type reads as the field's default and never
// crashes. A new action joins the tables with a row per field.
#include "logic/actions_account.h"
#include "logic/actions_missions.h"
#include "logic/actions_notifs.h"
#include "logic/actions_orders.h"
#include "logic/actions_profile.h"
#include "logic/actions_referral.h"
#include "logic/actions_security.h"
#include "logic/actions_support.h"
#include "logic/actions_team.h"
#include "logic/actions_totp.h"
#include "logic/actions_wallets.h"
#include "logic/methods.h"
#include "logic/protocol.h"
#include "logic/records.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <functional>
#include <limits>

using namespace zarnel;
using namespace zarnel::proto;

namespace {

// Feeds hand-written JSON through the request builders and reply readers and compares the results,
// with no network in between. Request rows pair a built object with the body it must equal. Reply
// rows name one field by its path: reply_field removes that field with edited, then swaps in each
// value of replacements, and compares what the reader returns with what expected works out from
// the field's Kind. The sample replies come from small functions such as me_reply, shared by the
// field table and typical_replies. Token length and ticket ids follow rules of their own and have
// separate tests.
QJsonObject parsed(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// `base` with the value at `path` ("a/0/b") replaced, or removed when none.
QJsonValue edited(const QJsonValue& base, QStringList path, const std::optional<QJsonValue>& v) {
    // The path is a copy, so taking its first step here leaves the caller's list whole. It must
    // hold at least one step, as takeFirst may not be called on an empty list.
    const QString key = path.takeFirst();
    // In a list the step is an index, as "0" in "open/0/id". The element must exist, and a field
    // name must follow it, since the recursive call takes another step.
    if (base.isArray()) {
        QJsonArray a = base.toArray();
        const int i = key.toInt();
        a[i] = edited(a.at(i), path, v);
        return a;
    }
    // Qt's JSON values are copies, so each level changes its own copy and hands it back to be
    // stored in the level above. The reply passed in stays as it was.
    QJsonObject o = base.toObject();
    // With steps left, the child is rebuilt and stored under the same key. At the last step a
    // value replaces the field and nullopt removes the key, which is not the same as setting it to
    // JSON null.
    if (!path.isEmpty())
        o[key] = edited(o.value(key), path, v);
    else if (v)
        o[key] = *v;
    else
        o.remove(key);
    return o;
}

// How a field is read, which decides what each JSON type reads as.
enum class Kind { Text, Number, Integer, Flag, Id, List, Record };

// What the reader gives for `v` in a field of `kind` whose default is `def`.
QVariant expected(Kind kind, const QJsonValue& v, const QVariant& def) {
    const bool finite = v.isDouble() && std::isfinite(v.toDouble());
    switch (kind) {
    case Kind::Text:
        return v.isString() ? QVariant(v.toString()) : def;
    case Kind::Number:
        return finite ? QVariant(v.toDouble()) : def;
    // The cast drops any fraction, so 2.9 would read as 2. It is made only for finite values,
    // because converting infinity to an integer is undefined in C++.
    case Kind::Integer:
        return finite ? QVariant(qint64(v.toDouble())) : def;
    case Kind::Flag:
        return v.isBool() ? QVariant(v.toBool()) : def;
    // An id keeps the type it came with: 0 stays a number and "text" stays text. Everything else
    // reads as empty text, whatever default the row gives.
    case Kind::Id:
        return v.isString() || finite ? QVariant(v.toVariant()) : QVariant(QString());
    // Only the number of elements is compared, as an int, so the readers of list rows return int
    // sizes too.
    case Kind::List:
        return v.isArray() ? QVariant(int(v.toArray().size())) : def;
    // The answer is just whether a record is there. An empty object counts as one, so {} gives
    // true while null and [] give false.
    case Kind::Record:
        return QVariant(v.isObject());
    }
    return {};
}

// Every JSON type, and the edges of numbers and text.
const QList<QJsonValue>& replacements() {
    // Null is a value that is present. The absent field is not in this list, since reply_field
    // tests it on its own by removing the key.
    static const QList<QJsonValue> all{QJsonValue(QJsonValue::Null),
                                       QJsonValue(true),
                                       QJsonValue(0),
                                       QJsonValue(-1),
                                       QJsonValue(std::numeric_limits<double>::infinity()),
                                       QJsonValue(QString()),
                                       QJsonValue(QStringLiteral("text")),
                                       QJsonValue(QJsonArray()),
                                       QJsonValue(QJsonObject())};
    return all;
}

// Text and number ids both fit into a QVariant, the type Read returns. The conversion is the same
// one expected uses, so a number is compared with a number and text with text.
QVariant id_of(const QJsonValue& id) {
    return id.toVariant();
}

// A reader: the field under test, from the whole reply.
using Read = std::function<QVariant(const QJsonObject&)>;

// Serves twice: as the entry under "mine" in tasks_reply and as the single task of a task_take
// reply. typical_replies also compares the whole object with as_received, so a field added here
// has to survive there too.
const char* kTask = R"({"id":11,"method":"bkash","amount":120,"reward":2.4,"status":"pending",
    "address":"01712345678","note":"Send Money","minutes":30,"taken_at":1700000000,
    "chk_msg":"1 of 3"})";

// The open task has a text id and the one under "mine" a number id, so both forms pass through the
// same reader.
QJsonObject tasks_reply() {
    QJsonObject r = parsed(R"({"ok":true,"limit":{"tasks":10,"used_tasks":2,"amount":1000,
        "used_amount":60.5},"open":[{"id":"A7","method":"nagad","amount":45,"reward":0.9}]})");
    // Added after parsing so that the task's JSON is written down once, in kTask.
    r["mine"] = QJsonArray{parsed(kTask)};
    return r;
}

// The buy has no wallet and the sell has one. typical_replies relies on that difference, and the
// wallet rows of the field table read the sell.
QJsonObject orders_reply() {
    return parsed(R"({"ok":true,"waiting":35.25,
        "buys":[{"id":5,"method":"bkash","time":1700000000,"amount":20,"status":"done",
                 "reason":"late","income":0.5,"address":"017","txid":"0xab","chk_msg":"ok",
                 "detail":"trace"}],
        "sells":[{"id":"S1","method":"nagad","time":1700000100,"amount":12,"status":"pending",
                  "wallet":{"name":"Cash","type":"bkash","address":"018"}}]})");
}

// The default wallet and the first wallet share the id 7, which typical_replies compares. Changing
// one of them means changing the other.
QJsonObject me_reply() {
    return parsed(R"({"ok":true,
        "user":{"email":"anna@x.test","id":42,"balance":125.5,"avatar":"/a.png","pin_set":true,
                "unread":3,"default_wallet":7,"totp":true,"invite":"Q1W2",
                "wallets":[{"id":7,"type":"bkash","name":"Cash","address":"017"}]},
        "cfg":{"coin":"ZRC","notice":"Maintenance","sounds":false,
               "wallet_types":{"bkash":true},
               "brand":{"rate_text":"$2","banners":[{"img":"/b.png","title":"T","sub":"S",
                                                     "link":"buy"}]}},
        "stats":{"today_orders":4,"today_profit":1.25}})");
}

// A value that is not an object turns into an empty one in toObject, so these helpers pass the
// reader an empty record instead of failing.
Member member_in(const QJsonObject& r) {
    return Member::of(r.value("user").toObject());
}
MemberConfig config_in(const QJsonObject& r) {
    return MemberConfig::of(r.value("cfg").toObject());
}
// The brand sits inside cfg, so its rows use paths that begin with cfg/brand.
Brand brand_in(const QJsonObject& r) {
    return Brand::of(r.value("cfg").toObject().value("brand").toObject());
}
TodayStats stats_in(const QJsonObject& r) {
    return TodayStats::of(r.value("stats").toObject());
}

} // namespace

// Makes the two types usable as test table columns. The macro has to stand at global scope and
// before the first use of the types in addColumn or QFETCH.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Read)

class TestProtocol : public QObject {
    Q_OBJECT
private slots:
    // ------------------------------------------------------------ requests

    void request_body_data() {
        QTest::addColumn<QJsonObject>("built");
        QTest::addColumn<QJsonObject>("body");
        // The expected body is JSON text parsed to an object, so the order of keys does not
        // matter, but a missing key, an extra one or 11 in place of "11" fails the row. Text that
        // is not valid JSON parses to an empty object and matches only an empty body.
        auto row = [](const char* name, const QJsonObject& built, const char* body) {
            QTest::newRow(name) << built << parsed(body);
        };
        row("task_take, a number id stays a number", task_take_fields(11), R"({"id":11})");
        row("task_take, a text id stays text", task_take_fields("A7"), R"({"id":"A7"})");
        row("task_status", task_status_fields(11), R"({"id":11})");
        // Spaces and line breaks around a pasted hash are dropped: "  0xabc\n" is sent as "0xabc".
        row("task_confirm trims the hash", task_confirm_fields(11, "  0xabc\n"),
            R"({"id":11,"txid":"0xabc"})");
        row("task_cancel", task_cancel_fields("A7"), R"({"id":"A7"})");
        // The spaces around the password are kept, since they may be part of it. Without a code
        // the body has no "code" key at all, not an empty one.
        row("login, as typed", login_fields("a@b.test", " pw "),
            R"({"email":"a@b.test","password":" pw "})");
        row("login with the code", login_fields("a@b.test", "pw", "123456"),
            R"({"email":"a@b.test","password":"pw","code":"123456"})");
        // Nothing is trimmed here, not even the email. An empty invite is still sent under its
        // key.
        row("register, as typed", register_fields(" a@b.test", "", "Pw1 "),
            R"({"email":" a@b.test","invite":"","password":"Pw1 "})");
        // The PIN travels as text. As a number, "0012" would lose its zeros and become 12.
        row("wallet_add, as typed", wallet_add_fields({"bkash", " Cash ", "017 ", "0012"}),
            R"({"type":"bkash","name":" Cash ","address":"017 ","pin":"0012"})");
        row("wallet_del", wallet_del_fields(7, "0012"), R"({"id":7,"pin":"0012"})");
        row("wallet_default", wallet_default_fields("w9"), R"({"id":"w9"})");
        row("push_unreg", push_unreg_fields("push-1"), R"({"token":"push-1"})");
        row("ref_claim", ref_claim_fields("", "Pixel 7", "14"),
            R"({"clip":"","model":"Pixel 7","osv":"14"})");
        // Only the ends are trimmed; the space inside the number stays.
        row("profile_update, the phone trimmed",
            profile_update_fields({ProfileChange::Field::Phone, " 01712 345678\n"}),
            R"({"phone":"01712 345678"})");
        row("profile_update, the Telegram name keeps its @",
            profile_update_fields({ProfileChange::Field::Telegram, " @anna "}),
            R"({"telegram":"@anna"})");
        // Blank input becomes empty text and the key stays in the body, so the request still names
        // the field.
        row("profile_update, empty", profile_update_fields({ProfileChange::Field::Phone, "  "}),
            R"({"phone":""})");
        row("avatar_set, the id as text", avatar_set_fields("3"), R"({"id":"3"})");
        // The builder passes the PIN on without checking for digits, as "12a4" shows. For a first
        // PIN the old one is sent empty, not left out.
        row("set_pin, the first one", set_pin_fields("", "12a4"), R"({"old":"","new":"12a4"})");
        row("change_password, as typed", change_password_fields(" old", "New12345 "),
            R"({"old":" old","new":"New12345 "})");
        row("account_freeze", account_freeze_fields("pw "), R"({"password":"pw "})");
        // Text again, so that the leading zero of the code survives.
        row("totp_enable", totp_enable_fields("012345"), R"({"code":"012345"})");
        row("totp_disable", totp_disable_fields("pw", "012345"),
            R"({"password":"pw","code":"012345"})");
        // The code loses its outer whitespace but keeps its letter case.
        row("set_referrer, the code trimmed", set_referrer_fields(" ab12\n"), R"({"code":"ab12"})");
        row("mission_claim, a number id stays a number", mission_claim_fields(4), R"({"id":4})");
        row("mission_claim, a text id stays text", mission_claim_fields("m4"), R"({"id":"m4"})");
        // Both texts are trimmed, so three spaces become "" and " order 7 " becomes "order 7". The
        // empty subject keeps its key.
        row("ticket_create, a blank subject sent empty", ticket_create_fields("   ", " order 7 "),
            R"({"subject":"","message":"order 7"})");
        row("ticket_view, a number id stays a number", ticket_view_fields(5), R"({"id":5})");
        row("ticket_reply, a text id stays text", ticket_reply_fields("t-4", "Thanks "),
            R"({"id":"t-4","message":"Thanks"})");
        row("notifs", notifs_fields(), "{}");
        // -1 goes out as it is, neither dropped nor raised to 0.
        row("notif_new from an unknown position", notif_new_fields(-1), R"({"since":-1})");
        row("notif_new", notif_new_fields(42), R"({"since":42})");
        row("push_reg", push_reg_fields("push-1"), R"({"token":"push-1"})");
        row("announce_seen", announce_seen_fields(3), R"({"v":3})");
    }
    void request_body() {
        QFETCH(QJsonObject, built);
        QFETCH(QJsonObject, body);
        QCOMPARE(built, body);
    }

    // The rows are samples: short limits, the usual 25 and two actions with a busy text. An empty
    // text in the last column stands for an action that has none.
    void every_action_has_its_time_out_and_busy_text_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("timeout");
        QTest::addColumn<QString>("busy");
        QTest::newRow("me") << "me" << 25.0 << "";
        QTest::newRow("pub") << "pub" << 8.0 << "";
        QTest::newRow("ref_claim") << "ref_claim" << 8.0 << "";
        QTest::newRow("push_reg") << "push_reg" << 10.0 << "";
        QTest::newRow("notif_new") << "notif_new" << 12.0 << "";
        QTest::newRow("login") << "login" << 25.0 << "লগইন হচ্ছে...";
        QTest::newRow("task_confirm") << "task_confirm" << 25.0 << "ব্লকচেইনে যাচাই করা হচ্ছে...";
        // A name that is not in the list still gets an Action, with the limit 25 and no busy text.
        QTest::newRow("unknown") << "nothing" << 25.0 << "";
    }
    void every_action_has_its_time_out_and_busy_text() {
        QFETCH(QString, name);
        QFETCH(double, timeout);
        QFETCH(QString, busy);
        const Action a = action(name);
        QCOMPARE(a.timeout, timeout);
        // busy may be null, which is turned into an empty string here and so equals the "" of the
        // table. The texts are UTF-8 bytes and must be decoded as such.
        QCOMPARE(a.busy ? QString::fromUtf8(a.busy) : QString(), busy);
        // Adding or removing an action changes this count, so the number has to change with it.
        // Being read after the lookup, it also shows that asking for an unknown name adds no
        // entry.
        QCOMPARE(int(actions().size()), 40);
    }

    // ------------------------------------------------------------ replies

    void typical_replies() {
        const TasksReply t = read_tasks(tasks_reply());
        QVERIFY(t.outcome.ok);
        // QVERIFY leaves the test when it fails, so the lines below can dereference the limit.
        QVERIFY(t.limit);
        QCOMPARE(t.limit->tasks, 10);
        QCOMPARE(t.limit->used_amount, 60.5);
        QCOMPARE(t.mine.size(), 1);
        // The id is kept as the JSON number it came as, and id_text gives the same id as text for
        // places that need a string.
        QCOMPARE(t.mine[0].id, QJsonValue(11));
        QCOMPARE(t.mine[0].id_text(), QStringLiteral("11"));
        // The record also keeps the JSON object it was read from, unchanged.
        QCOMPARE(t.mine[0].as_received, parsed(kTask));
        QCOMPARE(t.open.size(), 1);
        QCOMPARE(t.open[0].id, QJsonValue("A7"));

        const OrdersReply o = read_orders(orders_reply());
        QCOMPARE(o.waiting, 35.25);
        QCOMPARE(o.buys[0].income, 0.5);
        QVERIFY(o.buys[0].wallet); // missing: an empty wallet
        QCOMPARE(o.buys[0].wallet->name, QString());
        QCOMPARE(o.sells[0].wallet->address, QStringLiteral("018"));
        // A wallet that is not a record at all shows no wallet.
        QVERIFY(!OrderRecord::of(parsed(R"({"wallet":null})")).wallet);
        // A wallet key that is present with the wrong type gives no wallet, whereas a missing key
        // gives an empty one, as the buy above shows.
        QVERIFY(!OrderRecord::of(parsed(R"({"wallet":[]})")).wallet);

        // No message, or an empty one, reads as "OK".
        QCOMPARE(read_task_confirm(parsed(R"({"ok":true,"msg":""})")).msg, QStringLiteral("OK"));
        // A number is the wrong type for the message and falls back to "OK" as well.
        QCOMPARE(read_task_confirm(parsed(R"({"ok":true,"msg":5})")).msg, QStringLiteral("OK"));
        QCOMPARE(read_task_confirm(parsed(R"({"ok":true,"msg":"Sent"})")).msg,
                 QStringLiteral("Sent"));
        // The error text "2fa" is recognised as a kind of its own.
        const Outcome refused = Outcome::of(parsed(R"({"ok":false,"error":"2fa"})"));
        QCOMPARE(refused.kind, ReplyError::TwoFactor);
        // With no error in the reply, error_text gives the general "Error", while the error field
        // itself stays empty, as the "any error" row checks.
        QCOMPARE(Outcome::of(parsed(R"({"ok":false})")).error_text(), QStringLiteral("Error"));
        QVERIFY(Outcome::of(parsed(R"({"ok":true,"update":{"url":"u"}})")).update);

        const Member m = member_in(me_reply());
        // The sample user has no name field, so the shown name is the email up to its @.
        QCOMPARE(m.display_name(), QStringLiteral("anna"));
        // Both ids arrive as the number 7 and are compared as text, "7" with "7".
        QCOMPARE(m.wallets[0].id_text(), m.default_wallet);
        QCOMPARE(brand_in(me_reply()).banners[0].link, QStringLiteral("buy"));
    }

    void reply_field_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QVariant>("def");
        QTest::addColumn<Read>("read");
        // The row's name doubles as the path. Everything after the first space is the path, so
        // "tasks limit/tasks" gives "limit/tasks". The first word only tells which reply is meant,
        // and must itself hold no space.
        auto row = [](const char* name, const QJsonObject& reply, Kind kind, const QVariant& def,
                      Read read) {
            QTest::newRow(name) << reply << QString::fromLatin1(name).section(' ', 1) << kind << def
                                << read;
        };
        const QJsonObject t = tasks_reply();
        const QJsonObject take = QJsonObject{{"ok", true}, {"task", parsed(kTask)}};
        const QJsonObject o = orders_reply();
        const QJsonObject me = me_reply();
        // The defaults shared by most rows, typed to match the kinds: text, double and 64-bit
        // integer.
        const QVariant none_t = QString(), zero = 0.0, zero_i = qint64(0);
        // clang-format off
        row("any ok", t, Kind::Flag, false, [](auto& r) { return read_tasks(r).outcome.ok; });
        row("any error", parsed(R"({"ok":false,"error":"No"})"), Kind::Text, none_t,
            [](auto& r) { return read_tasks(r).outcome.error; });
        row("tasks limit", t, Kind::Record, false,
            [](auto& r) { return bool(read_tasks(r).limit); });
        // The limit can be dereferenced in this row and the next three because only a field inside
        // it is changed. The record itself stays in the reply, even when the field is removed.
        row("tasks limit/tasks", t, Kind::Integer, zero_i,
            [](auto& r) { return read_tasks(r).limit->tasks; });
        row("tasks limit/used_tasks", t, Kind::Integer, zero_i,
            [](auto& r) { return read_tasks(r).limit->used_tasks; });
        row("tasks limit/amount", t, Kind::Number, zero,
            [](auto& r) { return read_tasks(r).limit->amount; });
        row("tasks limit/used_amount", t, Kind::Number, zero,
            [](auto& r) { return read_tasks(r).limit->used_amount; });
        // The replacement list is empty and the default is 0, so list rows expect 0 each time.
        // typical_replies checks that the filled lists are read.
        row("tasks mine", t, Kind::List, 0, [](auto& r) { return int(read_tasks(r).mine.size()); });
        row("tasks open", t, Kind::List, 0, [](auto& r) { return int(read_tasks(r).open.size()); });
        // The first entry is read even after its id is removed, so a task without an id has to
        // stay in the list.
        row("tasks open/0/id", t, Kind::Id, none_t,
            [](auto& r) { return id_of(read_tasks(r).open[0].id); });
        row("tasks open/0/method", t, Kind::Text, none_t,
            [](auto& r) { return read_tasks(r).open[0].method; });
        row("tasks open/0/amount", t, Kind::Number, zero,
            [](auto& r) { return read_tasks(r).open[0].amount; });
        row("tasks open/0/reward", t, Kind::Number, zero,
            [](auto& r) { return read_tasks(r).open[0].reward; });
        row("task_take task", take, Kind::Record, false,
            [](auto& r) { return bool(read_task_take(r).task); });
        row("task_take task/id", take, Kind::Id, none_t,
            [](auto& r) { return id_of(read_task_take(r).task->id); });
        row("task_take task/method", take, Kind::Text, none_t,
            [](auto& r) { return read_task_take(r).task->method; });
        row("task_take task/amount", take, Kind::Number, zero,
            [](auto& r) { return read_task_take(r).task->amount; });
        row("task_take task/reward", take, Kind::Number, zero,
            [](auto& r) { return read_task_take(r).task->reward; });
        row("task_take task/status", take, Kind::Text, none_t,
            [](auto& r) { return read_task_take(r).task->status; });
        row("task_take task/address", take, Kind::Text, none_t,
            [](auto& r) { return read_task_take(r).task->address; });
        row("task_take task/note", take, Kind::Text, none_t,
            [](auto& r) { return read_task_take(r).task->note; });
        row("task_take task/minutes", take, Kind::Number, zero,
            [](auto& r) { return read_task_take(r).task->minutes; });
        row("task_take task/taken_at", take, Kind::Number, zero,
            [](auto& r) { return read_task_take(r).task->taken_at; });
        row("task_take task/chk_msg", take, Kind::Text, none_t,
            [](auto& r) { return read_task_take(r).task->chk_msg; });
        row("task_status status", parsed(R"({"ok":true,"status":"done","msg":"m"})"), Kind::Text,
            none_t, [](auto& r) { return read_task_status(r).status; });
        row("task_status msg", parsed(R"({"ok":true,"status":"done","msg":"m"})"), Kind::Text,
            none_t, [](auto& r) { return read_task_status(r).msg; });
        // The msg of task_confirm has no row, because an empty text reads as "OK" there and not as
        // itself, which the Text kind would expect. typical_replies checks it instead.
        row("task_confirm state", parsed(R"({"ok":true,"state":"done","msg":"m"})"), Kind::Text,
            none_t, [](auto& r) { return read_task_confirm(r).state; });
        row("orders waiting", o, Kind::Number, zero, [](auto& r) { return read_orders(r).waiting; });
        row("orders buys", o, Kind::List, 0, [](auto& r) { return int(read_orders(r).buys.size()); });
        row("orders sells", o, Kind::List, 0,
            [](auto& r) { return int(read_orders(r).sells.size()); });
        row("orders buys/0/id", o, Kind::Id, none_t,
            [](auto& r) { return id_of(read_orders(r).buys[0].id); });
        row("orders buys/0/method", o, Kind::Text, none_t,
            [](auto& r) { return read_orders(r).buys[0].method; });
        row("orders buys/0/time", o, Kind::Number, zero,
            [](auto& r) { return read_orders(r).buys[0].time; });
        row("orders buys/0/amount", o, Kind::Number, zero,
            [](auto& r) { return read_orders(r).buys[0].amount; });
        row("orders buys/0/status", o, Kind::Text, none_t,
            [](auto& r) { return read_orders(r).buys[0].status; });
        row("orders buys/0/reason", o, Kind::Text, none_t,
            [](auto& r) { return read_orders(r).buys[0].reason; });
        row("orders buys/0/income", o, Kind::Number, zero,
            [](auto& r) { return read_orders(r).buys[0].income; });
        row("orders buys/0/address", o, Kind::Text, none_t,
            [](auto& r) { return read_orders(r).buys[0].address; });
        row("orders buys/0/txid", o, Kind::Text, none_t,
            [](auto& r) { return read_orders(r).buys[0].txid; });
        row("orders buys/0/chk_msg", o, Kind::Text, none_t,
            [](auto& r) { return read_orders(r).buys[0].chk_msg; });
        row("orders buys/0/detail", o, Kind::Text, none_t,
            [](auto& r) { return read_orders(r).buys[0].detail; });
        // The wallet is reached through the sell, the only order in the sample that has one. It
        // stays a record while one of its fields changes.
        row("orders sells/0/wallet/name", o, Kind::Text, none_t,
            [](auto& r) { return read_orders(r).sells[0].wallet->name; });
        row("orders sells/0/wallet/type", o, Kind::Text, none_t,
            [](auto& r) { return read_orders(r).sells[0].wallet->type; });
        row("orders sells/0/wallet/address", o, Kind::Text, none_t,
            [](auto& r) { return read_orders(r).sells[0].wallet->address; });
        // This reply has no "ok", and the entries are read all the same.
        row("ledger ledger", parsed(R"({"ledger":[{"amount":-3,"type":"sell","t":1700000000}]})"),
            Kind::List, 0, [](auto& r) { return int(read_ledger(r).entries.size()); });
        row("ledger ledger/0/amount",
            parsed(R"({"ledger":[{"amount":-3,"type":"sell","t":1700000000}]})"), Kind::Number,
            zero, [](auto& r) { return read_ledger(r).entries[0].amount; });
        row("ledger ledger/0/type",
            parsed(R"({"ledger":[{"amount":-3,"type":"sell","t":1700000000}]})"), Kind::Text,
            none_t, [](auto& r) { return read_ledger(r).entries[0].type; });
        row("ledger ledger/0/t",
            parsed(R"({"ledger":[{"amount":-3,"type":"sell","t":1700000000}]})"), Kind::Number,
            zero, [](auto& r) { return read_ledger(r).entries[0].t; });
        row("login token", parsed(R"({"ok":true,"token":"abc"})"), Kind::Text, none_t,
            [](auto& r) { return read_token(r).token; });
        row("ref_claim code", parsed(R"({"ok":true,"code":"Q1","by":"anna"})"), Kind::Text, none_t,
            [](auto& r) { return read_ref_claim(r).code; });
        row("ref_claim by", parsed(R"({"ok":true,"code":"Q1","by":"anna"})"), Kind::Text, none_t,
            [](auto& r) { return read_ref_claim(r).by; });
        row("me user/email", me, Kind::Text, none_t, [](auto& r) { return member_in(r).email; });
        row("me user/id", me, Kind::Id, none_t, [](auto& r) { return id_of(member_in(r).id); });
        row("me user/balance", me, Kind::Number, zero, [](auto& r) { return member_in(r).balance; });
        row("me user/avatar", me, Kind::Text, none_t, [](auto& r) { return member_in(r).avatar; });
        row("me user/pin_set", me, Kind::Flag, false, [](auto& r) { return member_in(r).pin_set; });
        row("me user/totp", me, Kind::Flag, false, [](auto& r) { return member_in(r).totp; });
        row("me user/invite", me, Kind::Text, none_t, [](auto& r) { return member_in(r).invite; });
        // A count below zero is passed on as it came: -1 reads as -1.
        row("me user/unread", me, Kind::Integer, zero_i,
            [](auto& r) { return member_in(r).unread; });
        row("me user/wallets", me, Kind::List, 0,
            [](auto& r) { return int(member_in(r).wallets.size()); });
        row("me user/wallets/0/id", me, Kind::Id, none_t,
            [](auto& r) { return id_of(member_in(r).wallets[0].id); });
        row("me user/wallets/0/type", me, Kind::Text, none_t,
            [](auto& r) { return member_in(r).wallets[0].type; });
        row("me user/wallets/0/name", me, Kind::Text, none_t,
            [](auto& r) { return member_in(r).wallets[0].name; });
        row("me user/wallets/0/address", me, Kind::Text, none_t,
            [](auto& r) { return member_in(r).wallets[0].address; });
        row("me cfg/coin", me, Kind::Text, none_t, [](auto& r) { return config_in(r).coin; });
        row("me cfg/notice", me, Kind::Text, none_t, [](auto& r) { return config_in(r).notice; });
        // The one flag whose default is true. Sounds go off only when the server sends false; a
        // missing value, a number or a text leaves them on.
        row("me cfg/sounds", me, Kind::Flag, true, [](auto& r) { return config_in(r).sounds; });
        // The wallet types are an object of flags, not a list. A type is offered only when its
        // value is true, so 0, "text" or a missing key leaves it out.
        row("me cfg/wallet_types/bkash", me, Kind::Flag, false,
            [](auto& r) { return offered_keys(config_in(r).wallet_types).contains("bkash"); });
        // A missing or wrongly typed rate reads as "$1", but an empty text stays empty. The
        // default does not stand in for it.
        row("me cfg/brand/rate_text", me, Kind::Text, QStringLiteral("$1"),
            [](auto& r) { return brand_in(r).rate_text; });
        row("me cfg/brand/banners", me, Kind::List, 0,
            [](auto& r) { return int(brand_in(r).banners.size()); });
        row("me cfg/brand/banners/0/title", me, Kind::Text, none_t,
            [](auto& r) { return brand_in(r).banners[0].title; });
        row("me stats/today_orders", me, Kind::Integer, zero_i,
            [](auto& r) { return stats_in(r).today_orders; });
        row("me stats/today_profit", me, Kind::Number, zero,
            [](auto& r) { return stats_in(r).today_profit; });
        const QJsonObject fresh = parsed(R"({"ok":true,"max":44,"unread":5,
            "new":[{"title":"T","body":"B"}]})");
        // The entries under the JSON key "new" are read into fresh.
        row("notif_new new", fresh, Kind::List, 0,
            [](auto& r) { return int(read_notif_new(r).fresh.size()); });
        row("notif_new new/0/title", fresh, Kind::Text, none_t,
            [](auto& r) { return read_notif_new(r).fresh[0].title; });
        row("notif_new new/0/body", fresh, Kind::Text, none_t,
            [](auto& r) { return read_notif_new(r).fresh[0].body; });
        row("notif_new max", fresh, Kind::Integer, zero_i,
            [](auto& r) { return read_notif_new(r).max; });
        row("notif_new unread", fresh, Kind::Integer, zero_i,
            [](auto& r) { return read_notif_new(r).unread; });
        // clang-format on
    }
    void reply_field() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, path);
        QFETCH(Kind, kind);
        QFETCH(QVariant, def);
        QFETCH(Read, read);
        // "open/0/id" becomes the steps "open", "0" and "id", which edited follows one by one.
        const QStringList steps = path.split(QLatin1Char('/'));
        // An empty record reads as a record of defaults, so "missing" checks
        // the field's own default.
        const QJsonObject missing = edited(reply, steps, std::nullopt).toObject();
        // A record row reads as whether the record is there, so with the key removed the answer is
        // false.
        const QVariant absent = kind == Kind::Record ? QVariant(false) : def;
        QCOMPARE(read(missing), absent);
        for (const QJsonValue& v : replacements()) {
            const QJsonObject changed = edited(reply, steps, v).toObject();
            // For "limit/tasks", -1 reads as -1, while "text", null and infinity read as 0, the
            // default of that row.
            const QVariant got = read(changed);
            // One row runs through all the replacements, so a failure has to say which value
            // caused it. The value is wrapped in a list because a JSON document needs a list or an
            // object at its top. Infinity is printed as null, since JSON cannot express it.
            QVERIFY2(got == expected(kind, v, def),
                     qPrintable(
                         QStringLiteral("%1 = %2: read %3")
                             .arg(path,
                                  QString::fromUtf8(
                                      QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)),
                                  got.toString())));
        }
    }

    // A session token travels with every request after: one past 4096
    // characters is no token, from any action that hands one over.
    void a_token_past_its_bound_is_no_token_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("kept");
        // The bound is inclusive: 4096 characters are kept and 4097 are not.
        QTest::newRow("4096 characters") << 4096 << true;
        QTest::newRow("4097 characters") << 4097 << false;
        QTest::newRow("1 MiB") << 1024 * 1024 << false;
    }
    void a_token_past_its_bound_is_no_token() {
        QFETCH(int, length);
        QFETCH(bool, kept);
        const QString token(length, QLatin1Char('t'));
        const QJsonObject reply{{"ok", true}, {"token", token}};
        // A token that is too long is dropped whole, not cut to the bound.
        QCOMPARE(read_token(reply).token, kept ? token : QString());
        const LogoutAllReply all = read_logout_all(reply);
        // Here the dropped token also turns the outcome into a failure, though the reply itself
        // says "ok": true.
        QCOMPARE(all.outcome.ok, kept);
        QCOMPARE(all.token, kept ? token : QString());
    }

    // A complaint is created only with an id to open its thread by: text or
    // a number, as the server gave it.
    void ticket_create_needs_an_id_data() {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<bool>("created");
        QTest::newRow("number") << QJsonValue(7) << true;
        QTest::newRow("text") << QJsonValue(QStringLiteral("T-7")) << true;
        QTest::newRow("object") << QJsonValue(QJsonObject{{"id", 7}}) << false;
        QTest::newRow("list") << QJsonValue(QJsonArray{7}) << false;
        // A boolean is neither text nor a number, so it does not count as an id.
        QTest::newRow("true") << QJsonValue(true) << false;
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        // Undefined stands for an absent key, unlike null in the row above, which is sent as a
        // value.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("empty text") << QJsonValue(QString()) << false;
    }
    void ticket_create_needs_an_id() {
        QFETCH(QJsonValue, id);
        QFETCH(bool, created);
        QJsonObject reply{{"ok", true}};
        // An object cannot hold an undefined value, so the key is left out for that row.
        if (!id.isUndefined()) reply.insert("id", id);
        const TicketCreateReply r = read_ticket_create(reply);
        // The reply says ok in each row, so a false here comes from the reader's own check of the
        // id.
        QCOMPARE(r.outcome.ok, created);
        // The id keeps its type: 7 stays a number and "T-7" stays text.
        if (created) QCOMPARE(r.id, id);
        // The reply carries no error text, so a ticket refused for its id gives the general
        // "Error".
        QCOMPARE(r.outcome.error_text(), QStringLiteral("Error"));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestProtocol)
#include "test_protocol.moc"
