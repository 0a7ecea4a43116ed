/*
 * Checks the translation layer: which language is chosen from the build settings and the member's
 * preference, how T and Tf look up and fill texts, and whether the table itself is consistent.
 * Bengali texts are the keys; English and Chinese are the columns. The current language is state
 * shared by the whole process, so init() returns to the base language before each test. A small
 * lexer, tested here as well, then reads the app's own sources and compares the Bengali literals
 * it finds with the table's keys.
 */
#include "i18n/lang.h"
#include "logic/format.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QSet>
#include <QTest>

using namespace zarnel;
using namespace zarnel::i18n;

namespace {

// The table and the literals here are UTF-8 bytes, so they are decoded as such before any
// comparison.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// ---- A small C++ lexer: just enough to pull every string literal out of a source file.

struct Literal {
    // The value the program would see, with escapes decoded, not the spelling in the source.
    QString text;
    // Line on which the literal begins, counted from 1; used to point at an untranslated text.
    int line = 0;
};

bool is_ident(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Serves both the \x escape and the search for digit separators, where the neighbours may be hex
// digits as in 0xFF'FF.
bool is_hex(QChar c) {
    return c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c);
}

void append_code_point(QByteArray& out, char32_t cp) {
    const char32_t one = cp;
    out += QString::fromUcs4(&one, 1).toUtf8();
}

// Decodes the escape starting after the backslash at s[i]; returns the index after it.
qsizetype decode_escape(const QString& s, qsizetype i, QByteArray& out) {
    // The source ends right after a backslash: nothing to decode, and the caller's own bounds
    // check stops its loop.
    if (i >= s.size()) return i;
    const QChar c = s[i];
    // The escapes that stand for one fixed character. \0 is absent because the octal branch below
    // handles it.
    static const QHash<QChar, char> simple{
        {QLatin1Char('n'), '\n'},  {QLatin1Char('t'), '\t'},  {QLatin1Char('r'), '\r'},
        {QLatin1Char('a'), '\a'},  {QLatin1Char('b'), '\b'},  {QLatin1Char('f'), '\f'},
        {QLatin1Char('v'), '\v'},  {QLatin1Char('\\'), '\\'}, {QLatin1Char('"'), '"'},
        {QLatin1Char('\''), '\''}, {QLatin1Char('?'), '?'}};
    if (simple.contains(c)) {
        out += simple.value(c);
        return i + 1;
    }
    if (c == QLatin1Char('u') || c == QLatin1Char('U')) {
        const qsizetype len = c == QLatin1Char('u') ? 4 : 8;
        append_code_point(out, char32_t(s.mid(i + 1, len).toUInt(nullptr, 16)));
        return i + 1 + len;
    }
    if (c == QLatin1Char('x')) {
        // \x has no fixed length, so it runs as long as hex digits follow. The result is added as
        // one raw byte: a Bengali letter written this way takes three escapes, which become a
        // character when the whole literal is decoded.
        qsizetype j = i + 1;
        while (j < s.size() && is_hex(s[j]))
            ++j;
        out += char(s.mid(i + 1, j - i - 1).toUInt(nullptr, 16));
        return j;
    }
    // At most three octal digits: \101 gives byte 65, the letter A, and a fourth digit would be
    // ordinary text.
    if (c >= QLatin1Char('0') && c <= QLatin1Char('7')) {
        qsizetype j = i;
        while (j < s.size() && j < i + 3 && s[j] >= QLatin1Char('0') && s[j] <= QLatin1Char('7'))
            ++j;
        out += char(s.mid(i, j - i).toUInt(nullptr, 8));
        return j;
    }
    // An escape not known here keeps its character and loses the backslash.
    out += QString(c).toUtf8();
    return i + 1;
}

// Walks the source once, from left to right. step() looks at the current position and hands over
// to a reader that moves i_ past a whole comment, string or character literal, so quotes inside
// one are not taken for the start of another.
class Lexer {
public:
    // Keeps a reference, not a copy: the source text must outlive the lexer.
    explicit Lexer(const QString& src) : s_(src) {}

