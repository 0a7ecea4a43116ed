#include "i18n/lang.h"

#include <QLocale>

namespace zarnel::i18n {

namespace {

constexpr QStringView PLACEHOLDER = u"%s";

struct LangState {
    QString lang;
    int lang_i = 0;
};

LangState& state() {
    // Holds the build's default from the first use, so text built before set_base
    // is already in the default language.
    static LangState s{base_lang(), lang_index(base_lang())};
    return s;
}

} // namespace

const QStringList& LANG_ORDER() {
    static const QStringList order{QStringLiteral("bn"), QStringLiteral("en"),
                                   QStringLiteral("zh")};
    return order;
}

const QHash<QString, QString>& LANG_NAMES() {
    static const QHash<QString, QString> names{
        {QStringLiteral("bn"), QStringLiteral("বাংলা")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("zh"), QStringLiteral("中文")},
    };
    return names;
}

int lang_index(const QString& code) {
    return int(LANG_ORDER().indexOf(code));
}

QString native_name(const QString& code) {
    return LANG_NAMES().value(code, code);
}

QString parse_base(const QString& deflang) {
    return lang_index(deflang) >= 0 ? deflang : LANG_ORDER().front();
}

QStringList parse_langs(const QString& langs) {
    QStringList parts = langs.split(QLatin1Char(','));
    for (QString& part : parts)
        part = part.trimmed();
    QStringList enabled;
    for (const QString& code : LANG_ORDER())
        if (parts.contains(code)) enabled.append(code);
    return enabled.isEmpty() ? LANG_ORDER() : enabled;
}

QString pick_default(const QString& base, const QStringList& enabled) {
    if (enabled.contains(base) || enabled.isEmpty()) return base;
    return enabled.front();
}

Choice choose_lang(const QString& lang_pref, const QString& langs, const QString& deflang) {
    const QString base = parse_base(deflang);
    const QStringList enabled = parse_langs(langs);
    Choice c;
    c.lang = enabled.contains(lang_pref) ? lang_pref : pick_default(base, enabled);
    c.lang_i = lang_index(c.lang);
    if (c.lang_i < 0) {
        c.lang = base;
        c.lang_i = lang_index(base);
    }
    return c;
}

QString base_lang() {
    return parse_base(QString::fromUtf8(DEFLANG));
}

QStringList lang_enabled() {
    return parse_langs(QString::fromUtf8(LANGS));
}

QString lang_default() {
    return pick_default(base_lang(), lang_enabled());
}

namespace {

// The application's locale follows the language it shows: screen readers
// speak every text in the voice of that language.
void follow_locale(const QString& code) {
    if (QLocale().name().section(QLatin1Char('_'), 0, 0) != code)
        QLocale::setDefault(QLocale(code));
}

} // namespace

void apply_lang(const QString& lang_pref) {
    const Choice c = choose_lang(lang_pref, QString::fromUtf8(LANGS), QString::fromUtf8(DEFLANG));
    state().lang = c.lang;
    state().lang_i = c.lang_i;
    follow_locale(c.lang);
}

void set_base() {
    state().lang = base_lang();
    state().lang_i = lang_index(state().lang);
    follow_locale(state().lang);
}

QString lang() {
    return state().lang;
}

int lang_i() {
    return state().lang_i;
}

QString T(const QString& s) {
    const int column = state().lang_i;
    if (column <= 0 || s.isEmpty()) return s;
    const auto it = D().constFind(s);
    if (it == D().cend()) return s;
    return column == 1 ? it->en : it->zh;
}

QString Tf(const QString& key, const QStringList& args) {
    const QString pattern = T(key);
    QString out;
    qsizetype from = 0;
    for (const QString& arg : args) {
        const qsizetype at = pattern.indexOf(PLACEHOLDER, from);
        if (at < 0) break;
        out += QStringView(pattern).mid(from, at - from);
        out += arg;
        from = at + PLACEHOLDER.size();
    }
    out += QStringView(pattern).mid(from);
    return out;
}

} // namespace zarnel::i18n
