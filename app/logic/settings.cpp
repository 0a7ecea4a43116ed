#include "logic/settings.h"

#include "logic/json.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace zarnel {

namespace {

// Whole numbers that survive the double a JSON number is: up to 2^53.
constexpr qint64 LARGEST_EXACT = qint64(1) << 53;

// Values are written as JSON scalars (true, 12, "text"), so any text,
// line breaks and "=" included, reads back exactly. A bare word that is no
// JSON scalar is taken as text.
QJsonValue parse_value(const QByteArray& raw) {
    const QJsonDocument doc = QJsonDocument::fromJson("[" + raw + "]");
    const QJsonArray a = doc.array();
    return a.size() == 1 ? a.first() : QJsonValue(QString::fromUtf8(raw));
}

QByteArray write_value(const QJsonValue& v) {
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// Whole lines, however long: a line cut at some length would turn the rest of
// a long value into a line of its own, which could read as another key.
std::optional<QByteArrayList> read_lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll().split('\n');
}

} // namespace

bool replace_file(const QString& path, const QByteArray& body) {
    QSaveFile f(path);
    // Unbuffered, so that a failed write is seen here: a buffered one fails
    // only inside commit(), which then still puts the short file in place.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    // A short write (the disk filled up midway) reports no error of its own.
    if (f.write(body) != body.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

std::optional<IniSection> read_ini_section(const QString& path, const QByteArray& section) {
    const std::optional<QByteArrayList> lines = read_lines(path);
    if (!lines) return std::nullopt;
    IniSection out;
    bool inside = false;
    for (const QByteArray& raw : *lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            inside = line == "[" + section + "]";
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (inside && eq > 0)
            out.insert(line.left(eq).trimmed(), parse_value(line.mid(eq + 1).trimmed()));
    }
    return out;
}

bool write_ini_section(const QString& path, const QByteArray& section, const QByteArrayList& keys,
                       const IniSection& values) {
    QByteArray body = "[" + section + "]\n";
    for (const QByteArray& k : keys)
        body += k + "=" + write_value(values.value(k)) + "\n";
    return replace_file(path, body);
}

LoadedSettings read_settings(const QString& path) {
    LoadedSettings out;
    const std::optional<IniSection> sec = read_ini_section(path, "a");
    if (!sec) return out;
    Settings& s = out.s;
    const auto text = [&](const char* k, QString& into) {
        if (const QJsonValue v = sec->value(k); v.isString()) into = v.toString();
    };
    const auto flag = [&](const char* k, bool& into) {
        if (const QJsonValue v = sec->value(k); v.isBool()) into = v.toBool();
    };
    flag("snd", s.snd_user);
    if (const QJsonValue v = sec->value("intro_seen"); v.isDouble())
        s.intro_seen = json::whole_in(v.toDouble(), 0, LARGEST_EXACT).value_or(s.intro_seen);
    text("lang", s.lang_pref);
    text("ref", s.ref_code);
    text("ref_by", s.ref_by);
    flag("ref_done", s.ref_done);
    text("t", out.legacy_token);
    return out;
}

bool write_settings(const QString& path, const Settings& s) {
    const IniSection values{{"snd", s.snd_user},   {"intro_seen", double(s.intro_seen)},
                            {"lang", s.lang_pref}, {"ref", s.ref_code},
                            {"ref_by", s.ref_by},  {"ref_done", s.ref_done}};
    return write_ini_section(path, "a", {"snd", "intro_seen", "lang", "ref", "ref_by", "ref_done"},
                             values);
}

} // namespace zarnel
