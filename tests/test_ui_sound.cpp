// The sound effects: the synthesised samples against values worked out apart
// from the app, the rule that picks a voice, both switches, and the sounds of
// the real app against the local server (presses, tabs, toasts, the
// celebration, the profile's switch, a sign-out and sign-in), heard through an
// audio output that records instead of playing.
#include "logic/session.h"
#include "logic/settings.h"
#include "logic/sound_synth.h"
#include "platform/token_store.h"
#include "shell/launch.h"
#include "shell/live_notices.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "support/app_run.h"
#include "support/tap.h"
#include "ui/builders.h"
#include "ui/sound.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QtTest>
#include <cmath>

using namespace zarnel;
using namespace zarnel::test;

namespace {

const QStringList kNames{"tap", "nav", "ok", "err", "pop"};

qint16 sample(const QByteArray& pcm, int i) {
    const auto lo = static_cast<unsigned char>(pcm[2 * i]);
    const auto hi = static_cast<unsigned char>(pcm[2 * i + 1]);
    return static_cast<qint16>(static_cast<quint16>(lo | hi << 8));
}

// The table's name of a sound's samples, "?" for none of them.
QString name_of(const QByteArray& pcm) {
    for (const QString& n : kNames)
        if (snd_make(n) == pcm) return n;
    return QStringLiteral("?");
}

struct Played {
    int voice;
    QString sound;
    double gain;
};

class RecordingAudio;

// A voice that plays for as long as its audio output says.
class RecordingVoice final : public ui::Voice {
public:
    RecordingVoice(RecordingAudio& out, int index) : out_(out), index_(index) {}
    bool playing() const override;
    void play(const QByteArray& pcm, double gain) override;

private:
    RecordingAudio& out_;
    int index_;
};

// Records every sound handed to its voices instead of playing it.
class RecordingAudio final : public ui::AudioOut {
public:
    std::unique_ptr<ui::Voice> make_voice() override {
        if (!device) return nullptr;
        return std::make_unique<RecordingVoice>(*this, made++);
    }
    QStringList sounds() const {
        QStringList out;
        for (const Played& p : played)
            out << p.sound;
        return out;
    }
    bool device = true;
    bool still_playing = false; // every voice plays on after it starts
    int made = 0;
    QList<Played> played;
};

bool RecordingVoice::playing() const {
    return out_.still_playing;
}

void RecordingVoice::play(const QByteArray& pcm, double gain) {
    out_.played.append({index_, name_of(pcm), gain});
}

// A session of no run at all, for the switches.
struct Switches {
    Switches() : session(RunConfig{{}, {}, dir.path(), {}}, tokens) {}
    QTemporaryDir dir;
    MemoryTokenStore tokens;
    Session session;
    RecordingAudio audio;
};

// The real app against the local server, its sounds recorded.
struct Heard {
    explicit Heard(DevServer& server) : server(server), r(server) {}
    void start() {
        AppOptions o{r.run, &r.clock, &r.platform, r.tokens, nullptr, &r.clipboard};
        o.audio = &audio;
        r.app = std::make_unique<App>(o);
        r.task.emplace(r.app->startup());
        r.listen();
        r.app->root().resize(450, 800);
        r.app->root().show();
    }
    // Signed in and resting on home; `cfg` what the s.cfg holds.
    bool signed_in(const QByteArray& cfg = member_cfg(QStringLiteral("en"))) {
        static int n = 0;
        email = QStringLiteral("sound%1@zarnel.test").arg(++n);
        r.memory.value = member_token(server, email);
        r.write_file(QStringLiteral("s.cfg"), cfg);
        start();
        return r.rested() && r.page() == QLatin1String("home") && idle();
    }
    bool idle() {
        return r.settle([this] { return r.app->net().in_flight() == 0; });
    }
    QWidget* page() { return r.app->root().page(); }
    QAbstractButton* tab(const QString& route) {
        return r.app->root().findChild<QAbstractButton*>(QStringLiteral("tab:") + route);
    }
    QAbstractButton* row(const QString& key) {
        return page() ? page()->findChild<QAbstractButton*>(QStringLiteral("row_") + key) : nullptr;
    }
    bool press(QWidget* w) {
        if (!w) return false;
        QCoreApplication::processEvents(); // a page just built is laid out on the next turn
        if (QScrollArea* sc = r.app->pages().scroll_area()) sc->ensureWidgetVisible(w, 0, 200);
        QCoreApplication::processEvents();
        return tap(w);
    }
    // A button on the page that a finger can reach, for presses of no meaning.
    QAbstractButton* some_button() {
        for (QAbstractButton* b : page()->findChildren<QAbstractButton*>())
            if (b->isVisible() && unreachable(b).isEmpty()) return b;
        return nullptr;
    }

