// The network a launch and a page visit cost: the real app against the local
// server with the demo member, every request it sends counted at its request
// holder (the server actions and the pictures), with the bytes of the body
// sent and of the answer received, and set against what the app is meant to
// ask for then: each launch kind and each page's own requests, and the
// follow-ups a launch starts (live notices, push registration, the
// announcement's receipt), which may come with it. A request of no such list
// is named as one nothing asks for. Prints figures; not a test. Offscreen; the
// token is kept in memory, the clock is the manual one, so no later poll falls
// into a visit.
#include "demo_member.h"
#include "logic/net.h"
#include "shell/navigator.h"
#include "support/app_run.h"
#include "support/open_page.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <cstdio>
#include <memory>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// One request the app sent: the action (or "GET " and the path of a picture), the bytes of
// the body it sent and of the answer's body.
struct Sent {
    QString what;
    qint64 up = 0;
    qint64 down = 0;
};

// Everything the app's request holder finished, from the moment it is watched.
class Meter : public QObject {
public:
    explicit Meter(QNetworkAccessManager& nam) {
        connect(&nam, &QNetworkAccessManager::finished, this, [this](QNetworkReply* r) {
            const QUrl url = r->request().url();
            // A connection opened ahead of the first request sends no request of its own.
            if (url.scheme().startsWith(QLatin1String("preconnect"))) {
                ++connections_ahead;
                return;
            }
            const QString action = QUrlQuery(url).queryItemValue(QStringLiteral("a"));
            bool known = false;
            const qint64 down = r->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
            sent.append({action.isEmpty() ? QStringLiteral("GET ") + url.path() : action,
                         r->request().header(QNetworkRequest::ContentLengthHeader).toLongLong(),
                         known ? down : r->size()});
        });
    }
    QList<Sent> take() { return std::exchange(sent, {}); }
    int connections_ahead = 0;

private:
    QList<Sent> sent;
};

// What a launch or a page is meant to ask, and what may come with it.
struct Expected {
    QStringList asks;      // each of these, once
    QStringList may = {};  // these, at most once each
    bool pictures = false; // remote pictures (banners, the member's picture, avatars)
};

const QStringList kFollowUps{QStringLiteral("notif_new"), QStringLiteral("push_reg"),
                             QStringLiteral("announce_seen")};

struct Result {
    QString name;
    QList<Sent> sent;
    QStringList extra;   // sent, but asked for by nothing
    QStringList missing; // asked for, but not sent
};

Result judge(const QString& name, const QList<Sent>& sent, const Expected& e) {
    Result r{name, sent, {}, {}};
    QStringList left = e.asks;
    QStringList may = e.may;
    for (const Sent& s : sent) {
        if (left.removeOne(s.what) || may.removeOne(s.what)) continue;
        if (e.pictures && s.what.startsWith(QLatin1String("GET "))) continue;
        r.extra << s.what;
    }
    r.missing = left;
    return r;
}

void print(const Result& r) {
    qint64 up = 0, down = 0;
    QStringList items;
    for (const Sent& s : r.sent) {
        up += s.up;
        down += s.down;
        items << QStringLiteral("%1 (%2/%3 B)").arg(s.what).arg(s.up).arg(s.down);
    }
    std::printf("  %-34s %2lld requests  %6lld B up  %7lld B down   %s\n", qPrintable(r.name),
                qlonglong(r.sent.size()), qlonglong(up), qlonglong(down),
                items.isEmpty() ? "none" : qPrintable(items.join(QStringLiteral(", "))));
    if (!r.extra.isEmpty())
        std::printf("  %-34s   asked for by nothing: %s\n", "", qPrintable(r.extra.join(u',')));
    if (!r.missing.isEmpty())
        std::printf("  %-34s   expected but not sent: %s\n", "", qPrintable(r.missing.join(u',')));
}

// A launch in a data directory of its own, measured from the start until it rests and
// nothing is on the wire.
struct LaunchKind {
    QString name;
    bool signed_in;
    bool cached; // the public configuration from an earlier run
    Expected expected;
    // The data directory of an earlier launch, copied whole (its settings, its
    // configuration and the pictures it cached); none: a fresh one.
    const QTemporaryDir* after = nullptr;
};

void copy_files(const QString& from, const QString& to) {
    const QDir src(from);
    for (const QString& name : src.entryList(QDir::Files))
        QFile::copy(src.filePath(name), QDir(to).filePath(name));
}