    // The list is returned by value, so a loop over Lexer(source).literals() does not depend on
    // the temporary lexer staying alive.
    QList<Literal> literals() {
        while (i_ < s_.size())
            step();
        return found_;
    }

private:
    void step() {
        // Comments are tested before quotes, so quoted words inside them are not collected.
        if (starts(u"//")) return skip_until(u"\n");
        if (starts(u"/*")) return skip_until(u"*/");
        const QChar c = s_[i_];
        // The prefix of a raw string has already been passed as ordinary characters by the time
        // its quote is reached, so raw_prefix() looks backwards.
        if (c == QLatin1Char('"')) return raw_prefix() ? read_raw() : read_plain();
        if (c == QLatin1Char('\'')) return read_char();
        // Counts line ends in ordinary code; skip_until() and read_raw() add those inside the
        // stretches they jump over.
        if (c == QLatin1Char('\n')) ++line_;
        ++i_;
    }

    bool starts(QStringView what) const { return QStringView(s_).mid(i_).startsWith(what); }

    void skip_until(QStringView end) {
        // The search starts after the two opening characters, so the slash-star-slash sequence
        // does not close itself. With no end found, the rest of the source is skipped.
        const qsizetype at = s_.indexOf(end, i_ + 2);
        const qsizetype stop = at < 0 ? s_.size() : at + end.size();
        line_ += int(QStringView(s_).mid(i_, stop - i_).count(QLatin1Char('\n')));
        i_ = stop;
    }

    // R"..." possibly behind an encoding prefix (u8R, uR, UR, LR).
    bool raw_prefix() const {
        // The whole identifier before the quote is compared, not just its last letter: u8R is a
        // prefix, but a macro name that happens to end in R is not.
        if (i_ == 0 || s_[i_ - 1] != QLatin1Char('R')) return false;
        qsizetype start = i_ - 1;
        while (start > 0 && is_ident(s_[start - 1]))
            --start;
        const QString prefix = s_.mid(start, i_ - start);
        return QStringList{"R", "u8R", "uR", "UR", "LR"}.contains(prefix);
    }

    void read_raw() {
        const qsizetype open = s_.indexOf(QLatin1Char('('), i_);
        // In R"z(c)z" the delimiter is z, so the text ends at )z" and a plain quote inside it does
        // not close it.
        const QString delim = s_.mid(i_ + 1, open - i_ - 1);
        const QString close = QLatin1Char(')') + delim + QLatin1Char('"');
        const qsizetype end = s_.indexOf(close, open);
        const qsizetype stop = end < 0 ? s_.size() : end;
        const QString text = s_.mid(open + 1, stop - open - 1);
        // Recorded before the line ends inside the text are counted, so the line is the one where
        // the literal starts. Backslashes stay as they are, since raw strings have no escapes.
        found_.append({text, line_});
        line_ += int(text.count(QLatin1Char('\n')));
        i_ = end < 0 ? s_.size() : end + close.size();
    }

    // Collects bytes and decodes them once at the end, because one character may be spread over
    // several escapes. Adjacent literals, which the compiler would join, remain separate entries,
    // so a text of the app is matched against the keys piece by piece.
    void read_plain() {
        QByteArray bytes;
        qsizetype j = i_ + 1;
        while (j < s_.size() && s_[j] != QLatin1Char('"') && s_[j] != QLatin1Char('\n')) {
            if (s_[j] == QLatin1Char('\\')) {
                // The escape is consumed as a unit, so an escaped quote does not end the literal.
                j = decode_escape(s_, j + 1, bytes);
                continue;
            }
            bytes += QString(s_[j]).toUtf8();
            ++j;
        }
        found_.append({QString::fromUtf8(bytes), line_});
        i_ = j + 1;
    }

    // A character literal, or a digit separator as in 1'000.
    void read_char() {
        // Hex digits on both sides are not enough to call it a separator: in u8'a' the neighbours
        // are 8 and a, yet the word starts with a letter, so in_number() says no and it is read as
        // a character.
        if (i_ > 0 && is_hex(s_[i_ - 1]) && i_ + 1 < s_.size() && is_hex(s_[i_ + 1]) &&
            in_number()) {
            ++i_;
            return;
        }
        qsizetype j = i_ + 1;
        // A backslash takes the next character with it, so the escaped quote in '\'' does not end
        // the literal early.
        while (j < s_.size() && s_[j] != QLatin1Char('\'') && s_[j] != QLatin1Char('\n'))
            j += s_[j] == QLatin1Char('\\') ? 2 : 1;
        i_ = j + 1;
    }

