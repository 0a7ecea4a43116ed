#pragma once
// A member signed in, in the real app, on the real local server: the fixture
// the interface suites start from. It presses as a finger does, answers an
// action canned when a test needs a reply the server would not give, and
// tells when the app is idle by its own count of requests on the wire.
#include "logic/nav.h"
#include "support/app_run.h"
#include "support/idle.h"
#include "support/lookup.h"
#include "support/open_page.h"
#include "support/tap.h"
#include "ui/guard.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <optional>

namespace zarnel::test {

// A reply as the local server's "canned" fault sends it.
inline QString body(const QJsonObject& reply) {
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

struct MemberApp {
    struct Setup {
        QString lang = QStringLiteral("en");     // "" for the build's default language
        QString name = QStringLiteral("member"); // the e-mail's local part, numbered
        QString email{};                         // this address instead
        double balance = 0;
        double unix_start = 1700000000.0;
        QString data_dir{}; // "" for a fresh one
        QString token{};    // a session already held: no new member, no settings written
        std::optional<nav::Entry> saved{}; // the page saved at the last run
        bool start = true;                 // false: the test calls start() itself
        bool signed_in = true;             // false: nobody signed in yet
    };

    explicit MemberApp(DevServer& server) : MemberApp(server, Setup{}) {}
    MemberApp(DevServer& server, const Setup& setup)
        : server(server), r(server, nullptr, setup.unix_start) {
        if (!setup.data_dir.isEmpty()) r.run.data_dir = setup.data_dir;
        if (!setup.signed_in) {
            write_file(QStringLiteral("s.cfg"), member_cfg(setup.lang));
        } else if (setup.token.isEmpty()) {
            static int n = 0;
            email = setup.email.isEmpty()
                        ? QStringLiteral("%1%2@zarnel.test").arg(setup.name).arg(++n)
                        : setup.email;
            r.memory.value = member_token(server, email, setup.balance);
            write_file(QStringLiteral("s.cfg"), member_cfg(setup.lang));
        } else {
            r.memory.value = setup.token;
        }
        token = r.memory.value;
        if (setup.saved) nav::write_nav(r.run.data_dir + QStringLiteral("/nav.cfg"), *setup.saved);
        if (setup.start) start();
    }

    void start() { r.start(); }
    // Launched, on `page`, and idle.
    bool ready(const QString& page = QStringLiteral("home")) {
        return r.rested() && (page.isEmpty() || r.page() == page) && idle();
    }
    // No request on the wire and none about to start (see app_idle).
    bool idle() { return r.idle(); }
    // Moves the clock by `ms` and lets what that started finish.
    bool advance(qint64 ms) { return r.pass(ms); }
    // The server's log so far, to tell later what was sent since.
    qsizetype log_mark() const { return server.log().size(); }
    // Idle, and the server has logged no request since `mark`.
    bool sent_nothing_since(qsizetype mark) { return idle() && server.log().size() == mark; }
    // Idle, and nothing more reaches the server while what is queued runs.
    bool quiet() { return idle() && sent_nothing_since(log_mark()); }

    // `action` answered with `reply` (`count` times; 0: until cleared).
    bool can(const QString& action, const QJsonObject& reply, int count = 0) {
        QJsonObject extra{{QStringLiteral("body"), body(reply)}};
        if (count > 0) extra[QStringLiteral("count")] = count;
        return server.fault(action, QStringLiteral("canned"), extra);
    }
    QJsonArray sent(const QString& action) const { return requests_of(server.log(), action); }
    int requests(const QString& action) const { return int(sent(action).size()); }

    Session& session() { return r.app->session(); }
    Navigator& nav() { return r.app->nav(); }
    // Opens `route` (with `arg`); the new page's widgets show once events run.
    void go(const QString& route, const QJsonValue& arg = {}) {
        open_page(r.app->nav(), route, arg);
        QCoreApplication::processEvents();
    }
    // Opens `route` and waits until it is idle there.
    bool open(const QString& route, const QJsonValue& arg = {}) {
        go(route, arg);
        return idle() && r.page() == route;
    }

    QWidget* page() { return r.app->root().page(); }
    template <class W = QWidget> W* find(const QString& name, QWidget* in = nullptr) {
        QWidget* w = in ? in : page();
        return w ? w->findChild<W*>(name) : nullptr;
    }
    template <class W = QWidget> QList<W*> all(const QString& name, QWidget* in = nullptr) {
        QWidget* w = in ? in : page();
        return w ? w->findChildren<W*>(name) : QList<W*>();
    }
    // The text of label `name` on the page ("<no NAME>" when there is none).
    QString text(const QString& name, QWidget* in = nullptr) {
        return text_of(in ? in : page(), name);
    }
    // Whether a label showing `shown` is visible on the page.
    bool shows(const QString& shown) {
        for (QLabel* l : all<QLabel>({}))
            if (l->isVisible() && l->text() == shown) return true;
        return false;
    }
    QStringList toasts() { return toast_texts(r.app->root()); }

    // What a finger can reach: the layers over the page, topmost first, then
    // the page and the bottom bar; never a page or layer already replaced.
    QList<QWidget*> surfaces() {
        QList<QWidget*> out;
        Root& root = r.app->root();
        const QObjectList kids = root.children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            auto* w = qobject_cast<QWidget*>(*it);
            if (!w || !w->isVisible() || is_retired(w) || (page() && w->isAncestorOf(page())))
                continue;
            out << w;
        }
        if (page()) out << page();
        if (root.bar()) out << root.bar();
        return out;
    }
    // The widget named `name` a finger could look for now: shown, on the
    // current page or one of its layers (see surfaces()).
    template <class W = QWidget> W* shown(const QString& name) {
        for (QWidget* s : surfaces()) {
            if (s->objectName() == name && qobject_cast<W*>(s)) return qobject_cast<W*>(s);
            for (W* w : s->findChildren<W*>(name))
                if (w->isVisible() && !is_retired(w)) return w;
        }
        return nullptr;
    }
    // The `nth` shown button reading the translation of `key`.
    QAbstractButton* button(const QString& key, int nth = 0) {
        const QString label = i18n::T(key);
        for (QWidget* s : surfaces())
            for (QAbstractButton* b : s->findChildren<QAbstractButton*>())
                if (b->accessibleName() == label && b->isVisible() && !is_retired(b) && nth-- == 0)
                    return b;
        return nullptr;
    }
    // Presses `w` as a finger would, scrolling to it first; false (with a
    // warning naming it and what covers it) when no finger could.
    bool press(QWidget* w) { return tap(w); }
    bool press(const QString& name) {
        QCoreApplication::processEvents(); // what was just added to the page shows
        QWidget* w = shown(name);
        if (!w) qWarning("press: no %s shown on the page or its layers", qPrintable(name));
        return w && tap(w);
    }

    // Presses the shown widget `name` inside `in` (a card, a layer).
    bool press(QWidget* in, const QString& name) {
        QWidget* w = nullptr;
        for (QWidget* c : in ? in->findChildren<QWidget*>(name) : QList<QWidget*>())
            if (c->isVisible() && !is_retired(c)) w = w ? w : c;
        if (!w) qWarning("press: no %s shown in %s", qPrintable(name), qPrintable(name_of(in)));
        return w && tap(w);
    }
    // Puts `text` in the page's field `name`; false, naming it, when there is none.
    bool fill(const QString& name, const QString& text) {
        auto* field = find<QLineEdit>(name);
        if (!field) qWarning("fill: no field %s on the page", qPrintable(name));
        if (field) field->setText(text);
        return field;
    }
    // The text in the page's field `name` ("<no NAME>" when there is none).
    QString typed(const QString& name) {
        auto* field = find<QLineEdit>(name);
        return field ? field->text() : QStringLiteral("<no %1>").arg(name);
    }

    void write_file(const QString& name, const QByteArray& content) {
        QFile f(r.run.data_dir + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly)) f.write(content);
    }

    DevServer& server;
    AppRun r;
    QString email;
    QString token;
};

} // namespace zarnel::test
