#pragma once
// The settings file s.cfg: one section "a" with typed values, replaced whole
// on every save.
#include <QString>

namespace zarnel {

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

// Missing or unreadable file: every default.
LoadedSettings read_settings(const QString& path);
// Writes all six keys atomically; returns false when the file could not be replaced.
bool write_settings(const QString& path, const Settings& s);

} // namespace zarnel
