// Two checks of every statement that holds a co_await.
//
// g++ 12 destroys a temporary twice when it is an aggregate built with braces,
// or a lambda, inside a statement that holds a co_await: an aggregate's
// members and a lambda's captures are each destroyed once too often (QString
// data freed while a field still shows it). Such a value is named on a line
// of its own before the co_await. The first check keeps every statement with
// a co_await in the app, the benchmarks and the tests free of braces and
// lambdas, so none can slip back in.
//
// Every wait of a screen or of the shell goes through its flow's scope
// (shell/flow.h, named `flow`), and right after it the flow asks the scope
// what still stands before it does anything else. The second check holds
// every co_await of app/screens and app/shell to that.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Statement {
    int line;
    QString text;
};

// `code` with its comments gone and each string or character literal
// emptied, the lines kept where they were.
QString bare_code(const QString& code) {
    QString out;
    const auto skip_to = [&](qsizetype from, const QString& end) {
        const qsizetype at = code.indexOf(end, from);
        const qsizetype stop = at < 0 ? code.size() : at + end.size();
        out += QString(code.mid(from, stop - from).count(u'\n'), u'\n');
        return stop;
    };
    for (qsizetype i = 0; i < code.size();) {
        const QStringView rest = QStringView(code).mid(i);
        if (rest.startsWith(u"//")) {
            i = code.indexOf(u'\n', i);
            if (i < 0) break;
        } else if (rest.startsWith(u"/*")) {
            i = skip_to(i + 2, QStringLiteral("*/"));
        } else if (rest.startsWith(u"R\"")) {
            const qsizetype open = code.indexOf(u'(', i);
            const QString delimiter = code.mid(i + 2, open - i - 2);
            out += QStringLiteral("\"\"");
            i = skip_to(open + 1, u')' + delimiter + u'"');
        } else if (rest[0] == u'"' ||
                   (rest[0] == u'\'' && (i == 0 || !code[i - 1].isLetterOrNumber()))) {
            const QChar quote = rest[0];
            qsizetype e = i + 1;
            while (e < code.size() && code[e] != quote && code[e] != u'\n')
                e += code[e] == u'\\' ? 2 : 1;
            out += QString(2, quote);
            i = e + 1;
        } else {
            out += code[i++];
        }
    }
    return out;
}

// Where the statement holding position `at` begins: after the ';', '{' or
// '}' before it that stands outside every bracket.
qsizetype statement_start(const QString& code, qsizetype at) {
    int depth = 0;
    for (qsizetype k = at; k > 0; --k) {
        const QChar c = code[k - 1];
        if (c == u')' || c == u']')
            ++depth;
        else if ((c == u'(' || c == u'[') && depth > 0)
            --depth;
        else if (depth == 0 && (c == u';' || c == u'{' || c == u'}'))
            return k;
    }
    return 0;
}

// Where it ends: at its ';', or before the block a condition opens.
qsizetype statement_end(const QString& code, qsizetype at) {
    int depth = 0;
    for (qsizetype e = at; e < code.size(); ++e) {
        const QChar c = code[e];
        if (depth == 0 && (c == u';' || c == u'{')) return e;
        if (c == u'(' || c == u'[' || c == u'{')
            ++depth;
        else if (c == u')' || c == u']' || c == u'}')
            --depth;
        if (depth < 0) return e;
    }
    return code.size();
}

// Every statement of `code` that holds a co_await.
QList<Statement> awaiting_statements(const QString& source) {
    const QString code = bare_code(source);
    QList<Statement> out;
    for (qsizetype at = code.indexOf(QLatin1String("co_await")); at >= 0;) {
        const qsizetype begin = statement_start(code, at), end = statement_end(code, at);
        out.append(
            {int(code.left(at).count(u'\n')) + 1, code.mid(begin, end - begin).simplified()});
        at = code.indexOf(QLatin1String("co_await"), std::max(end, at + 1));
    }
    return out;
}

