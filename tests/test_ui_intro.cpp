// The intro video: its download in the background, its playing at a later
// launch once or always, its skip button, the markers of a file that cannot
// be played, and downloads that break off. The launches run the real app
// against the local server with videos made by ffmpeg at test time and played
// by the real media stack; the rules of a playback (first picture within 6 s,
// 60 s at most, the skip button's delay) run with a stand-in player on the
// manual clock.
#include "logic/session.h"
#include "logic/settings.h"
#include "media_module.h"
#include "shell/intro.h"
#include "shell/launch.h"
#include "support/app_run.h"
#include "support/peak_memory.h"
#include "support/stream_server.h"
#include "support/tap.h"
#include "ui/kit.h"
#include "ui/style.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QtTest>
#include <memory>
#include <optional>
#include <thread>

using namespace zarnel;
using namespace zarnel::test;

namespace {

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool write_all(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Makes a file with ffmpeg from its built-in sources; empty when it cannot.
QByteArray ffmpeg(const QStringList& args, const QString& out) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"),
            QStringList{"-loglevel", "error", "-nostdin", "-y"} + args + QStringList{out});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("ffmpeg: %s", p.readAllStandardError().constData());
        return {};
    }
    return read_all(out);
}

constexpr qint64 MiB = 1024 * 1024, GiB = 1024 * MiB;

// The bytes the intro's files of the data directory hold.
qint64 intro_bytes(const QString& dir) {
    qint64 n = 0;
    for (const QFileInfo& f : QDir(dir).entryInfoList({QStringLiteral("intro_*")}, QDir::Files))
        n += f.size();
    return n;
}

// Names the files of the data directory that belong to the intro.
QStringList intro_files(const QString& dir) {
    return QDir(dir).entryList({QStringLiteral("intro_*")}, QDir::Files, QDir::Name);
}

// One launch of the app on the data directory that all launches of a test
// share; the token (when given) is the member's session.
struct Launched {
    Launched(DevServer& server, const QString& data, const QString& token = {}) : r(server) {
        r.run.data_dir = data;
        r.memory.value = token;
    }
    void start() {
        r.start();
        QObject::connect(&r.app->intro(), &Intro::shown, [this] { ++shown; });
    }
    Intro& intro() { return r.app->intro(); }
    // Lets events run and, whenever nothing is on the wire, being downloaded
    // or playing, moves the clock to its next timer, until `done` holds.
    // Media play in real time; only the app's own waits are jumped.
    template <typename Pred> bool settle(Pred done, int real_ms = 30000) {
        QElapsedTimer real;
        real.start();
        while (!done()) {
            if (real.elapsed() > real_ms) return false;
            QTest::qWait(5);
            layer_seen = layer_seen || intro().playing();
            const bool busy = r.app->net().in_flight() > 0 || !intro().downloading().isEmpty() ||
                              intro().playing();
            if (busy) continue;
            const qint64 due = r.clock.next_due_in();
            if (due >= 0) r.clock.advance(due);
        }
        return true;
    }
    // The launch at rest and no video being downloaded.
    bool rested() {
        return settle(
            [this] { return r.last_result.has_value() && intro().downloading().isEmpty(); });
    }
    // Up to the intro's first picture (false when none came).
    bool picture() {
        if (!settle([this] { return intro().playing() || r.last_result; })) return false;
        return wait_real([this] { return shown > 0 || !intro().playing(); }) && shown > 0;
    }
    QAbstractButton* skip() {
        return r.app->root().findChild<QAbstractButton*>(QStringLiteral("intro_skip"));
    }
    // The layer's own fade-in is over (it runs in real time).
    bool came_in() {
        return wait_real([this] {
            QWidget* layer = r.app->root().findChild<QWidget*>(QStringLiteral("intro"));
            return layer && !layer->graphicsEffect();
        });
    }

    AppRun r;
    int shown = 0;
    bool layer_seen = false;
};

