#pragma once
// Typed views of the session records (logic/session.h), read defensively: a
// missing field or a wrong JSON type gives the field's default.
#include "logic/lazy_records.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

namespace zarnel {

// A payout wallet of the member.
struct Wallet {
    QJsonValue id; // sent back as received; compared as text
    QString type;  // payment-method key
    QString name;
    QString address;

    static Wallet of(const QJsonObject& w);
    QString id_text() const;
};

// The member (`me`).
struct Member {
    QString email;
    QJsonValue id;
    double balance = 0;
    QString avatar;
    QString avatar_id; // as text, a number included
    bool pin_set = false;
    QString phone;
    QString telegram;
    bool totp = false;
    QString referrer;
    QString invite;
    QString link; // empty when the server sent none
    QList<Wallet> wallets;
    QString default_wallet; // a wallet id as text; "" for none
    qint64 unread = 0;
    bool is_admin = false;

    static Member of(const QJsonObject& me);
    // The part of the e-mail before "@", the name shown for the member.
    QString display_name() const;
    // The first character of that name, upper-cased: what stands for a missing picture.
    QString initial() const;
};

// The member's wallets (`me` `wallets`), each read as it is asked for: a page
// shows the few on screen, and reading them all first would cost it as many
// as the member has. Entries that are not records are left out.
struct WalletList {
    QString default_id; // `default_wallet` as text; "" for none

    static WalletList of(const QJsonObject& me);
    qsizetype size() const { return list_.size(); }
    bool isEmpty() const { return list_.isEmpty(); }
    // The wallet at `i` (0 <= i < size()), read now.
    Wallet at(qsizetype i) const { return list_.at(i); }

private:
    proto::LazyRecords<Wallet> list_; // shares the record, not a copy of it
};

// One profile picture the member may choose (`cfg` `avatars`).
struct AvatarChoice {
    QString id;  // compared as text with the member's `avatar_id`
    QString url; // a full address or a path on the site; may be empty

    static AvatarChoice of(const QJsonObject& a);
};

// The member's configuration (`cfg`), the fields the screens read.
struct MemberConfig {
    // `opt`: which optional security rows the profile shows.
    struct Options {
        bool phone = true;
        bool telegram = true;
        bool totp = true;
    };

    QString coin;
    QString notice;
    QJsonObject wallet_types; // key → true for the types that may be added
    bool sounds = true;
    Options opt;
    bool articles = false; // `articles` is a non-empty list
    // In list order, read as they are asked for; entries that are not records are left out.
    proto::LazyRecords<AvatarChoice> avatars;
    // `faq` (`q`, `a`) and `articles` (`title`, `body`), the same way.
    proto::LazyRecords<proto::Record> faq_items;
    proto::LazyRecords<proto::Record> article_items;
    QString support;      // the live-support link; "" for none
    QString support_text; // the text of the customer-service page

    static MemberConfig of(const QJsonObject& cfg);
};

// Today's figures (`stats`).
struct TodayStats {
    qint64 today_orders = 0;
    double today_profit = 0;

    static TodayStats of(const QJsonObject& stats);
};

// One item of the home carousel.
struct Banner {
    QString img;
    QString title;
    QString sub;
    QString link;
};

// Branding (`brand`), the fields the screens read.
struct Brand {
    QString rate_text = QStringLiteral("$1");
    QList<Banner> banners; // empty: the built-in banner stays

    static Brand of(const QJsonObject& brand);
};

// A forced-update announcement, which any reply may carry.
struct UpdateNotice {
    QString version; // the new version, shown beside the app's own
    QString url;     // the download page

    static UpdateNotice of(const QJsonObject& update);
};

} // namespace zarnel