    bool in_number() const {
        qsizetype start = i_;
        // Earlier separators are walked over too: at the second one in 1'000'000 the walk goes
        // back to the leading 1.
        while (start > 0 && (is_ident(s_[start - 1]) || s_[start - 1] == QLatin1Char('\'')))
            --start;
        return s_[start].isDigit();
    }

    const QString& s_;
    // Next position to read; raw_prefix() and in_number() look back from it without moving it.
    qsizetype i_ = 0;
    int line_ = 1;
    QList<Literal> found_;
};

// Tests for the Unicode block U+0980 to U+09FF, where a character is one UTF-16 unit. Bengali
// digits count as well, so a lone "১" needs a key too.
bool has_bengali(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() >= 0x0980 && c.unicode() <= 0x09FF) return true;
    return false;
}

// Joins both lists; a file that does not open adds nothing, which the caller notices by the size.
QStringList naughty_strings() {
    QStringList out;
    const QString dir = QStringLiteral(ZARNEL_TESTDATA_DIR "/blns/");
    QFile plain(dir + QStringLiteral("blns.json"));
    if (plain.open(QIODevice::ReadOnly))
        for (const QJsonValue& v : QJsonDocument::fromJson(plain.readAll()).array())
            out.append(v.toString());
    // The base64 list also holds byte strings that are not valid UTF-8.
    QFile encoded(dir + QStringLiteral("blns.base64.json"));
    // Bytes that are not valid UTF-8 turn into replacement characters when decoded, so the strings
    // tested are still valid QStrings.
    if (encoded.open(QIODevice::ReadOnly))
        for (const QJsonValue& v : QJsonDocument::fromJson(encoded.readAll()).array())
            out.append(QString::fromUtf8(QByteArray::fromBase64(v.toString().toLatin1())));
    return out;
}

qsizetype placeholders(const QString& s) {
    return s.count(QStringLiteral("%s"));
}

} // namespace

class TestI18n : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so a language set by one row
    // does not leak into the next.
    void init() { set_base(); }

    void build_rules();
    void rules_data();
    void rules();
    void apply_data();
    void apply();
    void set_base_restores_default();
    void locale_follows_language_data();
    void locale_follows_language();
    void names();
    void lookup_data();
    void lookup();
    void format_data();
    void format();

    void table_keys_unique();
    void keys_are_never_values();
    void columns_keep_placeholders_and_breaks();
    void given_rows_data();
    void given_rows();
    void doubled_space_pair();

    void scanner_data();
    void scanner();
    void shown_bengali_is_key();
    void naughty_strings_pass_through();
};

void TestI18n::build_rules() {
    QCOMPARE(base_lang(), QStringLiteral("zh"));
    QCOMPARE(lang_enabled(), (QStringList{"en", "zh"}));
    QCOMPARE(lang_default(), QStringLiteral("zh"));
    QCOMPARE(lang(), QStringLiteral("zh"));
    // The index is the place in the full order bn, en, zh, not among the enabled languages, where
    // zh would be 1.
    QCOMPARE(lang_i(), 2);
}