// Stands in for the media stack: the test says when a picture comes and
// when the video ends.
class StandInVideo final : public IntroVideo {
public:
    explicit StandInVideo(QWidget* layer) : IntroVideo(layer), view_(new QWidget(layer)) {}
    void start(const QString& path) override { started = path; }
    void stop() override { stopped = true; }
    QWidget* view() override { return view_; }
    QString started;
    bool stopped = false;

private:
    QWidget* view_;
};

QCoro::Task<> keep_result(QCoro::Task<bool> playback, std::shared_ptr<std::optional<bool>> out) {
    *out = co_await std::move(playback);
}

// A playback with the stand-in player, in the window of a signed-out app.
struct StandIn {
    explicit StandIn(DevServer& server) : r(server) {}
    bool ready() {
        r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        r.start();
        if (!r.rested()) return false;
        App& a = *r.app;
        intro =
            std::make_unique<Intro>(IntroParts{a.session(), a.net(), r.clock, a.root(), a.updater(),
                                               a.flows(), [this](QWidget* layer) -> IntroVideo* {
                                                   if (!player) return nullptr;
                                                   video = new StandInVideo(layer);
                                                   return video.data();
                                               }});
        return true;
    }
    // Starts playing `bytes` stored as a video.
    void play(const QByteArray& bytes, bool can_skip) {
        path = r.dir.filePath(QStringLiteral("intro_1.ogv"));
        QVERIFY(write_all(path, bytes));
        task.emplace(keep_result(intro->play_intro(path, can_skip), result));
        // The file is read through off the interface thread before it plays.
        QVERIFY(wait_real([this] { return video || result->has_value(); }));
    }
    bool ended() {
        return wait_real([this] { return result->has_value(); });
    }
    QString marker() { return QString::fromUtf8(read_all(Intro::intro_bad_path(path))); }
    QWidget* layer() { return r.app->root().findChild<QWidget*>(QStringLiteral("intro")); }
    QAbstractButton* skip() {
        return r.app->root().findChild<QAbstractButton*>(QStringLiteral("intro_skip"));
    }

    AppRun r;
    bool player = true; // false: the system has no player to make
    std::unique_ptr<Intro> intro;
    QPointer<StandInVideo> video;
    QString path;
    std::shared_ptr<std::optional<bool>> result = std::make_shared<std::optional<bool>>();
    std::optional<QCoro::Task<>> task;
};

// An Ogg file of the size a real one has.
QByteArray ogg_like(int size = 5000) {
    return QByteArray("OggS") + QByteArray(size - 4, '\x01');
}

} // namespace

class TestIntro : public QObject {
    Q_OBJECT

    DevServer server;
    QTemporaryDir media;
    QByteArray clip;       // one second of Ogg Theora, 160 x 120
    QByteArray sound_only; // Ogg, but Vorbis sound without a picture
    std::unique_ptr<QTemporaryDir> data;
    int token_n = 0;