// Whether a statement builds a temporary g++ 12 may destroy twice.
bool builds_temporary(const QString& statement) {
    static const QRegularExpression lambda(QStringLiteral("\\[[^\\]]*\\]\\s*(\\(|\\{|mutable)"));
    return statement.contains(u'{') || lambda.match(statement).hasMatch();
}

// Every co_await of `statement` waits through the flow's scope.
bool through_scope(const QString& statement) {
    static const QRegularExpression any(QStringLiteral("\\bco_await\\b"));
    static const QRegularExpression scoped(
        QStringLiteral("\\bco_await\\s+flow\\.(wait|sleep|until|next_turn|reread)\\s*\\("));
    return statement.count(any) == statement.count(scoped);
}

// After the wait of `statement`, the flow asks its scope (in the same
// statement or the next one, `next`) before anything else, or it ends there.
// A wait in a condition is asked about in that condition: what the condition
// controls runs on one of its outcomes only.
bool asks_after_the_wait(const QString& statement, const QString& next, bool condition) {
    static const QRegularExpression asks(QStringLiteral("\\bflow\\.(session|page|opens)\\s*\\("));
    if (statement.startsWith(QLatin1String("co_return"))) return true;
    if (asks.match(statement, statement.indexOf(QLatin1String("co_await"))).hasMatch()) return true;
    if (condition) return false;
    return next.isEmpty() || next.startsWith(u'}') || next.startsWith(QLatin1String("co_return")) ||
           asks.match(next).hasMatch();
}

// What `code` waits for without its flow's scope, or without asking it after.
QStringList unscoped_waits(const QString& source) {
    const QString code = bare_code(source);
    QStringList out;
    for (qsizetype at = code.indexOf(QLatin1String("co_await")); at >= 0;) {
        const qsizetype begin = statement_start(code, at), end = statement_end(code, at);
        const QString statement = code.mid(begin, end - begin).simplified();
        const bool condition = end < code.size() && code.at(end) == u')';
        const qsizetype next_end = end < code.size() ? statement_end(code, end + 1) : end;
        const QString next = code.mid(end + 1, std::max<qsizetype>(0, next_end - end)).simplified();
        const int line = int(code.left(at).count(u'\n')) + 1;
        if (!through_scope(statement))
            out << QStringLiteral("%1: not through the scope: %2").arg(line).arg(statement);
        else if (!asks_after_the_wait(statement, next, condition))
            out << QStringLiteral("%1: the scope is not asked after: %2").arg(line).arg(statement);
        at = code.indexOf(QLatin1String("co_await"), std::max(end, at + 1));
    }
    return out;
}

QStringList offences_in(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("/data/"))) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        for (const Statement& s : awaiting_statements(QString::fromUtf8(f.readAll())))
            if (builds_temporary(s.text))
                out << QStringLiteral("%1:%2: %3").arg(path).arg(s.line).arg(s.text);
    }
    return out;
}

} // namespace

