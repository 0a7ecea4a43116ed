/*
 * Creates the logo picture and hands it to `parent`, which then owns it.
 */
#include "ui/logo.h"

#include "ui/icons.h"

namespace zarnel::ui {

QWidget* logo(QWidget* parent, int size) {
    Picture* pic = logo_tex(QStringLiteral("logo"), size);
    pic->setParent(parent);
    pic->setObjectName(QStringLiteral("logo"));
    return pic;
}

} // namespace zarnel::ui