std::unique_ptr<AppRun> launched(DevServer& server, const LaunchKind& l, const QString& token,
                                 const QByteArray& pub_json, QList<Sent>& sent) {
    auto run = std::make_unique<AppRun>(server);
    if (l.signed_in) {
        run->memory.value = token;
        run->write_file(QStringLiteral("s.cfg"), member_cfg());
    }
    if (l.cached) run->write_file(QStringLiteral("pub.json"), pub_json);
    if (l.after) copy_files(l.after->path(), run->dir.path());
    run->start();
    Meter meter(run->app->net().nam());
    run->rested();
    wait_real([&] { return run->app->net().in_flight() == 0; });
    QTest::qWait(200); // pictures asked for by the page come in
    wait_real([&] { return run->app->net().in_flight() == 0; });
    sent = meter.take();
    if (meter.connections_ahead > 0)
        std::printf("  (%s: the connection to the service opened ahead of its first request)\n",
                    qPrintable(l.name));
    return run;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    DevServer server;
    if (!server.start(true, true)) {
        std::fprintf(stderr, "the local server did not start\n");
        return 1;
    }
    const QString token = bench::demo_token(server);
    if (token.isEmpty()) return 1;

    std::printf("Network: requests and body bytes (sent/received) per launch and per page visit, "
                "the demo member, against what each is meant to ask for:\n\nLaunches:\n");
    QByteArray pub_json;
    const QList<LaunchKind> launches{
        {QStringLiteral("signed out, nothing cached"),
         false,
         false,
         {{QStringLiteral("pub")}, {QStringLiteral("ref_claim")}}},
        {QStringLiteral("signed out, configuration cached"),
         false,
         true,
         {{QStringLiteral("pub")}, {QStringLiteral("ref_claim")}}},
        {QStringLiteral("signed in, configuration cached"),
         true,
         true,
         {{QStringLiteral("me"), QStringLiteral("ledger"), QStringLiteral("missions")},
          kFollowUps,
          true}},
        {QStringLiteral("signed in, nothing cached"),
         true,
         false,
         {{QStringLiteral("pub"), QStringLiteral("me"), QStringLiteral("ledger"),
           QStringLiteral("missions")},
          kFollowUps,
          true}},
    };
    int extra = 0;
    std::unique_ptr<AppRun> member;
    for (const LaunchKind& l : launches) {
        QList<Sent> sent;
        auto run = launched(server, l, token, pub_json, sent);
        if (pub_json.isEmpty()) {
            QFile f(run->dir.filePath(QStringLiteral("pub.json")));
            if (f.open(QIODevice::ReadOnly)) pub_json = f.readAll();
        }
        const Result r = judge(l.name, sent, l.expected);
        extra += int(r.extra.size());
        print(r);
        if (l.signed_in && l.cached) member = std::move(run);
    }
    if (!member) return 1;
    {
        // The member's usual launch: the one before left its settings, the
        // configuration and the pictures of home behind.
        const LaunchKind again{
            QStringLiteral("signed in, second launch"),
            true,
            false,
            {{QStringLiteral("me"), QStringLiteral("ledger"), QStringLiteral("missions")},
             kFollowUps},
            &member->dir};
        QList<Sent> sent;
        auto run = launched(server, again, token, pub_json, sent);
        const Result r = judge(again.name, sent, again.expected);
        extra += int(r.extra.size());
        print(r);
    }

    // Every page of the signed-in member, each visited from the last.
    struct Visit {
        QString route;
        QJsonValue arg;
        Expected expected;
        QString label = {};
    };
    const QJsonArray mine = server.api(QStringLiteral("tasks"), {{QStringLiteral("_t"), token}})
                                .value(QStringLiteral("mine"))
                                .toArray();
    const QJsonArray tickets =
        server.api(QStringLiteral("tickets"), {{QStringLiteral("_t"), token}})
            .value(QStringLiteral("tickets"))
            .toArray();
    const auto asks = [](const char* a) { return Expected{{QString::fromLatin1(a)}}; };
    const Expected nothing{{}};
    const Expected pictures{{}, {}, true};
    QList<Visit> visits{
        {"home", {}, {{"ledger", "missions"}, {}, true}},
        {"orders", {}, asks("orders")},
        {"orders", 1, asks("orders"), QStringLiteral("orders (sell tab)")},
        {"team", {}, asks("team")},
        {"members", {}, asks("team_list")},
        {"bizcard", {}, nothing},
        {"referrer", {}, nothing},
        {"missions", {}, asks("missions")},
        {"profile", {}, pictures},
        {"avatar", {}, pictures},
        {"buy", {}, asks("tasks")},
        {"wallets", {}, nothing},
        {"addw", {}, nothing},
        {"ledger", {}, asks("ledger")},
        {"notifs", {}, asks("notifs")},
        {"pin", {}, nothing},
        {"pass", {}, nothing},
        {"phone", {}, nothing},
        {"tg", {}, nothing},
        {"totp", {}, nothing},
        {"devices", {}, nothing}, // the administrator block only for an administrator
        {"freeze", {}, nothing},
        {"lang", {}, nothing},
        {"support", {}, nothing},
        {"tickets", {}, asks("tickets")},
        {"tnew", {}, nothing},
        {"faq", {}, nothing},
        {"articles", {}, nothing},
    };
    if (!mine.isEmpty())
        visits.append({"task", mine.first(), nothing, QStringLiteral("task (order in progress)")});
    if (!tickets.isEmpty())
        visits.append({"tv", tickets.first().toObject().value(QStringLiteral("id")),
                       asks("ticket_view"), QStringLiteral("tv (a complaint's thread)")});
    std::printf("\nPage visits (signed in):\n");
    Meter meter(member->app->net().nam());
    for (const Visit& v : visits) {
        meter.take();
        open_page(member->app->nav(), v.route, v.arg);
        wait_real([&] { return member->app->net().in_flight() == 0; });
        QTest::qWait(100);
        wait_real([&] { return member->app->net().in_flight() == 0; });
        const Result r = judge(v.label.isEmpty() ? v.route : v.label, meter.take(), v.expected);
        extra += int(r.extra.size());
        print(r);
    }
    std::printf("\ntarget: no request that nothing asks for: %s (%d)\n",
                extra == 0 ? "met" : "MISSED", extra);
    return 0;
}
