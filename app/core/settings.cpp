#include "core/settings.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace zarnel {

namespace {

// Values are written as JSON scalars (true, 12, "text"), so any text,
// line breaks and "=" included, reads back exactly. A bare word that is no
// JSON scalar is taken as text.
QJsonValue parse_value(const QByteArray& raw) {
    const QJsonDocument doc = QJsonDocument::fromJson("[" + raw + "]");
    const QJsonArray a = doc.array();
    return a.size() == 1 ? a.first() : QJsonValue(QString::fromUtf8(raw));
}

QByteArray text_value(const QString& s) {
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

void read_key(LoadedSettings& out, const QByteArray& key, const QJsonValue& v) {
    Settings& s = out.s;
    if (key == "snd" && v.isBool())
        s.snd_user = v.toBool();
    else if (key == "intro_seen" && v.isDouble())
        s.intro_seen = qint64(v.toDouble());
    else if (key == "lang" && v.isString())
        s.lang_pref = v.toString();
    else if (key == "ref" && v.isString())
        s.ref_code = v.toString();
    else if (key == "ref_by" && v.isString())
        s.ref_by = v.toString();
    else if (key == "ref_done" && v.isBool())
        s.ref_done = v.toBool();
    else if (key == "t" && v.isString())
        out.legacy_token = v.toString();
}

} // namespace

LoadedSettings read_settings(const QString& path) {
    LoadedSettings out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return out;
    bool in_a = false;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine(1 << 16).trimmed();
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        if (line.startsWith('[')) {
            in_a = line == "[a]";
            continue;
        }
        const int eq = line.indexOf('=');
        if (!in_a || eq <= 0) continue;
        read_key(out, line.left(eq).trimmed(), parse_value(line.mid(eq + 1).trimmed()));
    }
    return out;
}

bool write_settings(const QString& path, const Settings& s) {
    QByteArray body = "[a]\n";
    body += "snd=" + QByteArray(s.snd_user ? "true" : "false") + "\n";
    body += "intro_seen=" + QByteArray::number(s.intro_seen) + "\n";
    body += "lang=" + text_value(s.lang_pref) + "\n";
    body += "ref=" + text_value(s.ref_code) + "\n";
    body += "ref_by=" + text_value(s.ref_by) + "\n";
    body += "ref_done=" + QByteArray(s.ref_done ? "true" : "false") + "\n";
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(body);
    return f.commit();
}

} // namespace zarnel
