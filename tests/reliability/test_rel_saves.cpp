// Saves that a crash interrupts: a child process (this test binary, started
// with --saver) saves one file over and over through the app's own code, and
// is killed with SIGKILL at a seeded random moment. Afterwards the file must
// hold the version before the interrupted save or the one it was writing,
// whole, as the app's own reader sees it; and at the end the app starts from
// what is left.
//
// Kills per file: 25 (ZARNEL_RELIABILITY_KILLS sets another number; with
// ZARNEL_RELIABILITY_SEEDS=N set it is 1000 for each of N seeds). The first
// seed is 1, or ZARNEL_RELIABILITY_SEED. A failure names its seed and kill.
#include "logic/busy.h"
#include "logic/nav.h"
#include "logic/net.h"
#include "logic/session.h"
#include "logic/settings.h"
#include "support/app_run.h"
#include "ui/images.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <random>
#include <thread>
#include <unistd.h>

using namespace zarnel;
using namespace zarnel::test;

namespace {

constexpr const char* kSaverFlag = "--saver";
constexpr double kNavStart = 1700000000.0;
const QString kPicturePath = QStringLiteral("/img/saved.png");

// ------------------------------------------------------------ the versions
// Version j of each file: every field derives from j, so a file that mixes two
// versions, or holds a cut-off one, matches neither.

Settings settings_of(qint64 j) {
    Settings s;
    s.snd_user = j % 3 != 0;
    s.intro_seen = j;
    s.lang_pref = j % 2 ? QStringLiteral("en") : QStringLiteral("zh");
    s.ref_code = QStringLiteral("R%1-").arg(j).repeated(200); // some kilobytes: several pages
    s.ref_by = QStringLiteral("by %1").arg(j);
    s.ref_done = true;
    return s;
}

bool same(const Settings& a, const Settings& b) {
    return a.snd_user == b.snd_user && a.intro_seen == b.intro_seen && a.lang_pref == b.lang_pref &&
           a.ref_code == b.ref_code && a.ref_by == b.ref_by && a.ref_done == b.ref_done;
}

// Both routes are restorable, so a launch reopens the saved one.
QString route_of(qint64 j) {
    return j % 2 ? QStringLiteral("orders") : QStringLiteral("wallets");
}
double nav_time_of(qint64 j) {
    return kNavStart + double(j);
}

QJsonObject config_of(qint64 j) {
    QJsonArray banners;
    for (int i = 0; i < 200; ++i)
        banners.append(QJsonObject{{"title", QStringLiteral("%1/%2").arg(j).arg(i)}});
    return {{"v", double(j)},
            {"signup_bonus", double(j % 1000)},
            {"brand",
             QJsonObject{{"app_name", QStringLiteral("Name %1").arg(j)}, {"banners", banners}}}};
}

// A picture of noise with j written into its first pixel, as PNG, stored
// rather than compressed so that making one costs little next to saving it.
QByteArray picture_of(qint64 j) {
    QImage image(128, 128, QImage::Format_RGB32);
    std::mt19937 noise{quint32(j)};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(noise() & 0xff, noise() & 0xff, noise() & 0xff));
    image.setPixel(0, 0, qRgb(j & 0xff, (j >> 8) & 0xff, (j >> 16) & 0xff));
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    writer.setQuality(100);
    writer.write(image);
    return out.data();
}

qint64 version_in_pixel(const QImage& image) {
    const QRgb p = image.pixel(0, 0);
    return qRed(p) | qGreen(p) << 8 | qBlue(p) << 16;
}

// ------------------------------------------------------------ the saver

// What the app holds to save each file, in a data directory of its own.
struct Parts {
    Parts(const QString& dir, const QString& site)
        : run{QStringLiteral("https://127.0.0.1:1/api/"), site, dir, {}}, session(run, tokens),
          clock(kNavStart), busy(clock), net(run, session, busy, clock, QStringLiteral("test")),
          nav(session, clock), images(session, net, clock) {
        // Signed in from the start, as the key store says: nothing is written.
        tokens.value = QStringLiteral("a-session");
        const QCoro::Task<> loaded = session.load(); // the memory store answers at once
    }
    RunConfig run;
    MemoryTokenStore tokens;
    Session session;
    ManualClock clock;
    Busy busy;
    Net net;
    nav::NavStore nav;
    ui::ImageStore images;
    qint64 nav_at = 0; // the manual clock's version: its time only moves forward
};

