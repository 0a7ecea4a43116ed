#pragma once
// Hostile answers in every text and number the built pages show, and the
// walk through those pages: a megabyte of unbroken text, a hundred kilobytes
// of words, a long real e-mail, a text of 65 537 characters with a line
// break and "t=" in it, 1e300, -1e300 and 5e-324, against a plain member.
// Shared by the test that checks each page fits its window and the benchmark
// that times it.
#include "support/member.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <utility>

namespace zarnel::test::hostile {

// What goes into the texts and the numbers of the answers.
struct Values {
    QString text;
    double number;
};

inline Values plain() {
    return {QStringLiteral("Cash"), 12.5};
}

// The hostile values by name, each alone (the other kind stays plain).
inline QList<std::pair<QString, Values>> all_values() {
    const Values p = plain();
    QList<std::pair<QString, Values>> rows{
        {QStringLiteral("1 MB unbroken"), {QString(1 << 20, QLatin1Char('W')), p.number}},
        {QStringLiteral("100 KB of words"), {QStringLiteral("words ").repeated(17000), p.number}},
        {QStringLiteral("long e-mail"),
         {QStringLiteral("mohammad.abdullah.rahman.chowdhury@gmail.com"), p.number}},
        {QStringLiteral("65 537 characters, a line break and t="),
         {QString(65524, QLatin1Char('A')) + QStringLiteral("\nt=INJECTED\""), p.number}}};
    for (double n : {1e300, -1e300, 5e-324})
        rows.append({QString::number(n), {p.text, n}});
    return rows;
}

// Which texts of the member's answers are hostile; the others are plain, so
// every canned answer stays under the local server's body limit.
enum class Slots { member, brand, wallets };

inline QJsonObject cfg(const Values& h, Slots where) {
    const bool member = where == Slots::member;
    const QString t = where == Slots::brand ? h.text : QStringLiteral("Zarnel");
    const QJsonObject banner{{"title", t}, {"sub", t}, {"link", "buy"}};
    return {
        {"coin", member ? h.text : QStringLiteral("ZRC")},
        {"notice", member ? h.text : QString()},
        {"brand", QJsonObject{{"app_name", t}, {"rate_text", t}, {"banners", QJsonArray{banner}}}}};
}

inline QJsonObject me_reply(const Values& h, Slots where) {
    const bool wallets = where == Slots::wallets;
    const auto text = [&](bool hostile, const char* plain) {
        return hostile ? h.text : QString::fromLatin1(plain);
    };
    QJsonArray list;
    for (int i = 1; i <= 2; ++i)
        list.append(QJsonObject{{"id", i},
                                {"type", text(wallets, "bkash")},
                                {"name", text(wallets, "Cash")},
                                {"address", text(wallets, "01712345678")}});
    const QJsonObject user{{"id", 7},
                           {"email", text(where == Slots::member, "m@zarnel.test")},
                           {"balance", h.number},
                           {"pin_set", true},
                           {"wallets", list},
                           {"default_wallet", 1}};
    return {{"ok", true},
            {"user", user},
            {"stats", QJsonObject{{"today_orders", h.number}, {"today_profit", h.number}}},
            {"cfg", cfg(h, where)}};
}

inline QJsonObject tasks_reply(const Values& h) {
    const QJsonObject mine{{"id", 90},           {"method", h.text},    {"amount", h.number},
                           {"reward", h.number}, {"status", h.text},    {"address", h.text},
                           {"note", h.text},     {"minutes", h.number}, {"taken_at", 0},
                           {"chk_msg", h.text}};
    QJsonArray open;
    for (int i = 1; i <= 2; ++i)
        open.append(QJsonObject{{"id", i},
                                {"method", i == 1 ? h.text : QStringLiteral("bkash")},
                                {"amount", 10},
                                {"reward", h.number}});
    const QJsonObject limit{{"tasks", h.number},
                            {"used_tasks", h.number},
                            {"amount", h.number},
                            {"used_amount", h.number}};
    return {{"ok", true}, {"mine", QJsonArray{mine}}, {"open", open}, {"limit", limit}};
}

// The sold order shows its method plainly, to stay under the body limit.
inline QJsonObject order(const Values& h, int id, bool full) {
    QJsonObject o{{"id", id},          {"method", full ? h.text : QStringLiteral("bkash")},
                  {"time", h.number},  {"amount", h.number},
                  {"status", h.text},  {"reason", h.text},
                  {"income", h.number}};
    if (full) {
        o.insert("detail", h.text);
        o.insert("txid", h.text);
        o.insert("wallet", QJsonObject{{"name", "Cash"}, {"address", "01712345678"}});
    }
    return o;
}

inline QJsonObject orders_reply(const Values& h) {
    return {{"ok", true},
            {"buys", QJsonArray{order(h, 1, true)}},
            {"sells", QJsonArray{order(h, 2, false)}},
            {"waiting", h.number}};
}

// The pages of texts and the lists of the member's configuration: the
// questions, the articles, the pictures and the customer-service text.
inline QJsonObject content_cfg(const Values& h) {
    return {{"faq", QJsonArray{QJsonObject{{"q", h.text}, {"a", h.text}}}},
            {"articles", QJsonArray{QJsonObject{{"title", "Cash"}, {"body", h.text}}}},
            {"avatars", QJsonArray{QJsonObject{{"id", "1"}, {"url", ""}},
                                   QJsonObject{{"id", h.text}, {"url", ""}}}},
            {"support_text", h.text}};
}

// An administrator, with the pages above.
inline QJsonObject content_me_reply(const Values& h) {
    QJsonObject reply = me_reply(plain(), Slots::member);
    QJsonObject user = reply.value("user").toObject();
    user.insert("is_admin", true);
    user.insert("avatar_id", "1");
    reply.insert("user", user);
    QJsonObject with = reply.value("cfg").toObject();
    const QJsonObject content = content_cfg(h);
    for (auto it = content.begin(); it != content.end(); ++it)
        with.insert(it.key(), it.value());
    reply.insert("cfg", with);
    return reply;
}

inline QJsonObject admin_devices_reply(const Values& h) {
    const QJsonObject account{
        {"id", 7},
        {"email", h.text},
        {"balance", h.number},
        {"orders", h.number},
        {"created", h.number},
        {"last_seen", h.number},
        {"times_here", h.number},
        {"reg_ip", "10.0.0.1"},
        {"last_ip", "10.0.0.2"},
        {"wallets", QJsonArray{QJsonObject{{"type", "bkash"}, {"address", h.text}}}}};
    return {{"ok", true},
            {"tracked", h.number},
            {"total", h.number},
            {"self", 7},
            {"ips", QJsonArray{QJsonObject{
                        {"ip", h.text}, {"count", h.number}, {"accounts", QJsonArray{account}}}}}};
}

inline QJsonObject missions_reply(const Values& h) {
    return {{"ok", true},
            {"missions", QJsonArray{QJsonObject{{"id", 1},
                                                {"title", h.text},
                                                {"desc", h.text},
                                                {"reward", h.number},
                                                {"target", h.number},
                                                {"progress", h.number}}}}};
}

inline QJsonObject notifs_reply(const Values& h) {
    return {
        {"ok", true},
        {"notifs", QJsonArray{QJsonObject{{"title", h.text}, {"body", h.text}, {"t", h.number}}}}};
}

inline QJsonObject tickets_reply(const Values& h) {
    return {{"ok", true},
            {"tickets", QJsonArray{QJsonObject{{"id", 1},
                                               {"subject", h.text},
                                               {"status", "open"},
                                               {"last", h.text},
                                               {"updated", h.number},
                                               {"from_admin", true}}}}};
}

inline QJsonObject thread_reply(const Values& h) {
    const QJsonObject msg{{"from", "admin"}, {"text", h.text}, {"t", h.number}};
    return {{"ok", true},
            {"ticket",
             QJsonObject{{"subject", h.text}, {"status", "open"}, {"msgs", QJsonArray{msg}}}}};
}

inline QJsonObject ledger_reply(const Values& h) {
    QJsonArray entries;
    for (int i = 0; i < 3; ++i)
        entries.append(QJsonObject{{"amount", h.number}, {"type", h.text}, {"t", h.number}});
    return {{"ok", true}, {"ledger", entries}};
}

// Walks the pages for one set of values, calling `at_page` on each once it is
// drawn, with the milliseconds from the tap (or the route, or the start) to
// the page built with its data and painted once; `at_action`, when given, as
// each tap, route or start is made. Every walk returns "" when it went
// through, or what stopped it.
class Walk {
public:
    using AtPage = std::function<void(AppRun&, const QString& page, double ms)>;

