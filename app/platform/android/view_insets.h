#pragma once
// What covers the app's view on a phone, as its Java side measures it: the
// system bars and the display's cut-outs along each edge, and the on-screen
// keyboard. Physical pixels.
#include <QRect>
#include <QSize>
#include <QStringList>
#include <optional>

namespace zarnel {

struct ViewInsets {
    int width = 0; // the view
    int height = 0;
    int left = 0; // bars and cut-outs over the view
    int top = 0;
    int right = 0;
    int bottom = 0;
    int keyboard = 0; // the keyboard over the view, beyond the bottom bar

    // The seven numbers in the order above, as the Java side writes them;
    // nothing when one is missing, not a whole number or negative.
    static std::optional<ViewInsets> parse(const QStringList& fields);
    // The view's size in the window's pixels (`pixel_ratio` physical pixels
    // each).
    QSize size(double pixel_ratio) const;
    // The part of the view nothing covers, in the window's pixels
    // (`pixel_ratio` physical pixels each); empty while the view has no size.
    QRect safe_area(double pixel_ratio) const;
};

} // namespace zarnel
