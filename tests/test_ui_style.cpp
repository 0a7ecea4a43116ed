// The visual style: radius rule, type scale, box styles painted by Panel with
// their shadows, the dark surfaces, the fonts and their fallbacks, the press
// motion, the spinner and the fade. Drawings are rendered offscreen at one
// pixel per canvas unit and checked pixel by pixel; with ZARNEL_SHOT_DIR set,
// they are also saved there as PNG to be looked at.
#include "logic/clock.h"
#include "ui/box.h"
#include "ui/draw.h"
#include "ui/fade.h"
#include "ui/kit.h"
#include "ui/spinner.h"
#include "ui/style.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>

using namespace zarnel::ui;

namespace {

// A widget's own painting (children included) on a transparent ground.
QImage render(QWidget* w) {
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// Saved at `zoom` times its size, pixels kept square, to see edges and shadows.
void shot(const QImage& img, const QString& name, int zoom = 1) {
    const QString dir = qEnvironmentVariable("ZARNEL_SHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    img.scaled(img.size() * zoom).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

bool near(QColor a, QColor b, int tol = 2) {
    return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
           std::abs(a.blue() - b.blue()) <= tol && std::abs(a.alpha() - b.alpha()) <= tol;
}

QColor at(const QImage& img, int x, int y) {
    return img.pixelColor(x, y);
}

// A parent on the page background holding `child` at (40, 40), size 200 × 100.
struct Stage {
    QWidget page;
    explicit Stage() {
        page.resize(280, 200);
        page.setAutoFillBackground(true);
        QPalette pal = page.palette();
        pal.setColor(QPalette::Window, BG);
        page.setPalette(pal);
    }
    QImage grab() { return page.grab().toImage(); }
};

// A plain button painting itself red all over.
class RedButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), RD); }
};

// How `text` lays out in `font`: the faces used and whether any glyph is missing.
struct Shaped {
    QStringList families;
    QStringList styles;
    bool missing = false;
};

Shaped shape(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Shaped s;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        s.families << run.rawFont().familyName();
        s.styles << run.rawFont().styleName();
        s.missing = s.missing || run.glyphIndexes().contains(0);
    }
    return s;
}

