// The authenticator page in the real app against the local server: the key
// in groups of four and its copy, step 3 held back until a key exists, the
// enrolment link handed to the system, the celebration after enabling, the
// disable box, and real RFC 6238 codes switching codes on and off.
#include "i18n/lang.h"
#include "logic/session.h"
#include "shell/navigator.h"
#include "support/member.h"
#include "ui/code_entry.h"
#include "ui/style.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageAuthenticationCode>
#include <QScrollArea>
#include <QSequentialAnimationGroup>
#include <QStyleHints>
#include <QtEndian>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::test;

namespace {

// Shared by account creation, the login in `OnTotp` and the real disable at the end, so all three
// must keep using the same value.
const QString kPw = QStringLiteral("Secret123");

// RFC 4648 base32, the alphabet authenticator keys are written in; null on a
// character outside it.
std::optional<QByteArray> base32_decode(const QString& text) {
    // A character's position here is its 5-bit value, so A is 0, Z is 25, 2 is 26 and 7 is 31.
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
    QByteArray out;
    // Holds bits not yet written out. Old high bits fall off the unsigned shift harmlessly,
    // because at most 12 low bits are ever pending.
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : text) {
        // Padding ends the text, so whatever follows the first '=' is not looked at.
        if (c == u'=') break;
        const qsizetype v = alphabet.indexOf(c.toUpper());
        // A space is rejected as well, so a key read from the page must lose its group spaces
        // before it is decoded. Lower case is accepted through toUpper().
        if (v < 0) return std::nullopt;
        buffer = (buffer << 5) | quint32(v);
        bits += 5;
        // Five bits come in and eight go out. "GE" is 00110 00100: after the second letter 10 bits
        // are held, the upper eight, 00110001, give the byte '1', and 2 bits wait for the next
        // letter.
        if (bits >= 8) {
            bits -= 8;
            out.append(char((buffer >> bits) & 0xFF));
        }
    }
    // Fewer than eight leftover bits are dropped. An empty text gives an empty array, not null, so
    // a caller that needs a key has to check for both.
    return out;
}

