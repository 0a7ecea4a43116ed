// A data directory that takes no more writes: a full disk, and a directory the
// app may read but not write. The signed-in member's app keeps running and
// shows what it has (the restored page, the picture from the disk cache, one
// just downloaded), says nothing of the failures, keeps every file it saved
// before byte for byte, and tries each save once, when it happens, and again
// at the next save, which then writes what the failed one could not.
//
// The full disk is a 64 KiB tmpfs filled to the last page where this process
// may mount one (root with the right to mount); and in every run a file-size
// limit of 0 (RLIMIT_FSIZE, SIGXFSZ ignored), under which each write fails
// with EFBIG as it would with ENOSPC. The read-only directory is mode 0555;
// as root, which writes anywhere, the test thread takes the file-system
// identity of "nobody" (setfsuid), which drops the override as well.
#include "logic/nav.h"
#include "logic/settings.h"
#include "support/app_run.h"
#include "support/await.h"
#include "support/tap.h"
#include "ui/images.h"

#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QtTest>
#include <csignal>
#include <map>
#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace zarnel;
using namespace zarnel::test;

namespace {

enum class Fault { FileSizeLimit, FullTmpfs, ReadOnly };
constexpr uid_t kNobody = 65534;
// Mode 0555.
constexpr QFileDevice::Permissions kReadable = QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                               QFileDevice::ReadOther | QFileDevice::ExeOther;
const QString kDiskPicture = QStringLiteral("/img/disk.png");
const QString kNetPicture = QStringLiteral("/img/net.png");
const QString kFiller = QStringLiteral("filler");

QByteArray png(const QColor& c) {
    QImage img(24, 24, QImage::Format_RGB32);
    img.fill(c);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    img.save(&out, "PNG");
    return out.data();
}

// Counts the files in one directory that were opened for writing and closed
// again: every save does that once (with its temporary file), whether its
// write then succeeds or fails. Opens that fail outright leave no trace.
class WriteAttempts {
public:
    explicit WriteAttempts(const QString& dir) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        // Opens are watched too, though not counted: failed saves free their
        // temporary file, the next one may get the same inode and so the same
        // event name, and the kernel merges an event into an identical one
        // queued just before it. An open between two closes keeps them apart.
        if (fd_ >= 0)
            inotify_add_watch(fd_, QFile::encodeName(dir).constData(), IN_OPEN | IN_CLOSE_WRITE);
    }
    ~WriteAttempts() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // Attempts since the last call.
    int take() {
        int n = 0;
        alignas(inotify_event) char buf[8192];
        for (ssize_t got; (got = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + got;) {
                const auto* e = reinterpret_cast<const inotify_event*>(p);
                n += (e->mask & IN_CLOSE_WRITE) != 0;
                p += sizeof(inotify_event) + e->len;
            }
        return n;
    }

private:
    int fd_;
};

// A 64 KiB tmpfs over `dir`, unmounted when this ends.
class SmallTmpfs {
public:
    explicit SmallTmpfs(const QString& dir) : dir_(QFile::encodeName(dir)) {
        mounted_ = ::mount("tmpfs", dir_.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                           "size=64k,mode=0700") == 0;
        if (!mounted_) error_ = QString::fromLocal8Bit(strerror(errno));
    }
    ~SmallTmpfs() {
        if (mounted_) ::umount2(dir_.constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const QString& error() const { return error_; }

private:
    QByteArray dir_;
    bool mounted_ = false;
    QString error_;
};

// Fills the file system of `dir` with one file until it takes no more.
bool fill_up(const QString& dir) {
    QFile f(QDir(dir).filePath(kFiller));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
    const QByteArray page(4096, '\0');
    for (int i = 0; i < 64; ++i)
        if (f.write(page) != page.size()) return true;
    return false; // 256 KiB went in: not the small file system
}

// Writes to regular files fail as on a full disk while this lives.
class NoFileSpace {
public:
    NoFileSpace() {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, old_.rlim_max};
        set_ = setrlimit(RLIMIT_FSIZE, &none) == 0;
    }
    ~NoFileSpace() { lift(); }
    void lift() {
        if (!set_) return;
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
        set_ = false;
    }
    bool set() const { return set_; }

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
    bool set_ = false;
};

// Files opened on this thread are checked as "nobody"'s while this lives. The
// supplementary groups stay root's, so directories give their group the same
// rights as everyone (kReadable).
class AsNobody {
public:
    AsNobody() : uid_(setfsuid(kNobody)), gid_(setfsgid(kNobody)) {}
    ~AsNobody() { lift(); }
    void lift() {
        if (lifted_) return;
        setfsgid(gid_);
        setfsuid(uid_);
        lifted_ = true;
    }

private:
    uid_t uid_;
    gid_t gid_;
    bool lifted_ = false;
};

std::map<QString, QByteArray> snapshot(const QString& dir) {
    std::map<QString, QByteArray> out;
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        if (name == kFiller) continue;
        QFile f(QDir(dir).filePath(name));
        out[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return out;
}

QStringList names_of(const std::map<QString, QByteArray>& files) {
    QStringList out;
    for (const auto& [name, bytes] : files)
        out << name;
    return out;
}

bool can_write_in(const QString& dir) {
    QFile probe(QDir(dir).filePath(QStringLiteral("probe")));
    const bool wrote =
        probe.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && probe.write("x", 1) == 1;
    probe.remove();
    return wrote;
}

QRgb centre_of(const QImage& image) {
    return image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() / 2);
}

// What one run counted: save attempts at each step.
struct Counts {
    int launch = -1;
    int home = -1;
    int second_banner = -1;
    int language = -1;
    int idle = -1;
};

} // namespace

class TestDisk : public QObject {
    Q_OBJECT
    DevServer server;
    int seq = 0;
    QString ca_copy; // the server's CA where "nobody" may read it
    QTemporaryDir shared;

