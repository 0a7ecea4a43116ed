#pragma once
// The member's records as the server sent them, the session token and the
// stored settings, with the files that keep them between runs.
#include "logic/records.h"
#include "logic/run_config.h"
#include "logic/settings.h"

#include <QJsonObject>
#include <QObject>
#include <qcoro/qcorotask.h>

namespace zarnel {

class TokenStore;

inline const QString BUILTIN_APP_NAME = QStringLiteral("Zarnel");
inline const QString UPDATE_PACKAGE = QStringLiteral("zarnel_update.apk");

class Session : public QObject {
    Q_OBJECT
public:
    Session(const RunConfig& run, TokenStore& store, QObject* parent = nullptr);

    // ---------------------------------------------------------------- the session
    // Which session this is. It moves on at every sign-in, sign-out (an "auth"
    // answer's included), account freeze and refused launch check, so a flow
    // that began in one can tell, after a wait, that it has ended.
    quint64 generation() const { return generation_; }
    // A member is signed in: a session token is held.
    bool signed_in() const { return !token_.isEmpty(); }
    // The token as the request envelope carries it (`_t`); empty signed out.
    // Only the server client writes it into requests.
    const QString& envelope_token() const { return token_; }
    // Whether `sent` (a request's `_t`) is the token held now.
    bool holds_token(const QString& sent) const { return signed_in() && token_ == sent; }
    // A new session begins with `token` (a sign-in, a registration); the
    // token is stored at once.
    void sign_in(const QString& token);
    // The session ends (sign-out, an account freeze, a refused launch check):
    // the token is forgotten, here and in the key store. The records keep
    // their last values until the next `me` or `pub` replaces them.
    void sign_out();
    // The same session goes on with a new token (the other devices' sessions
    // ended); stored at once.
    void renew_token(const QString& token);

    // ---------------------------------------------------------------- the records
    // As the server sent them, read-only; screens read the typed views below.
    const QJsonObject& me() const { return me_; }       // the member (`user` of `me`)
    const QJsonObject& cfg() const { return cfg_; }     // the member's configuration
    const QJsonObject& stats() const { return stats_; } // today's figures
    // The public configuration; the member's `cfg` once signed in.
    const QJsonObject& pubc() const { return pubc_; }
    const QJsonObject& brand() const { return brand_; } // `brand` of `pubc`
    // The operator's sound switch (`cfg` `sounds`), true until a `me` says.
    bool snd_pub() const { return snd_pub_; }

    // The records read into typed views.
    Member member() const { return Member::of(me_); }
    // Read once for each `me`: a page asks for it for every row it builds.
    const MemberConfig& config() const { return config_; }
    TodayStats today() const { return TodayStats::of(stats_); }
    Brand branding() const { return Brand::of(brand_); }
    // The member's wallets, each read as it is asked for (a long list costs
    // the page what it shows), and the default one.
    WalletList wallets() const { return WalletList::of(me_); }
    // The sign-up bonus in dollars, 0 for none.
    double signup_bonus() const;

    // A `me` is about to be asked: its place among the others.
    quint64 ask_me() { return ++me_asked_; }
    // Every successful `me`: the member, the configuration and the figures,
    // whole. Answers overtake each other: one asked (`asked`, from `ask_me`)
    // before an answer already applied is older than what is shown and
    // changes nothing (false). Without `asked` it is applied as it is.
    bool apply_me(const QJsonObject& reply, quint64 asked = 0);
    // A configuration record becomes current (anything else changes nothing).
    void set_pub(const QJsonValue& c);
    // The live-notice poll's unread count, and the inbox that was seen.
    void set_unread(qint64 unread);
    void clear_unread() { set_unread(0); }

    // ---------------------------------------------------------------- settings and files
    Settings st; // mirrored s.cfg

    const RunConfig& run() const { return run_; }
    QString file(const QString& name) const;

    // Start-up: the token from the key store, then s.cfg (moving a legacy `t`).
    QCoro::Task<> load();
    // Writes the settings and the token.
    void save_cfg();
    void load_brand_cache();
    void delete_update_leftover();

    QString appname() const;
    QString full_url(const QString& u) const;

signals:
    // A configuration record became current (the language may have changed).
    void pub_applied();
    // A session began or ended: the generation moved on.
    void session_changed();

private:
    void set_token(const QString& t);

    RunConfig run_;
    TokenStore& store_;
    QJsonObject me_;
    QJsonObject cfg_;
    MemberConfig config_; // cfg_ read
    QJsonObject stats_;
    QJsonObject pubc_;
    QJsonObject brand_;
    QString token_; // empty when signed out
    bool snd_pub_ = true;
    quint64 generation_ = 0;
    quint64 me_asked_ = 0;   // `me` requests asked so far
    quint64 me_applied_ = 0; // the latest asked of those applied
};

} // namespace zarnel
