// Icons and logos: the packaged artwork, tinting, the brand's replacement
// icons with and without `icon_mono` (served by the real local server), the
// two-state switch, logo pictures and payment-method tiles.
#include "logic/busy.h"
#include "logic/clock.h"
#include "logic/net.h"
#include "logic/session.h"
#include "platform/token_store.h"
#include "support/devserver_process.h"
#include "support/server_client.h"
#include "ui/access.h"
#include "ui/box.h"
#include "ui/icons.h"
#include "ui/kit.h"
#include "ui/logo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QThreadPool>
#include <QtTest>

using namespace zarnel;
using namespace zarnel::ui;
using zarnel::test::DevServer;

namespace {

// Each name becomes a data row that holds the packaged icon to the white-glyph rules.
const QStringList ICONS = {"alert", "bars",   "bell",  "card",    "check", "checkc",   "clock",
                           "copy",  "down",   "eye",   "eye_off", "file",  "gift",     "headset",
                           "help",  "home",   "inbox", "left",    "link",  "lock",     "logout",
                           "mail",  "orders", "pin",   "plus",    "right", "shield",   "task",
                           "team",  "trash",  "trend", "up",      "user",  "userplus", "wallet"};
// These are held to the opposite rule from the icons: they must carry colour of their own.
const QStringList LOGOS = {"logo", "banner",     "bkash",    "nagad",     "binance",
                           "usdt", "usdt_bep20", "usdt_pol", "usdt_trc20"};
// One full, one half and one empty channel, so a tint shows plainly in the product: red becomes
// the tint's red, green about half of its green, and blue stays 0.
const QColor ORANGE(255, 128, 0);

// What the widget paints, on a transparent ground.
QImage shot(QWidget* w) {
    // Only DrawChildren is passed, without the window background, so pixels the widget leaves
    // alone stay transparent and the tests can read alpha from the result.
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// The colour of the first fully opaque pixel, or an invalid colour.
QColor opaque_colour(const QImage& img) {
    // Part-transparent edge pixels are passed over because their colour is rounded when it is
    // stored premultiplied; an opaque pixel gives the exact tint. With none found, the invalid
    // colour fails a comparison with a real one.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) == 255) return img.pixelColor(x, y);
    return {};
}

// The packaged picture `n` at the size a `box` shows it at: contained, and
// never larger than its own.
QImage packaged(const QString& n, const QSize& box) {
    // Converted before scaling, so the result has the same format as the pictures it is compared
    // with; images of different formats do not compare equal.
    const QImage own = QImage(QStringLiteral(":/img/%1.png").arg(n))
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A 1200 × 480 banner in a 100 × 100 box is fitted to 100 × 40. A 128 × 128 icon in a 200 ×
    // 200 box would be fitted to 200 × 200, which is larger than its own size, so it is returned
    // as it is.
    const QSize fitted = own.size().scaled(box, Qt::KeepAspectRatio);
    if (fitted.width() >= own.width()) return own;
    // The fitted size already has the right proportions, so the picture is scaled to exactly that
    // size.
    return own.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// At 64 × 64 it differs from the packaged icons' 128 × 128, so natural_size() tells which of the
// two an icon holds.
QByteArray orange_png() {
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(ORANGE);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return buf.data();
}

// The product of two channel values on the 0 to 255 scale, rounded to the nearest. A factor of 255
// leaves the other unchanged; 128 and 101 give (12928 + 127) / 255 = 51, where plain division
// would give 50.
int multiply(int a, int b) {
    return (a * b + 127) / 255;
}

// One client's session and image store, serving a shown window through its
// kit as the app's root does.
struct Client : zarnel::test::ServerClient {
    // The base comes first and supplies the session and network the store is built on. The kit is
    // then tied to the window, which is how an icon placed inside that window comes to use this
    // client's brand.
    Client(const DevServer& server, Clock& clock)
        : ServerClient(server, clock, {}, server.caFile()), store(session, net, clock),
          kit({clock, nullptr, &store}, &window) {
        window.resize(200, 200);
        window.show();
    }
    // `r` as a page shows it: in the window, and shown, so it follows the brand.
    template <class W> std::unique_ptr<W> placed(W* r) {
        // The window becomes the parent while the returned pointer owns the widget. The pointer
        // must go first: deleting the widget takes it out of the window, whereas a window deleted
        // first would take the widget with it and leave the pointer to delete it again. Locals of
        // a test meet this, as cleanup() drops the client later.
        r->setParent(&window);
        // setParent() hides a widget, so it has to be shown again.
        r->show();
        return std::unique_ptr<W>(r);
    }
    // The order of these members matters: the kit is given the addresses of the store and the
    // window, so it is built last and destroyed first.
    ImageStore store;
    QWidget window;
    Kit kit;
};

} // namespace

// One server and one clock serve the whole run, while each data row gets a client of its own.
// Tests set the brand on the client's session, place an icon in its window, and then read the
// icon's state, its painted pixels or the number of file requests. The prefetch test must stay
// first, as it needs pictures that have not been decoded.
class TestIcons : public QObject {
    Q_OBJECT
    DevServer server;
    SystemClock clock;
    // Made in init() and dropped in cleanup(), so a brand set by one test does not reach the next.
    std::unique_ptr<Client> app;

    // `rel` starts with a slash and is the same path that brand maps use as the URL. The file is
    // flushed and closed when `f` goes out of scope.
    void serve(const QString& rel, const QByteArray& bytes) const {
        const QString path = server.stateDir() + "/www" + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // File requests logged since init() cleared the log; 0 shows that a test fetched nothing.
    int hits() const {
        return server.controlGet("/control/files/log").value("requests").toArray().size();
    }

private slots:
    // The scale is fixed before any widget is made, because the tests expect a size of 40 to be 40
    // pixels.
    void initTestCase() {
        QVERIFY(server.start());
        set_canvas_scale(1.0);
        serve("/brand/orange.png", orange_png());
    }
    // Runs before every data row. Clearing the request log here is what lets the tests compare
    // hits() with small absolute numbers.
    void init() {
        server.control("/control/blobs/clear");
        server.control("/control/files/log/clear");
        app = std::make_unique<Client>(server, clock);
    }
    // Qt Test calls this after a failed test as well, so the client's window does not stay open
    // into the next one.
    void cleanup() { app.reset(); }

    // First, while nothing is decoded yet: what the worker decoded ahead is
    // what tex() hands out, missing names included, and asked for again it
    // is the same picture.
    void prefetched_pictures_are_the_packaged_ones() {
        // Three real pictures and one name without a picture, to cover both outcomes of the
        // worker.
        const QStringList names{"wallet", "gift", "logo", "nope"};
        prefetch_tex(names);
        // Waits until the worker is done, so the checks below see its results; false after ten
        // seconds fails the test.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        for (const QString& n : names) {
            const QImage want = QImage(QStringLiteral(":/img/%1.png").arg(n))
                                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(tex(n), want);
            // Equal keys mean the same image data. A second decoding would give equal pixels under
            // a new key, so this shows the picture is kept.
            QCOMPARE(tex(n).cacheKey(), tex(n).cacheKey());
        }
        // Without these two lines the loop would also pass if every picture were null, since two
        // null images compare equal.
        QVERIFY(!tex("logo").isNull());
        QVERIFY(tex("nope").isNull());
    }

    void every_icon_is_a_white_glyph_data() {
        QTest::addColumn<QString>("name");
        for (const QString& n : ICONS)
            QTest::newRow(qPrintable(n)) << n;
    }
    void every_icon_is_a_white_glyph() {
        QFETCH(QString, name);
        const QImage img = tex(name);
        QVERIFY(!img.isNull());
        QCOMPARE(img.size(), QSize(128, 128));
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb p = img.pixel(x, y); // premultiplied: white means r = g = b = alpha
                QVERIFY(qRed(p) == qAlpha(p) && qGreen(p) == qAlpha(p) && qBlue(p) == qAlpha(p));
                // The comparison adds 0 or 1, so this counts the fully opaque pixels.
                opaque += qAlpha(p) == 255;
            }
        QVERIFY(opaque > 100);
        // A clear corner rules out a picture that is one filled square.
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
    }

    void logos_are_full_colour_data() {
        QTest::addColumn<QString>("name");
        for (const QString& n : LOGOS)
            QTest::newRow(qPrintable(n)) << n;
    }
    void logos_are_full_colour() {
        QFETCH(QString, name);
        const QImage img = tex(name);
        QVERIFY(!img.isNull());
        int coloured = 0;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2) {
                const QColor c = img.pixelColor(x, y);
                // The saturation limit leaves out white, grey and black, and the alpha test leaves
                // out soft edges.
                coloured += c.alpha() == 255 && c.saturation() > 60;
            }
        // Every second pixel in both directions is a quarter of the picture, and a twentieth of
        // those must be coloured. For a 1200 × 480 banner that is 144000 samples and a limit of
        // 7200.
        QVERIFY(coloured > img.width() * img.height() / 4 / 20);
    }