    RecordingAudio audio; // outlives the app, whose voices it made
    DevServer& server;
    AppRun r;
    QString email;
};

} // namespace

class TestSound : public QObject {
    Q_OBJECT

    DevServer server;

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() { server.resetBetweenTests(); }

    // Values computed from the formula outside the app: sample count, sum,
    // loudest sample, samples 1, 100 and the last, and the sum of i × sample
    // modulo 1000000007, which moves when any one sample does.
    void synthesis_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("notes");
        QTest::addColumn<double>("volume");
        QTest::addColumn<qint64>("sum");
        QTest::addColumn<int>("peak");
        QTest::addColumn<QList<int>>("probes"); // samples 1, 100 and the last
        QTest::addColumn<qint64>("weighted");
        QTest::newRow("tap") << "tap" << QList<int>{771} << 0.17 << qint64(110) << 2040
                             << QList<int>{11, -1385, -69} << qint64(85432);
        QTest::newRow("nav") << "nav" << QList<int>{992} << 0.16 << qint64(366) << 2354
                             << QList<int>{7, -120, -23} << qint64(314156);
        QTest::newRow("ok") << "ok" << QList<int>{1543, 3528} << 0.2 << qint64(-24) << 4891
                            << QList<int>{8, -762, -41} << qint64(998166990);
        QTest::newRow("err") << "err" << QList<int>{3087} << 0.22 << qint64(-981) << 5159
                             << QList<int>{2, -2371, 43} << qint64(4496117);
        QTest::newRow("pop") << "pop" << QList<int>{1323} << 0.17 << qint64(-698) << 2977
                             << QList<int>{6, 2040, -21} << qint64(999305062);
    }
    void synthesis() {
        QFETCH(QString, name);
        QFETCH(QList<int>, notes);
        QFETCH(double, volume);
        QFETCH(qint64, sum);
        QFETCH(int, peak);
        QFETCH(QList<int>, probes);
        QFETCH(qint64, weighted);
        const QByteArray pcm = snd_make(name);
        int total = 0;
        for (const int n : notes) {
            QCOMPARE(sample(pcm, total), qint16(0)); // every note starts from silence
            total += n;
        }
        QCOMPARE(pcm.size(), 2 * total);
        qint64 s = 0, w = 0;
        int loudest = 0;
        for (int i = 0; i < total; ++i) {
            const int v = sample(pcm, i);
            s += v;
            w = ((w + qint64(i) * v) % 1000000007 + 1000000007) % 1000000007;
            loudest = std::max(loudest, std::abs(v));
        }
        QCOMPARE(s, sum);
        QCOMPARE(loudest, peak);
        QVERIFY(loudest < 30000 * volume * 1.08);
        QCOMPARE(w, weighted);
        QCOMPARE(int(sample(pcm, 1)), probes[0]);
        QCOMPARE(int(sample(pcm, 100)), probes[1]);
        QCOMPARE(int(sample(pcm, total - 1)), probes[2]);
    }

    void unknown_names_sound_like_the_click() {
        QCOMPARE(snd_make(QStringLiteral("beep")), snd_make(QStringLiteral("tap")));
        QCOMPARE(snd_make(QString()), snd_make(QStringLiteral("tap")));
    }

    void voice_rule_data() {
        QTest::addColumn<std::vector<bool>>("playing");
        QTest::addColumn<int>("chosen");
        QTest::newRow("empty pool: a new voice") << std::vector<bool>{} << 0;
        QTest::newRow("first idle") << std::vector<bool>{false, false} << 0;
        QTest::newRow("a later idle one") << std::vector<bool>{true, true, false, true} << 2;
        QTest::newRow("all busy, room left") << std::vector<bool>{true, true, true} << 3;
        QTest::newRow("all five busy: the first") << std::vector<bool>(5, true) << 0;
    }
    void voice_rule() {
        QFETCH(std::vector<bool>, playing);
        QFETCH(int, chosen);
        QCOMPARE(ui::pick_voice(playing), chosen);
    }

    void switches_data() {
        QTest::addColumn<bool>("user");
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("both on") << true << true << "pop" << QStringList{"pop"};
        QTest::newRow("member's switch off") << false << true << "pop" << QStringList{};
        QTest::newRow("server's switch off") << true << false << "pop" << QStringList{};
        QTest::newRow("none is silence") << true << true << "none" << QStringList{};
        QTest::newRow("unknown name: the click") << true << true << "whirr" << QStringList{"tap"};
    }
    void switches() {
        QFETCH(bool, user);
        QFETCH(bool, server);
        QFETCH(QString, name);
        QFETCH(QStringList, heard);
        Switches s;
        s.session.st.snd_user = user;
        // The operator's switch comes with the member's configuration.
        s.session.apply_me(QJsonObject{{"cfg", QJsonObject{{"sounds", server}}}});
        ui::SoundPlayer player(s.session, s.audio);
        QCOMPARE(player.sound_on(), user && server);
        player.sfx(name);
        QCOMPARE(s.audio.sounds(), heard);
        QCOMPARE(player.voice_count(), int(heard.size())); // silence makes no voice
    }

    void six_quick_sounds_reuse_the_first_voice() {
        Switches s;
        s.audio.still_playing = true;
        ui::SoundPlayer player(s.session, s.audio);
        for (const QString& n : QStringList{"tap", "tap", "nav", "tap", "ok"})
            player.sfx(n);
        player.sfx(QStringLiteral("err"));
        QCOMPARE(player.voice_count(), 5);
        QCOMPARE(s.audio.played.size(), 6);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(s.audio.played[i].voice, i);
        QCOMPARE(s.audio.played[5].voice, 0);
        QCOMPARE(s.audio.played[5].sound, QStringLiteral("err"));
        for (const Played& p : s.audio.played)
            QVERIFY(qFuzzyCompare(p.gain, std::pow(10.0, -4.0 / 20)));
    }

    void an_idle_voice_plays_the_next_sound() {
        Switches s;
        ui::SoundPlayer player(s.session, s.audio);
        for (int i = 0; i < 6; ++i)
            player.sfx(QStringLiteral("tap"));
        QCOMPARE(player.voice_count(), 1);
    }

    void without_a_device_nothing_plays_and_nothing_fails() {
        Switches s;
        s.audio.device = false;
        ui::SoundPlayer player(s.session, s.audio);
        player.sfx(QStringLiteral("ok"));
        player.sfx(QStringLiteral("tap"));
        QCOMPARE(player.voice_count(), 0);
        QVERIFY(s.audio.played.isEmpty());
    }

    // The app's presses, tab buttons, toasts and celebration, as a member
    // hears them.
    void the_app_is_heard() {
        Heard h(server);
        QVERIFY(h.signed_in());
        h.audio.played.clear();
        QAbstractButton* tagless = h.some_button();
        QVERIFY(tagless);
        tagless->setProperty("snd", QVariant());
        QVERIFY(h.press(tagless));
        QAbstractButton* odd = h.some_button();
        odd->setProperty("snd", QStringLiteral("whirr"));
        QVERIFY(h.press(odd));
        QVERIFY(h.idle());
        QVERIFY(h.press(h.tab(QStringLiteral("orders"))));
        QVERIFY(h.idle());
        const QStringList presses = h.audio.sounds();
        QCOMPARE(presses.mid(0, 2), (QStringList{"tap", "tap"}));
        QCOMPARE(presses.last(), QStringLiteral("nav"));
        h.audio.played.clear();
        ui::toast(h.page(), QStringLiteral("কপি হয়েছে"), true);
        ui::toast(h.page(), QStringLiteral("Error"), false);
        ui::celebrate(h.page(), QStringLiteral("সফল"), QString());
        QCOMPARE(h.audio.sounds(), (QStringList{"ok", "err", "ok"}));
    }

    // A notice that arrives while the app is open comes with its chime.
    void a_live_notice_is_heard() {
        Heard h(server);
        QVERIFY(h.signed_in());
        LiveNotices& live = h.r.app->launch().notices();
        QVERIFY(!live.banner());
        h.audio.played.clear();
        QVERIFY(server
                    .control(QStringLiteral("/control/notify"),
                             {{"email", h.email}, {"title", "Order credited"}, {"body", "$45.50"}})
                    .value(QStringLiteral("ok"))
                    .toBool());
        h.r.clock.advance(60000); // the next poll
        QVERIFY(h.r.settle([&] { return live.banner() != nullptr; }));
        QCOMPARE(h.audio.sounds(), QStringList{"ok"});
    }

    void switched_off_the_app_is_silent_data() {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<bool>("server_sounds");
        QTest::newRow("member's setting")
            << QByteArray("[a]\nref_done=true\nlang=\"en\"\nsnd=false\n") << true;
        QTest::newRow("server's configuration") << member_cfg(QStringLiteral("en")) << false;
    }
    void switched_off_the_app_is_silent() {
        QFETCH(QByteArray, cfg);
        QFETCH(bool, server_sounds);
        QVERIFY(server.setState({{"cfg", QJsonObject{{"sounds", server_sounds}}}}));
        Heard h(server);
        QVERIFY(h.signed_in(cfg));
        QVERIFY(h.press(h.some_button()));
        QVERIFY(h.idle());
        QVERIFY(h.press(h.tab(QStringLiteral("team"))));
        QVERIFY(h.idle());
        ui::toast(h.page(), QStringLiteral("Error"), false);
        QVERIFY(h.audio.played.isEmpty());
        QCOMPARE(h.r.app->sound().voice_count(), 0);
        QCOMPARE(h.audio.made, 0);
    }

    // Turning the sound on is heard; once it is off, nothing is.
    void the_profile_switch() {
        Heard h(server);
        QVERIFY(h.signed_in());
        h.r.app->nav().go(nav::routes::profile);
        QVERIFY(h.idle());
        h.audio.played.clear();
        QVERIFY(h.press(h.row(QStringLiteral("sound"))));
        QVERIFY(h.idle());
        QVERIFY(!h.r.app->session().st.snd_user);
        // The press itself clicked while the sound was still on.
        QCOMPARE(h.audio.sounds(), QStringList{"tap"});
        QVERIFY(h.press(h.some_button()));
        ui::toast(h.page(), QStringLiteral("Error"), false);
        QCOMPARE(h.audio.sounds(), QStringList{"tap"});

        h.r.app->nav().go(nav::routes::profile);
        QVERIFY(h.idle());
        QVERIFY(h.press(h.row(QStringLiteral("sound"))));
        QVERIFY(h.idle());
        QVERIFY(h.r.app->session().st.snd_user);
        QCOMPARE(h.audio.sounds(), (QStringList{"tap", "ok"}));
        QVERIFY(read_settings(h.r.dir.filePath(QStringLiteral("s.cfg"))).s.snd_user);
    }

    // Signing out and in rebuilds the frame; the voices are the run's.
    void sounds_play_after_signing_out_and_in() {
        Heard h(server);
        QVERIFY(h.signed_in());
        QVERIFY(h.press(h.tab(QStringLiteral("team"))));
        QVERIFY(h.idle());
        const int voices = h.r.app->sound().voice_count();
        QVERIFY(voices >= 1);
        h.r.app->launch().logout();
        QVERIFY(h.idle());
        QCOMPARE(h.r.page(), QStringLiteral("login"));
        h.audio.played.clear();

        auto* email = h.page()->findChild<QLineEdit*>(QStringLiteral("email"));
        auto* password = h.page()->findChild<QLineEdit*>(QStringLiteral("password"));
        QVERIFY(email && password);
        email->setText(h.email);
        password->setText(QStringLiteral("Secret123"));
        QVERIFY(h.press(h.r.app->root().findChild<QAbstractButton*>(QStringLiteral("login_btn"))));
        QCOMPARE(h.audio.sounds(), QStringList{"tap"}); // heard on the sign-in page
        QVERIFY(h.r.settle([&] { return h.r.page() == QLatin1String("home"); }));
        QVERIFY(h.idle());
        h.audio.played.clear();
        QVERIFY(h.press(h.tab(QStringLiteral("orders"))));
        QCOMPARE(h.audio.sounds(), QStringList{"nav"});
        QCOMPARE(h.r.app->sound().voice_count(), voices);
    }
};

QTEST_MAIN(TestSound)
#include "test_ui_sound.moc"