// RFC 6238 with its defaults: HMAC-SHA1, 30-second steps from 0, six digits.
QString totp_code(const QByteArray& key, qint64 unix_seconds) {
    // Whole steps since the epoch, rounded down: second 59 gives counter 1, and 30 seconds later
    // is always exactly one counter further.
    const quint64 counter = quint64(unix_seconds / 30);
    char msg[8];
    // The HMAC runs over the counter as eight big-endian bytes. Host byte order would give other
    // codes on little-endian machines.
    qToBigEndian(counter, msg);
    const QByteArray mac =
        QMessageAuthenticationCode::hash(QByteArray(msg, 8), key, QCryptographicHash::Sha1);
    // The low four bits of the last MAC byte choose where to read. The offset is at most 15, so
    // the four bytes read end at index 18 at the latest, inside SHA-1's 20 bytes.
    const int offset = mac.at(mac.size() - 1) & 0x0F;
    // The top bit is masked off so that the number stays within 31 bits. The casts to quint8 stop
    // a negative char from spreading its sign into the higher bytes.
    const quint32 bin = (quint32(quint8(mac[offset]) & 0x7F) << 24) |
                        (quint32(quint8(mac[offset + 1])) << 16) |
                        (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    // Zeros are padded on the left because a code is text of fixed length: a remainder of 81804
    // has to read "081804".
    return QStringLiteral("%1").arg(bin % 1000000, 6, 10, QChar(u'0'));
}

QByteArray compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A signed-in app on the authenticator page, for a member of its own.
struct OnTotp : MemberApp {
    // `codes_on`: the member has authenticator codes switched on already.
    OnTotp(DevServer& server, const QString& lang = {}, bool codes_on = false)
        : MemberApp(server, {.lang = lang, .start = false, .signed_in = false}) {
        // Counts across every instance in the run, so each test gets a new address and no two
        // share an account.
        static int n = 0;
        email = QStringLiteral("totp%1@zarnel.test").arg(++n);
        server.createAccount(email, kPw, codes_on);
        QJsonObject login{{"email", email}, {"password", kPw}};
        // With codes switched on, the password alone does not complete a login, so the current
        // code goes along with it.
        if (codes_on) login.insert(QStringLiteral("code"), server.totpCode(email));
        token = server.api(QStringLiteral("login"), login).value("token").toString();
        // The base class is told not to start or sign in, so the token can be put in the app's
        // memory first. start() must come after this line for the app to open already signed in.
        r.memory.value = token;
        start();
    }
    // Every test calls this first and stops if it is false. It needs a stored token and an app
    // resting on the home page, then moves to the authenticator page and confirms the arrival.
    bool ready() {
        if (r.memory.value.isEmpty() || !r.rested() || r.page() != QLatin1String("home"))
            return false;
        // Qt gives keyboard focus only within the active window, so without this the hasFocus()
        // checks in the tests and in type_code() could not succeed.
        QApplication::setActiveWindow(&r.app->root());
        r.app->nav().go(nav::routes::totp);
        QCoreApplication::processEvents();
        r.linger();
        return r.page() == QLatin1String("totp");
    }
    // Finds a card by its dynamic `step` property, not by its place in the layout. Null when no
    // card has that number; entry_in() and type_code() both accept the null.
    QWidget* step(int n) {
        for (QWidget* w : page()->findChildren<QWidget*>(QStringLiteral("step_card")))
            if (w->property("step").toInt() == n) return w;
        return nullptr;
    }
    ui::OtpEdit* entry_in(QWidget* w) { return w ? w->findChild<ui::OtpEdit*>() : nullptr; }
    // A missing label yields a text that matches no expected status, so the comparison fails with
    // a readable message instead of a null access.
    QString status() {
        auto* l = find<QLabel>(QStringLiteral("totp_status"));
        return l ? l->text() : QStringLiteral("no status");
    }
    // Searched from the root window, not the page, so it is found wherever in the window it is
    // parented. Null means no celebration exists, which the tests use as the sign of a refused
    // code.
    QWidget* celebration() {
        return r.app->root().findChild<QWidget*>(QStringLiteral("celebrate"));
    }
    // Presses "Generate secret key" and waits for the key or a toast.
    bool generate() {
        if (!press(find(QStringLiteral("totp_generate")))) return false;
        // A toast also ends the wait, so true means only that an answer arrived. Callers check for
        // the key or the toast text themselves.
        return wait_real([&] { return find(QStringLiteral("totp_key")) || !toasts().isEmpty(); });
    }
    QString shown_key() {
        auto* l = find<QLabel>(QStringLiteral("totp_key"));
        return l ? l->text() : QString();
    }
    // Types `code` into `le` as the keyboard would, once it has the focus.
    bool type_code(ui::OtpEdit* le, const QString& code) {
        // Presses the field only if it lacks the focus, then checks again. Nothing is typed into a
        // field that refuses the focus, such as the one in step 3 before a key exists.
        if (!le || (!le->hasFocus() && !press(le)) || !le->hasFocus()) return false;
        QTest::keyClicks(le, code);
        return true;
    }
};

// Reads the form fields of the i-th logged request. An index past the end gives an empty object,
// as does a request without fields.
QJsonObject fields_of(const QJsonArray& requests, int i) {
    return requests.at(i).toObject().value(QStringLiteral("fields")).toObject();
}

} // namespace

// All tests share one server, while each builds its own app and member on the stack, so the app
// goes away even when a failed check returns early.
class TestTotp : public QObject {
    Q_OBJECT
    DevServer server;