    void missing_names_give_nothing() {
        QVERIFY(tex("nope").isNull());
        // Asked twice, because the second request can take another path than the first once a name
        // has been looked up.
        QVERIFY(tex("nope").isNull());
        QVERIFY(tex(QString()).isNull());
        // Put into the resource path as it stands, this name would point back at the packaged home
        // icon, so null shows that it is not followed.
        QVERIFY(tex("../img/home").isNull());
    }

    void ico_is_a_fixed_tinted_glyph() {
        // Made without a parent, so no kit and no brand are within reach: this is the packaged
        // icon alone, and the request count at the end confirms it.
        std::unique_ptr<Icon> r(ico("check", 40, GR));
        QCOMPARE(r->size(), QSize(40, 40));
        QCOMPARE(r->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(r->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // Clicks pass through to the widget below, so an icon on a button does not swallow them.
        QVERIFY(r->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(r->name(), QStringLiteral("check"));
        QCOMPARE(r->property("icon").toString(), QStringLiteral("check"));
        // A decoration: screen readers skip it, so it is no one's name.
        QVERIFY(is_decor(r.get()));
        QCOMPARE(r->accessibleName(), QString());
        QVERIFY(!r->keepcol());
        QCOMPARE(r->tint(), GR);
        // The glyph shows exactly in the tint colour.
        QCOMPARE(opaque_colour(shot(r.get())), GR);
        QCOMPARE(hits(), 0);
    }

    void ico_default_is_40_in_ink() {
        std::unique_ptr<Icon> r(ico("home"));
        QCOMPARE(r->size(), QSize(40, 40));
        QCOMPARE(opaque_colour(shot(r.get())), DK);
    }

    void brand_maps_are_read_defensively_data() {
        QTest::addColumn<QJsonObject>("brand");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mono");
        // An undefined value leaves its key out altogether, so the rows can tell an absent map
        // from one of the wrong type.
        auto brand = [](QJsonValue icons, QJsonValue mono) {
            QJsonObject b;
            if (!icons.isUndefined()) b.insert("icons", icons);
            if (!mono.isUndefined()) b.insert("icon_mono", mono);
            return b;
        };
        const QJsonObject url{{"home", "/brand/orange.png"}};
        const QJsonValue none(QJsonValue::Undefined);
        QTest::newRow("no maps") << QJsonObject() << "" << false;
        QTest::newRow("url, no mono") << brand(url, none) << "/brand/orange.png" << false;
        QTest::newRow("mono 1") << brand(url, QJsonObject{{"home", 1}}) << "/brand/orange.png"
                                << true;
        QTest::newRow("mono 0.01")
            << brand(url, QJsonObject{{"home", 0.01}}) << "/brand/orange.png" << true;
        // The rows from here on mark the boundary: only a JSON number above 0 counts as mono.
        // Zero, a negative number, the text "1" and true all read as false.
        QTest::newRow("mono 0") << brand(url, QJsonObject{{"home", 0}}) << "/brand/orange.png"
                                << false;
        QTest::newRow("mono -1") << brand(url, QJsonObject{{"home", -1}}) << "/brand/orange.png"
                                 << false;
        QTest::newRow("mono as text")
            << brand(url, QJsonObject{{"home", "1"}}) << "/brand/orange.png" << false;
        QTest::newRow("mono as true")
            << brand(url, QJsonObject{{"home", true}}) << "/brand/orange.png" << false;
        QTest::newRow("mono for another icon")
            << brand(url, QJsonObject{{"bell", 1}}) << "/brand/orange.png" << false;
        QTest::newRow("mono not a map")
            << brand(url, QJsonArray{1}) << "/brand/orange.png" << false;
        // The two maps are read independently: with unusable icons the URL is empty, yet the mono
        // flag is still true.
        QTest::newRow("icons not a map")
            << brand(QJsonArray{"/x.png"}, QJsonObject{{"home", 1}}) << "" << true;
        QTest::newRow("url not text") << brand(QJsonObject{{"home", 5}}, none) << "" << false;
        QTest::newRow("url empty") << brand(QJsonObject{{"home", ""}}, none) << "" << false;
    }
    void brand_maps_are_read_defensively() {
        QFETCH(QJsonObject, brand);
        QFETCH(QString, url);
        QFETCH(bool, mono);
        app->session.set_pub(QJsonObject{{"brand", brand}});
        QCOMPARE(icon_url(app->kit, "home"), url);
        QCOMPARE(icon_mono(app->kit, "home"), mono);
    }

    void nothing_is_replaced_without_a_store() {
        app->session.set_pub(QJsonObject{
            {"brand", QJsonObject{{"icons", QJsonObject{{"home", "/brand/orange.png"}}}}}});
        QWidget window;
        // This kit has a clock but no image store. The brand set above is on the client's session,
        // which an icon in this window does not reach, so it must keep its packaged picture and
        // its tint.
        Kit bare({clock}, &window);
        window.show();
        QCOMPARE(icon_url(bare, "home"), QString());
        std::unique_ptr<Icon> r(ico("home", 40, MUT));
        r->setParent(&window);
        r->show();
        QVERIFY(!r->keepcol());
        QCOMPARE(r->image(), packaged("home", r->size()));
    }

    void replacement_icon_data() {
        QTest::addColumn<QJsonValue>("mono");
        // A replacement keeps its own colours unless `icon_mono` marks it as a glyph to be tinted.
        QTest::addColumn<bool>("keepcol");
        QTest::newRow("no icon_mono entry") << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("icon_mono 0") << QJsonValue(0) << true;
        QTest::newRow("icon_mono 1") << QJsonValue(1) << false;
    }
    void replacement_icon() {
        QFETCH(QJsonValue, mono);
        QFETCH(bool, keepcol);
        QJsonObject brand{{"icons", QJsonObject{{"home", "/brand/orange.png"}}}};
        if (!mono.isUndefined()) brand.insert("icon_mono", QJsonObject{{"home", mono}});
        app->session.set_pub(QJsonObject{{"brand", brand}});

        // The brand is set before the icon is placed, so the flag and the tint are right at once,
        // before the picture has arrived.
        auto r = app->placed(ico("home", 40, MUT));
        QCOMPARE(r->keepcol(), keepcol);
        QCOMPARE(r->property("keepcol").toBool(), keepcol);
        // Tinting multiplies, so white leaves the picture's own colours unchanged.
        QCOMPARE(r->tint(), keepcol ? QColor(Qt::white) : MUT);
        // The packaged icon shows until the replacement arrives, each at the icon's size.
        QCOMPARE(r->image(), packaged("home", r->size()));
        // The picture arrives through the event loop, so this retries until the 64 × 64 original
        // is in place; image() is still held at the 40 × 40 it is shown at.
        QTRY_COMPARE(r->natural_size(), QSize(64, 64));
        QCOMPARE(r->image().size(), r->size());
        // The expected product of the orange picture and the tint; blue is 0 because the picture
        // has none.
        const QColor tinted_mut(multiply(255, MUT.red()), multiply(128, MUT.green()), 0);
        QCOMPARE(opaque_colour(shot(r.get())), keepcol ? ORANGE : tinted_mut);

        // The navigation bar marks the tab inactive, then active again.
        icol(r.get(), MUT, false);
        const QImage inactive = shot(r.get());
        if (keepcol) {
            // A full-colour icon cannot show its state by tint, so the inactive one is faded:
            // alpha 140 at its centre, with the hue kept. A tinted one stays opaque and only
            // changes colour.
            QCOMPARE(qAlpha(inactive.pixel(20, 20)), 140);
            QCOMPARE(inactive.pixelColor(20, 20).toRgb().red(), 255);
        } else {
            QCOMPARE(opaque_colour(inactive), tinted_mut);
        }
        icol(r.get(), YD, true);
        const QColor tinted_yd(multiply(255, YD.red()), multiply(128, YD.green()), 0);
        // Marked active, the full-colour icon must be opaque again, as opaque_colour() finds only
        // pixels of alpha 255.
        QCOMPARE(opaque_colour(shot(r.get())), keepcol ? ORANGE : tinted_yd);
    }

    void full_colour_replacement_keeps_the_alpha_of_the_tint() {
        app->session.set_pub(QJsonObject{
            {"brand", QJsonObject{{"icons", QJsonObject{{"home", "/brand/orange.png"}}}}}});
        auto r = app->placed(ico("home", 40, QColor(100, 116, 139, 128)));
        // Only the colour of the tint gives way to white. Its alpha of 128 stays, so an icon asked
        // for half transparent remains so.
        QCOMPARE(r->tint(), QColor(255, 255, 255, 128));
    }

    void icol_on_plain_icons_recolours() {
        std::unique_ptr<Icon> r(ico("home", 40, MUT));
        // Marking a packaged icon inactive does not fade it: the tint is the plain colour given.
        icol(r.get(), YD, false);
        QCOMPARE(r->tint(), YD);
        icol(r.get(), MUT);
        QCOMPARE(opaque_colour(shot(r.get())), MUT);
        // Both helpers must ignore a widget that is not an icon, and null; returning normally is
        // the whole check.
        QWidget plain;
        icol(&plain, RD);
        icol(nullptr, RD);
        set_ico(&plain, "eye");
        set_ico(nullptr, "eye");
    }

    void set_ico_switches_the_picture_only() {
        std::unique_ptr<Icon> r(ico("eye", 40, MUT));
        set_ico(r.get(), "eye_off");
        QCOMPARE(r->name(), QStringLiteral("eye_off"));
        QCOMPARE(r->accessibleName(), QString());
        QCOMPARE(r->image(), packaged("eye_off", r->size()));
        // Only the picture and the name change; the tint given at creation carries over.
        QCOMPARE(r->tint(), MUT);
        QVERIFY(!r->keepcol());
        set_ico(r.get(), "eye");
        QCOMPARE(r->image(), packaged("eye", r->size()));
    }

    void set_ico_loads_the_replacement_and_drops_a_stale_one() {
        QVERIFY(server
                    .control("/control/blob", {{"path", "/brand/slow_eye.png"},
                                               {"body_b64", QString(orange_png().toBase64())},
                                               {"ms", 400}})
                    .value("ok")
                    .toBool());
        // Neither entry has a mono flag, so both keep their own colours. `eye_off` has no entry
        // and falls back to its packaged picture.
        app->session.set_pub(QJsonObject{
            {"brand", QJsonObject{{"icons", QJsonObject{{"eye", "/brand/slow_eye.png"},
                                                        {"up", "/brand/orange.png"}}}}}});
        auto r = app->placed(ico("eye", 40, MUT));
        QVERIFY(r->keepcol());
        // Switched before the eye's replacement arrives: it must not land.
        set_ico(r.get(), "eye_off");
        // Waits until the eye's picture has really been requested; otherwise the check below would
        // pass simply because nothing had been asked for.
        QTRY_COMPARE(hits(), 1);
        QTest::qWait(100);
        QCOMPARE(r->image(), packaged("eye_off", r->size()));
        // A replacement of the new name does land; tint and tag stay.
        set_ico(r.get(), "up");
        QTRY_COMPARE(r->natural_size(), QSize(64, 64));
        QVERIFY(r->keepcol());
        QCOMPARE(r->tint(), QColor(Qt::white));
    }

    void set_ico_between_full_colour_and_plain_icons() {
        // Only `eye` is replaced, in its own colours: the plain `eye_off`
        // must not show as a white glyph.
        app->session.set_pub(QJsonObject{
            {"brand", QJsonObject{{"icons", QJsonObject{{"eye", "/brand/orange.png"}}}}}});
        auto r = app->placed(ico("eye", 40, MUT));
        QVERIFY(r->keepcol());
        // While a full-colour picture is shown the tint reads white, so the colour asked for has
        // to be remembered apart from it. Switching to a packaged icon brings that colour, MUT,
        // back.
        set_ico(r.get(), "eye_off");
        QVERIFY(!r->keepcol());
        QCOMPARE(r->tint(), MUT);
        QCOMPARE(opaque_colour(shot(r.get())), MUT);
        icol(r.get(), YD);
        // The way back: the replaced icon goes white again, although the plain one was recoloured
        // in between.
        set_ico(r.get(), "eye");
        QVERIFY(r->keepcol());
        QCOMPARE(r->tint(), QColor(Qt::white));
        QTRY_COMPARE(r->natural_size(), QSize(64, 64));
    }

    void logo_tex_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bkash") << "bkash"
                               << "bkash";
        QTest::newRow("an icon") << "wallet"
                                 << "wallet";
        // A name with no packaged picture, the empty one included, falls back to the app's logo,
        // so the space is not left blank.
        QTest::newRow("unknown") << "paypal"
                                 << "logo";
        QTest::newRow("empty") << ""
                               << "logo";
    }
    void logo_tex() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // Qualified, because this test method has the same name and would hide the function.
        std::unique_ptr<Picture> pic(ui::logo_tex(name, 120));
        QCOMPARE(pic->size(), QSize(120, 120));
        QCOMPARE(pic->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QVERIFY(pic->testAttribute(Qt::WA_TransparentForMouseEvents));
        // An invalid tint means none at all: the logo is painted in its own colours.
        QVERIFY(!pic->tint().isValid());
        // Held at the size it shows at, not at its own.
        QCOMPARE(pic->image(), packaged(shown, QSize(120, 120)));
    }

    void logo_tex_keeps_the_aspect() {
        // The 40 rows of the fitted banner are centred in 100, so they cover y = 30 to 69. The
        // samples at 5 and 95 fall in the clear bands, and the one at 50 falls on the picture.
        std::unique_ptr<Picture> pic(ui::logo_tex("banner", 100));
        const QImage img = shot(pic.get());
        QCOMPARE(qAlpha(img.pixel(50, 5)), 0); // 1200 × 480 fitted: 100 × 40, centred
        QCOMPARE(qAlpha(img.pixel(50, 50)), 255);
        QCOMPARE(qAlpha(img.pixel(50, 95)), 0);
    }

    void the_brand_never_replaces_logos() {
        app->session.set_pub(QJsonObject{
            {"brand", QJsonObject{{"icons", QJsonObject{{"logo", "/brand/orange.png"},
                                                        {"bkash", "/brand/orange.png"}}}}}});
        auto pic = app->placed(ui::logo_tex("logo", 100));
        auto tile = app->placed(mlogo("bkash"));
        // Nothing signals a request that is not made, so the test gives one a fixed time to show
        // up in the log. The tile is placed for that count as well, though its picture is not
        // compared here.
        QTest::qWait(100);
        QCOMPARE(pic->image(), packaged("logo", QSize(100, 100)));
        QCOMPARE(hits(), 0);
    }

    void app_logo_for_the_launch() {
        QWidget parent;
        // The parent owns this widget, so it is held by a plain pointer and not by a smart one.
        QWidget* l = ui::logo(&parent, 190);
        QCOMPARE(l->parentWidget(), &parent);
        QCOMPARE(l->objectName(), QStringLiteral("logo"));
        QCOMPARE(l->size(), QSize(190, 190));
        QCOMPARE(qobject_cast<Picture*>(l)->image(), packaged("logo", QSize(190, 190)));
    }

    void mlogo_picks_the_image_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bkash") << "bkash"
                               << "bkash";
        QTest::newRow("nagad") << "nagad"
                               << "nagad";
        QTest::newRow("binance") << "binance"
                                 << "binance";
        QTest::newRow("usdt") << "usdt"
                              << "usdt";
        QTest::newRow("chain with its own image") << "usdt_trc20"
                                                  << "usdt_trc20";
        QTest::newRow("pol chain") << "usdt_pol"
                                   << "usdt_pol";
        // The order of fallbacks: a method's own picture first, then the plain `usdt` one for a
        // chain without its own, and the app's logo for anything else.
        QTest::newRow("chain without an image") << "usdt_sol"
                                                << "usdt";
        QTest::newRow("unknown method") << "paypal"
                                        << "logo";
        QTest::newRow("empty") << ""
                               << "logo";
    }
    void mlogo_picks_the_image() {
        QFETCH(QString, method);
        QFETCH(QString, shown);
        std::unique_ptr<Panel> tile(mlogo(method));
        auto* pic = tile->findChild<Picture*>();
        QVERIFY(pic);
        QCOMPARE(pic->image(), packaged(shown, pic->size()));
    }

    void mlogo_sizes_data() {
        QTest::addColumn<int>("sz");
        QTest::addColumn<int>("pad");
        QTest::addColumn<int>("radius");
        // Padding is a fifth of the size and the radius a tenth, both rounded down: 92 gives 18
        // and 9, and 64 gives 12 and 6.
        QTest::newRow("default 92") << 92 << 18 << 9;
        QTest::newRow("100") << 100 << 20 << 10;
        QTest::newRow("64") << 64 << 12 << 6;
    }
    void mlogo_sizes() {
        QFETCH(int, sz);
        QFETCH(int, pad);
        QFETCH(int, radius);
        // The 92 row leaves the size out, so it checks the default argument too.
        std::unique_ptr<Panel> tile(sz == 92 ? mlogo("bkash") : mlogo("bkash", sz));
        QCOMPARE(tile->size(), QSize(sz, sz));
        QCOMPARE(tile->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QVERIFY(tile->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(tile->box().bg, QColor(Qt::white));
        QCOMPARE(tile->box().radius, radius);
        QCOMPARE(tile->box().pad, QMargins(pad, pad, pad, pad));
        QCOMPARE(tile->box().border, LINE);
        QCOMPARE(tile->box().border_w, 1);
        auto* pic = tile->findChild<Picture*>();
        // The picture fills what the padding leaves: 92 - 36 = 56, and 64 - 24 = 40.
        QCOMPARE(pic->size(), QSize(sz - 2 * pad, sz - 2 * pad));
        // Shown first, because a layout places its children when the widget is shown; before that
        // the picture's position is not settled.
        tile->show();
        QCOMPARE(pic->geometry().topLeft(), QPoint(pad, pad));
    }
};

QTEST_MAIN(TestIcons)
#include "test_ui_icons.moc"