    Walk(DevServer& server, AtPage at_page, std::function<void()> at_action = {})
        : server_(server), at_page_(std::move(at_page)), at_action_(std::move(at_action)) {}

    // Home with the member, figures and notice; the marketplace, an order in
    // progress; both history tabs and an order's details; the ledger.
    QString member_and_order_pages(const Values& h) {
        AppRun r(server_);
        QString why = signed_in(r, h, Slots::member);
        if (why.isEmpty()) why = opened(r, QStringLiteral("buy"));
        if (why.isEmpty()) why = tapped(r, "continue_btn", QStringLiteral("task"));
        for (int tab : {1, 0})
            if (why.isEmpty()) why = opened(r, QStringLiteral("orders"), tab);
        if (why.isEmpty()) why = tapped(r, "details_btn", QStringLiteral("order_detail"));
        if (why.isEmpty()) why = opened(r, QStringLiteral("ledger"));
        return why;
    }

    // The brand in the header, the rate and the banners.
    QString brand_pages(const Values& h) {
        AppRun r(server_);
        return signed_in(r, h, Slots::brand);
    }

    // The wallets, their delete page and the add form with its types.
    QString wallet_pages(const Values& h) {
        AppRun r(server_);
        QString why = signed_in(r, h, Slots::wallets);
        if (why.isEmpty()) why = opened(r, QStringLiteral("wallets"));
        if (why.isEmpty()) why = tapped(r, "delete_btn", QStringLiteral("page"));
        if (why.isEmpty()) why = opened(r, QStringLiteral("addw"));
        return why;
    }