    struct Member {
        explicit Member(DevServer& server) : r(server) {}
        QWidget* page() { return r.app->root().page(); }
        template <class W = QWidget> W* part(const QString& name) {
            return page() ? page()->findChild<W*>(name) : nullptr;
        }
        bool press(QWidget* w) {
            if (!w) return false;
            r.app->pages().scroll_area()->ensureWidgetVisible(w, 0, 200);
            QCoreApplication::processEvents();
            return tap(w);
        }
        bool on_home() {
            auto* list = part(QStringLiteral("recent_list"));
            return r.page() == QLatin1String("home") && list &&
                   !list->findChild<QWidget*>(QStringLiteral("skeleton"));
        }
        bool shows(const QString& text) {
            for (QLabel* l : page()->findChildren<QLabel*>())
                if (l->isVisible() && l->text() == text) return true;
            return false;
        }
        ui::Picture* banner() { return part<ui::Picture>(QStringLiteral("banner_pic")); }
        // Time passes on the clock with nothing on the wire.
        bool idle_for(qint64 ms) {
            const qint64 until = r.clock.mono_ms() + ms;
            return r.settle([&] { return r.clock.mono_ms() >= until; }) &&
                   wait_real([&] { return r.app->net().in_flight() == 0; });
        }
        AppRun r;
    };

    void prepare(Member& m) {
        const QString dir = m.r.dir.path();
        m.r.write_file(QStringLiteral("s.cfg"), member_cfg(QStringLiteral("en")));
        m.r.write_file(QStringLiteral("pub.json"),
                       R"({"signup_bonus":5,"brand":{"app_name":"Diskname"}})");
        QVERIFY(nav::write_nav(QDir(dir).filePath(QStringLiteral("nav.cfg")),
                               {QStringLiteral("orders"), {}, m.r.clock.unix_now() - 60, 0}));
        const QString disk_url = server.siteUrl() + kDiskPicture;
        m.r.write_file(QStringLiteral("rc_%1.bin").arg(ui::cache_hash(disk_url)), png(Qt::red));
        m.r.memory.value = member_token(server, QStringLiteral("disk%1@zarnel.test").arg(++seq));
        m.r.run.ca_file = ca_copy;
    }

