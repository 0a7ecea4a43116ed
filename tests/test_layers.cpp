// The app's folders are layers and every include points down: platform and
// i18n at the ground, then logic, the widget kit (ui), the shell and the media
// module beside it, the screens and the composition root. A screen area never
// includes another area's files, and only the composition root picks a side of
// the platform (the desktop's or the phone's). The linker catches calls that
// run up a layer; this catches the includes, declarations and inline code
// included.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The layer of an app file by its path under app/, or -1 for none.
int rank(const QString& path) {
    static const QList<QPair<QString, int>> kLayers = {
        {"platform/", 0}, {"i18n/", 0},  {"logic/", 1},   {"ui/", 2},
        {"shell/", 3},    {"media/", 3}, {"screens/", 4},
    };
    for (const auto& [prefix, r] : kLayers)
        if (path.startsWith(prefix)) return r;
    return path.contains(QLatin1Char('/')) ? -1 : 5; // app.h, app.cpp, main.cpp
}

// "screens/orders/home.cpp" → "orders"; "" outside an area's folder.
QString area(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.size() > 2 && parts[0] == QLatin1String("screens") ? parts[1] : QString();
}

// Why `from` may not include `to`, or "" when it may.
QString breach(const QString& from, const QString& to) {
    const int r_from = rank(from), r_to = rank(to);
    if (r_to < 0) return QStringLiteral("includes a file outside every layer");
    if (r_to > r_from) return QStringLiteral("includes a layer above its own");
    for (const char* side : {"platform/desktop/", "platform/android/"})
        if (to.startsWith(QLatin1String(side)) && r_from < 5 &&
            !from.startsWith(QLatin1String(side)))
            return QStringLiteral("picks a side of the platform");
    if (r_from == rank(QStringLiteral("screens/")) && !area(to).isEmpty() && area(from) != area(to))
        return QStringLiteral("includes another screen area");
    return {};
}

// Every include of an app file that breaks a rule, as "from -> to: why".
QStringList violations(const QString& app_dir) {
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
    QStringList out;
    QDirIterator it(app_dir, {"*.h", "*.cpp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString from = QDir(app_dir).relativeFilePath(file);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            out << from + QStringLiteral(": unreadable");
            continue;
        }
        while (!f.atEnd()) {
            const QRegularExpressionMatch m = include.match(QString::fromUtf8(f.readLine()));
            if (!m.hasMatch()) continue;
            const QString to = m.captured(1);
            // Generated files (moc) and the file's own neighbours by bare name.
            if (!to.contains(QLatin1Char('/'))) continue;
            if (const QString why = breach(from, to); !why.isEmpty())
                out << QStringLiteral("%1 -> %2: %3").arg(from, to, why);
        }
    }
    return out;
}

} // namespace

class TestLayers : public QObject {
    Q_OBJECT
private slots:
    void every_include_points_down() {
        const QString app = QStringLiteral(ZARNEL_SOURCE_DIR "/app");
        QVERIFY(QFile::exists(app + "/app.cpp"));
        const QStringList found = violations(app);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The rules themselves, on a tree of one file with one include.
    void rules_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("logic uses i18n") << "logic/net.cpp"
                                         << "i18n/lang.h" << true;
        QTest::newRow("kit uses logic") << "ui/images.cpp"
                                        << "logic/net.h" << true;
        QTest::newRow("kit reaches the shell") << "ui/toast.cpp"
                                               << "shell/root.h" << false;
        QTest::newRow("logic reaches the kit") << "logic/x.cpp"
                                               << "ui/style.h" << false;
        QTest::newRow("shell reaches a screen") << "shell/launch.cpp"
                                                << "screens/a/b.h" << false;
        QTest::newRow("screen uses the shell") << "screens/a/b.cpp"
                                               << "shell/navigator.h" << true;
        QTest::newRow("screen uses its area") << "screens/a/b.cpp"
                                              << "screens/a/c.h" << true;
        QTest::newRow("screen uses what areas share") << "screens/a/b.cpp"
                                                      << "screens/parts.h" << true;
        QTest::newRow("screen reaches another area") << "screens/a/b.cpp"
                                                     << "screens/c/d.h" << false;
        QTest::newRow("shell picks the desktop") << "shell/x.cpp"
                                                 << "platform/desktop/d.h" << false;
        QTest::newRow("the root picks the desktop") << "app.cpp"
                                                    << "platform/desktop/d.h" << true;
        QTest::newRow("shell picks the phone") << "shell/x.cpp"
                                               << "platform/android/a.h" << false;
        QTest::newRow("the root picks the phone") << "app.cpp"
                                                  << "platform/android/a.h" << true;
        QTest::newRow("the phone uses the ground") << "platform/android/a.cpp"
                                                   << "platform/token_store.h" << true;
        QTest::newRow("the desktop reaches the phone") << "platform/desktop/d.cpp"
                                                       << "platform/android/a.h" << false;
        QTest::newRow("the root registers an area") << "app.cpp"
                                                    << "screens/a/routes.h" << true;
        QTest::newRow("the media module plays for the kit") << "media/sound_sink.cpp"
                                                            << "ui/sound_out.h" << true;
        QTest::newRow("the media module reaches a screen") << "media/video_player.cpp"
                                                           << "screens/a/b.h" << false;
        QTest::newRow("the root loads the media module") << "media_module.cpp"
                                                         << "media/media.h" << true;
        QTest::newRow("outside every layer") << "logic/x.cpp"
                                             << "core/y.h" << false;
    }
    void rules() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QTemporaryDir dir;
        const QString path = dir.filePath(from);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("// a file\n#include <vector>\n  #include \"" + to.toUtf8() + "\"\n");
        f.close();
        QCOMPARE(violations(dir.path()).isEmpty(), allowed);
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "test_layers.moc"
