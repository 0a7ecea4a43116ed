#include "ui/style.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QResource>
#include <cmath>
#include <future>

namespace zarnel::ui {

namespace {
double g_scale = 0.5;

// The family names of the packaged faces, as registered.
struct Faces {
    QString latin;
    QString bengali;
    QString cjk;
    QStringList system; // the SYSTEM_FONTS this system has
};

struct Fonts {
    bool loaded = false;
    // The packaged faces being registered on a worker (start_loading_fonts).
    std::future<Faces> pending;
    QStringList families;
    QFont regular;
    QFont bold;
};

Fonts& fonts() {
    static Fonts f;
    return f;
}

// The bytes of a packaged file. A file stored uncompressed is used where it
// lies, in the program's own image: read like any file, it would be copied
// into a buffer grown by doubling, a megabyte and more for the fonts.
QByteArray packaged_bytes(const QString& path) {
    const QResource r(path);
    if (!r.isValid()) return {};
    if (r.compressionAlgorithm() != QResource::NoCompression) return r.uncompressedData();
    return QByteArray::fromRawData(reinterpret_cast<const char*>(r.data()), qsizetype(r.size()));
}

// Registers a packaged face; its family name, or empty when the package lacks it.
QString add_face(const QString& path) {
    const QByteArray bytes = packaged_bytes(path);
    if (bytes.isEmpty()) return {};
    const QStringList families =
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFontFromData(bytes));
    return families.isEmpty() ? QString() : families.first();
}

// The families of `wanted` that this system has, in their order; the generic
// "sans-serif" always. Every family of a font's chain that a text's glyph is
// missing from is asked of fontconfig again for each size and weight in use,
// found or not: a name the system lacks costs as much as one it has.
QStringList installed(const QStringList& wanted) {
    QStringList out;
    for (const QString& family : wanted)
        if (family == QLatin1String("sans-serif") || QFontDatabase::hasFamily(family))
            out << family;
    return out;
}

// Registers every packaged face. The first call also reads the system's font
// configuration and lists its fonts: the most expensive part of a launch
// before anything is drawn.
Faces add_faces() {
    Faces f;
    f.latin = add_face(QStringLiteral(":/fonts/latin.ttf"));
    add_face(QStringLiteral(":/fonts/latin-600.ttf"));
    f.bengali = add_face(QStringLiteral(":/fonts/font.ttf"));
    add_face(QStringLiteral(":/fonts/font-600.ttf"));
    f.cjk = add_face(QStringLiteral(":/fonts/cjk.ttf"));
    f.system = installed(SYSTEM_FONTS);
    return f;
}

QFont chain_font(const QStringList& families, int weight) {
    QFont f;
    f.setFamilies(families);
    f.setWeight(QFont::Weight(weight));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return f;
}

} // namespace

double canvas_scale_for(int window_w, int window_h) {
    if (window_w <= 0 || window_h <= 0) return g_scale;
    const bool portrait = double(window_w) / window_h <= CANVAS_W / CANVAS_H;
    return portrait ? window_w / CANVAS_W : window_h / CANVAS_H;
}

void set_canvas_scale(double pixels_per_unit) {
    if (pixels_per_unit > 0) g_scale = pixels_per_unit;
}

double canvas_scale() {
    return g_scale;
}

int px(double units) {
    return int(std::lround(units * g_scale));
}

QStringList font_chain(const QString& latin, const QString& bengali, const QString& cjk,
                       const QStringList& system) {
    QStringList chain;
    for (const QString& face : {latin, bengali})
        if (!face.isEmpty()) chain << face;
    QStringList fallbacks = system;
    if (!cjk.isEmpty()) {
        qsizetype at = fallbacks.indexOf(QStringLiteral("Droid Sans Fallback"));
        if (at < 0) at = fallbacks.indexOf(QStringLiteral("sans-serif"));
        fallbacks.insert(at < 0 ? fallbacks.size() : at, cjk);
    }
    return chain + fallbacks;
}

void start_loading_fonts() {
    Fonts& f = fonts();
    if (f.loaded || f.pending.valid()) return;
    // The font database is thread-safe; nothing draws text before load_fonts()
    // has taken the result.
    f.pending = std::async(std::launch::async, add_faces);
}

void load_fonts() {
    Fonts& f = fonts();
    if (f.loaded) return;
    f.loaded = true;
    const Faces faces = f.pending.valid() ? f.pending.get() : add_faces();
    f.families = font_chain(faces.latin, faces.bengali, faces.cjk, faces.system);
    f.regular = chain_font(f.families, QFont::Normal);
    f.bold = chain_font(f.families, 600);
    // Every text that sets no font of its own gets the regular one too.
    QFont app_font = f.regular;
    app_font.setPixelSize(std::max(1, px(applied_size(28))));
    QGuiApplication::setFont(app_font);
}

QStringList font_families() {
    load_fonts();
    return fonts().families;
}

const QFont& regular_font() {
    load_fonts();
    return fonts().regular;
}

const QFont& bold_font() {
    load_fonts();
    return fonts().bold;
}

QFont font(int design_size, bool bold) {
    QFont f = bold ? bold_font() : regular_font();
    f.setPixelSize(std::max(1, px(applied_size(design_size))));
    return f;
}

} // namespace zarnel::ui