class TestCoroutines : public QObject {
    Q_OBJECT
private slots:
    void statements_are_judged_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("braced aggregate argument")
            << "co_await change(wallet_add(net, {type, name}), done);" << true;
        QTest::newRow("aggregate over lines")
            << "co_await change(\n    wallet_add(net, NewWallet{type,\n name}),\n done);" << true;
        QTest::newRow("lambda argument") << "co_await run([s] { use(s); });" << true;
        QTest::newRow("lambda with no capture") << "x = co_await run([]() { go(); });" << true;
        QTest::newRow("empty braces") << "r = co_await net.api(name, {}, 5.0);" << true;
        QTest::newRow("named value")
            << "const NewWallet w{type, name};\nco_await add(net, w);" << false;
        QTest::newRow("index, no lambda") << "co_await add(net, keys[sel], name);" << false;
        QTest::newRow("condition opening a block")
            << "if (co_await check(id)) {\n    Row r{1, 2};\n}" << false;
        QTest::newRow("braces in a comment") << "co_await go(x); // {like this}" << false;
        QTest::newRow("braces in a string") << "co_await say(R\"({\"a\": 1})\", \"{}\");" << false;
        QTest::newRow("a quote in a comment") << "// the member's\nco_await go({1});" << true;
        QTest::newRow("loop body before")
            << "for (auto& t : all) { t.stop(); }\nco_await done();" << false;
    }
    void statements_are_judged() {
        QFETCH(QString, code);
        QFETCH(bool, flagged);
        bool any = false;
        for (const Statement& s : awaiting_statements(code))
            any = any || builds_temporary(s.text);
        QCOMPARE(any, flagged);
    }

    void waits_go_through_the_scope_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("through the scope, asked after")
            << "const R r = co_await flow.wait(tasks(net));\nif (!flow.page()) co_return;" << false;
        QTest::newRow("a request waited for directly")
            << "const R r = co_await proto::tasks(net);\nif (!flow.page()) co_return;" << true;
        QTest::newRow("a sleep on the clock")
            << "co_await p_.clock.sleep(800, this);\nif (!flow.session()) co_return;" << true;
        QTest::newRow("a signal waited for directly")
            << "co_await qCoro(check, &Check::done);\nif (!flow.session()) co_return;" << true;
        QTest::newRow("another name for the scope")
            << "co_await scope.wait(x());\nif (!scope.page()) co_return;" << true;
        QTest::newRow("a wait inside one through the scope")
            << "co_await flow.wait(fill(co_await load()));\nif (!flow.page()) co_return;" << true;
        QTest::newRow("asked in the same statement")
            << "if (!co_await flow.sleep(800) || !flow.session()) co_return;\nfill(col);" << false;
        QTest::newRow("asked in a condition with the value")
            << "const bool ok = co_await flow.reread();\nif (!ok || !flow.session()) co_return;"
            << false;
        QTest::newRow("the page touched before asking")
            << "const R r = co_await flow.wait(x());\nlist->show();\nif (!flow.page()) co_return;"
            << true;
        QTest::newRow("a false sleep ends it, a true one asks nothing")
            << "if (!co_await flow.sleep(800)) co_return;\nfill(col);" << true;
        QTest::newRow("opening a page asks")
            << "co_await flow.reread();\nif (flow.opens()) go();" << false;
        QTest::newRow("the wait ends the flow")
            << "void f() {\n co_await flow.wait(start());\n}" << false;
        QTest::newRow("the flow returns after it")
            << "co_await flow.wait(x());\nco_return;" << false;
        QTest::newRow("its value returned") << "co_return co_await flow.wait(x());" << false;
        QTest::newRow("in a comment") << "// co_await net.api(x);\ngo();" << false;
    }
    void waits_go_through_the_scope() {
        QFETCH(QString, code);
        QFETCH(bool, flagged);
        const QStringList found = unscoped_waits(code);
        QVERIFY2(found.isEmpty() != flagged, qPrintable(found.join(QLatin1Char('\n'))));
    }

    void every_wait_of_a_screen_or_the_shell_goes_through_its_scope() {
        QStringList found;
        for (const char* dir : {"/app/screens", "/app/shell"}) {
            QDirIterator it(QStringLiteral(ZARNEL_SOURCE_DIR) + QLatin1String(dir),
                            {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                // The scope itself, whose waits are the ones the rest goes through.
                if (path.endsWith(QLatin1String("/shell/flow.cpp")) ||
                    path.endsWith(QLatin1String("/shell/flow.h")))
                    continue;
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly)) continue;
                for (const QString& w : unscoped_waits(QString::fromUtf8(f.readAll())))
                    found << path + QLatin1Char(':') + w;
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void no_awaiting_statement_builds_a_temporary() {
        QStringList found;
        for (const char* dir : {"/app", "/bench", "/tests"})
            found << offences_in(QStringLiteral(ZARNEL_SOURCE_DIR) + QLatin1String(dir));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestCoroutines)
#include "test_coroutines.moc"
