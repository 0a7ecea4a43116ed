#pragma once
// One run of the real app against the local server: a fresh data directory,
// time on a manual clock, and helpers that move time only while no request
// is on the wire.
#include "app.h"
#include "i18n/lang.h"
#include "logic/clock.h"
#include "logic/net.h"
#include "logic/session.h"
#include "platform/desktop/desktop.h"
#include "platform/token_store.h"
#include "shell/launch.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "support/complete_pages.h"
#include "support/devserver_process.h"
#include "support/idle.h"
#include "ui/kit.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <optional>

namespace zarnel::test {

// The desktop platform with the system's "open" actions recorded instead of
// handed to a browser or installer.
class RecordingPlatform : public DesktopPlatform {
public:
    using DesktopPlatform::DesktopPlatform;
    bool open_url(const QUrl& url) override {
        opened.append(url.toString());
        return true;
    }
    bool open_file(const QString& path) override {
        opened.append(path);
        return true;
    }
    void quit() override { ++quits; }
    QString push_token() override { return push; }
    bool notif_perm_granted() const override { return perm_granted; }
    void request_notif_perm() override { ++perm_requests; }
    bool install_package(const QString& path) override {
        installs.append(path);
        return installer_accepts;
    }
    QStringList opened;
    int quits = 0;
    QString push;              // the token the push plug-in hands out
    bool perm_granted = false; // the notification permission
    int perm_requests = 0;
    QStringList installs; // packages handed to the installer
    bool installer_accepts = true;
};

// Copies land here instead of on the system clipboard.
class RecordingClipboard final : public ui::Clipboard {
public:
    void put(const QString& text) override { texts << text; }
    QStringList texts;
};

struct AppRun {
    // `unix_start`: where the manual clock's Unix time begins (pages that show
    // times the server stamped with its real clock want the real time).
    explicit AppRun(const DevServer& server, TokenStore* tokens = nullptr,
                    double unix_start = 1700000000.0)
        : run{server.baseUrl(), server.siteUrl(), dir.path(), server.caFile()}, clock(unix_start),
          tokens(tokens ? tokens : &memory) {}

    void start() {
        AppOptions options{run, &clock, phone ? phone : &platform, tokens, nullptr, &clipboard};
        options.audio = audio;
        app = std::make_unique<App>(options);
        task.emplace(app->startup()); // makes the root and the launch, and starts it
        listen();
        app->root().resize(450, 800);
        app->root().show();
    }

    // What the tests hear from the app started: its pages' completion and the
    // launch's resting states.
    void listen() {
        pages.emplace(app->root());
        QObject::connect(&app->launch(), &Launch::resting, &app->root(),
                         [this](Launch::Result result) { last_result = result; });
    }

    // Lets events run and, whenever nothing is on the wire, jumps the clock to
    // its next timer, until `done` holds (false after 30 s of real time).
    template <typename Pred> bool settle(Pred done) {
        QElapsedTimer real;
        real.start();
        while (!done()) {
            if (real.elapsed() > 30000) return false;
            QTest::qWait(5);
            if (app->net().in_flight() == 0) {
                const qint64 due = clock.next_due_in();
                if (due >= 0) clock.advance(due);
            }
        }
        return true;
    }
    bool rested() {
        return settle([this] { return last_result.has_value(); });
    }
    // No request on the wire and none about to start, the queued events run
    // (app_idle: false after 30 s of real time); the clock does not move.
    bool idle();
    // Moves the clock by `ms` and lets what that started finish.
    bool pass(qint64 ms);
    // A moment on the page, as a member looks at it: its fade-in runs out on
    // the clock, and with ZARNEL_SHOTS set its picture is taken then (after
    // the overlays' own animations have had their real time).
    void linger() {
        QTest::qWait(qEnvironmentVariableIsEmpty("ZARNEL_SHOTS") ? 10 : 300);
        clock.advance(400);
        QTest::qWait(10);
    }
    Launch::Result result() const { return last_result.value_or(Launch::Result::Offline); }
    QString page() const { return app->root().page_name(); }

    void write_file(const QString& name, const QByteArray& body) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::WriteOnly)) f.write(body);
    }

    QTemporaryDir dir;
    RunConfig run;
    ManualClock clock;
    MemoryTokenStore memory;
    TokenStore* tokens;
    RecordingPlatform platform;
    Platform* phone = nullptr; // the phone's side in its place, when set
    RecordingClipboard clipboard;
    ui::AudioOut* audio = nullptr; // null: the system's
    std::unique_ptr<App> app;
    std::optional<CompletePages> pages; // goes before the app it listens to
    // The resting state the launch last reached (Launch::resting), none before.
    std::optional<Launch::Result> last_result;
    std::optional<QCoro::Task<>> task;
};

// A new member of `server`, signed in there: its session token.
inline QString member_token(const DevServer& server, const QString& email, double balance = 0) {
    const QString password = QStringLiteral("Secret123");
    server.createAccount(email, password, false, balance);
    return server
        .api(QStringLiteral("login"),
             {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}})
        .value(QStringLiteral("token"))
        .toString();
}

// The settings of a member past the first-run steps, in `lang` ("" for the
// build's default language).
inline QByteArray member_cfg(const QString& lang = {}) {
    return QStringLiteral("[a]\nref_done=true\nlang=\"%1\"\n").arg(lang).toUtf8();
}

// Lets events run, without moving the clock, until `done` holds (false after `ms`).
template <typename Pred> bool wait_real(Pred done, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(5);
    }
    return true;
}

inline bool AppRun::idle() {
    return app_idle(app->net());
}

inline bool AppRun::pass(qint64 ms) {
    clock.advance(ms);
    QCoreApplication::processEvents();
    return idle();
}

// The `nth` visible button on `root` whose text is the translation of `key`.
inline QAbstractButton* button_for(QWidget* root, const QString& key, int nth = 0) {
    if (!root) return nullptr;
    const QString shown = i18n::T(key);
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        // A repeated control's name goes on with what it acts on ("Continue, bKash, $40").
        if ((b->accessibleName() == shown ||
             b->accessibleName().startsWith(shown + QStringLiteral(", "))) &&
            b->isVisible() && nth-- == 0)
            return b;
    return nullptr;
}

// The texts of the toasts showing on `root`.
inline QStringList toast_texts(const QWidget& root) {
    QStringList out;
    for (QLabel* l : root.findChildren<QLabel*>(QStringLiteral("toast_text")))
        out.append(l->text());
    return out;
}

} // namespace zarnel::test