// Version j of `kind` saved the way the app saves it.
void save(Parts& p, const QString& kind, qint64 j) {
    if (kind == QLatin1String("s.cfg")) {
        p.session.st = settings_of(j);
        p.session.save_cfg();
    } else if (kind == QLatin1String("nav.cfg")) {
        p.clock.advance((j - p.nav_at) * 1000);
        p.nav_at = j;
        p.nav.save(route_of(j));
    } else if (kind == QLatin1String("pub.json")) {
        p.session.set_pub(config_of(j));
    } else {
        // The disk cache's write of a downloaded picture (ImageStore::download).
        replace_file(p.images.disk_path(p.session.full_url(kPicturePath)), picture_of(j));
    }
}

void report(const QByteArray& line) {
    const QByteArray out = line + '\n';
    // Straight to the pipe, unbuffered: what was reported before the kill is there.
    [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, out.constData(), size_t(out.size()));
}

// --saver KIND DIR SITE FROM [COUNT]: saves FROM+1, FROM+2, ... until killed
// (or COUNT saves are done), reporting each finished save.
int run_saver(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6) return 2;
    const QString kind = args[2];
    qint64 j = args[5].toLongLong();
    const qint64 last = args.size() > 6 ? j + args[6].toLongLong() : -1;
    Parts parts(args[3], args[4]);
    parts.nav_at = j;
    parts.clock.advance(j * 1000);
    report("ready");
    while (j != last) {
        save(parts, kind, ++j);
        report("saved " + QByteArray::number(j));
    }
    return 0;
}

// ------------------------------------------------------------ the checks

// The version the app reads from `kind` in `dir`, or nullopt when what it
// reads is no whole version.
std::optional<qint64> version_in(const QString& kind, const QString& dir, const QString& site) {
    Parts p(dir, site);
    if (kind == QLatin1String("s.cfg")) {
        const LoadedSettings loaded = read_settings(p.session.file(QStringLiteral("s.cfg")));
        const qint64 j = loaded.s.intro_seen;
        return same(loaded.s, settings_of(j)) ? std::optional(j) : std::nullopt;
    }
    if (kind == QLatin1String("nav.cfg")) {
        const std::optional<nav::Entry> e =
            nav::read_nav(p.session.file(QStringLiteral("nav.cfg")));
        if (!e) return std::nullopt;
        const auto j = qint64(e->t - kNavStart);
        const bool whole =
            e->name == route_of(j) && e->t == nav_time_of(j) && e->arg.isEmpty() && e->scroll == 0;
        return whole ? std::optional(j) : std::nullopt;
    }
    if (kind == QLatin1String("pub.json")) {
        p.session.load_brand_cache();
        const auto j = qint64(p.session.pubc().value("v").toDouble(-1));
        return p.session.pubc() == config_of(j) ? std::optional(j) : std::nullopt;
    }
    // What the app's loader decodes of the disk-cache file.
    QFile cached(p.images.disk_path(p.session.full_url(kPicturePath)));
    const QImage image =
        cached.open(QIODevice::ReadOnly) ? ui::bytes_tex(cached.readAll()) : QImage();
    if (image.isNull()) return std::nullopt;
    const qint64 j = version_in_pixel(image);
    return image == ui::bytes_tex(picture_of(j)) ? std::optional(j) : std::nullopt;
}

// Files the interrupted saves left beside the saved one: temporary files of a
// save killed between writing and renaming. The directory holds nothing else.
int leftovers(const QString& dir, const QString& saved_name) {
    int n = 0;
    for (const QString& name : QDir(dir).entryList(QDir::Files))
        n += name != saved_name;
    return n;
}

// Microseconds one save of `kind` takes here: a saver's run of 20 saves, from
// ready to done.
int save_time_us(const QString& kind, const QString& site) {
    constexpr int kSaves = 20;
    QTemporaryDir dir;
    QProcess saver;
    saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    saver.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kSaverFlag), kind, dir.path(), site, QStringLiteral("0"),
                 QString::number(kSaves)});
    QByteArray seen;
    while (!seen.contains("ready\n") && saver.waitForReadyRead(15000))
        seen += saver.readAllStandardOutput();
    QElapsedTimer t;
    t.start();
    saver.waitForFinished(60000);
    return int(std::max<qint64>(1, t.nsecsElapsed() / 1000 / kSaves));
}