// base is the configured default if it is a known code, otherwise bn, whether or not it is
// enabled. deflt is the language really used: base when enabled, otherwise the first enabled one.
void TestI18n::rules_data() {
    QTest::addColumn<QString>("langs");
    QTest::addColumn<QString>("deflang");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("deflt");
    const QStringList all{"bn", "en", "zh"};
    QTest::newRow("this build") << "en,zh"
                                << "zh" << QStringList{"en", "zh"} << "zh"
                                << "zh";
    QTest::newRow("empty enables all") << ""
                                       << "zh" << all << "zh"
                                       << "zh";
    // A list with no known code left counts as an empty list and enables everything, so a build
    // cannot end up without a language.
    QTest::newRow("unknown enables all") << "xx"
                                         << "zh" << all << "zh"
                                         << "zh";
    QTest::newRow("case matters") << "EN,ZH"
                                  << "en" << all << "en"
                                  << "en";
    // The result follows the fixed order, not the order in which the setting names them.
    QTest::newRow("order of LANG_ORDER") << "zh,bn"
                                         << "zh" << QStringList{"bn", "zh"} << "zh"
                                         << "zh";
    // Base stays en because the code is known, but only bn and zh are enabled, so the first of
    // these, bn, is used.
    QTest::newRow("default not enabled") << "zh,bn"
                                         << "en" << QStringList{"bn", "zh"} << "en"
                                         << "bn";
    QTest::newRow("unknown default") << "en"
                                     << "xx" << QStringList{"en"} << "bn"
                                     << "en";
    QTest::newRow("empty default") << ""
                                   << "" << all << "bn"
                                   << "bn";
    // Parts of the build setting are trimmed and empty ones dropped. A member's preference is not
    // trimmed, as the padded row of apply_data shows.
    QTest::newRow("spaces and empty parts") << " en , ,zh,"
                                            << "zh" << QStringList{"en", "zh"} << "zh"
                                            << "zh";
    QTest::newRow("key language only") << "bn"
                                       << "zh" << QStringList{"bn"} << "zh"
                                       << "bn";
}

void TestI18n::rules() {
    QFETCH(QString, langs);
    QFETCH(QString, deflang);
    QFETCH(QStringList, enabled);
    QFETCH(QString, base);
    QFETCH(QString, deflt);
    QCOMPARE(parse_langs(langs), enabled);
    QCOMPARE(parse_base(deflang), base);
    QCOMPARE(pick_default(base, enabled), deflt);
    // An empty preference must lead to the default; the loop below then checks that an enabled
    // code is honoured even where it is not the default.
    const Choice none = choose_lang(QString(), langs, deflang);
    QCOMPARE(none.lang, deflt);
    QCOMPARE(none.lang_i, lang_index(deflt));
    for (const QString& code : enabled)
        QCOMPARE(choose_lang(code, langs, deflang).lang, code);
}

void TestI18n::apply_data() {
    QTest::addColumn<QString>("pref");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("index");
    QTest::newRow("no choice") << ""
                               << "zh" << 2;
    QTest::newRow("english") << "en"
                             << "en" << 1;
    QTest::newRow("chinese") << "zh"
                             << "zh" << 2;
    QTest::newRow("bengali not enabled") << "bn"
                                         << "zh" << 2;
    QTest::newRow("unknown") << "fr"
                             << "zh" << 2;
    QTest::newRow("wrong case") << "EN"
                                << "zh" << 2;
    QTest::newRow("padded") << " en"
                            << "zh" << 2;
}

void TestI18n::apply() {
    QFETCH(QString, pref);
    QFETCH(QString, code);
    QFETCH(int, index);
    // Starting from English shows that a refused preference moves to the default: a call that did
    // nothing would leave English, not Chinese.
    apply_lang(QStringLiteral("en"));
    apply_lang(pref);
    QCOMPARE(lang(), code);
    QCOMPARE(lang_i(), index);
}

void TestI18n::set_base_restores_default() {
    apply_lang(QStringLiteral("en"));
    QCOMPARE(T(u8("সফল")), QStringLiteral("Success"));
    set_base();
    QCOMPARE(lang(), QStringLiteral("zh"));
    QCOMPARE(T(u8("সফল")), u8("成功"));
}

// The application's locale is the language shown: a screen reader speaks
// every text in its voice.
void TestI18n::locale_follows_language_data() {
    // Differs from the language expected in each row, so the locale has to change for the row to
    // pass.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pref");
    QTest::addColumn<int>("language"); // QLocale::Language
    QTest::newRow("english chosen") << "zh"
                                    << "en" << int(QLocale::English);
    QTest::newRow("chinese chosen") << "en"
                                    << "zh" << int(QLocale::Chinese);
    QTest::newRow("no choice: the default") << "en"
                                            << "" << int(QLocale::Chinese);
    QTest::newRow("a language not offered") << "en"
                                            << "fr" << int(QLocale::Chinese);
}

void TestI18n::locale_follows_language() {
    QFETCH(QString, before);
    QFETCH(QString, pref);
    QFETCH(int, language);
    apply_lang(before);
    apply_lang(pref);
    QCOMPARE(int(QLocale().language()), language);
    // set_base() must move the locale as well, not only the language used for lookups.
    apply_lang(QStringLiteral("en"));
    set_base();
    QCOMPARE(QLocale().language(), QLocale::Chinese);
}

