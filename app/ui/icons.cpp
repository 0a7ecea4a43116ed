#include "ui/icons.h"

#include "logic/async.h"
#include "logic/session.h"
#include "ui/access.h"
#include "ui/box.h"
#include "ui/kit.h"

#include <QHBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QThreadPool>
#include <optional>

namespace zarnel::ui {

namespace {

const char* const NAME_PROP = "icon";
const char* const KEEPCOL_PROP = "keepcol";
constexpr double DIMMED = 0.55;
// A packaged picture up to this size (256 x 256) stays decoded at its own
// size as well as at the sizes it is shown at.
constexpr qsizetype KEEP_WHOLE_BYTES = 256 * 256 * 4;

QJsonObject brand_map(const Kit& kit, const char* key) {
    const ImageStore* store = kit.images();
    if (!store) return {};
    return store->session().brand().value(QLatin1String(key)).toObject();
}

// The kit whose brand an icon follows; none until the icon has been shown
// (it may not be in its window before).
const Kit* brand_kit(const Icon* r) {
    return r->branded() ? &kit_of(r) : nullptr;
}

QColor white_at(double alpha) {
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

void fix_size(QWidget* w, int sz) {
    w->setFixedSize(px(sz), px(sz));
    w->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
}

bool full_colour_replacement(const Kit* kit, const QString& n) {
    return kit && !icon_url(*kit, n).isEmpty() && !icon_mono(*kit, n);
}

// Tag and tint as `ico` gives them: a full-colour replacement shows its own
// colours at the alpha of `col`.
void tag_and_tint(Icon* r, const QColor& col) {
    r->set_asked(col, col.alphaF());
    r->set_keepcol(full_colour_replacement(brand_kit(r), r->name()));
    r->show_tint();
}

QString replacement_url(const Icon* r) {
    const Kit* kit = brand_kit(r);
    return kit ? icon_url(*kit, r->name()) : QString();
}

// The packaged pictures decoded so far, by name. `cache` is the interface
// thread's own; `ahead` is filled by the worker of prefetch_tex and emptied
// into `cache` as the pictures are asked for.
struct Textures {
    QHash<QString, QImage> cache;
    QHash<QString, QImage> sized; // by name and the size shown at
    QMutex lock;
    QHash<QString, QImage> ahead;
    QSet<QString> taken; // in `cache` already: the worker leaves these alone
};

Textures& textures() {
    static Textures t;
    return t;
}

// The packaged picture `n`, premultiplied; null when the package has none.
// Safe on any thread.
QImage decode_packaged(const QString& n) {
    QImage image;
    if (!n.isEmpty() && !n.contains(QLatin1Char('/'))) {
        // Read as PNG outright: left to guess, the reader loads every image
        // plugin (and the libraries behind them) to ask each about the file.
        QImageReader reader(QStringLiteral(":/img/%1.png").arg(n), "png");
        reader.setAutoDetectImageFormat(false);
        reader.read(&image);
    }
    // In place: the decoded pixels are not copied into a second image.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

void load_picture(Icon* r) {
    // A replacement of the previous icon still on its way must not land.
    r->set_source({});
    r->set_image(tex(r->name(), r->device_box()));
    if (const QString url = replacement_url(r); !url.isEmpty()) detach(rimg(r, url));
}

} // namespace

QImage tex(const QString& n, const QSize& box, Fit fit) {
    const QString key = QStringLiteral("%1 %2x%3 %4")
                            .arg(n)
                            .arg(box.width())
                            .arg(box.height())
                            .arg(fit == Fit::Cover ? 'c' : 'f');
    Textures& t = textures();
    if (const auto it = t.sized.constFind(key); it != t.sized.constEnd()) return *it;
    const QImage own = tex(n);
    const QSize shown = shown_size(own.size(), box, fit);
    const QImage image = shown == own.size()
                             ? own
                             : own.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    t.sized.insert(key, image);
    // A large picture is not held at its own size beside the size it shows
    // at; an icon's few kilobytes are, for its other sizes. Dropped, it may
    // be decoded ahead again for the next screen that shows it.
    if (shown != own.size() && own.sizeInBytes() > KEEP_WHOLE_BYTES) {
        t.cache.remove(n);
        const QMutexLocker lock(&t.lock);
        t.taken.remove(n);
    }
    return image;
}

QImage tex(const QString& n) {
    Textures& t = textures();
    if (const auto it = t.cache.constFind(n); it != t.cache.constEnd()) return *it;
    // Decoded ahead on a worker (prefetch_tex), or else here; a null image is
    // remembered too, so a missing file is looked up once.
    std::optional<QImage> ahead;
    {
        const QMutexLocker lock(&t.lock);
        t.taken.insert(n);
        if (const auto it = t.ahead.find(n); it != t.ahead.end()) {
            ahead = *it;
            t.ahead.erase(it);
        }
    }
    const QImage image = ahead ? *ahead : decode_packaged(n);
    t.cache.insert(n, image);
    return image;
}

void prefetch_tex(const QStringList& names) {
    QStringList wanted;
    for (const QString& n : names)
        if (!textures().cache.contains(n)) wanted << n;
    if (wanted.isEmpty()) return;
    QThreadPool::globalInstance()->start([wanted] {
        Textures& t = textures();
        for (const QString& n : wanted) {
            {
                const QMutexLocker lock(&t.lock);
                if (t.taken.contains(n) || t.ahead.contains(n)) continue;
            }
            const QImage image = decode_packaged(n);
            const QMutexLocker lock(&t.lock);
            if (!t.taken.contains(n)) t.ahead.insert(n, image);
        }
    });
}

QString icon_url(const Kit& kit, const QString& n) {
    return brand_map(kit, "icons").value(n).toString();
}

bool icon_mono(const Kit& kit, const QString& n) {
    const QJsonValue v = brand_map(kit, "icon_mono").value(n);
    return v.isDouble() && v.toDouble() > 0;
}

// ---------------------------------------------------------------- Icon

Icon::Icon(const QString& name, QWidget* parent) : Picture(parent, Fit::Contain) {
    setObjectName(QStringLiteral("ico"));
    set_name(name);
}

QString Icon::name() const {
    return property(NAME_PROP).toString();
}

void Icon::set_name(const QString& name) {
    setProperty(NAME_PROP, name);
}

bool Icon::keepcol() const {
    return property(KEEPCOL_PROP).toBool();
}

void Icon::set_keepcol(bool on) {
    setProperty(KEEPCOL_PROP, on);
}

void Icon::show_tint() {
    set_tint(keepcol() ? white_at(keep_alpha_) : asked_);
}

void Icon::showEvent(QShowEvent* e) {
    Picture::showEvent(e);
    if (branded_) return;
    // In its window now: from here on the icon follows that window's brand.
    branded_ = true;
    set_keepcol(full_colour_replacement(brand_kit(this), name()));
    show_tint();
    if (!replacement_url(this).isEmpty()) load_picture(this);
}

Icon* ico(const QString& n, int sz, const QColor& col) {
    auto* r = new Icon(n);
    decor(r); // what an icon means is in the name of its control or the text beside it
    fix_size(r, sz);
    tag_and_tint(r, col);
    load_picture(r);
    return r;
}

void set_ico(QWidget* w, const QString& n) {
    auto* r = qobject_cast<Icon*>(w);
    if (!r) return;
    r->set_name(n);
    // Keeping the tag across a change of kind would show a white glyph where
    // a colour was asked for, or recolour a full-colour picture.
    if (full_colour_replacement(brand_kit(r), n) != r->keepcol()) tag_and_tint(r, r->asked());
    load_picture(r);
}

void icol(QWidget* w, const QColor& col, bool on) {
    auto* r = qobject_cast<Icon*>(w);
    if (!r) return;
    r->set_asked(col, on ? 1.0 : DIMMED);
    r->show_tint();
}

// ---------------------------------------------------------------- logos

Picture* logo_tex(const QString& n, int sz) {
    auto* pic = new Picture(nullptr, Picture::Fit::Contain);
    pic->setObjectName(QStringLiteral("logo_tex"));
    decor(pic);
    fix_size(pic, sz);
    const QSize box = pic->device_box();
    const QImage own = tex(n, box);
    pic->set_image(own.isNull() ? tex(QStringLiteral("logo"), box) : own);
    return pic;
}

BoxStyle mlogo_style(int sz) {
    return sb(Qt::white, int(sz * 0.3), mlogo_pad(sz), LINE);
}

int mlogo_pad(int sz) {
    return int(sz * 0.2);
}

QImage mlogo_image(const QString& m, const QSize& box) {
    const bool chain_fallback = m.startsWith(QLatin1String("usdt")) && tex(m, box).isNull();
    const QImage own = tex(chain_fallback ? QStringLiteral("usdt") : m, box);
    return own.isNull() ? tex(QStringLiteral("logo"), box) : own;
}

Panel* mlogo(const QString& m, int sz) {
    auto* tile = new Panel(nullptr, mlogo_style(sz));
    tile->setObjectName(QStringLiteral("mlogo"));
    decor(tile); // the method's name is always written beside it
    fix_size(tile, sz);
    auto* pic = new Picture(nullptr, Picture::Fit::Contain);
    pic->setObjectName(QStringLiteral("logo_tex"));
    fix_size(pic, sz - 2 * mlogo_pad(sz));
    pic->set_image(mlogo_image(m, pic->device_box()));
    auto* lay = new QHBoxLayout(tile);
    lay->setContentsMargins(0, 0, 0, 0); // the panel keeps the inner margin itself
    lay->addWidget(pic, 0, Qt::AlignCenter);
    return tile;
}

} // namespace zarnel::ui