    // Sets the reply the server gives to `action`. It has to be called before the press that sends
    // the request. The reply travels as JSON text inside the fault's own JSON, hence the
    // conversion to a string.
    bool can(const QString& action, const QJsonObject& reply) {
        return server.fault(action, QStringLiteral("canned"),
                            QJsonObject{{"body", QString::fromUtf8(compact(reply))}});
    }
    // A successful setup answer. The same secret goes into the key field and the link, so the two
    // agree as long as a test does not replace one of them.
    QJsonObject setup_reply(const QString& secret) {
        return {{"ok", true},
                {"secret", secret},
                {"uri", QStringLiteral("otpauth://totp/Zarnel:m%40zarnel.test?secret=") + secret +
                            QStringLiteral("&issuer=Zarnel")}};
    }

private slots:
    void initTestCase() { QVERIFY(server.start()); }
    // Runs before each test. The language is reset here because many tests start their app in
    // English, and that must not carry over to those that expect the default.
    void init() {
        server.resetBetweenTests();
        i18n::apply_lang(QString());
    }

    // Checks the two helpers against published values first, since the last test relies on both.
    // The second time falls in step 37037036 and its code starts with a zero, which covers the
    // padding.
    void rfc6238_reference_code() {
        // The SHA-1 vector of RFC 6238, appendix B, cut to six digits.
        QCOMPARE(totp_code(QByteArrayLiteral("12345678901234567890"), 59),
                 QStringLiteral("287082"));
        QCOMPARE(totp_code(QByteArrayLiteral("12345678901234567890"), 1111111109),
                 QStringLiteral("081804"));
        QCOMPARE(base32_decode(QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ")).value(),
                 QByteArrayLiteral("12345678901234567890"));
    }

    // At the peak of its pulse (1.2 s into its growth to 1.03 times its
    // size) the header's badge is drawn whole and within its own bounds: a
    // disc that wide and tall, with nothing of it on the badge's outermost
    // rows and columns (where a cut drawing lies flat against them).
    void badge_pulse_drawn_whole_data() {
        QTest::addColumn<bool>("codes_on");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("off") << false << QColor(0xF7, 0xC5, 0x1E);
        QTest::newRow("on") << true << QColor(0x05, 0x96, 0x69);
    }
    void badge_pulse_drawn_whole() {
        QFETCH(bool, codes_on);
        QFETCH(QColor, colour);
        OnTotp s(server, QStringLiteral("en"), codes_on);
        QVERIFY(s.ready());
        QWidget* header = s.find(QStringLiteral("totp_header"));
        QVERIFY(header);
        auto* pulse = header->findChild<QSequentialAnimationGroup*>();
        QVERIFY(pulse);
        // Paused before the jump, so the animation stays at the chosen moment while events are
        // processed and the window is drawn.
        pulse->pause();
        pulse->setCurrentTime(1200);
        QCoreApplication::processEvents();
        QWidget& root = s.r.app->root();
        // The whole window is grabbed, not the badge alone, so paint outside the badge's own
        // rectangle is seen too.
        const QImage shot = root.grab().toImage();
        auto* badge = header->findChild<QWidget*>(QStringLiteral("totp_badge"));
        QVERIFY(badge);
        const QRect own(badge->mapTo(&root, QPoint(0, 0)), badge->size());
        // True if a pixel is within 23 of the expected colour on each channel, which leaves room
        // for small blending differences. Points outside the picture count as no match.
        const auto near = [&](int x, int y) {
            if (!shot.rect().contains(x, y)) return false;
            const QColor c = shot.pixelColor(x, y);
            return std::abs(c.red() - colour.red()) < 24 &&
                   std::abs(c.green() - colour.green()) < 24 &&
                   std::abs(c.blue() - colour.blue()) < 24;
        };
        // Grows into the bounding box of all matching pixels. With no match it stays empty and
        // fails the size check below.
        QRect disc;
        const QRect around =
            own.adjusted(-own.width() / 4, -own.height() / 4, own.width() / 4, own.height() / 4);
        // The search covers the badge plus a quarter of its size on every side: a badge 120 wide
        // is searched 30 further left and right.
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                if (near(x, y)) disc |= QRect(x, y, 1, 1);
        // The expected diameter at the peak. If px(112) were 112, that is 115.36, rounded to 115,
        // and a disc of 113 or more would pass; the two pixels allow for soft edges.
        const int peak = qRound(ui::px(112) * 1.03);
        QVERIFY2(
            disc.width() >= peak - 2 && disc.height() >= peak - 2,
            qPrintable(
                QStringLiteral("%1 x %2, not %3").arg(disc.width()).arg(disc.height()).arg(peak)));
        // Corner pixels are counted twice, which does not matter as the only accepted total is
        // zero.
        int on_edges = 0;
        for (int x = own.left(); x <= own.right(); ++x)
            on_edges += near(x, own.top()) + near(x, own.bottom());
        for (int y = own.top(); y <= own.bottom(); ++y)
            on_edges += near(own.left(), y) + near(own.right(), y);
        QCOMPARE(on_edges, 0);
    }

    void key_is_grouped_and_copied_without_spaces_data() {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("shown");
        QTest::newRow("16 characters") << "JBSWY3DPEHPK3PXP"
                                       << "JBSW Y3DP EHPK 3PXP";
        // A last group may be shorter than four, and the next row shows that a key of exactly four
        // gets no trailing space.
        QTest::newRow("6 characters") << "ABCDEF"
                                      << "ABCD EF";
        QTest::newRow("4 characters") << "ABCD"
                                      << "ABCD";
    }
    void key_is_grouped_and_copied_without_spaces() {
        QFETCH(QString, secret);
        QFETCH(QString, shown);
        OnTotp s(server, QStringLiteral("en"));
        QVERIFY(s.ready());
        QVERIFY(can(QStringLiteral("totp_setup"), setup_reply(secret)));
        server.clearLog();
        QVERIFY(s.generate());
        QCOMPARE(s.shown_key(), shown);
        QCOMPARE(fields_of(requests_of(server.log(), QStringLiteral("totp_setup")), 0),
                 QJsonObject());
        // The generate button is gone; the hint stands under the two new buttons.
        QVERIFY(!s.find(QStringLiteral("totp_generate")) ||
                !s.find(QStringLiteral("totp_generate"))->isVisible());
        // The app runs in English here, so the Bengali source text must not appear on a button.
        QVERIFY(!button_for(s.page(), QStringLiteral("গোপন কী তৈরি করুন")));
        QVERIFY(s.find(QStringLiteral("totp_hint")));

        QVERIFY(s.press(s.find(QStringLiteral("totp_copy"))));
        // The clipboard gets the key as the server sent it, exactly once, without the spaces that
        // are only for display.
        QCOMPARE(s.r.clipboard.texts, QStringList{secret});
        QVERIFY(s.toasts().contains(QStringLiteral("Copied")));
    }

    void step_three_takes_no_focus_before_a_key() {
        OnTotp s(server);
        QVERIFY(s.ready());
        QWidget* step3 = s.step(3);
        QVERIFY(step3);
        auto* veil = step3->parentWidget()->findChild<QWidget*>(QStringLiteral("step_veil"));
        QVERIFY(veil);
        QCOMPARE(veil->property("opacity").toDouble(), 0.45);
        ui::OtpEdit* le = s.entry_in(step3);
        QVERIFY(le);
        // The press itself goes through; what must not follow is the focus.
        QVERIFY(s.press(le));
        QVERIFY(!le->hasFocus());
        QCOMPARE(le->focusPolicy(), Qt::NoFocus);

        QVERIFY(can(QStringLiteral("totp_setup"), setup_reply(QStringLiteral("JBSWY3DPEHPK3PXP"))));
        QVERIFY(s.generate());
        // Focus comes 0.3 s after the key, on the app's clock; step 3 is opaque by 0.35 s.
        s.r.clock.advance(299);
        QCoreApplication::processEvents();
        QVERIFY(!le->hasFocus());
        s.r.clock.advance(1);
        QTRY_VERIFY(le->hasFocus());
        // The veil is looked up anew each time, because it may be deleted once it has faded and a
        // kept pointer would then dangle.
        QVERIFY(s.r.settle([&] {
            auto* v = step3->parentWidget()->findChild<QWidget*>(QStringLiteral("step_veil"));
            return !v || !v->isVisible();
        }));
        // The step keeps its number and its state.
        auto* badge = step3->findChild<QWidget*>(QStringLiteral("step_badge"));
        QVERIFY(badge);
        QCOMPARE(text_of(badge), QStringLiteral("3"));
        s.r.linger();
    }

    void failed_setup_keeps_the_generate_button_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("toast");
        // A refusal shows the server's own words. The other two rows claim success without a
        // usable text key, and get the general "Error".
        QTest::newRow("server error")
            << QJsonObject{{"ok", false}, {"error", "Slow down"}} << "Slow down";
        QTest::newRow("ok without a key")
            << QJsonObject{{"ok", true}, {"uri", "otpauth://totp/x?secret=A"}} << "Error";
        QTest::newRow("key not text")
            << QJsonObject{{"ok", true}, {"secret", 12345678}, {"uri", "otpauth://x"}} << "Error";
    }
    void failed_setup_keeps_the_generate_button() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, toast);
        OnTotp s(server, QStringLiteral("en"));
        QVERIFY(s.ready());
        QVERIFY(can(QStringLiteral("totp_setup"), reply));
        // Still true here, because the toast ends the wait.
        QVERIFY(s.generate());
        QCOMPARE(s.toasts(), QStringList{toast});
        QVERIFY(!s.find(QStringLiteral("totp_key")));
        // unreachable() returns an empty text when the button can be pressed, so the member can
        // try again at once.
        QVERIFY(unreachable(s.find(QStringLiteral("totp_generate"))).isEmpty());
        QCOMPARE(s.entry_in(s.step(3))->focusPolicy(), Qt::NoFocus);
    }

    void the_enrolment_link_is_opened_with_the_system() {
        OnTotp s(server);
        QVERIFY(s.ready());
        const QJsonObject reply = setup_reply(QStringLiteral("JBSWY3DPEHPK3PXP"));
        QVERIFY(can(QStringLiteral("totp_setup"), reply));
        QVERIFY(s.generate());
        // Making a key must not open the link by itself; only the button may.
        QVERIFY(s.r.platform.opened.isEmpty());
        QVERIFY(s.press(s.find(QStringLiteral("totp_open"))));
        // The expected link passes through QUrl as well, since its text form can write percent
        // escapes differently from the raw reply.
        QCOMPARE(s.r.platform.opened, QStringList{QUrl(reply.value("uri").toString()).toString()});
    }

    // The enrolment link goes only to an authenticator: any other link the
    // server sends is not opened, and the page says it failed.
    void an_enrolment_link_of_another_kind_is_not_opened_data() {
        QTest::addColumn<QString>("uri");
        QTest::newRow("web page") << "https://x.test/enrol";
        QTest::newRow("script") << "javascript:alert(document.cookie)";
        QTest::newRow("local file") << "file:///data/data/app/files/s.cfg";
        QTest::newRow("android intent") << "intent://scan/#Intent;scheme=zxing;package=x;end";
        QTest::newRow("content provider") << "content://com.android.contacts/contacts";
        QTest::newRow("ussd code") << "tel:*21*0123%23";
    }
    void an_enrolment_link_of_another_kind_is_not_opened() {
        QFETCH(QString, uri);
        OnTotp s(server, QStringLiteral("en"));
        QVERIFY(s.ready());
        QJsonObject reply = setup_reply(QStringLiteral("JBSWY3DPEHPK3PXP"));
        // Only the link is replaced. The key stays valid, so the page still reaches the state that
        // offers the open button.
        reply.insert("uri", uri);
        QVERIFY(can(QStringLiteral("totp_setup"), reply));
        QVERIFY(s.generate());
        QVERIFY(s.press(s.find(QStringLiteral("totp_open"))));
        QCOMPARE(s.r.platform.opened, QStringList{});
        QCOMPARE(s.toasts(), QStringList{QStringLiteral("Error")});
    }

    void enabling_shows_the_celebration_over_the_on_state() {
        OnTotp s(server, QStringLiteral("en"));
        QVERIFY(s.ready());
        QCOMPARE(s.status(), QStringLiteral("● Off"));
        QVERIFY(can(QStringLiteral("totp_setup"), setup_reply(QStringLiteral("JBSWY3DPEHPK3PXP"))));
        QVERIFY(s.generate());
        // The re-read after enabling reports codes on.
        QJsonObject me = server.api(QStringLiteral("me"), {{"_t", s.r.memory.value}});
        QJsonObject user = me.value("user").toObject();
        QVERIFY(!user.isEmpty());
        user.insert(QStringLiteral("totp"), true);
        me.insert(QStringLiteral("user"), user);
        QVERIFY(can(QStringLiteral("me"), me));
        QVERIFY(can(QStringLiteral("totp_enable"), QJsonObject{{"ok", true}}));
        // Cleared after the direct `me` call above, so the single `me` counted below is the app's
        // own re-read.
        server.clearLog();
        s.r.clock.advance(300);
        // No button is pressed afterwards: the sixth digit is what sends the code.
        QVERIFY(s.type_code(s.entry_in(s.step(3)), QStringLiteral("123456")));
        QVERIFY(s.r.settle([&] { return s.celebration() != nullptr; }));
        QCOMPARE(fields_of(requests_of(server.log(), QStringLiteral("totp_enable")), 0),
                 (QJsonObject{{"code", "123456"}}));
        QCOMPARE(requests_of(server.log(), QStringLiteral("me")).size(), 1);
        QCOMPARE(s.r.page(), QStringLiteral("totp"));
        QCOMPARE(s.status(), QStringLiteral("● On"));
        QVERIFY(s.find(QStringLiteral("totp_secure")));
        QCOMPARE(text_of(s.celebration(), QStringLiteral("title")),
                 QStringLiteral("Protection enabled"));
        QCOMPARE(text_of(s.celebration(), QStringLiteral("sub")),
                 QStringLiteral("From now on a code from the authenticator is required at login."));
        s.r.linger();
    }

    void wrong_code_is_refused_and_cleared() {
        OnTotp s(server, QStringLiteral("en"));
        QVERIFY(s.ready());
        QVERIFY(can(QStringLiteral("totp_setup"), setup_reply(QStringLiteral("JBSWY3DPEHPK3PXP"))));
        QVERIFY(s.generate());
        QVERIFY(
            can(QStringLiteral("totp_enable"), QJsonObject{{"ok", false}, {"error", "Bad code"}}));
        s.r.clock.advance(300);
        ui::OtpEdit* le = s.entry_in(s.step(3));
        QVERIFY(s.type_code(le, QStringLiteral("654321")));
        QTRY_VERIFY(s.toasts().contains(QStringLiteral("Bad code")));
        // The refused code is still visible with the toast. It goes only after the app's clock has
        // moved 600 ms, which this test controls.
        QCOMPARE(le->text(), QStringLiteral("654321"));
        s.r.clock.advance(600);
        QTRY_COMPARE(le->text(), QString());
        QVERIFY(!s.celebration());
        QCOMPARE(s.status(), QStringLiteral("● Off"));
        // The key survives a wrong code, so the member can try another one without enrolling
        // again.
        QCOMPARE(s.shown_key(), QStringLiteral("JBSW Y3DP EHPK 3PXP"));
    }

    void disable_box_toggles_and_an_empty_password_sends_nothing() {
        OnTotp s(server, QStringLiteral("en"), true);
        QVERIFY(s.ready());
        QCOMPARE(s.status(), QStringLiteral("● On"));
        QWidget* box = s.find(QStringLiteral("totp_disable_box"));
        QVERIFY(box);
        QVERIFY(!box->isVisible());
        QVERIFY(!button_for(s.page(), QStringLiteral("লগইন পাসওয়ার্ড")));
        QVERIFY(s.press(s.find(QStringLiteral("totp_disable_toggle"))));
        QVERIFY(box->isVisible());

        server.clearLog();
        ui::OtpEdit* le = s.entry_in(box);
        // The password is still empty, so the page answers by itself. The cleared log lets the
        // check below prove that no disable request went out.
        QVERIFY(s.type_code(le, QStringLiteral("111111")));
        QTRY_VERIFY(s.toasts().contains(QStringLiteral("Enter your password first")));
        QVERIFY(s.quiet());
        QVERIFY(requests_of(server.log(), QStringLiteral("totp_disable")).isEmpty());
        s.r.clock.advance(600);
        QTRY_COMPARE(le->text(), QString());

        // Hiding the box keeps what was typed.
        auto* pw = s.find<QLineEdit>(QStringLiteral("totp_password"));
        // Also the password for the refused attempt further down, which expects this same text in
        // the request.
        pw->setText(QStringLiteral("typed"));
        QVERIFY(s.press(s.find(QStringLiteral("totp_disable_toggle"))));
        QVERIFY(!box->isVisible());
        // A second tap on the same spot within the double-click time is not a
        // new press for Qt; a member's next tap comes later than that.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        QVERIFY(s.press(s.find(QStringLiteral("totp_disable_toggle"))));
        QVERIFY(box->isVisible());
        QCOMPARE(pw->text(), QStringLiteral("typed"));

        // A refused disable names the password and code it sent.
        QVERIFY(can(QStringLiteral("totp_disable"),
                    QJsonObject{{"ok", false}, {"error", "Wrong password"}}));
        QVERIFY(s.type_code(le, QStringLiteral("222222")));
        QTRY_VERIFY(s.toasts().contains(QStringLiteral("Wrong password")));
        // The log has not been cleared since the empty-password attempt, so this first entry also
        // shows that the earlier one sent nothing.
        QCOMPARE(fields_of(requests_of(server.log(), QStringLiteral("totp_disable")), 0),
                 (QJsonObject{{"password", "typed"}, {"code", "222222"}}));
        QCOMPARE(s.status(), QStringLiteral("● On"));
        s.r.linger();
    }

    // Nothing is canned here: key, enabling and disabling all go through the server's real logic.
    // The app runs in the default language, so expected texts go through T().
    void real_codes_switch_codes_on_and_off() {
        OnTotp s(server);
        QVERIFY(s.ready());
        QVERIFY(s.generate());
        QVERIFY2(!s.shown_key().isEmpty(), qPrintable(s.toasts().join(u'|')));
        const std::optional<QByteArray> key = base32_decode(s.shown_key().remove(u' '));
        QVERIFY(key && !key->isEmpty());
        s.r.clock.advance(300);
        // Codes follow the system's time, not the app's test clock, so advancing that clock by 300
        // ms does not change which code is valid.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QVERIFY(s.type_code(s.entry_in(s.step(3)), totp_code(*key, now)));
        QVERIFY(s.r.settle([&] { return s.celebration() != nullptr; }));
        // The session must agree with the page, as the status label alone would not show that the
        // member's stored state changed.
        QVERIFY(s.r.app->session().member().totp);
        QCOMPARE(s.status(), i18n::T(QStringLiteral("● চালু আছে")));
        QVERIFY(s.press(s.celebration()->findChild<QWidget*>(QStringLiteral("celebrate_ok"))));
        // Waits for the closing stage as well, so the overlay is gone before the page beneath it
        // is pressed.
        QTRY_VERIFY(!s.celebration() &&
                    !s.r.app->root().findChild<QWidget*>(QStringLiteral("celebrate_closing")));

        QVERIFY(s.press(s.find(QStringLiteral("totp_disable_toggle"))));
        s.find<QLineEdit>(QStringLiteral("totp_password"))->setText(kPw);
        // The next step's code: the one just used may not be taken twice.
        QVERIFY(s.type_code(s.entry_in(s.find(QStringLiteral("totp_disable_box"))),
                            totp_code(*key, QDateTime::currentSecsSinceEpoch() + 30)));
        QVERIFY(s.r.settle([&] { return s.status() == i18n::T(QStringLiteral("● বন্ধ আছে")); }));
        QVERIFY(!s.r.app->session().member().totp);
        QVERIFY(s.toasts().contains(i18n::T(QStringLiteral("গুগল অথেনটিকেটর বন্ধ করা হয়েছে"))));
        // With codes off the page is back at its start, ready for a new key.
        QVERIFY(s.find(QStringLiteral("totp_generate")));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestTotp)
#include "test_ui_totp.moc"
