#pragma once
// The app's INI-style files (one section each, typed values, replaced whole
// on every save) and the settings file s.cfg, section "a".
#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace zarnel {

// Key → value of one section. Values are JSON scalars.
using IniSection = QHash<QByteArray, QJsonValue>;

// Replaces the file at `path` with `body` as one step: a reader, or a run that
// ends at any moment, finds the old file or the new one whole. False (and the
// old file kept) when the new one could not be written, as on a full disk.
bool replace_file(const QString& path, const QByteArray& body);

// nullopt when the file cannot be read; keys of other sections are ignored.
std::optional<IniSection> read_ini_section(const QString& path, const QByteArray& section);
// Writes `keys` of `values` in that order, atomically; false when the file could not be replaced.
bool write_ini_section(const QString& path, const QByteArray& section, const QByteArrayList& keys,
                       const IniSection& values);

struct Settings {
    bool snd_user = true;
    qint64 intro_seen = 0;
    QString lang_pref;
    QString ref_code;
    QString ref_by;
    bool ref_done = false;
};

struct LoadedSettings {
    Settings s;
    QString legacy_token; // `t`, from files written before the key store held it
};

// Missing or unreadable file: every default. A stored value a field cannot
// hold (intro_seen below 0 or past 2^53) reads as that field's default.
LoadedSettings read_settings(const QString& path);
// Writes all six keys atomically; returns false when the file could not be replaced.
bool write_settings(const QString& path, const Settings& s);

} // namespace zarnel
