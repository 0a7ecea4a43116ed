/*
 * Keeps the session token, the member's records and the settings in memory, and writes all but the
 * member and the figures through to storage. Token changes go through set_token to save_cfg;
 * sign_in and sign_out also move the generation and emit session_changed, which renew_token does
 * not. apply_me splits a reply and hands its configuration to set_pub, whose pub.json
 * load_brand_cache can read back in a later run.
 */
#include "logic/session.h"

#include "i18n/lang.h"
#include "logic/json.h"
#include "platform/token_store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <algorithm>

namespace zarnel {

Session::Session(const RunConfig& run, TokenStore& store, QObject* parent)
    : QObject(parent), run_(run), store_(store) {
    // The files saved here later need the directory to exist, as QSaveFile does not create it.
    QDir().mkpath(run_.data_dir);
}

QString Session::file(const QString& name) const {
    return QDir(run_.data_dir).filePath(name);
}

// Let this finish before calling save_cfg: until then `st` holds defaults and token_ is empty, and
// both would replace what is stored. A legacy `t` wins over the key store's token, and the save
// that follows drops it from s.cfg, because write_settings rewrites the file without that key.
QCoro::Task<> Session::load() {
    token_ = co_await store_.read();
    const LoadedSettings loaded = read_settings(file(QStringLiteral("s.cfg")));
    st = loaded.s;
    if (!loaded.legacy_token.isEmpty()) {
        token_ = loaded.legacy_token;
        save_cfg();
    }
}

void Session::save_cfg() {
    write_settings(file(QStringLiteral("s.cfg")), st);
    store_.write(token_);
}

void Session::set_token(const QString& t) {
    token_ = t;
    save_cfg();
}

void Session::sign_in(const QString& token) {
    // Moves on before the signal, so slots already see the new generation.
    ++generation_;
    set_token(token);
    emit session_changed();
}

void Session::sign_out() {
    ++generation_;
    set_token(QString());
    emit session_changed();
}

void Session::renew_token(const QString& token) {
    set_token(token);
}

bool Session::apply_me(const QJsonObject& reply, quint64 asked) {
    // With requests 1 and 2 out and 2 answered first, me_applied_ is 2 and the late 1 is refused.
    // An `asked` of 0 skips the check and leaves the mark as it was.
    if (asked != 0 && asked < me_applied_) return false;
    me_applied_ = std::max(me_applied_, asked);
    me_ = json::rec(reply, QStringLiteral("user"));
    stats_ = json::rec(reply, QStringLiteral("stats"));
    set_pub(json::rec(reply, QStringLiteral("cfg")));
    // Copied after set_pub, so that it includes a `lang` carried over there.
    cfg_ = pubc_;
    snd_pub_ = json::flag(cfg_, QStringLiteral("sounds"), true);
    return true;
}

void Session::set_unread(qint64 unread) {
    me_.insert(QStringLiteral("unread"), unread);
}

void Session::set_pub(const QJsonValue& value) {
    if (!value.isObject()) return;
    QJsonObject c = value.toObject();
    const QString lang_key = QStringLiteral("lang");
    // A record without `lang` keeps the previous one instead of losing it.
    if (!c.contains(lang_key) && pubc_.contains(lang_key))
        c.insert(lang_key, pubc_.value(lang_key));
    pubc_ = c;
    brand_ = json::rec(c, QStringLiteral("brand"));
    // A failed write keeps the last configuration on disk; this one stays in memory.
    replace_file(file(QStringLiteral("pub.json")), QJsonDocument(c).toJson(QJsonDocument::Compact));
    i18n::apply_lang(st.lang_pref);
    emit pub_applied();
}

void Session::load_brand_cache() {
    QFile f(file(QStringLiteral("pub.json")));
    if (!f.open(QIODevice::ReadOnly)) return;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject()) return;
    pubc_ = doc.object();
    brand_ = json::rec(pubc_, QStringLiteral("brand"));
}

void Session::delete_update_leftover() {
    QFile::remove(file(UPDATE_PACKAGE));
}

double Session::signup_bonus() const {
    return json::num(pubc_, QStringLiteral("signup_bonus"));
}

QString Session::appname() const {
    const QJsonValue v = brand_.value(QStringLiteral("app_name"));
    return v.isString() && !v.toString().isEmpty() ? v.toString() : BUILTIN_APP_NAME;
}

QString Session::full_url(const QString& u) const {
    return u.startsWith(QLatin1String("http")) ? u : run_.site_url + u;
}

} // namespace zarnel
