/*
 * Reads the Java side's inset numbers and converts them from physical to window pixels.
 */
#include "platform/android/view_insets.h"

#include <array>
#include <cmath>

namespace zarnel {

std::optional<ViewInsets> ViewInsets::parse(const QStringList& fields) {
    ViewInsets v;
    // The order here is the wire format: it must match what the Java side writes.
    const std::array<int*, 7> into{&v.width, &v.height, &v.left,    &v.top,
                                   &v.right, &v.bottom, &v.keyboard};
    if (fields.size() != qsizetype(into.size())) return std::nullopt;
    for (size_t i = 0; i < into.size(); ++i) {
        bool ok = false;
        *into[i] = fields[qsizetype(i)].toInt(&ok);
        if (!ok || *into[i] < 0) return std::nullopt;
    }
    return v;
}

namespace {

int window_px(int physical, double pixel_ratio) {
    return int(std::lround(physical / pixel_ratio));
}

} // namespace

QSize ViewInsets::size(double pixel_ratio) const {
    if (width <= 0 || height <= 0 || pixel_ratio <= 0) return {};
    return {window_px(width, pixel_ratio), window_px(height, pixel_ratio)};
}

QRect ViewInsets::safe_area(double pixel_ratio) const {
    // Subtracts in physical pixels, then rounds once. A height of 2400 with top 60 and bottom 120
    // at ratio 3 gives y 20 and height 740. The keyboard is not taken off, so opening it leaves
    // this area unchanged.
    const int free_w = width - left - right;
    const int free_h = height - top - bottom;
    if (size(pixel_ratio).isEmpty() || free_w <= 0 || free_h <= 0) return {};
    return {window_px(left, pixel_ratio), window_px(top, pixel_ratio),
            window_px(free_w, pixel_ratio), window_px(free_h, pixel_ratio)};
}

} // namespace zarnel
