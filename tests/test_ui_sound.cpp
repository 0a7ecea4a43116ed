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
#include "support/member.h"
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

qint16 sample(const QByteArray& pcm, int i) {
    const auto lo = static_cast<unsigned char>(pcm[2 * i]);
    const auto hi = static_cast<unsigned char>(pcm[2 * i + 1]);
    return static_cast<qint16>(static_cast<quint16>(lo | hi << 8));
}

// Each sound of the table as its formula makes it, worked out apart from the
// app: the samples of its notes, their volume, the sum of the samples, the
// loudest, samples 1, 100 and the last, and the sum of i × sample modulo
// 1000000007, which moves when any one sample does.
struct Defined {
    const char* name;
    QList<int> notes;
    double volume;
    qint64 sum;
    int peak;
    QList<int> probes;
    qint64 weighted;
};
const QList<Defined> kDefined{
    {"tap", {771}, 0.17, 110, 2040, {11, -1385, -69}, 85432},
    {"nav", {992}, 0.16, 366, 2354, {7, -120, -23}, 314156},
    {"ok", {1543, 3528}, 0.2, -24, 4891, {8, -762, -41}, 998166990},
    {"err", {3087}, 0.22, -981, 5159, {2, -2371, 43}, 4496117},
    {"pop", {1323}, 0.17, -698, 2977, {6, 2040, -21}, 999305062},
};

qint64 sum_of(const QByteArray& pcm) {
    qint64 s = 0;
    for (int i = 0; i < pcm.size() / 2; ++i)
        s += sample(pcm, i);
    return s;
}

qint64 weighted_sum_of(const QByteArray& pcm) {
    qint64 w = 0;
    for (int i = 0; i < pcm.size() / 2; ++i)
        w = ((w + qint64(i) * sample(pcm, i)) % 1000000007 + 1000000007) % 1000000007;
    return w;
}

int samples_of(const Defined& d) {
    int n = 0;
    for (const int notes : d.notes)
        n += notes;
    return n;
}

// The table's name of a sound's samples, "?" for none of them.
QString name_of(const QByteArray& pcm) {
    for (const Defined& d : kDefined)
        if (pcm.size() == 2 * samples_of(d) && sum_of(pcm) == d.sum &&
            weighted_sum_of(pcm) == d.weighted)
            return QLatin1String(d.name);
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
// The recording output outlives the app, whose voices it made: a base made
// before the app's and ended after it.
struct HeardOutput {
    RecordingAudio audio;
};

struct Heard : HeardOutput, MemberApp {
    // The member is made when the test says, with the settings it says.
    explicit Heard(DevServer& server)
        : MemberApp(server, {.name = QStringLiteral("sound"), .start = false}) {
        r.audio = &audio;
    }
    // Signed in and resting on home; `cfg` what the s.cfg holds.
    bool signed_in(const QByteArray& cfg = member_cfg(QStringLiteral("en"))) {
        write_file(QStringLiteral("s.cfg"), cfg);
        start();
        return ready();
    }
    QAbstractButton* tab(const QString& route) {
        return r.app->root().findChild<QAbstractButton*>(QStringLiteral("tab:") + route);
    }
    QAbstractButton* row(const QString& key) {
        return page() ? page()->findChild<QAbstractButton*>(QStringLiteral("row_") + key) : nullptr;
    }
    // A button on the page that a finger can reach, for presses of no meaning.
    QAbstractButton* some_button() {
        for (QAbstractButton* b : page()->findChildren<QAbstractButton*>())
            if (b->isVisible() && unreachable(b).isEmpty()) return b;
        return nullptr;
    }
};

} // namespace

class TestSound : public QObject {
    Q_OBJECT

    DevServer server;

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    void init() { server.resetBetweenTests(); }

    // Against the values of the formula worked out apart from the app (kDefined).
    void synthesis_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<int>>("notes");
        QTest::addColumn<double>("volume");
        QTest::addColumn<qint64>("sum");
        QTest::addColumn<int>("peak");
        QTest::addColumn<QList<int>>("probes"); // samples 1, 100 and the last
        QTest::addColumn<qint64>("weighted");
        for (const Defined& d : kDefined)
            QTest::newRow(d.name) << QString::fromLatin1(d.name) << d.notes << d.volume << d.sum
                                  << d.peak << d.probes << d.weighted;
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
        int loudest = 0;
        for (int i = 0; i < total; ++i)
            loudest = std::max(loudest, std::abs(int(sample(pcm, i))));
        QCOMPARE(sum_of(pcm), sum);
        QCOMPARE(loudest, peak);
        QVERIFY(loudest < 30000 * volume * 1.08);
        QCOMPARE(weighted_sum_of(pcm), weighted);
        QCOMPARE(int(sample(pcm, 1)), probes[0]);
        QCOMPARE(int(sample(pcm, 100)), probes[1]);
        QCOMPARE(int(sample(pcm, total - 1)), probes[2]);
    }

    void unknown_names_sound_like_the_click() {
        QCOMPARE(name_of(snd_make(QStringLiteral("beep"))), QStringLiteral("tap"));
        QCOMPARE(name_of(snd_make(QString())), QStringLiteral("tap"));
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
