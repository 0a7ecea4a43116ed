#include "logic/session.h"

#include "i18n/lang.h"
#include "logic/json.h"
#include "platform/token_store.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace zarnel {

Session::Session(const RunConfig& run, TokenStore& store, QObject* parent)
    : QObject(parent), run_(run), store_(store) {
    QDir().mkpath(run_.data_dir);
}

QString Session::file(const QString& name) const {
    return QDir(run_.data_dir).filePath(name);
}

QCoro::Task<> Session::load() {
    token = co_await store_.read();
    const LoadedSettings loaded = read_settings(file(QStringLiteral("s.cfg")));
    st = loaded.s;
    if (!loaded.legacy_token.isEmpty()) {
        token = loaded.legacy_token;
        save_cfg();
    }
}

void Session::save_cfg() {
    write_settings(file(QStringLiteral("s.cfg")), st);
    store_.write(token);
}

void Session::save_token(const QString& t) {
    token = t;
    save_cfg();
}

void Session::apply_me(const QJsonObject& reply) {
    me = json::rec(reply, QStringLiteral("user"));
    stats = json::rec(reply, QStringLiteral("stats"));
    set_pub(json::rec(reply, QStringLiteral("cfg")));
    cfg = pubc;
    snd_pub = json::flag(cfg, QStringLiteral("sounds"), true);
}

void Session::set_pub(const QJsonValue& value) {
    if (!value.isObject()) return;
    QJsonObject c = value.toObject();
    const QString lang_key = QStringLiteral("lang");
    if (!c.contains(lang_key) && pubc.contains(lang_key)) c.insert(lang_key, pubc.value(lang_key));
    pubc = c;
    brand = json::rec(c, QStringLiteral("brand"));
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
    pubc = doc.object();
    brand = json::rec(pubc, QStringLiteral("brand"));
}

void Session::delete_update_leftover() {
    QFile::remove(file(UPDATE_PACKAGE));
}

double Session::signup_bonus() const {
    return json::num(pubc, QStringLiteral("signup_bonus"));
}

QString Session::appname() const {
    const QJsonValue v = brand.value(QStringLiteral("app_name"));
    return v.isString() && !v.toString().isEmpty() ? v.toString() : BUILTIN_APP_NAME;
}

QString Session::full_url(const QString& u) const {
    return u.startsWith(QLatin1String("http")) ? u : run_.site_url + u;
}

} // namespace zarnel