    // The FAQ and the articles with a card opened, the picture chooser, the
    // administrator's devices, the missions, the customer-service page, the
    // complaints and a thread, and the notifications.
    QString content_pages(const Values& h) {
        AppRun r(server_);
        const bool canned = can(QStringLiteral("missions"), missions_reply(h)) &&
                            can(QStringLiteral("admin_devices"), admin_devices_reply(h)) &&
                            can(QStringLiteral("notifs"), notifs_reply(h)) &&
                            can(QStringLiteral("tickets"), tickets_reply(h)) &&
                            can(QStringLiteral("ticket_view"), thread_reply(h));
        if (!canned) return QStringLiteral("the server took no canned answer");
        QString why = signed_in_as(r, content_me_reply(h));
        for (const char* route : {"faq", "articles"}) {
            if (why.isEmpty()) why = opened(r, QString::fromLatin1(route));
            if (why.isEmpty()) why = pressed(r, "accordion_tap", QString::fromLatin1(route));
        }
        for (const char* route : {"avatar", "devices", "missions", "support", "notifs", "tickets"})
            if (why.isEmpty()) why = opened(r, QString::fromLatin1(route));
        if (why.isEmpty()) why = pressed(r, "ticket_card", QStringLiteral("tv"));
        return why;
    }

    // Signed out: the brand's name on the sign-in and registration pages.
    QString signed_out_pages(const Values& h) {
        if (!can(QStringLiteral("pub"), QJsonObject{{"ok", true}, {"cfg", cfg(h, Slots::brand)}}))
            return QStringLiteral("the server took no canned pub");
        AppRun r(server_);
        r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        acting();
        r.start();
        if (!r.rested()) return QStringLiteral("the launch did not end");
        QString why = shown(r, QStringLiteral("login"));
        if (why.isEmpty()) why = opened(r, QStringLiteral("register"));
        return why;
    }

private:
    bool can(const QString& action, const QJsonObject& reply) {
        const QByteArray text = QJsonDocument(reply).toJson(QJsonDocument::Compact);
        return server_.fault(action, QStringLiteral("canned"),
                             {{QStringLiteral("body"), QString::fromUtf8(text)}});
    }

