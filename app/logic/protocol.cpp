/*
 * Holds the table of actions with their time-outs and busy texts, and reads the parts of a reply
 * that are not tied to one action: outcome, session token and identifiers. Lookup by name goes
 * through a hash built from the table on first use. The readers are pure functions of the reply
 * and turn missing or mistyped values into defaults.
 */
#include "logic/protocol.h"

#include "logic/json.h"

#include <QHash>

namespace zarnel::proto {

namespace {

// Used only for names that have no row; every row states its own time-out.
constexpr double DEFAULT_TIMEOUT_S = 25.0;

// name, time-out, busy message
constexpr Action kActions[] = {
    {"me", 25, nullptr},
    {"pub", 8, nullptr},
    {"logout", 25, nullptr},
    {"push_unreg", 25, nullptr},
    {"login", 25, "লগইন হচ্ছে..."},
    {"register", 25, "অ্যাকাউন্ট তৈরি হচ্ছে..."},
    {"avatar_set", 25, nullptr},
    {"profile_update", 25, "সেভ হচ্ছে..."},
    {"set_pin", 25, "পিন সেট হচ্ছে..."},
    {"change_password", 25, "পাসওয়ার্ড বদলানো হচ্ছে..."},
    {"account_freeze", 25, "অপেক্ষা করুন..."},
    {"totp_setup", 25, "গোপন কী তৈরি হচ্ছে..."},
    {"totp_enable", 25, "কোড যাচাই করা হচ্ছে..."},
    {"totp_disable", 25, "কোড যাচাই করা হচ্ছে..."},
    {"admin_devices", 25, nullptr},
    {"logout_all", 25, "অপেক্ষা করুন..."},
    {"ledger", 25, nullptr},
    {"tasks", 25, nullptr},
    {"task_take", 25, "অর্ডার নেওয়া হচ্ছে..."},
    {"task_status", 25, nullptr},
    {"task_confirm", 25, "ব্লকচেইনে যাচাই করা হচ্ছে..."},
    {"task_cancel", 25, "অপেক্ষা করুন..."},
    {"orders", 25, nullptr},
    {"wallet_add", 25, "ওয়ালেট সেভ হচ্ছে..."},
    {"wallet_del", 25, "মোছা হচ্ছে..."},
    {"wallet_default", 25, "অপেক্ষা করুন..."},
    {"team", 25, nullptr},
    {"team_list", 25, nullptr},
    {"ref_claim", 8, nullptr},
    {"set_referrer", 25, "সেট হচ্ছে..."},
    {"missions", 25, nullptr},
    {"mission_claim", 25, "রিওয়ার্ড যোগ হচ্ছে..."},
    {"tickets", 25, nullptr},
    {"ticket_create", 25, "পাঠানো হচ্ছে..."},
    {"ticket_view", 25, nullptr},
    {"ticket_reply", 25, "পাঠানো হচ্ছে..."},
    {"notifs", 25, nullptr},
    {"announce_seen", 10, nullptr},
    {"notif_new", 12, nullptr},
    {"push_reg", 10, nullptr},
};

// The values point into kActions, which lives as long as the program, so they never dangle. Names
// must be unique: a later row with the same name would replace the earlier one here, while
// actions() would still list both.
const QHash<QString, const Action*>& by_name() {
    static const QHash<QString, const Action*> index = [] {
        QHash<QString, const Action*> h;
        for (const Action& a : kActions)
            h.insert(QString::fromLatin1(a.name), &a);
        return h;
    }();
    return index;
}

} // namespace

std::span<const Action> actions() {
    return kActions;
}

Action action(const QString& name) {
    // Returns a copy of the row. The fallback below has an empty name, which tells it apart from a
    // real row.
    if (const Action* a = by_name().value(name, nullptr)) return *a;
    return {"", DEFAULT_TIMEOUT_S, nullptr};
}

// A missing `ok` counts as failure. The kind comes from the exact error text alone, whatever `ok`
// says; other texts keep ReplyError::Other and are left for error_text().
Outcome Outcome::of(const QJsonObject& reply) {
    Outcome o;
    o.ok = json::flag(reply, QStringLiteral("ok"), false);
    o.error = json::str(reply, QStringLiteral("error"));
    if (o.error == QLatin1String("auth"))
        o.kind = ReplyError::Auth;
    else if (o.error == QLatin1String("2fa"))
        o.kind = ReplyError::TwoFactor;
    // Notes only that an update record is present; its fields are read elsewhere, by
    // UpdateNotice::of.
    o.update = json::has_rec(reply, QStringLiteral("update"));
    return o;
}

QString Outcome::error_text() const {
    return error.isEmpty() ? QStringLiteral("Error") : error;
}

QString token_of(const QJsonObject& reply) {
    const QString t = json::str(reply, QStringLiteral("token"));
    // An overlong token is dropped whole, since a shortened one would be a different token: 4096
    // UTF-16 units pass, 4097 give "".
    return t.size() > MAX_TOKEN_CHARS ? QString() : t;
}

QJsonValue id_value(const QJsonValue& v) {
    if (v.isString()) return v;
    // The value itself is returned, not its text, so a number goes back to the server as a number.
    // Booleans, null, arrays and objects fall through to the empty text.
    if (v.isDouble() && !json::id_text(v).isEmpty() && std::isfinite(v.toDouble())) return v;
    return QString();
}

} // namespace zarnel::proto
