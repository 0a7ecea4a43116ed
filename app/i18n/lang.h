#pragma once
// Translation of the screens' Bengali texts and the choice of display language.
// Screens name only the Bengali key; T and Tf give it in the current language.
// The current language is read and changed on the interface thread only.
#include <QHash>
#include <QString>
#include <QStringList>
#include <span>

#ifndef ZARNEL_LANGS
#define ZARNEL_LANGS "en,zh"
#endif
#ifndef ZARNEL_DEFLANG
#define ZARNEL_DEFLANG "zh"
#endif

namespace zarnel::i18n {

// One row of the table as written in the source: Bengali key, English, Chinese (UTF-8).
struct Entry {
    const char* key;
    const char* en;
    const char* zh;
};

struct Pair {
    QString en;
    QString zh;
};

// All rows, in the order the table lists them.
std::span<const Entry> entries();
// Key to its English and Chinese text.
const QHash<QString, Pair>& D();

// Build settings: the default language and the enabled ones, comma-separated.
inline constexpr char DEFLANG[] = ZARNEL_DEFLANG;
inline constexpr char LANGS[] = ZARNEL_LANGS;

// Known codes; a code's position is its column: 0 the key language, 1 English, 2 Chinese.
const QStringList& LANG_ORDER();
// Code to the language's name written in that language.
const QHash<QString, QString>& LANG_NAMES();

// Position of code in LANG_ORDER, -1 when unknown.
int lang_index(const QString& code);
// The native name, or the code itself when it has none.
QString native_name(const QString& code);

// Pure forms of the build rules, so other settings can be tried without rebuilding.
QString parse_base(const QString& deflang);
QStringList parse_langs(const QString& langs);
QString pick_default(const QString& base, const QStringList& enabled);

struct Choice {
    QString lang;
    int lang_i = 0;
};
// The language a stored preference leads to under the given build rules.
Choice choose_lang(const QString& lang_pref, const QString& langs, const QString& deflang);

// The same rules applied to this build's LANGS and DEFLANG.
QString base_lang();
QStringList lang_enabled();
QString lang_default();

// Makes lang_pref (or the default when it is not enabled) the current language.
void apply_lang(const QString& lang_pref);
// Makes the build's default language current; used before the settings are read.
void set_base();
QString lang();
int lang_i();

// The text in the current language; non-keys and the empty text come back unchanged.
QString T(const QString& s);
// T(key) with each "%s" replaced in turn by the next argument, inserted verbatim.
QString Tf(const QString& key, const QStringList& args);

} // namespace zarnel::i18n
