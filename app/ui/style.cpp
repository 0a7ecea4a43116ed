#include "ui/style.h"

#include <cmath>

namespace zarnel::ui {

namespace {
double g_scale = 0.5;
}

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

QFont font(int design_size, bool bold) {
    QFont f;
    f.setPixelSize(std::max(1, px(applied_size(design_size))));
    f.setWeight(bold ? QFont::Weight(600) : QFont::Normal);
    return f;
}

} // namespace zarnel::ui