void TestI18n::names() {
    QCOMPARE(native_name(QStringLiteral("bn")), u8("বাংলা"));
    QCOMPARE(native_name(QStringLiteral("en")), QStringLiteral("English"));
    QCOMPARE(native_name(QStringLiteral("zh")), u8("中文"));
    // An unknown code serves as its own name, while its index is -1.
    QCOMPARE(native_name(QStringLiteral("fr")), QStringLiteral("fr"));
    QCOMPARE(lang_index(QStringLiteral("fr")), -1);
}

// T returns its input unchanged when it is not a key, so server messages, numbers and texts
// already translated can go through it.
void TestI18n::lookup_data() {
    QTest::addColumn<QString>("pref");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("default chinese") << "" << u8("সফল") << u8("成功");
    QTest::newRow("english") << "en" << u8("সফল") << "Success";
    // Bengali is not enabled in this build, so the preference falls back to Chinese.
    QTest::newRow("bengali falls back") << "bn" << u8("বাতিল") << u8("已取消");
    QTest::newRow("server message") << "en"
                                    << "Invalid PIN"
                                    << "Invalid PIN";
    QTest::newRow("bengali non-key") << "en" << u8("অজানা বার্তা") << u8("অজানা বার্তা");
    QTest::newRow("number") << "zh"
                            << "12.50"
                            << "12.50";
    QTest::newRow("empty") << "en"
                           << ""
                           << "";
    QTest::newRow("already english") << "en"
                                     << "Try again"
                                     << "Try again";
    QTest::newRow("english in chinese") << "zh"
                                        << "Try again"
                                        << "Try again";
    QTest::newRow("already chinese") << "en" << u8("成功") << u8("成功");
    // Keys match exactly, spaces included: with its trailing space this text is a key, without it
    // the next row gets it back untouched.
    QTest::newRow("key with trailing space") << "zh" << u8("লেভেল ") << u8("等级 ");
    QTest::newRow("key minus its space") << "en" << u8("লেভেল") << u8("লেভেল");
    QTest::newRow("line break") << "en" << u8("নিরাপদ লেনদেন,\nদ্রুত আয়")
                                << "Safe transactions,\nfast earnings";
    QTest::newRow("embedded quotes") << "en"
                                     << u8("অ্যাপে \"Enter a setup key\" বেছে কীটি দিন, অথবা "
                                           "উপরের বাটনে চাপ দিলে অ্যাপ নিজেই কী যোগ করে নেবে।")
                                     << "In the app choose \"Enter a setup key\" and paste the "
                                        "key, or tap the button above and the app adds it for "
                                        "you.";
    QTest::newRow("network failure")
        << "en" << u8("নেটওয়ার্ক সমস্যা, আবার চেষ্টা করুন") << "Network problem, please try again";
}

void TestI18n::lookup() {
    QFETCH(QString, pref);
    QFETCH(QString, in);
    QFETCH(QString, out);
    apply_lang(pref);
    QCOMPARE(T(in), out);
}

