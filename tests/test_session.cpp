// Settings file, cached configuration and the session records.
#include "i18n/lang.h"
#include "logic/clock.h"
#include "logic/nav.h"
#include "logic/run_config.h"
#include "logic/session.h"
#include "logic/settings.h"
#include "platform/token_store.h"
#include "support/await.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace zarnel;
using zarnel::test::await_sync;

namespace {

// Points a session at a test's own directory, so its files (s.cfg, pub.json, nav.cfg) land where
// the test can read or plant them by name. The API address is port 1 of the local machine, and the
// site address has no closing slash, which full_url_and_appname relies on.
RunConfig config_in(const QTemporaryDir& dir) {
    return RunConfig{QStringLiteral("https://127.0.0.1:1/api/"),
                     QStringLiteral("https://site.test"),
                     dir.path(),
                     {}};
}

// A file that cannot be opened reads as empty, so a caller cannot tell a missing file from an
// empty one by this alone.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes are on disk when this returns, because the QFile closes as it goes out of scope; a
// session made afterwards sees the whole file. A failed QVERIFY marks the test as failed but
// leaves only this helper, not the test that called it.
void write_file(const QString& path, const QByteArray& body) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(body);
}

// A section that is missing gives an empty list, the same as a section without keys. Sorting makes
// the comparison independent of the order in which the section hands out its keys, so expected
// lists must be written in alphabetical order.
QStringList sorted_keys(const QString& path, const QByteArray& section) {
    QStringList keys;
    for (const QByteArray& k : read_ini_section(path, section).value_or(IniSection()).keys())
        keys << QString::fromUtf8(k);
    keys.sort();
    return keys;
}

// Adds whole pieces until the text is long enough, then cuts it to exactly `length` UTF-16 units:
// "word " to 12 grows to 15 and is cut to "word word wo". The piece must not be empty, or the loop
// would never end.
QString repeated(const QString& piece, qsizetype length) {
    QString out;
    while (out.size() < length)
        out += piece;
    return out.left(length);
}

} // namespace