    // The member's run: launch, home with its two banners, a language change,
    // then a quiet while. Save attempts are counted at each step.
    void member_run(Member& m, WriteAttempts& attempts, Counts& counts) {
        m.r.start();
        QVERIFY(m.r.rested());
        QCOMPARE(m.r.result(), Launch::Result::Ok);
        QCOMPARE(m.r.page(), QStringLiteral("orders")); // restored from nav.cfg
        QVERIFY(wait_real([&] { return m.r.app->net().in_flight() == 0; }));
        counts.launch = attempts.take();
        QCOMPARE(toast_texts(m.r.app->root()), QStringList());

        m.r.app->nav().go(nav::routes::home);
        QVERIFY(m.r.settle([&] { return m.on_home(); }));
        QVERIFY(m.banner());
        // The first banner's picture from the disk cache; the server has none.
        QVERIFY(wait_real([&] { return centre_of(m.banner()->image()) == qRgb(255, 0, 0); }));
        counts.home = attempts.take();
        QCOMPARE(toast_texts(m.r.app->root()), QStringList());
        m.r.clock.advance(4000);
        // The second one's from the server, shown whether or not it could be kept.
        // Waited for without moving the clock: a picture's download is not
        // among the server calls that settle() waits for, and the carousel
        // moving on meanwhile would ask for it a second time.
        QVERIFY(wait_real([&] { return centre_of(m.banner()->image()) == qRgb(0, 255, 0); }));
        QVERIFY(wait_real([&] { return m.r.app->net().in_flight() == 0; }));
        counts.second_banner = attempts.take();
        QCOMPARE(toast_texts(m.r.app->root()), QStringList());

        m.r.app->nav().go(nav::routes::lang);
        QVERIFY(m.press(m.part(QStringLiteral("lang:zh"))));
        QCOMPARE(i18n::lang(), QStringLiteral("zh"));
        QCOMPARE(m.r.page(), QStringLiteral("lang"));
        QVERIFY(m.shows(QStringLiteral("语言"))); // the page, rebuilt in Chinese
        counts.language = attempts.take();
        QCOMPARE(toast_texts(m.r.app->root()), QStringList());

        QVERIFY(m.idle_for(10 * 60 * 1000));
        counts.idle = attempts.take();
        QCOMPARE(toast_texts(m.r.app->root()), QStringList());
    }

    // The next saves after the disk took writes again.
    void next_saves_write(Member& m) {
        m.r.app->nav().go(nav::routes::profile);
        QVERIFY(m.r.settle([&] { return m.part(QStringLiteral("row_sound")) != nullptr; }));
        QCoreApplication::processEvents(); // widgets added to a shown page show on the next turn
        QVERIFY(m.press(m.part(QStringLiteral("row_sound"))));
        QCoreApplication::processEvents();
        const LoadedSettings saved = read_settings(m.r.dir.filePath(QStringLiteral("s.cfg")));
        QVERIFY(!saved.s.snd_user);
        QCOMPARE(saved.s.lang_pref, QStringLiteral("zh")); // the change whose save failed
        QVERIFY(saved.s.ref_done);
        const std::optional<nav::Entry> nav =
            nav::read_nav(m.r.dir.filePath(QStringLiteral("nav.cfg")));
        QVERIFY(nav);
        QCOMPARE(nav->name, QStringLiteral("profile"));
        QVERIFY(await_sync(m.r.app->net().refresh()));
        QFile pub(m.r.dir.filePath(QStringLiteral("pub.json")));
        QVERIFY(pub.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(pub.readAll()).object(), m.r.app->session().pubc());
    }

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        // Readable by everyone, unlike the server's own private state folder.
        ca_copy = shared.filePath(QStringLiteral("ca.pem"));
        QVERIFY(QFile::copy(server.caFile(), ca_copy));
        QFile::setPermissions(ca_copy, QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ReadOther);
        QFile::setPermissions(shared.path(), kReadable | QFileDevice::WriteOwner);
    }
    void init() {
        server.resetBetweenTests();
        QVERIFY(server.setState(
            {{"pub",
              QJsonObject{
                  {"brand",
                   QJsonObject{{"app_name", "Diskname"},
                               {"banners",
                                QJsonArray{QJsonObject{{"img", kDiskPicture}, {"title", "B0"}},
                                           QJsonObject{{"img", kNetPicture}, {"title", "B1"}}}}}},
                  {"push", QJsonObject{{"live", false}}}}}}));
        QVERIFY(server
                    .control(QStringLiteral("/control/blob"),
                             {{"path", kNetPicture},
                              {"body_b64", QString::fromLatin1(png(Qt::green).toBase64())}})
                    .value("ok")
                    .toBool());
        i18n::set_base();
    }