// Tf translates the pattern first and then fills each %s from left to right. Missing arguments
// leave their %s standing and extra ones are ignored.
void TestI18n::format_data() {
    QTest::addColumn<QString>("pref");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("out");
    const QString invited = u8("%s আপনাকে আমন্ত্রণ জানিয়েছেন");
    const QString buy = u8("%s কিনুন");
    const QString orders = u8("অর্ডার %s / %s");
    QTest::newRow("invited en") << "en" << invited << QStringList{"Rahim"} << "Invited by Rahim";
    QTest::newRow("invited zh") << "zh" << invited << QStringList{"Rahim"} << u8("邀请人：Rahim");
    QTest::newRow("two in order") << "en" << u8("নতুন ভার্সন: %s · আপনার ভার্সন: %s")
                                  << QStringList{"1.0.28", "1.0.27"}
                                  << u8("New version: 1.0.28 · Your version: 1.0.27");
    // A translation may move the words around the placeholders, but the arguments keep their
    // order.
    QTest::newRow("words move, order stays")
        << "zh" << u8("%s-এ যোগ দিন! আমার আমন্ত্রণ কোড: %s") << QStringList{"Zarnel", "AB12"}
        << u8("快来加入 Zarnel！我的邀请码：AB12");
    QTest::newRow("line break")
        << "en"
        << u8("%s-এ যোগ দিন! এই লিংক থেকে অ্যাপ ডাউনলোড করুন, আমন্ত্রণ কোড (%s) নিজে থেকেই বসে "
              "যাবে:\n%s")
        << QStringList{"Zarnel", "AB12", "https://x/r/AB12"}
        << "Join Zarnel! Download the app from this link and my invite code (AB12) will be "
           "filled in for you:\nhttps://x/r/AB12";
    QTest::newRow("placeholder in argument") << "en" << buy << QStringList{"%s"} << "Buy %s";
    // Replacing the first %s again and again would put 7 into the argument just inserted and give
    // "Orders 7 / %s".
    QTest::newRow("argument not substituted again")
        << "en" << orders << QStringList{"%s", "7"} << "Orders %s / 7";
    // Filling by QString::arg could take these arguments for its own markers.
    QTest::newRow("numbered marker in argument")
        << "en" << orders << QStringList{"%1", "%2"} << "Orders %1 / %2";
    QTest::newRow("too few arguments") << "en" << orders << QStringList{"3"} << "Orders 3 / %s";
    QTest::newRow("too many arguments") << "en" << buy << QStringList{"a", "b"} << "Buy a";
    QTest::newRow("no arguments") << "en" << buy << QStringList{} << "Buy %s";
    QTest::newRow("non-key pattern") << "en"
                                     << "%s + %s" << QStringList{"1", "2"} << "1 + 2";
    QTest::newRow("empty argument") << "en" << buy << QStringList{""} << "Buy ";
    QTest::newRow("empty key") << "en"
                               << "" << QStringList{"a"} << "";
}

void TestI18n::format() {
    QFETCH(QString, pref);
    QFETCH(QString, key);
    QFETCH(QStringList, args);
    QFETCH(QString, out);
    apply_lang(pref);
    QCOMPARE(Tf(key, args), out);
}

void TestI18n::table_keys_unique() {
    // Duplicates are gathered first, so one failure names them all.
    QStringList duplicates;
    QSet<QString> seen;
    for (const Entry& e : entries()) {
        const QString key = QString::fromUtf8(e.key);
        if (seen.contains(key)) duplicates.append(key);
        seen.insert(key);
    }
    QVERIFY2(duplicates.isEmpty(), qPrintable(duplicates.join(QLatin1Char('|'))));
    // The 325 texts of the screens, and 11 names only screen readers say.
    QCOMPARE(qsizetype(entries().size()), 336);
    // The lookup table holds a key once, so a repeated row would make it smaller than the list of
    // entries.
    QCOMPARE(D().size(), qsizetype(entries().size()));
}

// If a translation were itself a key, passing a shown text through T a second time would change it
// again.
void TestI18n::keys_are_never_values() {
    QSet<QString> values;
    for (const Pair& p : D())
        values << p.en << p.zh;
    for (auto it = D().cbegin(); it != D().cend(); ++it)
        QVERIFY2(!values.contains(it.key()), qPrintable(it.key()));
}

void TestI18n::columns_keep_placeholders_and_breaks() {
    for (auto it = D().cbegin(); it != D().cend(); ++it) {
        const QString& key = it.key();
        // An empty column would show the member a blank text.
        QVERIFY2(!it->en.isEmpty() && !it->zh.isEmpty(), qPrintable(key));
        // Tf fills by position, so a translation with fewer placeholders would drop an argument
        // and one with more would show a bare %s. Only their number is compared, not the sense of
        // their order.
        QVERIFY2(placeholders(it->en) == placeholders(key), qPrintable(key));
        QVERIFY2(placeholders(it->zh) == placeholders(key), qPrintable(key));
        const qsizetype breaks = key.count(QLatin1Char('\n'));
        QVERIFY2(it->en.count(QLatin1Char('\n')) == breaks, qPrintable(key));
        QVERIFY2(it->zh.count(QLatin1Char('\n')) == breaks, qPrintable(key));
    }
}