// Tests that need a session build their own directory and token store, so what one leaves on disk
// cannot reach another. A function whose name ends in _data fills the table for the test of the
// same name, which then runs once for each row.
class TestSession : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each row of a table, so a row
    // does not depend on the language state that an earlier one left.
    void init() { i18n::set_base(); }

    // The directory is empty, so neither the settings file nor the cached configuration exists:
    // loading must cope with both missing and leave the defaults.
    void first_run_has_defaults() {
        QTemporaryDir dir;
        MemoryTokenStore store;
        Session s(config_in(dir), store);
        await_sync(s.load());
        s.load_brand_cache();
        QVERIFY(s.pubc().isEmpty());
        QVERIFY(!s.signed_in());
        QCOMPARE(s.st.snd_user, true);
        QCOMPARE(s.st.intro_seen, 0);
        QCOMPARE(s.st.lang_pref, QString());
        QCOMPARE(s.st.ref_done, false);
    }

    // Beyond the plain and empty texts, the rows use characters that mean something in a file of
    // sections and keys: an equals sign, a line break, a bracketed name, quotes, a backslash and a
    // leading semicolon.
    void settings_round_trip_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("ABC123");
        QTest::newRow("empty") << QString();
        QTest::newRow("line break and equals") << QStringLiteral("a=b\n[a]\nc");
        QTest::newRow("quotes and backslash") << QStringLiteral("say \"hi\" \\ there");
        QTest::newRow("bengali") << QStringLiteral("রহিম ভাই");
        QTest::newRow("semicolon start") << QStringLiteral("; not a comment");
    }
    void settings_round_trip() {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.cfg"));
        // The switches, the number and the language all differ from the defaults that
        // first_run_has_defaults checks, so a field that was not written or not read back would
        // show. The same text goes into both referral fields.
        Settings in{false, 42, QStringLiteral("en"), text, text, true};
        QVERIFY(write_settings(path, in));
        const LoadedSettings out = read_settings(path);
        QCOMPARE(out.s.snd_user, false);
        QCOMPARE(out.s.intro_seen, 42);
        QCOMPARE(out.s.lang_pref, QStringLiteral("en"));
        QCOMPARE(out.s.ref_code, text);
        QCOMPARE(out.s.ref_by, text);
        QCOMPARE(out.s.ref_done, true);
        // The legacy token is what a `t` key in the file would yield. Freshly written settings
        // have no such key, so there must be nothing to move to the token store.
        QVERIFY(out.legacy_token.isEmpty());
    }

    // Texts from the server end up in both files: each reads back as itself,
    // never as another key, whatever its length and content.
    void hostile_text_reads_back_exactly_data() {
        QTest::addColumn<QString>("text");
        // If the line break were written raw, the rest would stand on a line of its own and read
        // as the `t` key, the one an old session token is taken from.
        const QString tail = QStringLiteral("\nt=INJECTED\"");
        QTest::newRow("1 MB unbroken") << QString(1 << 20, QLatin1Char('A'));
        QTest::newRow("100 KB of words") << repeated(QStringLiteral("word "), 100 * 1024);
        // Length counts UTF-16 units, but Bengali letters take three bytes each in UTF-8: these
        // 70,000 units come to about 179,000 bytes, well past 64 KiB on disk.
        QTest::newRow("long bengali") << repeated(QStringLiteral("রহিম ভাই "), 70000);
        QTest::newRow("e-mail") << QStringLiteral("mohammad.abdullah.rahman.chowdhury@gmail.com");
        // After the eight characters ref_by=" the text's own `t` falls at offset 8 + 65527 =
        // 65535. A reader taking lines in pieces of 65,535 bytes would start a new piece exactly
        // there and see a key.
        QTest::newRow("key after 64 KiB") << QString(65527, QLatin1Char('A')) + "t=INJECTED\"";
        // The tail is 12 characters long, so 65,525 letters come before it and the whole text is
        // 65,537 long, one more than 65,536.
        QTest::newRow("65 537 with a line break")
            << QString(65537 - tail.size(), QLatin1Char('A')) + tail;
        QTest::newRow("section and key") << QStringLiteral("\n[a]\nt=\"x\"");
        // This and the next four rows look like numbers, or like names for what is not a finite
        // number. They are texts and must come back letter for letter, not as a value that was
        // parsed and printed again.
        QTest::newRow("1e300") << QStringLiteral("1e300");
        QTest::newRow("-1e300") << QStringLiteral("-1e300");
        QTest::newRow("5e-324") << QStringLiteral("5e-324");
        QTest::newRow("not a number") << QStringLiteral("NaN");
        QTest::newRow("infinity") << QStringLiteral("-Infinity");
        // A NUL ends a C string and a carriage return can pass for a line end, so either could cut
        // the value short if it were written raw.
        QTest::newRow("controls") << QStringLiteral("a") + QChar(0) + QStringLiteral("b\r\x01\t");
        // U+2028 and U+0085 count as line breaks under Unicode's rules though they are not "\n";
        // splitting lines by those rules would break the value in two.
        QTest::newRow("separators") << QStringLiteral("a\u2028b\u0085c");
        // Half a surrogate pair has no UTF-8 form, and a plain conversion puts a replacement
        // character in its place. The text survives only if the file holds it in some escaped
        // form.
        QTest::newRow("lone surrogates")
            << QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);
    }
    void hostile_text_reads_back_exactly() {
        QFETCH(QString, text);
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("s.cfg"));
        QVERIFY(
            write_settings(settings, Settings{false, 42, QStringLiteral("en"), text, text, true}));
        const LoadedSettings out = read_settings(settings);
        // QVERIFY reports only the expression when it fails, where QCOMPARE would also format both
        // texts, here up to a megabyte long.
        QVERIFY(out.s.ref_code == text);
        QVERIFY(out.s.ref_by == text);
        QCOMPARE(out.s.intro_seen, 42);
        QCOMPARE(out.s.lang_pref, QStringLiteral("en"));
        QCOMPARE(out.legacy_token, QString());
        // Comparing the whole set of keys also catches a smuggled key that no field of the loaded
        // settings would reveal.
        QCOMPARE(sorted_keys(settings, "a"),
                 (QStringList{"intro_seen", "lang", "ref", "ref_by", "ref_done", "snd"}));

        MemoryTokenStore store;
        Session session(config_in(dir), store);
        session.sign_in(QStringLiteral("signed-in"));
        // This clock moves only by hand, so the time stored with the entry can be compared exactly
        // further down.
        ManualClock clock;
        nav::NavStore nav_store(session, clock);
        nav_store.save(text, text);
        // The position is saved without a name, so it belongs to the entry saved just before it.
        // The name and argument must still be there afterwards, which the checks below confirm.
        nav_store.save_scroll(420);
        const QString nav_file = session.file(QStringLiteral("nav.cfg"));
        const std::optional<nav::Entry> e = nav::read_nav(nav_file);
        QVERIFY(e);
        QVERIFY(e->name == text);
        QVERIFY(e->arg == text);
        QCOMPARE(e->t, clock.unix_now());
        QCOMPARE(e->scroll, qint64(420));
        QCOMPARE(sorted_keys(nav_file, "n"), (QStringList{"arg", "name", "scroll", "t"}));
    }

    // Files written by hand or by other versions: numbers a field cannot hold
    // read as its default, and a long line is one value.
    void hand_written_settings_read_safely_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("intro_seen");
        QTest::addColumn<QString>("ref_by");
        // 199,990 letters and the ten characters of t=INJECTED make 200,000. A reader that broke
        // the line just before the `t` would report a legacy token, which the test requires to be
        // empty.
        const QByteArray long_name = QByteArray(199990, 'A') + "t=INJECTED";
        QTest::newRow("1e300") << QByteArray("intro_seen=1e300") << qint64(0) << QString();
        QTest::newRow("-1e300") << QByteArray("intro_seen=-1e300") << qint64(0) << QString();
        QTest::newRow("negative") << QByteArray("intro_seen=-5") << qint64(0) << QString();
        // 2^63 is one more than the largest qint64, so converting it without a range check would
        // not give a usable number.
        QTest::newRow("2^63") << QByteArray("intro_seen=9223372036854775808") << qint64(0)
                              << QString();
        QTest::newRow("past a double") << QByteArray("intro_seen=1e400") << qint64(0) << QString();
        QTest::newRow("NaN") << QByteArray("intro_seen=NaN") << qint64(0) << QString();
        // A fraction is cut off, not rounded: 12.9 gives 12, where rounding would give 13.
        QTest::newRow("fraction") << QByteArray("intro_seen=12.9") << qint64(12) << QString();
        // This is 2^53, up to which a double holds every whole number exactly; the limit itself is
        // still accepted.
        QTest::newRow("largest kept")
            << QByteArray("intro_seen=9007199254740992") << qint64(9007199254740992) << QString();
        // 2^53 + 2 rather than 2^53 + 1, because the latter has no double of its own and would
        // round to 2^53, which is accepted. This one is held exactly, so only a range check can
        // refuse it.
        QTest::newRow("past the largest kept")
            << QByteArray("intro_seen=9007199254740994") << qint64(0) << QString();
        QTest::newRow("line of 200 000")
            << "ref_by=\"" + long_name + "\"" << qint64(0) << QString::fromLatin1(long_name);
        // Without quotes the value runs to the end of the line and is still read as text.
        QTest::newRow("bare line of 200 000")
            << "ref_by=" + long_name << qint64(0) << QString::fromLatin1(long_name);
    }
    void hand_written_settings_read_safely() {
        QFETCH(QByteArray, body);
        QFETCH(qint64, intro_seen);
        QFETCH(QString, ref_by);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.cfg"));
        // The lines end in CR LF, so the carriage return must not become part of a value. The
        // language comes after the line under test: reading it proves that an odd or very long
        // line does not stop the rest from being read.
        write_file(path, "[a]\r\n" + body + "\r\nlang=\"en\"\r\n");
        const LoadedSettings out = read_settings(path);
        QCOMPARE(out.s.intro_seen, intro_seen);
        QVERIFY(out.s.ref_by == ref_by);
        QCOMPARE(out.s.lang_pref, QStringLiteral("en"));
        QCOMPARE(out.legacy_token, QString());
    }

    void settings_file_has_one_section_of_six_keys() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.cfg"));
        QVERIFY(write_settings(path, Settings{}));
        // Trimming removes the closing line break, which would otherwise split off an empty last
        // line. One header and six keys then make seven lines.
        const QList<QByteArray> lines = read_all(path).trimmed().split('\n');
        QCOMPARE(lines.size(), 7);
        QCOMPARE(lines.first(), QByteArray("[a]"));
        QStringList keys;
        for (const QByteArray& l : lines.mid(1))
            keys << QString::fromUtf8(l.left(l.indexOf('=')));
        // Here the keys are in the order of the file, not sorted, so a change in the order of
        // writing fails this test too.
        QCOMPARE(keys, (QStringList{"snd", "intro_seen", "lang", "ref", "ref_by", "ref_done"}));
    }

    void broken_settings_fall_back_data() {
        QTest::addColumn<QByteArray>("body");
        // The length is given because the text starts with a NUL, at which a plain C string would
        // end and leave nothing. The 12 bytes are the eleven written here and the literal's
        // closing NUL.
        QTest::newRow("garbage") << QByteArray("\x00\xff\xfe garbage", 12);
        // Each value is of a kind its field does not take: text for a switch, a switch for a
        // number, a number for text. Each field then keeps its own default.
        QTest::newRow("wrong types") << QByteArray("[a]\nsnd=\"yes\"\nintro_seen=true\nlang=5\n");
        // Well-formed keys under another section must not count: only [a] is read for settings.
        QTest::newRow("other section") << QByteArray("[b]\nsnd=false\nlang=\"en\"\n");
        QTest::newRow("no equals") << QByteArray("[a]\nsnd\nlang\n");
    }
    void broken_settings_fall_back() {
        QFETCH(QByteArray, body);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("s.cfg"));
        write_file(path, body);
        const LoadedSettings out = read_settings(path);
        QCOMPARE(out.s.snd_user, true);
        QCOMPARE(out.s.intro_seen, 0);
        QCOMPARE(out.s.lang_pref, QString());
    }

    // Follows an old file through load(): the token goes from the `t` key into the token store and
    // into the session, the file is written again without it, and the other settings stay. load()
    // has to be awaited before any of these is checked.
    void legacy_token_moves_to_protected_storage() {
        QTemporaryDir dir;
        write_file(dir.filePath(QStringLiteral("s.cfg")),
                   "[a]\nsnd=false\nlang=\"en\"\nt=\"old-session-token\"\n");
        MemoryTokenStore store;
        Session s(config_in(dir), store);
        await_sync(s.load());
        QCOMPARE(s.envelope_token(), QStringLiteral("old-session-token"));
        QCOMPARE(store.value, QStringLiteral("old-session-token"));
        const QByteArray file = read_all(dir.filePath(QStringLiteral("s.cfg")));
        QVERIFY(!file.contains("old-session-token"));
        // The leading line break ties the search to a key at the start of a line, so the key
        // itself must be gone and not just its value.
        QVERIFY(!file.contains("\nt="));
        QCOMPARE(s.st.snd_user, false);
        QCOMPARE(s.st.lang_pref, QStringLiteral("en"));
    }

    void token_is_never_written_to_files() {
        QTemporaryDir dir;
        MemoryTokenStore store;
        Session s(config_in(dir), store);
        s.sign_in(QStringLiteral("secret-token-value"));
        // Storing a configuration writes pub.json, so the loop below has a file to look into. It
        // goes through whatever the directory holds instead of naming files, so a file added later
        // is covered as well.
        s.set_pub(QJsonObject{{QStringLiteral("signup_bonus"), 5}});
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            QVERIFY2(!read_all(dir.filePath(name)).contains("secret-token-value"),
                     qPrintable(name));
        QCOMPARE(store.value, QStringLiteral("secret-token-value"));
        s.sign_out();
        QCOMPARE(store.value, QString());
    }

    // The second configuration has no `lang`, and the one from the first must remain beside the
    // new values, both in memory and in pub.json, from which a later start takes its
    // configuration.
    void set_pub_carries_lang_over() {
        QTemporaryDir dir;
        MemoryTokenStore store;
        Session s(config_in(dir), store);
        s.set_pub(QJsonObject{{QStringLiteral("lang"), QStringLiteral("x")}});
        s.set_pub(QJsonObject{{QStringLiteral("signup_bonus"), 3}});
        QCOMPARE(s.pubc().value(QStringLiteral("lang")).toString(), QStringLiteral("x"));
        const QJsonObject cached =
            QJsonDocument::fromJson(read_all(dir.filePath(QStringLiteral("pub.json")))).object();
        QCOMPARE(cached.value(QStringLiteral("lang")).toString(), QStringLiteral("x"));
        QCOMPARE(cached.value(QStringLiteral("signup_bonus")).toInt(), 3);
    }

    void set_pub_ignores_non_records() {
        QTemporaryDir dir;
        MemoryTokenStore store;
        Session s(config_in(dir), store);
        s.set_pub(QJsonObject{{QStringLiteral("signup_bonus"), 3}});
        s.set_pub(QJsonValue(QStringLiteral("not a record")));
        // A default QJsonValue is null. Like the text above, it must leave the last good
        // configuration alone rather than clear it.
        s.set_pub(QJsonValue());
        QCOMPARE(s.pubc().value(QStringLiteral("signup_bonus")).toInt(), 3);
    }

    void pub_cache_round_trip() {
        QTemporaryDir dir;
        MemoryTokenStore store;
        const QJsonObject c{{QStringLiteral("brand"),
                             QJsonObject{{QStringLiteral("app_name"), QStringLiteral("Acme")}}},
                            {QStringLiteral("signup_bonus"), 2.5}};
        {
            // The first session ends with this block, so the second can know the configuration
            // only from the file.
            Session s(config_in(dir), store);
            s.set_pub(c);
        }
        Session again(config_in(dir), store);
        again.load_brand_cache();
        QCOMPARE(again.pubc(), c);
        QCOMPARE(again.appname(), QStringLiteral("Acme"));
    }

    // Covers both text that is not complete JSON and valid JSON whose top value is not an object.
    // Either way the session starts as if nothing were cached, and the name falls back to the
    // built-in one.
    void unusable_pub_cache_leaves_config_empty_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("array") << QByteArray("[1,2]");
        QTest::newRow("scalar") << QByteArray("12");
        QTest::newRow("truncated") << QByteArray("{\"brand\":{");
        QTest::newRow("empty") << QByteArray();
    }
    void unusable_pub_cache_leaves_config_empty() {
        QFETCH(QByteArray, body);
        QTemporaryDir dir;
        write_file(dir.filePath(QStringLiteral("pub.json")), body);
        MemoryTokenStore store;
        Session s(config_in(dir), store);
        s.load_brand_cache();
        QVERIFY(s.pubc().isEmpty());
        QCOMPARE(s.appname(), QStringLiteral("Zarnel"));
    }

    // The session moves on, for the flows that began in it, when one begins
    // or ends; the same member going on with a new token, or new records,
    // is the same session.
    void generation_moves_on_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("moves");
        QTest::addColumn<bool>("signed_in");
        QTest::newRow("sign-in") << "sign in" << true << true;
        QTest::newRow("sign-out (and freeze, and an \"auth\" answer)")
            << "sign out" << true << false;
        QTest::newRow("a new token for the same session") << "renew" << false << true;
        QTest::newRow("the records read again") << "me" << false << true;
        QTest::newRow("the inbox seen") << "unread" << false << true;
    }
    void generation_moves_on() {
        QFETCH(QString, step);
        QFETCH(bool, moves);
        QFETCH(bool, signed_in);
        QTemporaryDir dir;
        MemoryTokenStore store;
        Session s(config_in(dir), store);
        // Signed in before the generation is noted, so the "sign in" row measures a second sign-in
        // on top of a running session, which must count as a new one.
        s.sign_in(QStringLiteral("first"));
        const quint64 before = s.generation();
        // The row's step matches exactly one of these conditions, so a single change lies between
        // the two readings of the generation.
        if (step == QLatin1String("sign in")) s.sign_in(QStringLiteral("second"));
        if (step == QLatin1String("sign out")) s.sign_out();
        if (step == QLatin1String("renew")) s.renew_token(QStringLiteral("renewed"));
        if (step == QLatin1String("me")) s.apply_me(QJsonObject{{"user", QJsonObject{}}});
        if (step == QLatin1String("unread")) s.clear_unread();
        QCOMPARE(s.generation() != before, moves);
        QCOMPARE(s.signed_in(), signed_in);
        // The store must already agree with the session, without waiting for anything. After
        // signing out both are empty.
        QCOMPARE(store.value, s.envelope_token()); // stored at once
    }

    // Answers to `me` overtake each other: what stays is the one asked last.
    void the_me_asked_last_stays_data() {
        QTest::addColumn<QList<int>>("answered"); // which of those asked, in the order answered
        QTest::addColumn<QList<bool>>("applied");
        QTest::addColumn<int>("stays");
        QTest::newRow("in the order asked") << QList<int>{1, 2} << QList<bool>{true, true} << 2;
        QTest::newRow("the later asked first: the earlier changes nothing")
            << QList<int>{2, 1} << QList<bool>{true, false} << 2;
        QTest::newRow("the last of three first")
            << QList<int>{3, 1, 2} << QList<bool>{true, false, false} << 3;
        QTest::newRow("the first of three last")
            << QList<int>{2, 3, 1} << QList<bool>{true, true, false} << 3;
    }
    // All requests are asked before any is answered, and each takes a ticket. An answer counts
    // only if no later-asked one has been applied: for 2, 3, 1 the second and third are applied in
    // turn, then the first is refused, and m3 stays.
    void the_me_asked_last_stays() {
        QFETCH(QList<int>, answered);
        QFETCH(QList<bool>, applied);
        QFETCH(int, stays);
        QTemporaryDir dir;
        MemoryTokenStore store;
        Session s(config_in(dir), store);
        const auto email = [](int n) { return QStringLiteral("m%1@zarnel.test").arg(n); };
        // The zero fills index 0, so ticket[n] belongs to the n-th request, counted from one as in
        // the table.
        QList<quint64> ticket{0};
        for (int n = 1; n <= int(answered.size()); ++n)
            ticket << s.ask_me();
        for (int k = 0; k < int(answered.size()); ++k) {
            const int n = answered[k];
            const QJsonObject me{{"user", QJsonObject{{"email", email(n)}}},
                                 {"cfg", QJsonObject{}}};
            // apply_me tells whether it took the answer, so a late one is seen to be refused and
            // not merely overwritten.
            QCOMPARE(s.apply_me(me, ticket[n]), applied[k]);
        }
        QCOMPARE(s.member().email, email(stays));
    }

    void apply_me_makes_cfg_the_public_configuration() {
        QTemporaryDir dir;
        MemoryTokenStore store;
        Session s(config_in(dir), store);
        s.set_pub(QJsonObject{{QStringLiteral("lang"), QStringLiteral("x")}});
        const QJsonObject reply{
            {QStringLiteral("ok"), true},
            {QStringLiteral("user"),
             QJsonObject{{QStringLiteral("email"), QStringLiteral("a@b.c")}}},
            {QStringLiteral("cfg"), QJsonObject{{QStringLiteral("coin"), QStringLiteral("ZRC")},
                                                {QStringLiteral("sounds"), false}}},
            {QStringLiteral("stats"), QJsonObject{{QStringLiteral("today_orders"), 2}}}};
        s.apply_me(reply);
        QCOMPARE(s.me().value(QStringLiteral("email")).toString(), QStringLiteral("a@b.c"));
        QCOMPARE(s.stats().value(QStringLiteral("today_orders")).toInt(), 2);
        // Both names give one record after a reply. It therefore also holds the `lang` set
        // earlier, which the reply's own cfg does not have.
        QCOMPARE(s.cfg(), s.pubc());
        QCOMPARE(s.pubc().value(QStringLiteral("lang")).toString(), QStringLiteral("x"));
        QCOMPARE(s.snd_pub(), false);
        // A reply whose records have the wrong types leaves empty records, no crash.
        s.apply_me(QJsonObject{{QStringLiteral("user"), 5}, {QStringLiteral("cfg"), QJsonArray{}}});
        QVERIFY(s.me().isEmpty());
        // With no usable cfg the sound switch returns to its default, on, although the reply
        // before had turned it off.
        QCOMPARE(s.snd_pub(), true);
    }

    // A path is joined to the site address, while an address that already has a scheme, http or
    // https, passes through unchanged.
    void full_url_and_appname_data() {
        QTest::addColumn<QString>("u");
        QTest::addColumn<QString>("expected");
        QTest::newRow("path") << "/img/a.png"
                              << "https://site.test/img/a.png";
        QTest::newRow("absolute") << "https://cdn.test/x.png"
                                  << "https://cdn.test/x.png";
        QTest::newRow("plain http") << "http://cdn.test/x.png"
                                    << "http://cdn.test/x.png";
    }
    void full_url_and_appname() {
        QFETCH(QString, u);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        MemoryTokenStore store;
        Session s(config_in(dir), store);
        QCOMPARE(s.full_url(u), expected);
        QCOMPARE(s.appname(), QStringLiteral("Zarnel"));
    }

    void update_leftover_is_deleted() {
        QTemporaryDir dir;
        write_file(dir.filePath(QStringLiteral("zarnel_update.apk")), "PK");
        MemoryTokenStore store;
        Session s(config_in(dir), store);
        s.delete_update_leftover();
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("zarnel_update.apk"))));
    }

    // The app's run settings from its command line (the program's name first).
    static RunConfig run_config_of(const QStringList& args) {
        // When the arguments are refused, the reason goes to the log and the caller gets whatever
        // had been read so far. Qt Test does not run this as a test, since it takes an argument.
        Invocation asked;
        const auto stop = read_invocation(QStringList{QStringLiteral("zarnel")} + args, asked);
        if (stop) qWarning("stopped: %s", qPrintable(stop->text));
        return asked.run;
    }

    // Checks the order of precedence from both ends: the command line wins over the environment,
    // and the environment over the address built into the program.
    void run_config_precedence() {
        qputenv("ZARNEL_BASE_URL", "https://env.test/api/");
        qputenv("ZARNEL_SITE_URL", "https://env.test/");
        const RunConfig env_only = run_config_of({});
        QCOMPARE(env_only.base_url, QStringLiteral("https://env.test/api/"));
        // The site address loses its closing slash, so a path starting with one can be appended to
        // it; the API address keeps its own.
        QCOMPARE(env_only.site_url, QStringLiteral("https://env.test"));
        // Mixes the two ways to give a value, as the next argument and after an equals sign. The
        // relative data directory must come out absolute.
        const RunConfig args = run_config_of(
            {"--base-url", "http://127.0.0.1:9/api/", "--ca-file=/x.pem", "--data-dir", "rel"});
        QCOMPARE(args.base_url, QStringLiteral("http://127.0.0.1:9/api/"));
        QCOMPARE(args.ca_file, QStringLiteral("/x.pem"));
        QVERIFY(QDir::isAbsolutePath(args.data_dir));
        // The built-in address shows only once the variables are gone, so they are removed before
        // the last check, which also keeps them from the tests that follow.
        qunsetenv("ZARNEL_BASE_URL");
        qunsetenv("ZARNEL_SITE_URL");
        QCOMPARE(run_config_of({}).base_url, QStringLiteral(ZARNEL_BASE_URL));
    }

    // The program's own options, and what it says instead of running.
    void command_line_data() {
        // The statuses are 0 when help was asked for and 2 when the arguments are wrong; `said` is
        // a piece of the text to look for, not the whole of it.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status"); // -1: the app runs
        QTest::addColumn<QString>("said");
        QTest::newRow("nothing") << QStringList{} << -1 << "";
        QTest::newRow("measurement options")
            << QStringList{"--exit-when-rested", "--exit-on-page", "home"} << -1 << "";
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "--base-url";
        QTest::newRow("-h") << QStringList{"-h"} << 0 << "--gallery";
        // Help is given even when it comes after other, valid options.
        QTest::newRow("--help among others")
            << QStringList{"--data-dir", "x", "--help"} << 0 << "--exit-on-page";
        QTest::newRow("an unknown option")
            << QStringList{"--base-uri", "https://x/api/"} << 2 << "Unknown option 'base-uri'.";
        QTest::newRow("an option without its value")
            << QStringList{"--data-dir"} << 2 << "Missing value after '--data-dir'.";
        QTest::newRow("a stray argument")
            << QStringList{"https://x/api/"} << 2 << "Unexpected argument 'https://x/api/'.";
    }
    void command_line() {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, said);
        Invocation asked;
        const auto stop = read_invocation(QStringList{QStringLiteral("zarnel")} + args, asked);
        QCOMPARE(stop ? stop->status : -1, status);
        if (stop) QVERIFY2(stop->text.contains(said), qPrintable(stop->text));
        if (status == 2) QVERIFY(stop->text.contains(QStringLiteral("--help"))); // with the usage
        // Only this row sets these two fields, so they are checked for it alone. It also shows
        // that a switch without a value does not swallow the option after it.
        if (QTest::currentDataTag() == QLatin1String("measurement options")) {
            QVERIFY(asked.exit_when_rested);
            QCOMPARE(asked.exit_on_page, QStringLiteral("home"));
        }
    }

    // The arguments are looked at while Qt's own options, such as -platform with its value, are
    // still among them, so these must be passed over and not refused.
    void gallery_is_asked_before_the_toolkit_reads_its_own() {
        QVERIFY(asks_for_gallery({"zarnel", "-platform", "offscreen", "--gallery", "out"}));
        QVERIFY(asks_for_gallery({"zarnel", "--gallery=out"}));
        // Here --gallery is the value of --data-dir and not an option, so a plain search of the
        // list for the word would give the wrong answer.
        QVERIFY(!asks_for_gallery({"zarnel", "--data-dir", "--gallery"}));
        QVERIFY(!asks_for_gallery({"zarnel"}));
    }
};

// Runs the tests with a QCoreApplication, which brings an event loop but needs no display.
QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