QImage text_image(const QString& text, const QFont& font) {
    QImage img(200, 80, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

// Outside the rounded box (w × h, corner radius r) by more than `margin`.
bool outside_box(double x, double y, double w, double h, double r, double margin) {
    const double cx = std::clamp(x, r, w - r);
    const double cy = std::clamp(y, r, h - r);
    return std::hypot(x - cx, y - cy) > r + margin;
}

} // namespace

class TestUiStyle : public QObject {
    Q_OBJECT

private slots:
    void init() { set_canvas_scale(1.0); }

    void radius_rule_data() {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("applied");
        const int table[][2] = {{0, 0},   {20, 6},  {22, 7},  {24, 8},  {26, 8},  {28, 9},
                                {30, 10}, {32, 10}, {34, 11}, {36, 12}, {38, 12}, {39, 12},
                                {40, 40}, {46, 46}, {66, 66}, {75, 75}, {-5, 0}};
        for (const auto& row : table)
            QTest::addRow("%d", row[0]) << row[0] << row[1];
    }
    void radius_rule() {
        QFETCH(int, asked);
        QFETCH(int, applied);
        QCOMPARE(zarnel::ui::radius_rule(asked), applied);
        QCOMPARE(sb(Qt::white, asked).radius, applied);
        QCOMPARE(sbx(Qt::white, asked).radius, std::max(0, asked));
    }

    void type_scale_data() {
        QTest::addColumn<int>("design");
        QTest::addColumn<int>("applied");
        const int table[][2] = {{22, 18}, {24, 20}, {26, 22}, {28, 24},
                                {31, 26}, {46, 39}, {62, 53}, {50, 43}};
        for (const auto& row : table)
            QTest::addRow("%d", row[0]) << row[0] << row[1];
    }
    void type_scale() {
        QFETCH(int, design);
        QFETCH(int, applied);
        QCOMPARE(applied_size(design), applied);
        QCOMPARE(font(design).pixelSize(), applied);
        QCOMPARE(font(design, true).pixelSize(), applied);
    }
    // Truncation, never rounding, for every size a screen could ask: exactly
    // design × 86 / 100 in whole numbers, free of floating-point slips.
    void type_scale_truncates_everywhere() {
        for (int d = 1; d <= 400; ++d)
            QCOMPARE(applied_size(d), d * 86 / 100);
    }

    void canvas_scale_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("scale");
        QTest::newRow("canvas itself") << QSize(720, 1280) << 1.0;
        QTest::newRow("small phone") << QSize(360, 640) << 0.5;
        QTest::newRow("tall phone: width decides") << QSize(1080, 2400) << 1.5;
        QTest::newRow("desktop default") << QSize(450, 800) << 0.625;
        QTest::newRow("landscape: height decides") << QSize(1280, 720) << 0.5625;
        QTest::newRow("just wider than 720:1280") << QSize(1000, 1280) << 1.0;
    }
    void canvas_scale() {
        QFETCH(QSize, window);
        QFETCH(double, scale);
        QCOMPARE(canvas_scale_for(window.width(), window.height()), scale);
    }
    void canvas_scale_converts_units() {
        set_canvas_scale(0.625);
        QCOMPARE(px(100), 63);
        QCOMPARE(font(31).pixelSize(), 16); // 26 units
        set_canvas_scale(-1);               // ignored
        QCOMPARE(zarnel::ui::canvas_scale(), 0.625);
    }

    void sb_border_is_one_pixel_data() {
        QTest::addColumn<int>("bw");
        for (int bw : {0, 1, 2, 3, 4})
            QTest::addRow("bw %d", bw) << bw;
    }
    void sb_border_is_one_pixel() {
        QFETCH(int, bw);
        const BoxStyle s = sb(Qt::white, 0, 0, RD, bw);
        QCOMPARE(s.border_w, 1);
        Panel panel(nullptr, s);
        panel.resize(60, 40);
        const QImage img = render(&panel);
        QVERIFY(near(at(img, 0, 20), RD));
        QVERIFY(near(at(img, 30, 0), RD));
        QVERIFY(near(at(img, 1, 20), Qt::white));
        QVERIFY(near(at(img, 30, 1), Qt::white));
    }
    void sb_without_border_colour_has_none() {
        const BoxStyle s = sb(Qt::white, 0, 0, CLR, 4);
        QCOMPARE(s.border_w, 0);
        Panel panel(nullptr, s);
        panel.resize(60, 40);
        QVERIFY(near(at(render(&panel), 0, 20), Qt::white));
    }

    void sbx_border_data() {
        QTest::addColumn<int>("bw");
        QTest::addColumn<QColor>("border");
        QTest::addColumn<int>("drawn");
        QTest::newRow("4 px red") << 4 << RD << 4;
        QTest::newRow("7 px yellow") << 7 << Y << 7;
        QTest::newRow("width 0") << 0 << RD << 0;
        QTest::newRow("negative width") << -3 << RD << 0;
        QTest::newRow("transparent colour") << 4 << CLR << 0;
        QTest::newRow("translucent colour") << 2 << QColor(239, 68, 68, 128) << 2;
    }
    void sbx_border() {
        QFETCH(int, bw);
        QFETCH(QColor, border);
        QFETCH(int, drawn);
        const BoxStyle s = sbx(Qt::white, 0, border, bw);
        QCOMPARE(s.border_w, drawn);
        QCOMPARE(s.pad, QMargins());
        QVERIFY(!has_shadow(s));
        Panel panel(nullptr, s);
        panel.resize(60, 40);
        const QImage img = render(&panel);
        // The border covers columns 0 .. drawn-1; the fill starts right after.
        for (int x = 0; x < drawn; ++x)
            QVERIFY2(!near(at(img, x, 20), Qt::white), qPrintable(QString::number(x)));
        QVERIFY(near(at(img, drawn, 20), Qt::white));
    }

    void sb_exact_radius_is_painted() {
        // 40 asks for 40: a 80 × 80 panel is a disc; 39 gives 12-px corners.
        Panel disc(nullptr, sb(GR, 40));
        disc.resize(80, 80);
        const QImage d = render(&disc);
        QCOMPARE(at(d, 5, 5).alpha(), 0);  // well outside the circle
        QVERIFY(near(at(d, 40, 40), GR));  // centre
        QVERIFY(at(d, 40, 1).alpha() > 0); // the top of the circle
        Panel box(nullptr, sb(GR, 39));
        box.resize(80, 80);
        const QImage b = render(&box);
        QCOMPARE(at(b, 0, 0).alpha(), 0);
        QVERIFY(near(at(b, 6, 6), GR)); // inside a 12-px corner, outside a 40-px one
        shot(d, QStringLiteral("panel_disc"));
    }

    void soft_shadow_of_sb() {
        const BoxStyle s = sb(Qt::white, 34, 32, LINE, 2, true);
        QCOMPARE(s.shadow, ink(0.06));
        QCOMPARE(s.shadow_size, 8);
        QCOMPARE(s.shadow_offset, QPoint(0, 2));
        QCOMPARE(s.pad, QMargins(32, 32, 32, 32));
        QCOMPARE(shadow_reach(s), QMargins(8, 6, 8, 10));
    }

    // The shadow lies around the panel without moving it: the panel keeps
    // its layout slot and contents margins; the shadow is beneath, outside.
    void panel_shadow_leaves_layout_alone() {
        Stage stage;
        auto* col = new QVBoxLayout(&stage.page);
        col->setContentsMargins(40, 40, 40, 40);
        auto* shadowed = new Panel(&stage.page, sb(Qt::white, 34, 20, LINE, 2, true));
        auto* flat = new Panel(&stage.page, sb(GRL, 34, 20));
        col->addWidget(shadowed);
        col->addWidget(flat);
        stage.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.page));
        QCOMPARE(shadowed->geometry().left(), 40);
        QCOMPARE(shadowed->geometry().width(), flat->geometry().width());
        QCOMPARE(shadowed->contentsMargins(), QMargins(20, 20, 20, 20));
        QVERIFY(shadowed->shadow());
        QVERIFY(!flat->shadow());
        QCOMPARE(shadowed->shadow()->geometry(),
                 shadowed->geometry().marginsAdded(QMargins(8, 6, 8, 10)));

        const QImage img = stage.grab();
        shot(img, QStringLiteral("panel_shadow"), 3);
        const QRect g = shadowed->geometry();
        const int mid = g.center().x();
        // Darker than the page just below and beside the card, fading out.
        QVERIFY(qGray(img.pixel(mid, g.bottom() + 2)) < qGray(BG.rgb()));
        QVERIFY(qGray(img.pixel(g.left() - 2, g.center().y())) < qGray(BG.rgb()));
        QCOMPARE(img.pixelColor(mid, g.top() - 7), BG);
        QCOMPARE(img.pixelColor(g.left() - 9, g.center().y()), BG);
        // Deeper below than above (offset 2 down).
        QVERIFY(qGray(img.pixel(mid, g.bottom() + 3)) < qGray(img.pixel(mid, g.top() - 3)));
        // The card itself is not darkened.
        QVERIFY(near(img.pixelColor(mid, g.center().y()), Qt::white));
    }

    void panel_shadow_follows_its_panel() {
        Stage stage;
        auto* panel = new Panel(&stage.page, sb(Qt::white, 34, 0, LINE, 2, true));
        panel->setGeometry(40, 40, 200, 100);
        stage.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.page));
        QPointer<BoxShadow> shadow = panel->shadow();
        QVERIFY(shadow && shadow->isVisible());
        panel->move(20, 60);
        QCOMPARE(shadow->geometry(), panel->geometry().marginsAdded(shadow_reach(panel->box())));
        panel->hide();
        QVERIFY(!shadow->isVisible());
        panel->show();
        QVERIFY(shadow->isVisible());
        panel->raise();
        const QObjectList kids = stage.page.children();
        QCOMPARE(kids.indexOf(shadow.data()) + 1, kids.indexOf(panel)); // right beneath
        panel->set_box(sb(Qt::white, 34));                              // shadow dropped
        QVERIFY(!shadow->isVisible());
        delete panel;
        QVERIFY(!shadow);
    }

    // A panel made without a parent and laid out later, and any other widget
    // given a BoxShadow: the shadow joins the owner's parent, and goes when
    // the owner or the whole page goes.
    void shadow_joins_the_owners_parent() {
        auto* page = new QWidget;
        page->resize(300, 200);
        auto* col = new QVBoxLayout(page);
        auto* panel = new Panel(nullptr, sb(Qt::white, 34, 0, LINE, 2, true));
        QVERIFY(panel->shadow() && panel->shadow()->isHidden());
        col->addWidget(panel);
        QPointer<BoxShadow> shadow = panel->shadow();
        QCOMPARE(shadow->parentWidget(), page);
        auto* tile = new QWidget(page);
        tile->setGeometry(10, 10, 50, 50);
        QPointer<BoxShadow> tile_shadow = new BoxShadow(tile, sb(Qt::white, 20, 0, CLR, 0, true));
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QVERIFY(shadow->isVisible());
        QVERIFY(tile_shadow->isVisible());
        QCOMPARE(tile_shadow->geometry(), QRect(2, 4, 66, 66));
        delete tile;
        QVERIFY(!tile_shadow->isVisible());
        QTRY_VERIFY(!tile_shadow);
        delete page; // panel and shadow with it
        QVERIFY(!shadow);
    }

    void panel_margins_follow_the_canvas() {
        Panel panel(nullptr, sb(Qt::white, 34, 30));
        QCOMPARE(panel.contentsMargins(), QMargins(30, 30, 30, 30));
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        set_canvas_scale(0.5);
        panel.resize(200, 100); // the window was resized: the root set a new scale
        QCOMPARE(panel.contentsMargins(), QMargins(15, 15, 15, 15));
    }

    void rounded_poly_shape_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("r");
        QTest::newRow("card") << QSizeF(660, 300) << 15.0;
        QTest::newRow("square") << QSizeF(100, 100) << 20.0;
        QTest::newRow("pill") << QSizeF(200, 60) << 30.0;
    }
    void rounded_poly_shape() {
        QFETCH(QSizeF, size);
        QFETCH(double, r);
        const double w = size.width();
        const double h = size.height();
        const QPolygonF poly = rounded_poly(w, h, r);
        QCOMPARE(poly.size(), 36);
        // Corner points: each quarter starts and ends on the straight edges.
        const QPointF expected[][2] = {
            {{w - r, 0}, {w, r}}, {{w, h - r}, {w - r, h}}, {{r, h}, {0, h - r}}, {{0, r}, {r, 0}}};
        for (int c = 0; c < 4; ++c) {
            QVERIFY(QLineF(poly[9 * c], expected[c][0]).length() < 1e-9);
            QVERIFY(QLineF(poly[9 * c + 8], expected[c][1]).length() < 1e-9);
        }
        // Clockwise on screen (y down): positive shoelace area, every turn the same way.
        double area = 0;
        for (int i = 0; i < 36; ++i) {
            const QPointF a = poly[i], b = poly[(i + 1) % 36];
            area += a.x() * b.y() - b.x() * a.y();
        }
        QVERIFY(area > 0);
        // The middle point of the top-right quarter sits at 45° on its circle.
        const double k = r * std::cos(M_PI / 4);
        QVERIFY(QLineF(poly[4], QPointF(w - r + k, r - k)).length() < 1e-9);
    }

    void hero_below_40_is_flat_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrow") << QSize(39, 200);
        QTest::newRow("short") << QSize(300, 39);
        QTest::newRow("both") << QSize(30, 30);
    }
    void hero_below_40_is_flat() {
        QFETCH(QSize, size);
        HeroCard card;
        card.resize(size);
        const QImage img = render(&card);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = at(img, x, y);
                // NV1, or the antialiased edge of its rounded box.
                if (c.alpha() < 200) continue;
                QVERIFY2(near(QColor(c.rgb()), NV1, 3),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
            }
    }
    void hero_face_at_40() {
        HeroCard card;
        card.resize(40, 40);
        const QImage img = render(&card);
        // The gradient reaches NV2's way at the bottom right.
        QVERIFY(!near(at(img, 32, 32), NV1, 3));
    }

    // The 100 × 153 card puts the 150 ring right through its bottom-right
    // corner: nothing of it may show outside the card's rounded box.
    void hero_rings_stay_inside_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("rings"); // any ring inside at all
        QTest::newRow("ring through corner") << QSize(100, 153) << true;
        QTest::newRow("dashboard") << QSize(660, 320) << true;
        QTest::newRow("inside the smallest ring") << QSize(120, 60) << false;
    }
    void hero_rings_stay_inside() {
        QFETCH(QSize, size);
        QFETCH(bool, rings);
        HeroCard card;
        card.resize(size);
        const QImage img = render(&card);
        shot(img, QStringLiteral("hero_%1x%2").arg(size.width()).arg(size.height()),
             size.width() < 200 ? 4 : 1);
        const double r = zarnel::ui::radius_rule(36);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (outside_box(x + 0.5, y + 0.5, size.width(), size.height(), r, 0.75))
                    QVERIFY2(at(img, x, y).alpha() == 0,
                             qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
        // ...while inside the rings show: a yellow cast the gradient never has.
        bool ring_seen = false;
        for (int y = 0; y < img.height() && !ring_seen; ++y)
            for (int x = 0; x < img.width() && !ring_seen; ++x) {
                const QColor c = at(img, x, y);
                ring_seen = c.alpha() == 255 && c.red() - c.blue() > -15;
            }
        QCOMPARE(ring_seen, rings);
    }

    // The face is kept between paints: a card painted again after its size
    // or the canvas scale changed shows the face of its new size and scale,
    // the same as a card made at them.
    void hero_face_follows_size_and_scale_data() {
        QTest::addColumn<QSize>("first");
        QTest::addColumn<QSize>("then");
        QTest::addColumn<double>("scale");
        QTest::newRow("wider") << QSize(300, 200) << QSize(660, 200) << 1.0;
        QTest::newRow("shorter") << QSize(660, 320) << QSize(660, 150) << 1.0;
        QTest::newRow("rescaled") << QSize(660, 320) << QSize(660, 320) << 0.625;
    }
    void hero_face_follows_size_and_scale() {
        QFETCH(QSize, first);
        QFETCH(QSize, then);
        QFETCH(double, scale);
        HeroCard card;
        card.resize(first);
        render(&card);
        set_canvas_scale(scale);
        card.resize(then);
        HeroCard fresh;
        fresh.resize(then);
        QCOMPARE(render(&card), render(&fresh));
    }

    void hero_builder() {
        QWidget page;
        auto* col = new QVBoxLayout(&page);
        QVBoxLayout* inner = hero(&page);
        QVERIFY(inner);
        QCOMPARE(inner->spacing(), 12);
        auto* card = qobject_cast<HeroCard*>(inner->parentWidget());
        QVERIFY(card);
        QCOMPARE(col->indexOf(card), 0);
        QCOMPARE(card->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(card->contentsMargins(), QMargins(30, 30, 30, 30));
        QCOMPARE(card->box().radius, 12);
        QCOMPARE(card->box().shadow, ink(0.16));
        QCOMPARE(card->box().shadow_size, 12);
        QCOMPARE(card->box().shadow_offset, QPoint(0, 6));
    }

    // The summary card on a page at the desktop's scale: its deeper shadow
    // falls 6 units down, its content sits inside the 30-unit margin.
    void hero_on_a_page() {
        set_canvas_scale(0.625);
        Stage stage;
        stage.page.resize(450, 330);
        auto* col = new QVBoxLayout(&stage.page);
        col->setContentsMargins(px(30), px(30), px(30), px(30));
        QVBoxLayout* inner = hero(&stage.page);
        auto* caption = new QLabel(QStringLiteral("Balance · ব্যালেন্স · 余额"));
        caption->setFont(font(26));
        caption->setStyleSheet(QStringLiteral("color: #CBD5E1"));
        auto* amount = new QLabel(QStringLiteral("1,250.00"));
        amount->setFont(font(62, true));
        amount->setStyleSheet(QStringLiteral("color: white"));
        inner->addWidget(caption);
        inner->addWidget(amount);
        col->addStretch();
        stage.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.page));
        auto* card = qobject_cast<HeroCard*>(inner->parentWidget());
        QCOMPARE(caption->geometry().topLeft(), QPoint(px(30), px(30)));
        const QImage img = stage.grab();
        shot(img, QStringLiteral("hero_on_page"));
        const QRect g = card->geometry();
        const QRgb below = img.pixel(g.center().x(), g.bottom() + 3);
        const QRgb above = img.pixel(g.center().x(), g.top() - 3);
        QVERIFY(qGray(below) < qGray(above));
        QVERIFY(qGray(below) < qGray(BG.rgb()) - 8);
    }

    void auth_background() {
        AuthBackground header;
        header.resize(720, 520);
        const QImage img = render(&header);
        shot(img, QStringLiteral("auth_bg"));
        QVERIFY(near(at(img, 360, 2), NV1, 12)); // top: navy 1 (under the faint disc)
        QCOMPARE(at(img, 0, 0).alpha(), 255);    // square top corners
        QCOMPARE(at(img, 719, 0).alpha(), 255);
        // Rounded bottom corners show through, except for the faint white disc's light.
        QVERIFY(at(img, 1, 518).alpha() < 30);
        QVERIFY(at(img, 718, 518).alpha() < 30);
        // The bottom edge is lighter (NV2) than the top.
        QVERIFY(qGray(img.pixel(360, 515)) > qGray(img.pixel(360, 5)) - 20);
        AuthBackground tiny;
        tiny.resize(39, 300);
        const QImage none = render(&tiny);
        QCOMPARE(at(none, 20, 150).alpha(), 0);
    }

    void font_chain_order_data() {
        QTest::addColumn<QString>("cjk");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QStringList>("chain");
        const QString noto = QStringLiteral("Noto Sans CJK SC");
        const QString droid = QStringLiteral("Droid Sans Fallback");
        const QString sans = QStringLiteral("sans-serif");
        QTest::newRow("no CJK face packaged")
            << QString() << SYSTEM_FONTS << QStringList{"L", "B"} + SYSTEM_FONTS;
        QTest::newRow("packaged: just before Droid's")
            << "C" << SYSTEM_FONTS
            << QStringList{"L", "B", noto, "Noto Sans SC", "Source Han Sans SC", "C", droid, sans};
        QTest::newRow("packaged, no Droid: before sans-serif")
            << "C" << QStringList{noto, sans} << QStringList{"L", "B", noto, "C", sans};
        QTest::newRow("packaged, no system face")
            << "C" << QStringList() << QStringList{"L", "B", "C"};
    }
    void font_chain_order() {
        QFETCH(QString, cjk);
        QFETCH(QStringList, system);
        QFETCH(QStringList, chain);
        QCOMPARE(font_chain(QStringLiteral("L"), QStringLiteral("B"), cjk, system), chain);
        QCOMPARE(font_chain(QString(), QString(), QString()), SYSTEM_FONTS);
    }

    // The packaged CJK face holds the characters of the app's own Chinese texts, and not
    // others, which the system's face draws.
    void the_packaged_cjk_face_holds_the_app_texts() {
        const QRawFont cjk(QStringLiteral(":/fonts/cjk.ttf"), 40);
        QVERIFY(cjk.isValid());
        for (const QChar c : QStringLiteral("复制成功中文"))
            QVERIFY2(cjk.supportsCharacter(c), qPrintable(QString(c)));
        QVERIFY(!cjk.supportsCharacter(QChar(0x946B))); // a character of no app text
    }

    void fonts_are_the_packaged_faces() {
        load_fonts();
        load_fonts(); // once only
        QVERIFY(QFile::exists(QStringLiteral(":/fonts/cjk.ttf")));
        const QStringList fams = font_families();
        // The system fonts this system has, in their order (a name it lacks
        // would only cost fontconfig look-ups for every size in use), with the
        // packaged CJK face before Droid Sans Fallback's.
        QStringList preferred;
        for (const char* f : {"Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC"})
            if (QFontDatabase::hasFamily(QString::fromLatin1(f))) preferred << f;
        QStringList droid;
        if (QFontDatabase::hasFamily(QStringLiteral("Droid Sans Fallback")))
            droid << QStringLiteral("Droid Sans Fallback");
        QCOMPARE(fams,
                 QStringList({QStringLiteral("Zarnel Latin"), QStringLiteral("Zarnel Bengali")}) +
                     preferred + QStringList{QStringLiteral("Zarnel CJK")} + droid +
                     QStringList{QStringLiteral("sans-serif")});
        QVERIFY(QFontDatabase::styles(QStringLiteral("Zarnel Bengali"))
                    .contains(QStringLiteral("SemiBold")));
        QCOMPARE(font(28).families(), fams);
        QCOMPARE(font(28).weight(), QFont::Normal);
        QCOMPARE(font(28, true).weight(), QFont::Weight(600));
        QCOMPARE(font(28).hintingPreference(), QFont::PreferNoHinting);
        QVERIFY(font(28).styleStrategy() & QFont::NoSubpixelAntialias);
    }

    void script_renders_with_its_face_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("family"); // empty: any system face
        QTest::addColumn<QString>("style");
        const QString bn = QStringLiteral("হয়েছে"); // one word: runs split at spaces
        const QString zh = QStringLiteral("复制成功");
        QTest::newRow("latin") << QStringLiteral("Zarnel") << false << "Zarnel Latin"
                               << "Regular";
        QTest::newRow("latin bold") << QStringLiteral("Zarnel") << true << "Zarnel Latin"
                                    << "Semi Bold";
        QTest::newRow("bengali") << bn << false << "Zarnel Bengali"
                                 << "Regular";
        QTest::newRow("bengali bold") << bn << true << "Zarnel Bengali"
                                      << "SemiBold";
        QTest::newRow("chinese") << zh << false << QString() << QString();
        QTest::newRow("chinese bold") << zh << true << QString() << QString();
    }
    void script_renders_with_its_face() {
        QFETCH(QString, text);
        QFETCH(bool, bold);
        QFETCH(QString, family);
        QFETCH(QString, style);
        const Shaped s = shape(text, font(40, bold));
        QVERIFY(!s.families.isEmpty());
        QVERIFY2(!s.missing, qPrintable(s.families.join(QLatin1Char(','))));
        for (int i = 0; i < s.families.size(); ++i) {
            if (family.isEmpty()) {
                // Chinese: the packaged CJK face or the system's, never the Latin or Bengali one.
                QVERIFY(s.families[i] != QStringLiteral("Zarnel Latin"));
                QVERIFY(s.families[i] != QStringLiteral("Zarnel Bengali"));
            } else {
                QCOMPARE(s.families[i], family);
                QCOMPARE(s.styles[i], style);
            }
        }
    }

    // Each character renders as itself, not as the box of a missing glyph.
    void glyphs_are_not_boxes_data() {
        QTest::addColumn<QString>("text");
        for (const char* t : {"আ", "ম", "ট", "ক্ষ", "হয়", "中", "文", "复"})
            QTest::newRow(t) << QString::fromUtf8(t);
    }
    void glyphs_are_not_boxes() {
        QFETCH(QString, text);
        for (bool bold : {false, true}) {
            const QFont f = font(60, bold);
            const QImage box = text_image(QString(QChar(0x0378)), f); // unassigned: a box
            const QImage real = text_image(text, f);
            QVERIFY(real != box);
            QVERIFY(real != text_image(QString(), f)); // not blank either
        }
    }

    void fonts_sample() {
        const QString sample =
            QStringLiteral("Zarnel 1,250.00 কপি হয়েছে আমার টাকা ১২৩ 复制成功 钱包");
        QImage img(900, 160, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        p.setPen(DK);
        p.setFont(font(40));
        p.drawText(10, 60, sample);
        p.setFont(font(40, true));
        p.drawText(10, 130, sample);
        p.end();
        shot(img, QStringLiteral("fonts"));
        QVERIFY(!shape(sample, font(40)).missing);
        QVERIFY(!shape(sample, font(40, true)).missing);
    }

    void press_motion() {
        Stage stage;
        auto* b = new RedButton(&stage.page);
        b->setGeometry(40, 40, 200, 100);
        press_fx(b);
        press_fx(b); // a second call adds nothing
        QCOMPARE(b->findChildren<QObject*>(QStringLiteral("zarnel-press-motion")).size(), 1);
        stage.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.page));
        QCOMPARE(press_scale(b), 1.0);
        QVERIFY(!b->graphicsEffect());

        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(100, 50));
        QVERIFY(b->graphicsEffect());
        QTRY_COMPARE_WITH_TIMEOUT(press_scale(b), PRESS_SCALE, 1000);
        const QImage pressed = stage.grab();
        shot(pressed, QStringLiteral("press_down"));
        // 0.985 of 200 × 100 about the centre: the edges pull in 1.5 and 0.75 px.
        QCOMPARE(pressed.pixelColor(40, 90), BG);
        QVERIFY(near(pressed.pixelColor(42, 90), RD, 3));
        QVERIFY(near(pressed.pixelColor(140, 90), RD));

        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(100, 50));
        QTRY_COMPARE_WITH_TIMEOUT(press_scale(b), 1.0, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!b->graphicsEffect(), 1000);
        QVERIFY(near(stage.grab().pixelColor(40, 90), RD));
    }
    void press_cancelled_without_release_comes_back() {
        Stage stage;
        auto* b = new RedButton(&stage.page);
        b->setGeometry(40, 40, 200, 100);
        press_fx(b);
        stage.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.page));
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(100, 50));
        QTRY_COMPARE_WITH_TIMEOUT(press_scale(b), PRESS_SCALE, 1000);
        b->setDown(false); // what the scroller does when a drag starts
        QTRY_COMPARE_WITH_TIMEOUT(press_scale(b), 1.0, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!b->graphicsEffect(), 1000);
    }
    void press_keeps_a_foreign_effect() {
        RedButton b;
        auto* own = new QGraphicsOpacityEffect(&b);
        b.setGraphicsEffect(own);
        press_fx(&b);
        b.resize(100, 50);
        QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(50, 25));
        QCOMPARE(b.graphicsEffect(), own);
        QTRY_COMPARE_WITH_TIMEOUT(press_scale(&b), PRESS_SCALE, 1000);
        QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(50, 25));
        QTRY_COMPARE_WITH_TIMEOUT(press_scale(&b), 1.0, 1000);
        QCOMPARE(b.graphicsEffect(), own);
    }

    void spinner_turns_while_shown() {
        Stage stage;
        Spinner* s = spinner(&stage.page, 84, GR, 8);
        QCOMPARE(s->size(), QSize(84, 84));
        QVERIFY(s->testAttribute(Qt::WA_TransparentForMouseEvents));
        s->move(20, 20);
        stage.page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage.page));
        QTRY_VERIFY_WITH_TIMEOUT(s->angle() > 30, 2000);
        shot(render(s), QStringLiteral("spinner"));
        s->hide();
        const double stopped = s->angle();
        QTest::qWait(100);
        QCOMPARE(s->angle(), stopped);
        // Track all round at 0.22, arc over 0.3 of a turn at full opacity.
        Spinner still(nullptr, 100, GR, 10);
        const QImage img = render(&still);
        const int alpha_arc = at(img, 50 + 35, 50 + 20).alpha(); // ~30°: on the arc
        const int alpha_track = at(img, 50 - 40, 50).alpha();    // 180°: track only
        QVERIFY(alpha_arc > 240);
        QVERIFY(std::abs(alpha_track - 56) < 8);
        QCOMPARE(at(img, 50, 50).alpha(), 0);
    }

    // A red page fading in: the background colour at first, red at the end,
    // and between them on the way, on its kit's clock.
    void fade_in_comes_out_of_the_background() {
        zarnel::ManualClock clock;
        QWidget w;
        new Kit({clock}, &w);
        w.setAutoFillBackground(true);
        w.setPalette(QPalette(RD));
        w.resize(40, 40);
        fade_in(&w);
        QVERIFY(near(at(w.grab().toImage(), 20, 20), BG));
        clock.advance(FADE_IN_MS / 2);
        const QColor half = at(w.grab().toImage(), 20, 20);
        QVERIFY(!near(half, BG) && !near(half, RD));
        QVERIFY(half.green() < BG.green() && half.green() > RD.green());
        clock.advance(FADE_IN_MS);
        QVERIFY(near(at(w.grab().toImage(), 20, 20), RD));
        QTRY_VERIFY(!w.findChild<QWidget*>(QStringLiteral("fade_cover")));
    }
    void second_fade_is_not_cut_short_by_the_first() {
        zarnel::ManualClock clock;
        QWidget w;
        new Kit({clock}, &w);
        w.resize(40, 40);
        fade_in(&w, 50);
        fade_in(&w, 60000);
        clock.advance(300); // the first has long ended
        QCOMPARE(w.findChildren<QWidget*>(QStringLiteral("fade_cover")).size(), 1);
        QVERIFY(near(at(w.grab().toImage(), 20, 20), BG, 8));
    }
};

QTEST_MAIN(TestUiStyle)
#include "test_ui_style.moc"
