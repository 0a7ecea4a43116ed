#pragma once
// The server actions of the referral team: the overview (`team`), the member
// list (`team_list`) and naming one's referrer (`set_referrer`); and the
// referral link with the share links that carry it.
#include "logic/lazy_records.h"
#include "logic/protocol.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace zarnel {
class Net;
}

namespace zarnel::proto {

// Referrals that count as active; every figure defaults to 0.
struct ActiveReferrals {
    qint64 total = 0;
    qint64 l1 = 0;
    qint64 l2 = 0;
    double min = 0; // dollars of completed buys after which a referral counts
};

struct TeamReply {
    Outcome outcome;
    // Every field the overview cannot do without was in the reply. A failed
    // call (the failure record) carries none of them.
    bool complete = false;
    double total = 0; // commission earned, in the platform coin
    qint64 l1 = 0;
    qint64 l2 = 0;
    QString invite;
    QString link;                          // empty when the server sent none
    std::optional<ActiveReferrals> active; // none unless the reply holds an object
    qint64 today_orders = 0;
    double today = 0;
    qint64 yesterday_orders = 0;
    double yesterday = 0;
    qint64 orders = 0;
    QString rate_l1; // percent, as the server wrote it
    QString rate_l2;

    qint64 members() const { return l1 + l2; }
};
TeamReply read_team(const QJsonObject& reply);
QCoro::Task<TeamReply> team(Net& net);

// One member of the referral team.
struct TeamMember {
    QString name; // `name`, else `email`, else empty
    QString uid;
    qint64 level = 0;
    double joined = 0;                // Unix seconds
    std::optional<double> commission; // none when absent or null
    std::optional<qint64> orders;     // likewise
    std::optional<double> bought;     // likewise: no progress line
    bool active = false;              // only the JSON value true counts

    static TeamMember of(const QJsonObject& m);
    // The first character of the name, upper-cased; "#" for no name.
    QString initial() const;
};

// A failed call reads as an empty list.
struct TeamListReply {
    Outcome outcome;
    LazyRecords<TeamMember> members;
    double min_active = 0;
    bool show_active = false;

    // Dollars of buys each member's progress is measured against; 0: none.
    double goal() const { return show_active ? min_active : 0; }
};
TeamListReply read_team_list(const QJsonObject& reply);
QCoro::Task<TeamListReply> team_list(Net& net);

// `code` as typed; white space around it is not sent.
QJsonObject set_referrer_fields(const QString& code);
QCoro::Task<Outcome> set_referrer(Net& net, QString code);

// ---------------------------------------------------------------- links

// `site_url` (without a trailing slash) + "/r/" + `code`.
QString ref_link_of(const QString& site_url, const QString& code);
// `link` without the "https://" or "http://" it starts with, for display only.
QString short_link(const QString& link);
// The UTF-8 bytes of `text` with every byte but ASCII letters, digits and
// "-", "_", ".", "~" written as "%XX" (upper-case hex), as RFC 3986 asks.
QByteArray percent_encode(const QString& text);
// Telegram's share page for `link` with `text` under it.
QByteArray telegram_share(const QString& link, const QString& text);
// WhatsApp's share page for `text` (which carries the link itself).
QByteArray whatsapp_share(const QString& text);

} // namespace zarnel::proto
