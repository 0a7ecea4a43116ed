// What a launch leaves for later, at its first use: how long the interface thread waits then,
// against a frame (16.7 ms), and that it was not loaded before.
// - Qt Multimedia: the media module loaded at the first sound, the first voice made, a later
//   one; then the intro's first player.
// - Chinese: the first text of the app's own drawn in Chinese after English ones (from the
//   packaged cut of the face), a second one, and a server's text that needs the system's face.
// - The key store: the first token written in a new data directory, and read back by the next
//   launch's store (needs a key store: scripts/with-keyring; left out without one).
// Each in a process that had not used it before. A figure, never a test.
#include "children.h"
#include "i18n/lang.h"
#include "media_module.h"
#include "ui/builders.h"
#include "ui/sound_out.h"
#include "ui/style.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace zarnel;

namespace {

constexpr double FRAME_MS = 1000.0 / 60;

double ms_of(const std::function<void()>& work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}

// The CPU time of the calling thread, in ms.
double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The CPU time the interface thread spends in `work` and the events it waits for: the key
// store's jobs run their steps from the event loop, between waits for the session bus.
double interface_ms_of(const std::function<void()>& work) {
    const double before = thread_cpu_ms();
    work();
    return thread_cpu_ms() - before;
}

// Whether a file whose path contains `part` is mapped into this process.
bool mapped(const char* part) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(part);
}

bool print_first_use(const char* what, double first_ms, bool loaded_before) {
    const bool met = first_ms <= FRAME_MS && !loaded_before;
    std::printf("target: %s within a frame (%.1f ms), not loaded before: %s (%.2f ms%s)\n", what,
                FRAME_MS, met ? "met" : "MISSED", first_ms, loaded_before ? ", loaded before" : "");
    return met;
}

void media_first_use() {
    const bool before = mapped("libQt6Multimedia");
    MediaModule module;
    const std::unique_ptr<ui::AudioOut> audio = module_audio(module);
    std::unique_ptr<ui::Voice> voice;
    const double load_ms = ms_of([&] { module.entry(); });
    const double first_ms = ms_of([&] { voice = audio->make_voice(); });
    std::unique_ptr<ui::Voice> again;
    const double later_ms = ms_of([&] { again = audio->make_voice(); });
    std::printf("the first sound: the media module loaded in %.2f ms (%s), its first voice made "
                "in %.2f ms (%s), a later one in %.2f ms\n",
                load_ms, module.entry() ? "loaded" : "NOT loaded", first_ms,
                voice ? "a device" : "no device here: silent", later_ms);
    print_first_use("the first sound's wait (module and first voice)", load_ms + first_ms, before);
    // The player's own set-up (the media backend's, GStreamer here) was paid at the same moment
    // before the module, when the intro first played.
    QWidget layer;
    IntroVideo* video = nullptr;
    const double player_ms = ms_of([&] { video = module_intro_video(module)(&layer); });
    std::printf("the intro's first player made in %.2f ms (%s), the media backend's own set-up "
                "(paid there before the module as well)\n",
                player_ms, video ? "made" : "NOT made");
}

// Lays out and draws a label of `text` into an image, as a page's first paint does.
double draw_ms(QWidget& page, const QString& text) {
    return ms_of([&] {
        auto* l = ui::lbl(&page, text, {28, ui::DK, false});
        page.layout()->addWidget(l);
        page.adjustSize();
        QImage canvas(page.size(), QImage::Format_ARGB32_Premultiplied);
        page.render(&canvas);
    });
}

// The app's own Chinese comes from the packaged cut of the face; a server's text with a
// character outside it opens the system's whole face.
void chinese_first_use() {
    ui::load_fonts();
    QWidget page;
    new QVBoxLayout(&page);
    page.resize(450, 800);
    draw_ms(page, QStringLiteral("Recent transactions"));
    draw_ms(page, QStringLiteral("Sign in to continue"));
    const bool before = mapped("DroidSansFallback");
    const double first = draw_ms(page, QStringLiteral("最近交易"));
    const double second = draw_ms(page, QStringLiteral("登录以继续"));
    const bool after_own = mapped("DroidSansFallback");
    // 鑫 is in none of the app's texts.
    const double server = draw_ms(page, QStringLiteral("鑫源商城"));
    std::printf("the first Chinese text of the app's own after English ones drawn in %.2f ms (the "
                "packaged cut; the system's face %s), a second one in %.2f ms; a server's text "
                "with a character outside them in %.2f ms (the system's face %s)\n",
                first, after_own ? "loaded" : "not loaded", second, server,
                mapped("DroidSansFallback") ? "loaded then" : "NOT loaded");
    print_first_use("the first Chinese text's wait", first, before);
    print_first_use("the first server text's wait that needs the system's face", server, after_own);
}

void key_store_first_use() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::printf("the key store left out: it needs one (run under scripts/with-keyring)\n");
        return;
    }
    const bool before = mapped("libsecret");
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("s.cfg"))).open(QIODevice::WriteOnly);
    QElapsedTimer total;
    total.start();
    double write_ms = 0;
    {
        KeychainTokenStore store(dir.path());
        write_ms = interface_ms_of([&] {
            QEventLoop loop;
            QObject::connect(&store, &TokenStore::settled, &loop, &QEventLoop::quit);
            store.write(QStringLiteral("first-use-token"));
            if (!store.idle()) loop.exec();
        });
    }
    const double settled_ms = double(total.nsecsElapsed()) / 1e6;
    KeychainTokenStore next(dir.path());
    QString back;
    const double read_ms = interface_ms_of([&] {
        QEventLoop loop;
        bool done = false;
        auto read = [&]() -> QCoro::Task<> {
            back = co_await bench::read_token(next);
            done = true;
            loop.quit();
        };
        auto task = read();
        if (!done) loop.exec();
    });
    std::printf(
        "the key store's first use: the first write took %.2f ms of the interface "
        "thread's time (%.1f ms until the key store had it); a read by the next launch's store "
        "%.2f ms (%s; its library loaded already in this process)\n",
        write_ms, settled_ms, read_ms,
        back == QLatin1String("first-use-token") ? "the token" : "NOT the token");
    print_first_use("the key store's first write, the interface thread's part", write_ms, before);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    i18n::set_base();
    std::printf("First use of what a launch does not load (offscreen):\n");
    chinese_first_use();
    media_first_use();
    key_store_first_use();
    return 0;
}