struct Interrupted {
    bool started = false;
    qint64 last_reported = 0; // the last save the saver finished and reported
};

// Starts the saver from version `from`, kills it `delay_us` after it is ready.
Interrupted run_and_kill(const QString& kind, const QString& dir, const QString& site, qint64 from,
                         int delay_us) {
    Interrupted out;
    out.last_reported = from;
    QProcess saver;
    saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    saver.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kSaverFlag), kind, dir, site, QString::number(from)});
    if (!saver.waitForStarted(15000)) return out;
    QByteArray seen;
    while (!seen.contains("ready\n") && saver.waitForReadyRead(15000))
        seen += saver.readAllStandardOutput();
    if (!seen.contains("ready\n")) return out;
    out.started = true;
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
    ::kill(pid_t(saver.processId()), SIGKILL);
    saver.waitForFinished(15000);
    seen += saver.readAllStandardOutput();
    for (const QByteArray& line : seen.split('\n'))
        if (line.startsWith("saved ")) out.last_reported = line.mid(6).toLongLong();
    return out;
}

struct RunSize {
    quint64 first_seed = 1;
    int seeds = 1;
    int kills = 25;
};

RunSize run_size() {
    RunSize size;
    bool ok = false;
    if (const int n = qEnvironmentVariableIntValue("ZARNEL_RELIABILITY_SEEDS", &ok); ok && n > 0) {
        size.seeds = n;
        size.kills = 1000;
    }
    if (const int n = qEnvironmentVariableIntValue("ZARNEL_RELIABILITY_KILLS", &ok); ok && n > 0)
        size.kills = n;
    if (const qint64 s = qEnvironmentVariable("ZARNEL_RELIABILITY_SEED").toLongLong(&ok); ok)
        size.first_seed = quint64(s);
    return size;
}

// Longest wait before a kill, in saves: a few, so that kills land at every
// point of a save, the first one's too.
constexpr int kMaxDelaySaves = 4;

void copy_into(const QString& from_dir, const QString& name, const QString& to_dir) {
    QFile::remove(QDir(to_dir).filePath(name));
    QVERIFY(QFile::copy(QDir(from_dir).filePath(name), QDir(to_dir).filePath(name)));
}

QString disk_name(const QString& site) {
    return QStringLiteral("rc_%1.bin").arg(ui::cache_hash(site + kPicturePath));
}

} // namespace

class TestSaves : public QObject {
    Q_OBJECT
    DevServer server;
    int seq = 0;

    // The app started on a data directory holding what the saves left.
    void app_starts_from(const QString& kind, const QString& dir, qint64 j) {
        server.resetBetweenTests();
        AppRun r(server, nullptr, nav_time_of(j) + 60);
        if (kind != QLatin1String("s.cfg"))
            r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        if (kind == QLatin1String("s.cfg")) {
            copy_into(dir, kind, r.dir.path());
            r.start();
            QVERIFY(r.rested());
            QCOMPARE(r.page(), QStringLiteral("login"));
            QVERIFY(same(r.app->session().st, settings_of(j)));
            QCOMPARE(i18n::lang(), j % 2 ? QStringLiteral("en") : QStringLiteral("zh"));
        } else if (kind == QLatin1String("nav.cfg")) {
            copy_into(dir, kind, r.dir.path());
            r.memory.value = member_token(server, QStringLiteral("saves%1@zarnel.test").arg(++seq));
            r.start();
            QVERIFY(r.rested());
            QCOMPARE(r.result(), Launch::Result::Ok);
            QCOMPARE(r.page(), j % 2 ? QStringLiteral("orders") : QStringLiteral("wallets"));
        } else if (kind == QLatin1String("pub.json")) {
            copy_into(dir, kind, r.dir.path());
            QVERIFY(server.fault(QStringLiteral("pub"), QStringLiteral("html500")));
            r.start();
            QVERIFY(r.rested());
            QCOMPARE(r.page(), QStringLiteral("login"));
            QCOMPARE(r.app->session().appname(), QStringLiteral("Name %1").arg(j));
            QCOMPARE(r.app->session().signup_bonus(), double(j % 1000));
        } else {
            copy_into(dir, disk_name(server.siteUrl()), r.dir.path());
            QVERIFY(server.setState(
                {{"pub", QJsonObject{{"brand", QJsonObject{{"banners", QJsonArray{QJsonObject{
                                                                           {"img", kPicturePath},
                                                                       }}}}}}}}));
            r.memory.value = member_token(server, QStringLiteral("saves%1@zarnel.test").arg(++seq));
            r.start();
            QVERIFY(r.rested());
            QCOMPARE(r.page(), QStringLiteral("home"));
            auto* pic = r.app->root().page()->findChild<ui::Picture*>(QStringLiteral("banner_pic"));
            QVERIFY(pic);
            QVERIFY(r.settle([&] { return version_in_pixel(pic->image()) == j; }));
            QCOMPARE(pic->image(), ui::bytes_tex(picture_of(j)));
            // From the disk: the server, which has no such picture, was never asked.
            const QJsonArray asked = server.controlGet(QStringLiteral("/control/files/log"))
                                         .value(QStringLiteral("requests"))
                                         .toArray();
            for (const QJsonValue& e : asked)
                QVERIFY(e.toObject().value("path").toString() != kPicturePath);
        }
    }

private slots:
    void initTestCase() { QVERIFY(server.start()); }