    // A member whose every answer is what `h` says, resting on home.
    QString signed_in(AppRun& r, const Values& h, Slots where) {
        const bool canned = can(QStringLiteral("pub"), {{"ok", true}, {"cfg", cfg(h, where)}}) &&
                            can(QStringLiteral("ledger"), ledger_reply(h)) &&
                            can(QStringLiteral("tasks"), tasks_reply(h)) &&
                            can(QStringLiteral("orders"), orders_reply(h));
        if (!canned) return QStringLiteral("the server took no canned answer");
        return signed_in_as(r, me_reply(h, where));
    }

    // A member whose `me` answer is `me`, resting on home.
    QString signed_in_as(AppRun& r, const QJsonObject& me) {
        r.memory.value = member_token(server_, QStringLiteral("hostile%1@zarnel.test").arg(++seq_));
        r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        if (!can(QStringLiteral("me"), me))
            return QStringLiteral("the server took no canned answer");
        acting();
        r.start();
        if (!r.rested()) return QStringLiteral("the launch did not end");
        return shown(r, QStringLiteral("home"));
    }

    QString opened(AppRun& r, const QString& route, const QJsonValue& arg = {}) {
        acting();
        open_page(r.app->nav(), route, arg);
        return shown(r, route);
    }

    QString tapped(AppRun& r, const char* button, const QString& page) {
        auto* b = r.app->root().page()->findChild<QAbstractButton*>(QLatin1String(button));
        if (!b) return QStringLiteral("%1 has no %2").arg(r.page(), QLatin1String(button));
        acting();
        if (!tap(b))
            return QStringLiteral("%1: a finger cannot press %2").arg(r.page(), name_of(b));
        return shown(r, page);
    }

    // The first `button` of the page pressed as a finger does, then `page` shown.
    QString pressed(AppRun& r, const char* button, const QString& page) {
        auto* b = r.app->root().page()->findChild<QAbstractButton*>(QLatin1String(button));
        if (!b) return QStringLiteral("%1 has no %2").arg(r.page(), QLatin1String(button));
        acting();
        if (!tap_shown(b))
            return QStringLiteral("%1: a finger cannot press %2").arg(r.page(), button);
        return shown(r, page);
    }

    // Waits for `name` with its data in, drawn once (pictures and all).
    QString shown(AppRun& r, const QString& name) {
        const bool done = r.settle([&] {
            QWidget* p = r.app->root().page();
            return r.page() == name && r.app->net().in_flight() == 0 &&
                   !p->findChild<QWidget*>(QStringLiteral("skeleton"));
        });
        if (!done) return QStringLiteral("%1 did not open (on %2)").arg(name, r.page());
        r.app->root().grab();
        const double ms = since_.nsecsElapsed() / 1e6;
        r.linger();
        r.app->root().grab(); // again, faded in, pictures and all
        at_page_(r, name, ms);
        return {};
    }

    DevServer& server_;
    void acting() {
        if (at_action_) at_action_();
        since_.start();
    }

    AtPage at_page_;
    std::function<void()> at_action_;
    QElapsedTimer since_;
    int seq_ = 0;
};

} // namespace zarnel::test::hostile