void TestI18n::given_rows_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("zh");
    // Key, English, Chinese. These wordings are fixed exactly, so changing one in the table means
    // changing it here.
    const char* rows[][3] = {
        {"%s কিনুন", "Buy %s", "购买 %s"},
        {"%s আপনাকে আমন্ত্রণ জানিয়েছেন", "Invited by %s", "邀请人：%s"},
        {"এই ঠিকানায় ঠিক $%s পাঠান", "Send exactly $%s to this address", "请向此地址准确发送 $%s"},
        {"বাকি %s দিন", "%s days left", "剩余 %s 天"},
        {"মোট $%s কেনা সম্পন্ন করলে একজন রেফার সক্রিয় ধরা হয়।",
         "A referral counts as active after completing $%s of buys.",
         "推荐用户累计完成 $%s 的购买后视为活跃。"},
        {"নতুন ভার্সন: %s · আপনার ভার্সন: %s", "New version: %s · Your version: %s",
         "新版本：%s · 您的版本：%s"},
        {"%s-এ যোগ দিন! আমার আমন্ত্রণ কোড: %s", "Join %s! My invite code: %s",
         "快来加入 %s！我的邀请码：%s"},
        {"নিরাপদ লেনদেন,\nদ্রুত আয়", "Safe transactions,\nfast earnings", "安全交易，\n快速赚钱"},
        {"বিকাশ", "bKash", "bKash"},
        {"নগদ", "Nagad", "Nagad"},
        {"টেলিগ্রাম", "Telegram", "Telegram"},
        {"ইউআইডি %s", "UID %s", "UID %s"},
        {"%s / %s টি", "%s / %s", "%s / %s"},
        {"১", "1", "1"},
        {"২", "2", "2"},
        {"সফল", "Success", "成功"},
        {"অ্যাডমিন যাচাই", "Admin review", "管理员审核"},
        {"যাচাই চলছে", "Verifying", "验证中"},
        {"অপেক্ষমান", "Pending", "待处理"},
        {"প্রক্রিয়াধীন", "Processing", "处理中"},
        {"বাতিল", "Cancelled", "已取消"},
        {"ব্যর্থ", "Failed", "失败"},
        {"টাস্ক আয়", "Task income", "任务收入"},
        {"রেফার কমিশন", "Referral commission", "推荐佣金"},
        {"বিক্রি", "Sell", "出售"},
        {"সমন্বয়", "Adjustment", "调整"},
    };
    // Rows are named after the English text. It goes in as an argument to "%s", since the text may
    // itself contain a percent sign, and its line breaks become spaces to keep the name on one
    // line.
    for (const auto& row : rows)
        QTest::addRow("%s", QByteArray(row[1]).replace('\n', ' ').constData())
            << u8(row[0]) << u8(row[1]) << u8(row[2]);
}

void TestI18n::given_rows() {
    QFETCH(QString, key);
    QFETCH(QString, en);
    QFETCH(QString, zh);
    // Checked first because value() returns an empty pair for a missing key, which would hide the
    // real cause.
    QVERIFY(D().contains(key));
    QCOMPARE(D().value(key).en, en);
    QCOMPARE(D().value(key).zh, zh);
}

// Two keys that differ by one space. Tidying the spaces in either would merge them, so both must
// exist and each translation keeps its own spacing.
void TestI18n::doubled_space_pair() {
    const QString single = u8("মোট পাবেন $%s");
    const QString doubled = u8("মোট পাবেন  $%s");
    QVERIFY(D().contains(single) && D().contains(doubled));
    QCOMPARE(D().value(single).en, QStringLiteral("You will get $%s"));
    QCOMPARE(D().value(doubled).en, QStringLiteral("You will get  $%s"));
    const QString two = QStringLiteral("  ");
    QVERIFY(!D().value(single).zh.contains(two));
    QVERIFY(D().value(doubled).zh.contains(two));
}