    void killed_saves_leave_old_or_new_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("s.cfg") << "s.cfg";
        QTest::newRow("nav.cfg") << "nav.cfg";
        QTest::newRow("pub.json") << "pub.json";
        QTest::newRow("picture") << "picture";
    }
    void killed_saves_leave_old_or_new() {
        QFETCH(QString, kind);
        const RunSize size = run_size();
        const QString site = server.siteUrl();
        const int save_us = save_time_us(kind, site);
        for (int s = 0; s < size.seeds; ++s) {
            const quint64 seed = size.first_seed + quint64(s);
            QTemporaryDir dir;
            {
                Parts first(dir.path(), site);
                save(first, kind, 0);
            }
            std::mt19937_64 rng(seed ^ (quint64(ui::cache_hash(kind)) << 32));
            // The seed fixes where in the saves each kill falls; how long a
            // save takes is this machine's, so a replay is close, not exact.
            std::uniform_real_distribution<double> share(0.0, 1.0);
            qint64 version = 0;
            qint64 saves = 0;
            for (int k = 0; k < size.kills; ++k) {
                const double at = share(rng) * kMaxDelaySaves;
                const auto delay_us = int(at * save_us);
                const Interrupted run = run_and_kill(kind, dir.path(), site, version, delay_us);
                const QString where =
                    QStringLiteral("seed %1, kill %2 of %3, %4 saves in (%5 us)\n"
                                   "replay: ZARNEL_RELIABILITY_SEED=%1 ZARNEL_RELIABILITY_KILLS=%3 "
                                   "test_rel_saves 'killed_saves_leave_old_or_new:%6'\n")
                        .arg(seed)
                        .arg(k + 1)
                        .arg(size.kills)
                        .arg(at, 0, 'f', 2)
                        .arg(delay_us)
                        .arg(kind);
                QVERIFY2(run.started, qPrintable(QStringLiteral("%1: no saver").arg(where)));
                const std::optional<qint64> found = version_in(kind, dir.path(), site);
                const qint64 last = run.last_reported;
                QVERIFY2(found && (*found == last || *found == last + 1),
                         qPrintable(QStringLiteral("%1: after save %2 the file holds %3")
                                        .arg(where)
                                        .arg(last)
                                        .arg(found ? QString::number(*found)
                                                   : QStringLiteral("no whole version"))));
                saves += *found - version;
                version = *found;
            }
            qInfo("%s seed %llu: %d kills, %lld saves finished (%d us each), %d temporary "
                  "files left",
                  qPrintable(kind), seed, size.kills, saves, save_us,
                  leftovers(dir.path(), kind == QLatin1String("picture") ? disk_name(site) : kind));
            if (s == size.seeds - 1) app_starts_from(kind, dir.path(), version);
        }
    }
};

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], kSaverFlag) == 0) return run_saver(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSaves tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_rel_saves.moc"
