#pragma once
// The palette, the type scale and the canvas: every screen takes its colours
// and sizes from here.
#include <QColor>
#include <QFont>
#include <QStringList>

namespace zarnel::ui {

inline const QColor Y{0xF7, 0xC5, 0x1E};    // brand yellow: primary actions, spinner
inline const QColor YL{0xFE, 0xF9, 0xC3};   // light yellow: highlighted tiles
inline const QColor YD{0xA1, 0x62, 0x07};   // dark yellow: icons and text on YL
inline const QColor DK{0x0F, 0x17, 0x2A};   // ink: default text
inline const QColor GR{0x05, 0x96, 0x69};   // success green: default buttons
inline const QColor GRL{0xEC, 0xFD, 0xF5};  // light green
inline const QColor RD{0xEF, 0x44, 0x44};   // failure red
inline const QColor RDL{0xFE, 0xF2, 0xF2};  // light red
inline const QColor AM{0xD9, 0x77, 0x06};   // amber: pending states
inline const QColor MUT{0x64, 0x74, 0x8B};  // muted text
inline const QColor BG{0xF8, 0xFA, 0xFC};   // page background
inline const QColor LINE{0xE2, 0xE8, 0xF0}; // hairlines and card borders
inline const QColor FILL{0xF1, 0xF5, 0xF9}; // neutral fill
inline const QColor CLR{0, 0, 0, 0};        // no colour
inline const QColor BL{0x3B, 0x82, 0xF6};   // blue: information
inline const QColor BLL{0xEF, 0xF6, 0xFF};  // light blue
inline const QColor PU{0x8B, 0x5C, 0xF6};   // purple
inline const QColor PUL{0xF5, 0xF3, 0xFF};  // light purple
inline const QColor SL{0x33, 0x41, 0x55};   // slate: icons, overlay body text
inline const QColor NV1{0x0F, 0x17, 0x2A};  // navy, top of the dark gradient
inline const QColor NV2{0x1E, 0x29, 0x3B};  // navy, bottom of the dark gradient
inline const QColor SLT{0xCB, 0xD5, 0xE1};  // light slate on dark surfaces
inline const QColor SLM{0x94, 0xA3, 0xB8};  // mid slate on dark surfaces; hint grey
// Colours with one meaning each.
inline const QColor COPY_GREEN{0x04, 0x78, 0x57}; // the button copying a payment address
inline const QColor AMBER_WASH{0xFE, 0xF3, 0xC7}; // an order waiting for review or a check
inline const QColor FAIL_WASH{0xFD, 0xEB, 0xEC};  // the failure reason of an order

// Ink at the given opacity: the dim layers behind modal surfaces.
inline QColor ink(double alpha) {
    return QColor::fromRgbF(0.06f, 0.09f, 0.16f, float(alpha));
}

// Type scale: a design size is applied as design × FS, truncated.
inline constexpr double FS = 0.86;
inline constexpr int applied_size(int design) {
    return int(design * FS);
}

// The logical canvas: 720 units wide on a portrait window, 1280 tall on a
// wider one, scaled uniformly to the window.
inline constexpr double CANVAS_W = 720.0;
inline constexpr double CANVAS_H = 1280.0;
double canvas_scale_for(int window_w, int window_h);
void set_canvas_scale(double pixels_per_unit);
double canvas_scale();
// Canvas units to pixels, rounded.
int px(double units);

// Fonts. The regular font is the packaged Latin face (fonts/latin.ttf) with
// the packaged Bengali face (fonts/font.ttf), then the system chain as
// fallbacks with the packaged CJK face (fonts/cjk.ttf: Droid Sans Fallback's
// glyphs of the app's own Chinese texts) among them; the bold font is the same
// chain at weight 600 (the packaged faces have their 600 instance beside them,
// fonts/latin-600.ttf and fonts/font-600.ttf). Both: no hinting, greyscale
// antialiasing.
//
// Registers the packaged faces, builds the two fonts and makes the regular one
// the application's default. Call once at start-up, before any widget; font()
// calls it itself on first use.
void load_fonts();
// Registers the packaged faces on a worker thread, for load_fonts() to take,
// so that the start-up work on the interface thread goes on meanwhile. Until
// load_fonts() has run, nothing may measure or draw text.
void start_loading_fonts();
// The families in fallback order, as load_fonts() resolved them.
QStringList font_families();
// Asked of the system for Chinese.
inline const QStringList SYSTEM_FONTS{
    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
    QStringLiteral("Source Han Sans SC"), QStringLiteral("Droid Sans Fallback"),
    QStringLiteral("sans-serif")};
// The order of the chain: the packaged Latin and Bengali faces that loaded
// (empty names are skipped), then `system` (load_fonts() passes the
// SYSTEM_FONTS the system has) with the packaged CJK face just before "Droid
// Sans Fallback", whose glyphs it holds, or else before "sans-serif": a system
// with a CJK face it prefers draws all Chinese in that one, and one with
// Droid's draws the same glyphs, packaged or not, opening its whole file only
// for a character of a server's text.
QStringList font_chain(const QString& latin, const QString& bengali, const QString& cjk,
                       const QStringList& system = SYSTEM_FONTS);
// The regular and bold fonts without a size.
const QFont& regular_font();
const QFont& bold_font();

// The interface font at a design size, regular or bold.
QFont font(int design_size, bool bold = false);

} // namespace zarnel::ui