void TestI18n::scanner_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("plain") << R"(f("a", "b");)" << QStringList{"a", "b"};
    QTest::newRow("escapes") << R"(x = "l1\nl2 \"q\" \\ \t";)" << QStringList{"l1\nl2 \"q\" \\ \t"};
    QTest::newRow("unicode escape") << R"("\u0986")" << QStringList{u8("আ")};
    QTest::newRow("comments skipped") << "// \"no\"\n/* \"no\" */ \"yes\"" << QStringList{"yes"};
    QTest::newRow("quote as character") << R"(c = '"'; s = "x";)" << QStringList{"x"};
    QTest::newRow("escaped quote character") << R"(c = '\''; s = "x";)" << QStringList{"x"};
    QTest::newRow("digit separator") << R"(n = 1'000'000; s = "x"; c = 'y';)" << QStringList{"x"};
    // The backslash and n in the first raw string stay two characters, and the second shows an
    // encoding prefix with a delimiter.
    QTest::newRow("raw string") << "R\"(a \"b\" \\n)\" u8R\"z(c)z\" \"d\""
                                << QStringList{"a \"b\" \\n", "c", "d"};
    QTest::newRow("prefixes") << R"(u"a" QStringLiteral("b"))" << QStringList{"a", "b"};
    QTest::newRow("bengali") << u8("QStringLiteral(\"সফল\")") << QStringList{u8("সফল")};
}

// Compares texts and their order; line numbers are not covered here.
void TestI18n::scanner() {
    QFETCH(QString, source);
    QFETCH(QStringList, texts);
    QStringList got;
    for (const Literal& l : Lexer(source).literals())
        got.append(l.text);
    QCOMPARE(got, texts);
}

// Every Bengali text written in the app is a key, so it is never shown untranslated.
// The languages' own names are the one exception: they are shown as they are.
void TestI18n::shown_bengali_is_key() {
    const QString root = QStringLiteral(ZARNEL_SOURCE_DIR "/app");
    // The table is left out: its keys would match themselves and prove nothing.
    const QString table = root + QStringLiteral("/i18n/table.cpp");
    const QList<QString> native = LANG_NAMES().values();
    QStringList missing;
    // Counts the Bengali literals met, so that a wrong path or a lexer that finds nothing fails
    // below instead of passing.
    int bengali = 0;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == table) continue;
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QString source = QString::fromUtf8(file.readAll());
        for (const Literal& l : Lexer(source).literals()) {
            if (!has_bengali(l.text)) continue;
            ++bengali;
            // The match is on the whole decoded text, so a stray space or a different line break
            // is reported as missing too.
            if (!D().contains(l.text) && !native.contains(l.text))
                missing.append(QStringLiteral("%1:%2: \"%3\"")
                                   .arg(path.mid(root.size() + 1))
                                   .arg(l.line)
                                   .arg(QString(l.text).replace(QLatin1Char('\n'), "\\n")));
        }
    }
    QVERIFY(bengali > 0);
    // All misses are listed together with file and line, so one run shows everything left to add.
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

void TestI18n::naughty_strings_pass_through() {
    const QStringList corpus = naughty_strings();
    // Fails when the corpus files were not read, which would otherwise leave the loops nothing to
    // test.
    QVERIFY(corpus.size() > 500);
    const QString buy = u8("%s কিনুন");
    const QString orders = u8("অর্ডার %s / %s");
    for (const QString& lang_pref : {QStringLiteral("en"), QStringLiteral("zh")}) {
        apply_lang(lang_pref);
        const QString buy_t = T(buy);
        for (const QString& s : corpus) {
            // A corpus string that happens to be a key would rightly be translated, so it is
            // exempt from the next check.
            const bool key = D().contains(s);
            if (!key) QCOMPARE(T(s), s);
            // The string serves as pattern and argument at once; with no placeholder in it,
            // nothing may be inserted.
            if (!s.contains(QStringLiteral("%s"))) QCOMPARE(Tf(s, {s}), T(s));
            // replace() does not search the text it has just inserted, so a string containing %s
            // gives the expected single pass.
            QCOMPARE(Tf(buy, {s}), QString(buy_t).replace(QStringLiteral("%s"), s));
            const QString two = Tf(orders, {s, s});
            // Both arguments are the same string, so replacing all placeholders at once gives the
            // right expected text.
            QCOMPARE(two, T(orders).replace(QStringLiteral("%s"), s));
            const QString masked = mask_email(s);
            QVERIFY(s.contains(QLatin1Char('@')) || masked == s);
        }
    }
}

QTEST_GUILESS_MAIN(TestI18n)
#include "test_i18n.moc"
