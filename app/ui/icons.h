#pragma once
// Icons and logos: packaged images by name, the brand's replacement icons,
// tinting, logo tiles of payment methods.
#include "ui/box.h"
#include "ui/images.h"
#include "ui/style.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

namespace zarnel::ui {

// The packaged image `img/<n>.png`, or a null image when the package has
// none. Looked up once per name, misses included.
QImage tex(const QString& n);
// The same decoded at the size it is shown at in `box` (device pixels) by
// `fit` (shown_size), so that a large picture in a small box holds only what
// shows. Looked up once per name and size.
QImage tex(const QString& n, const QSize& box, Fit fit = Fit::Contain);
// Decodes the packaged images `names` on a worker thread, for tex() to take
// when they are asked for: a screen about to open has its pictures ready
// instead of decoding them one after another while it is built. A name asked
// for before its turn is decoded by tex() itself as ever.
void prefetch_tex(const QStringList& names);
class Kit;

// The brand's replacement URL for icon `n` (the brand of the kit's image
// store's session), or empty text.
QString icon_url(const Kit& kit, const QString& n);
// True when the brand marks the replacement of icon `n` monochrome.
bool icon_mono(const Kit& kit, const QString& n);

// An icon widget. Property "icon" holds its name; property "keepcol" marks a
// full-colour server icon, which tinting dims instead of recolouring. It
// shows its packaged glyph until it is first shown, and from then on follows
// the brand of its window's kit.
class Icon : public Picture {
    Q_OBJECT
public:
    explicit Icon(const QString& name, QWidget* parent = nullptr);
    QString name() const;
    void set_name(const QString& name);
    bool keepcol() const;
    void set_keepcol(bool on);
    // The colour the screen last asked for (by `ico` or `icol`), whatever the
    // tag made of it, and the opacity a full-colour icon shows at meanwhile.
    const QColor& asked() const { return asked_; }
    void set_asked(const QColor& col, double keep_alpha) {
        asked_ = col;
        keep_alpha_ = keep_alpha;
    }
    // Tints the picture by the tag: `asked`, or white at the kept opacity.
    void show_tint();
    // The icon has been shown and follows its window's brand.
    bool branded() const { return branded_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QColor asked_;
    double keep_alpha_ = 1.0;
    bool branded_ = false;
};

// A new sz × sz icon showing `n` tinted `col`; fixed size, ignores touches.
Icon* ico(const QString& n, int sz = 40, const QColor& col = DK);
// Switches icon widget `r` to `n`; tint and tag stay, unless `n` is
// full-colour where the old icon was not (or the reverse): then both follow
// `n` as `ico` would set them. Other widgets are left alone.
void set_ico(QWidget* r, const QString& n);
// Re-tints icon widget `r`: a keepcol icon shows its own colours at full
// opacity when `on` and at 0.55 when not; any other takes `col`.
void icol(QWidget* r, const QColor& col, bool on = true);

// A sz × sz untinted picture of packaged image `n`, or of `logo` when there
// is none; fixed size, ignores touches. Never replaced by the brand.
Picture* logo_tex(const QString& n, int sz);
// The logo tile of payment method `m` (a key such as "bkash" or "usdt_trc20").
Panel* mlogo(const QString& m, int sz = 92);
// The parts of that tile: its box, its inner margin in units, and its picture
// (the method's own, USDT's for a chain without one, else the app's logo).
BoxStyle mlogo_style(int sz);
int mlogo_pad(int sz);
QImage mlogo_image(const QString& m, const QSize& box = {});

} // namespace zarnel::ui