    QString data_dir() const { return data->path(); }
    void settings(const QString& lang = QStringLiteral("en"), qint64 seen = 0) {
        Settings s;
        s.lang_pref = lang;
        s.ref_done = true;
        s.intro_seen = seen;
        QVERIFY(write_settings(QDir(data_dir()).filePath(QStringLiteral("s.cfg")), s));
    }
    // Announces `video` (or only the record, when empty) as the intro.
    QJsonObject announce(const QByteArray& video, QJsonObject fields = {}) {
        if (!video.isEmpty())
            fields.insert(QStringLiteral("video_b64"), QString::fromLatin1(video.toBase64()));
        const QJsonObject reply = server.control(QStringLiteral("/control/intro"), fields);
        [&] {
            QVERIFY2(reply.value(QStringLiteral("ok")).toBool(),
                     qPrintable(reply.value("error").toString()));
        }();
        return reply.value(QStringLiteral("intro")).toObject();
    }
    int downloads_of(const QString& path) {
        int n = 0;
        const QJsonArray log = server.controlGet(QStringLiteral("/control/files/log"))
                                   .value(QStringLiteral("requests"))
                                   .toArray();
        for (const QJsonValue& e : log)
            if (e.toObject().value(QStringLiteral("path")).toString() == path) ++n;
        return n;
    }
    QString member() {
        return member_token(server, QStringLiteral("intro%1@zarnel.test").arg(++token_n));
    }
    // A launch that shows the intro's first picture and lets it play out.
    void launch_that_plays(const QString& token = {}) {
        Launched l(server, data_dir(), token);
        l.start();
        QVERIFY(l.picture());
        QVERIFY(wait_real([&] { return !l.intro().playing(); }));
        QVERIFY(l.rested());
        QCOMPARE(l.shown, 1);
    }
    void launch_that_plays_nothing() {
        Launched l(server, data_dir());
        l.start();
        QVERIFY(l.rested());
        QCOMPARE(l.r.page(), QStringLiteral("login"));
        QCOMPARE(l.shown, 0);
        QVERIFY(!l.layer_seen);
    }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        QVERIFY(media.isValid());
        clip = ffmpeg({"-f", "lavfi", "-i", "testsrc=duration=1:size=160x120:rate=15", "-c:v",
                       "libtheora", "-q:v", "5"},
                      media.filePath(QStringLiteral("clip.ogv")));
        sound_only =
            ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "libvorbis"},
                   media.filePath(QStringLiteral("sound.ogg")));
        QVERIFY2(clip.startsWith("OggS") && clip.size() > 2000, "ffmpeg made no Theora clip");
        QVERIFY2(sound_only.startsWith("OggS") && sound_only.size() > 2000,
                 "ffmpeg made no Vorbis file");
    }
    void init() {
        server.resetBetweenTests();
        server.control(QStringLiteral("/control/blobs/clear"));
        server.control(QStringLiteral("/control/files/log/clear"));
        data = std::make_unique<QTemporaryDir>();
        settings();
    }

    // ---------------------------------------------------------------- launches

    void first_launch_downloads_and_later_launches_play() {
        const QJsonObject intro =
            announce(clip, {{"mode", "always"}, {"skip", false}, {"name", "always.ogv"}});
        launch_that_plays_nothing();
        QStringList files = intro_files(data_dir());
        QCOMPARE(files.size(), 1); // the video, no download left over
        QVERIFY(files[0].endsWith(QLatin1String(".ogv")));
        QCOMPARE(read_all(QDir(data_dir()).filePath(files[0])), clip);

        for (int launch = 2; launch <= 3; ++launch) {
            Launched l(server, data_dir());
            l.start();
            QVERIFY(l.picture());
            QCOMPARE(l.intro().intro_path(intro.value("url").toString()),
                     QDir(data_dir()).filePath(files[0]));
            // Taps no longer reach the page beneath.
            QWidget* layer = l.r.app->root().findChild<QWidget*>(QStringLiteral("intro"));
            QVERIFY(layer && !layer->testAttribute(Qt::WA_TransparentForMouseEvents));
            l.r.clock.advance(INTRO_SKIP_DELAY_MS + 500);
            QVERIFY(!l.skip()); // skip false: no button at any time
            QVERIFY(wait_real([&] { return !l.intro().playing(); }));
            QVERIFY(l.rested());
            QCOMPARE(l.r.page(), QStringLiteral("login"));
            QCOMPARE(l.shown, 1);
        }
        QCOMPARE(downloads_of(QStringLiteral("/intro/always.ogv")), 1);
        QCOMPARE(intro_files(data_dir()), files); // no marker
    }

    void once_plays_once_until_its_version_changes() {
        announce(clip, {{"mode", "once"}, {"v", 3}});
        launch_that_plays_nothing();
        {
            Launched l(server, data_dir());
            l.start();
            QVERIFY(l.picture());
            QVERIFY(l.came_in());
            l.r.clock.advance(INTRO_SKIP_DELAY_MS - 1);
            QVERIFY(!l.skip() || !l.skip()->isVisible());
            l.r.clock.advance(1);
            QVERIFY(l.skip() && l.skip()->isVisible());
            if (const QString dir = qEnvironmentVariable("ZARNEL_SHOTS"); !dir.isEmpty()) {
                QTest::qWait(400); // the button's fade-in
                l.r.app->root().grab().save(dir + QStringLiteral("/intro_en.png"));
            }
            QVERIFY(tap(l.skip()));
            QVERIFY(wait_real([&] { return !l.intro().playing(); }));
            QVERIFY(l.rested());
            QCOMPARE(l.shown, 1);
        }
        const QString cfg = QDir(data_dir()).filePath(QStringLiteral("s.cfg"));
        QCOMPARE(read_settings(cfg).s.intro_seen, qint64(3));
        launch_that_plays_nothing();
        launch_that_plays_nothing();

        announce({}, {{"mode", "once"}, {"v", 4}});
        settings(QStringLiteral("zh"), 3);
        {
            Launched l(server, data_dir());
            l.start();
            QVERIFY(l.picture());
            QVERIFY(l.came_in());
            l.r.clock.advance(INTRO_SKIP_DELAY_MS);
            if (const QString dir = qEnvironmentVariable("ZARNEL_SHOTS"); !dir.isEmpty()) {
                QTest::qWait(400);
                l.r.app->root().grab().save(dir + QStringLiteral("/intro_zh.png"));
            }
            QCOMPARE(l.skip()->accessibleName(), QStringLiteral("跳过  ›"));
            QVERIFY(wait_real([&] { return !l.intro().playing(); }));
            QVERIFY(l.rested());
        }
        QCOMPARE(read_settings(cfg).s.intro_seen, qint64(4));
        QCOMPARE(downloads_of(QStringLiteral("/intro/clip.ogv")), 1);
    }

    // The offline page's retry and a return from the background run no intro.
    void never_on_the_offline_retry_or_on_return() {
        announce(clip, {{"mode", "always"}});
        launch_that_plays_nothing();
        const QString token = member();
        QVERIFY(server.fault(QStringLiteral("me"), QStringLiteral("html500")));
        Launched l(server, data_dir(), token);
        l.start();
        QVERIFY(l.picture()); // played while the session check goes on
        QVERIFY(wait_real([&] { return !l.intro().playing(); }));
        QVERIFY(l.rested());
        QCOMPARE(l.r.page(), QStringLiteral("offline"));
        QVERIFY(server.clearFaults());
        l.layer_seen = false;
        QVERIFY(tap(l.r.app->root().findChild<QAbstractButton*>(QStringLiteral("retry"))));
        QVERIFY(l.settle([&] { return l.r.page() == QLatin1String("home"); }));
        emit l.r.platform.went_background();
        l.r.clock.advance(700 * 1000);
        emit l.r.platform.came_back();
        QVERIFY(l.settle([&] { return l.r.app->net().in_flight() == 0; }));
        QTest::qWait(50);
        QCOMPARE(l.shown, 1);
        QVERIFY(!l.layer_seen);
    }

    void a_text_file_as_the_video_is_marked_bad() {
        QByteArray text;
        while (text.size() < 3000)
            text += "This is a page of text, not a video.\n";
        announce(text, {{"mode", "always"}, {"name", "text.ogv"}});
        launch_that_plays_nothing(); // downloaded
        launch_that_plays_nothing(); // refused by the file check
        const QStringList files = intro_files(data_dir());
        QCOMPARE(files.size(), 2);
        QVERIFY(files[1].endsWith(QLatin1String(".ogv.bad")));
        QCOMPARE(read_all(QDir(data_dir()).filePath(files[1])), QByteArray("bad"));
        launch_that_plays_nothing(); // never tried again
        QCOMPARE(intro_files(data_dir()), files);
        QCOMPARE(downloads_of(QStringLiteral("/intro/text.ogv")), 1);
    }

    void an_ogg_file_without_a_picture_is_marked() {
        announce(sound_only, {{"mode", "always"}, {"name", "sound.ogv"}});
        launch_that_plays_nothing();
        {
            Launched l(server, data_dir());
            l.start();
            QVERIFY(l.settle([&] { return l.intro().playing() || l.r.last_result; }));
            // Ends when the media stack gives up on it, or after its second of sound.
            QVERIFY(wait_real([&] { return !l.intro().playing(); }));
            QVERIFY(l.rested());
            QCOMPARE(l.shown, 0);
        }
        const QStringList files = intro_files(data_dir());
        QCOMPARE(files.size(), 2);
        QCOMPARE(read_all(QDir(data_dir()).filePath(files[1])), QByteArray("no picture"));
        launch_that_plays_nothing();
    }

    void an_interrupted_download_leaves_no_file_data() {
        QTest::addColumn<QJsonObject>("delivery");
        QTest::newRow("connection cut halfway") << QJsonObject{{"cuts", 1}};
        QTest::newRow("stalled past the time-out") << QJsonObject{{"stall_ms", 600000}};
    }
    void an_interrupted_download_leaves_no_file() {
        QFETCH(QJsonObject, delivery);
        const bool stalled = delivery.contains(QStringLiteral("stall_ms"));
        delivery.insert(QStringLiteral("mode"), QStringLiteral("always"));
        announce(clip, delivery);
        {
            Launched l(server, data_dir());
            l.start();
            if (stalled) {
                // Half the video comes, and then nothing.
                QVERIFY(wait_real([&] {
                    const QStringList f = intro_files(data_dir());
                    return downloads_of(QStringLiteral("/intro/clip.ogv")) == 1 && f.size() == 1 &&
                           f[0].endsWith(QLatin1String(".part"));
                }));
                QTest::qWait(200);
                QVERIFY(!l.intro().downloading().isEmpty());
                l.r.clock.advance(INTRO_DOWNLOAD_MS);
            }
            QVERIFY(l.rested());
            QCOMPARE(l.shown, 0);
        }
        QCOMPARE(intro_files(data_dir()), QStringList{});
        if (stalled) return;
        // The next configuration applied tries again.
        launch_that_plays_nothing();
        const QStringList files = intro_files(data_dir());
        QCOMPARE(files.size(), 1);
        QCOMPARE(read_all(QDir(data_dir()).filePath(files[0])), clip);
    }

    // A hostile video: a gigabyte, or no end at all, as fast as loopback
    // carries it, while the interface thread is held up for a while. The
    // download never writes past 64 MiB (nothing when the stated length is
    // past that), leaves no file, and memory does not grow while the link
    // runs ahead of the interface thread.
    void a_video_never_outgrows_its_bound_data() {
        QTest::addColumn<qint64>("served"); // the body's length, -1 without end
        QTest::addColumn<bool>("stated");   // with Content-Length
        QTest::addColumn<qint64>("bound");  // the most the files may hold
        QTest::newRow("no end") << qint64(-1) << false << 64 * MiB;
        QTest::newRow("1 GiB stated") << GiB << true << qint64(0);
    }
    void a_video_never_outgrows_its_bound() {
        QFETCH(qint64, served);
        QFETCH(bool, stated);
        QFETCH(qint64, bound);
        StreamServer stream(served, stated);
        const QJsonObject intro{{"mode", "always"}, {"url", stream.url("/intro/endless.ogv")}};
        QVERIFY(server.setState({{"pub", QJsonObject{{"intro", intro}}}}));
        Launched l(server, data_dir());
        l.start();
        QVERIFY(wait_real([&] { return stream.answers() > 0; }));
        QVERIFY(reset_peak());
        const qint64 before_kib = peak_kib();
        // Held up, as a slow phone's may be, while the link may run ahead.
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 2000 && stream.sent() - intro_bytes(data_dir()) < GiB)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const qint64 held_mib = (peak_kib() - before_kib) / 1024;
        const qint64 ran_ahead_mib = (stream.sent() - intro_bytes(data_dir())) / MiB;
        qint64 largest = 0;
        const bool ended = l.settle([&] {
            largest = std::max(largest, intro_bytes(data_dir()));
            return largest > bound || (l.r.last_result && l.intro().downloading().isEmpty());
        });
        qInfo("held up 2 s: the link ran %lld MiB ahead, peak memory +%lld MiB; largest file "
              "%lld bytes; %lld MiB sent in all",
              ran_ahead_mib, held_mib, largest, stream.sent() / MiB);
        QVERIFY2(largest <= bound, qPrintable(QString::number(largest)));
        QVERIFY(ended);
        QCOMPARE(intro_files(data_dir()), QStringList{});
        QCOMPARE(l.shown, 0);
        QVERIFY2(held_mib < 32, qPrintable(QString::number(held_mib)));
    }

    // A video whose frames are larger than a phone's screen is never played:
    // it gets the "bad" marker before a player is made, at no cost in
    // memory, and is never tried again.
    void a_video_larger_than_a_screen_is_marked_bad_data() {
        QTest::addColumn<QString>("shape");
        QTest::newRow("8192 x 8192") << "alone";
        QTest::newRow("8192 x 8192 chained after a small one") << "chained";
    }
    void a_video_larger_than_a_screen_is_marked_bad() {
        QFETCH(QString, shape);
        const QByteArray big =
            ffmpeg({"-f", "lavfi", "-i", "color=c=blue:duration=0.4:rate=5:size=8192x8192", "-c:v",
                    "libtheora"},
                   media.filePath(QStringLiteral("big.ogv")));
        QVERIFY2(big.startsWith("OggS") && big.size() > 2000, "ffmpeg made no video");
        announce(shape == "chained" ? clip + big : big, {{"mode", "always"}, {"name", "big.ogv"}});
        launch_that_plays_nothing(); // downloaded
        QVERIFY(reset_peak());
        const qint64 before_kib = peak_kib();
        {
            Launched l(server, data_dir());
            l.start();
            QVERIFY(l.settle([&] { return l.r.last_result.has_value() && !l.intro().playing(); }));
            QCOMPARE(l.shown, 0);
            QVERIFY(!l.layer_seen);
        }
        const qint64 grown_mib = (peak_kib() - before_kib) / 1024;
        qInfo("the launch that met the video: peak memory +%lld MiB", grown_mib);
        const QStringList files = intro_files(data_dir());
        QCOMPARE(files.size(), 2);
        QVERIFY(files[1].endsWith(QLatin1String(".ogv.bad")));
        QCOMPARE(read_all(QDir(data_dir()).filePath(files[1])), QByteArray("bad"));
        QVERIFY2(grown_mib < 64, qPrintable(QString::number(grown_mib)));
        launch_that_plays_nothing(); // never tried again
        QCOMPARE(intro_files(data_dir()), files);
    }

    // What the local server's control interface refuses, and what it announces.
    void the_server_announces_intros_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("v not whole") << QJsonObject{{"v", 2.5}} << "\"v\" must be a whole number";
        QTest::newRow("skip as text")
            << QJsonObject{{"skip", "no"}} << "\"skip\" must be true or false";
        QTest::newRow("mode a number")
            << QJsonObject{{"mode", 1}} << "\"name\", \"url\" and \"mode\" must be text";
        QTest::newRow("name leaves the folder")
            << QJsonObject{{"name", "../x.ogv"}}
            << "\"name\" must be 1-64 letters, digits, dots, dashes or underscores, not starting "
               "with a dot";
        QTest::newRow("broken base64") << QJsonObject{{"video_b64", "abc"}}
                                       << "\"video_b64\" must be standard base64 with padding";
        QTest::newRow("fine") << QJsonObject{{"mode", "once"}, {"v", 7}} << "";
    }
    void the_server_announces_intros() {
        QFETCH(QJsonObject, body);
        QFETCH(QString, error);
        const QJsonObject reply = server.control(QStringLiteral("/control/intro"), body);
        QCOMPARE(reply.value(QStringLiteral("error")).toString(), error);
        const QJsonObject cfg =
            server.api(QStringLiteral("pub")).value(QStringLiteral("cfg")).toObject();
        if (!error.isEmpty()) {
            QVERIFY(!cfg.contains(QStringLiteral("intro")));
            return;
        }
        const QJsonObject expected{{"mode", "once"}, {"v", 7}, {"url", "/intro/clip.ogv"}};
        QCOMPARE(cfg.value(QStringLiteral("intro")).toObject(), expected);
        QVERIFY(server.control(QStringLiteral("/control/intro"), {{"off", true}})
                    .value(QStringLiteral("ok"))
                    .toBool());
        QVERIFY(!server.api(QStringLiteral("pub"))
                     .value(QStringLiteral("cfg"))
                     .toObject()
                     .contains(QStringLiteral("intro")));
    }

    // ---------------------------------------------------------------- one playback

    void no_picture_within_six_seconds() {
        StandIn s(server);
        QVERIFY(s.ready());
        s.play(clip, true);
        QVERIFY(s.video && s.video->started == s.path);
        QVERIFY(s.layer() && s.layer()->testAttribute(Qt::WA_TransparentForMouseEvents));
        s.r.clock.advance(INTRO_FIRST_PICTURE_MS - 1);
        QCoreApplication::processEvents();
        QVERIFY(!s.result->has_value());
        QVERIFY(!QFile::exists(Intro::intro_bad_path(s.path)));
        s.r.clock.advance(1);
        QVERIFY(s.ended());
        QCOMPARE(**s.result, false);
        QVERIFY(s.video.isNull() || s.video->stopped);
        QCOMPARE(s.marker(), QStringLiteral("no picture"));
        QTRY_VERIFY(!s.layer());
    }

    // The app's player comes from its media module, loaded at the first playback; where the
    // module cannot be loaded there is no player, and no voice for the sounds either.
    void the_media_module_gives_the_players_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<bool>("loads");
        QTest::newRow("the one built here") << QStringList() << true;
        QTest::newRow("none where it is looked for")
            << QStringList{media.filePath(QStringLiteral("zarnel_media"))} << false;
    }
    void the_media_module_gives_the_players() {
        QFETCH(QStringList, paths);
        QFETCH(bool, loads);
        MediaModule module(paths);
        QWidget layer;
        const std::unique_ptr<IntroVideo> video(module_intro_video(module)(&layer));
        QCOMPARE(video != nullptr, loads);
        if (video) QCOMPARE(video->view()->parentWidget(), &layer);
        if (!loads) QVERIFY(!module_audio(module)->make_voice());
    }

    // Where no player can be made (the media module cannot be loaded), nothing plays and the
    // file is not marked: it is not to blame.
    void no_player_plays_nothing_and_marks_nothing() {
        StandIn s(server);
        s.player = false;
        QVERIFY(s.ready());
        s.play(clip, true);
        QVERIFY(s.ended());
        QCOMPARE(**s.result, false);
        QVERIFY(!s.video);
        QVERIFY(!s.layer());
        QVERIFY(!QFile::exists(Intro::intro_bad_path(s.path)));
    }

    void ended_before_a_picture() {
        StandIn s(server);
        QVERIFY(s.ready());
        s.play(clip, false);
        emit s.video->ended();
        QVERIFY(s.ended());
        QCOMPARE(**s.result, false);
        QCOMPARE(s.marker(), QStringLiteral("no picture"));
    }

    void sixty_seconds_at_most() {
        StandIn s(server);
        QVERIFY(s.ready());
        s.play(clip, false);
        emit s.video->picture(QSize(320, 240));
        // Fitted to the window with the video's shape.
        QWidget* holder = s.layer()->findChild<QWidget*>(QStringLiteral("intro_holder"));
        QCOMPARE(holder->width(), s.layer()->width());
        QCOMPARE(holder->height(), qRound(s.layer()->width() * 240.0 / 320));
        QCOMPARE(holder->geometry().center().y(), s.layer()->rect().center().y());
        QVERIFY(!s.layer()->testAttribute(Qt::WA_TransparentForMouseEvents));
        s.r.clock.advance(INTRO_LONGEST_MS - 1);
        QCoreApplication::processEvents();
        QVERIFY(!s.result->has_value());
        s.r.clock.advance(1);
        QVERIFY(s.ended()); // after the fade-out
        QCOMPARE(**s.result, true);
        QVERIFY(!QFile::exists(Intro::intro_bad_path(s.path)));
    }

    void the_skip_button_data() {
        QTest::addColumn<bool>("can_skip");
        QTest::newRow("offered") << true;
        QTest::newRow("not offered") << false;
    }
    void the_skip_button() {
        QFETCH(bool, can_skip);
        StandIn s(server);
        QVERIFY(s.ready());
        s.play(clip, can_skip);
        s.r.clock.advance(500);
        emit s.video->picture(QSize(160, 120));
        QVERIFY(wait_real([&] { return !s.layer()->graphicsEffect(); })); // faded in
        s.r.clock.advance(INTRO_SKIP_DELAY_MS - 1);
        QVERIFY(!s.skip() || !s.skip()->isVisible());
        s.r.clock.advance(1);
        QCOMPARE(s.skip() && s.skip()->isVisible(), can_skip);
        if (!can_skip) {
            emit s.video->ended();
            QVERIFY(s.ended());
            QCOMPARE(**s.result, true);
            return;
        }
        // In the bottom right corner, 40 units from the right edge.
        QWidget* layer = s.layer();
        const QRect r = s.skip()->geometry();
        QCOMPARE(layer->width() - r.right() - 1, ui::px(40));
        QCOMPARE(layer->height() - r.bottom() - 1, ui::px(60 + ui::kit_of(layer).safe_bottom()));
        QVERIFY(tap(s.skip()));
        QVERIFY(s.ended());
        QCOMPARE(**s.result, true);
        QVERIFY(s.video.isNull() || s.video->stopped);
    }

    void files_that_fail_the_check_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("2000 bytes") << ogg_like(2000);
        QTest::newRow("not Ogg") << QByteArray(5000, 'x');
        QTest::newRow("empty") << QByteArray();
    }
    void files_that_fail_the_check() {
        QFETCH(QByteArray, bytes);
        StandIn s(server);
        QVERIFY(s.ready());
        s.play(bytes, true);
        QVERIFY(s.ended());
        QCOMPARE(**s.result, false);
        QVERIFY(s.video.isNull() && !s.layer()); // never played
        QCOMPARE(s.marker(), QStringLiteral("bad"));
    }

    void the_file_check() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("v.ogv"));
        QVERIFY(!Intro::intro_ok_file(path)); // missing
        QVERIFY(write_all(path, ogg_like(2001)));
        QVERIFY(Intro::intro_ok_file(path));
        QVERIFY(write_all(path, ogg_like(2000)));
        QVERIFY(!Intro::intro_ok_file(path));
        QCOMPARE(Intro::intro_bad_path(path), path + QStringLiteral(".bad"));
    }
};

QTEST_MAIN(TestIntro)
#include "test_ui_intro.moc"