    void no_more_writes_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("file size limit 0") << Fault::FileSizeLimit;
        QTest::newRow("full 64 KiB tmpfs") << Fault::FullTmpfs;
        QTest::newRow("read-only directory") << Fault::ReadOnly;
    }
    void no_more_writes() {
        QFETCH(Fault, fault);

        // The same run on a sound disk: what each step saves.
        Counts sound;
        {
            Member m(server);
            prepare(m);
            WriteAttempts attempts(m.r.dir.path());
            QVERIFY(attempts.ok());
            member_run(m, attempts, sound);
            if (QTest::currentTestFailed()) return;
        }
        QCOMPARE(sound.home, 1);          // nav.cfg
        QCOMPARE(sound.second_banner, 1); // the downloaded picture
        QCOMPARE(sound.language, 2);      // nav.cfg as the page opens, and s.cfg
        QCOMPARE(sound.idle, 0);
        server.resetBetweenTests();
        init();

        Member m(server);
        const QString dir = m.r.dir.path();
        // Writable again for its removal, however the row ends.
        const auto writable_again = qScopeGuard([dir] {
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        });
        std::optional<SmallTmpfs> tmpfs;
        if (fault == Fault::FullTmpfs) {
            tmpfs.emplace(dir);
            if (!tmpfs->mounted())
                QSKIP(qPrintable(QStringLiteral("cannot mount a tmpfs here (%1); the file size "
                                                "limit row covers the full disk")
                                     .arg(tmpfs->error())));
        }
        prepare(m);
        if (QTest::currentTestFailed()) return;
        const std::map<QString, QByteArray> before = snapshot(dir);
        WriteAttempts attempts(dir);
        QVERIFY(attempts.ok());

        std::optional<NoFileSpace> no_space;
        std::optional<AsNobody> nobody;
        switch (fault) {
        case Fault::FileSizeLimit:
            no_space.emplace();
            QVERIFY(no_space->set());
            break;
        case Fault::FullTmpfs:
            QVERIFY(fill_up(dir));
            break;
        case Fault::ReadOnly:
            QVERIFY(QFile::setPermissions(dir, kReadable));
            if (geteuid() == 0) nobody.emplace();
            break;
        }
        if (fault == Fault::ReadOnly && can_write_in(dir))
            QSKIP(geteuid() == 0 ? "root may not take another file-system identity here "
                                   "(setfsuid needs CAP_SETUID)"
                                 : "this user writes into a directory of mode 0555 "
                                   "(it holds CAP_DAC_OVERRIDE)");
        QVERIFY2(!can_write_in(dir), "the fault was not applied");
        attempts.take(); // the probe's

        Counts counts;
        member_run(m, attempts, counts);
        const std::map<QString, QByteArray> after = snapshot(dir);
        if (no_space) no_space->lift();
        if (nobody) nobody->lift();
        if (QTest::currentTestFailed()) return;

        // Nothing saved before is lost or changed, and nothing was left behind.
        QCOMPARE(names_of(after), names_of(before));
        for (const auto& [name, bytes] : before)
            QVERIFY2(after.at(name) == bytes, qPrintable(name + QStringLiteral(" changed")));
        // Each save tried once when it happened, never again by itself. A
        // directory that refuses the open shows no attempt at all.
        if (fault != Fault::ReadOnly) {
            QCOMPARE(counts.launch, sound.launch);
            QCOMPARE(counts.home, sound.home);
            QCOMPARE(counts.second_banner, sound.second_banner);
            QCOMPARE(counts.language, sound.language);
        }
        QCOMPARE(counts.idle, 0);

        // Room again: the next saves write everything the member changed.
        if (tmpfs) QVERIFY(QFile::remove(QDir(dir).filePath(kFiller)));
        QVERIFY(QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner));
        next_saves_write(m);
    }
};

QTEST_MAIN(TestDisk)
#include "test_rel_disk.moc"
