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

    QJsonObject me;    // the member (`user` of `me`)
    QJsonObject cfg;   // the member's configuration
    QJsonObject stats; // today's figures
    QJsonObject pubc;  // the public configuration; the member's `cfg` once signed in
    QJsonObject brand; // `brand` of `pubc`
    QString token;     // empty when signed out
    Settings st;       // mirrored s.cfg
    bool snd_pub = true;

    const RunConfig& run() const { return run_; }
    QString file(const QString& name) const;

    // Start-up: the token from the key store, then s.cfg (moving a legacy `t`).
    QCoro::Task<> load();
    void save_cfg();
    void save_token(const QString& t);
    void apply_me(const QJsonObject& reply);
    void set_pub(const QJsonValue& c);
    void load_brand_cache();
    void delete_update_leftover();
    // The records read into typed views.
    Member member() const { return Member::of(me); }
    MemberConfig config() const { return MemberConfig::of(cfg); }
    TodayStats today() const { return TodayStats::of(stats); }
    Brand branding() const { return Brand::of(brand); }
    // The sign-up bonus in dollars, 0 for none.
    double signup_bonus() const;

    QString appname() const;
    QString full_url(const QString& u) const;

signals:
    // A configuration record became current (the language may have changed).
    void pub_applied();

private:
    RunConfig run_;
    TokenStore& store_;
};

} // namespace zarnel
