#include "ui/kit.h"

#include "logic/clock.h"
#include "platform/keyboard.h"
#include "ui/style.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QWidget>

namespace zarnel::ui {

namespace {

class SystemClipboard final : public Clipboard {
public:
    void put(const QString& text) override {
        if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
    }
};

Clipboard& system_clipboard() {
    static SystemClipboard system;
    return system;
}

} // namespace

Kit::Kit(KitParts parts, QWidget* window)
    : QObject(window), clock_(parts.clock), clipboard_(parts.clipboard), images_(parts.images),
      keyboard_(parts.keyboard), sound_(parts.sound) {
    setObjectName(QStringLiteral("kit"));
}

Clipboard& Kit::clipboard() const {
    return clipboard_ ? *clipboard_ : system_clipboard();
}

void Kit::play(const QString& sound) const {
    if (sound_) sound_->play(sound);
}

double Kit::keyboard_height() const {
    return keyboard_ ? keyboard_units(keyboard_->height_px()) : 0;
}

void Kit::open_keyboard() const {
    // Focus alone does not raise the on-screen keyboard everywhere.
    if (keyboard_)
        keyboard_->open();
    else
        QGuiApplication::inputMethod()->show();
}

void Kit::set_safe_bottom(double units) {
    safe_bottom_ = std::max(0.0, units);
}

Kit* kit_in(const QWidget* w) {
    if (!w) return nullptr;
    return w->window()->findChild<Kit*>(QString(), Qt::FindDirectChildrenOnly);
}

Kit& kit_of(const QWidget* w) {
    if (Kit* kit = kit_in(w)) return *kit;
    // Widgets outside any app window (the gallery, a widget on its own) get
    // real time and the system's services, and nothing of a session.
    static Kit* fallback = new Kit({*new SystemClock(qApp)}, nullptr);
    return *fallback;
}

double keyboard_units(double kb_px) {
    return kb_px > 0 ? kb_px / canvas_scale() : 0;
}

} // namespace zarnel::ui
