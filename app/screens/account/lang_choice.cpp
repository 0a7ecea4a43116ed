/*
 * Lets a person choose the display language, either in a modal sheet opened from a header button
 * or on a page of its own. Both draw the same rows and end in the same step, which keeps the code
 * in the session state, saves it and applies it to the texts. They part after that: the sheet
 * emits `picked_signed_out` when no signed-in frame is up, while the page asks the navigator for a
 * redraw when one is.
 */
#include "screens/account/lang_choice.h"

#include "i18n/lang.h"
#include "logic/session.h"
#include "shell/navigator.h"
#include "shell/page_host.h"
#include "shell/root.h"
#include "ui/access.h"
#include "ui/builders.h"
#include "ui/style.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>

namespace zarnel {

namespace {

const QString kSelected = QStringLiteral("নির্বাচিত");

// The dim layer of the sheet: a press outside the card closes it.
class LangSheet : public ui::ModalLayer {
public:
    LangSheet() : ui::ModalLayer(0.45) { setObjectName(QStringLiteral("lang_sheet")); }
    void close_sheet() {
        // Hidden at once but deleted later: the call comes from the layer's own mouse event or
        // from a click on one of its rows, and both must return before the objects go.
        hide();
        deleteLater();
    }

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (!sheet()->geometry().contains(e->position().toPoint())) close_sheet();
    }
};

// One row per enabled language, the current one marked; `pick` gets its code.
void language_rows(QWidget* parent, const std::function<void(const QString&)>& pick) {
    const QStringList codes = i18n::lang_enabled();
    for (int i = 0; i < codes.size(); ++i) {
        // Copied for the row's handler, which runs long after this loop and its list are gone.
        const QString code = codes[i];
        const bool current = code == i18n::lang();
        ui::Button* row = ui::menu_row(
            parent, QStringLiteral("bars"), i18n::native_name(code), [pick, code] { pick(code); },
            current ? kSelected : QString(), ui::GR, false, i == codes.size() - 1);
        row->setObjectName(QStringLiteral("lang:") + code);
        // "Selected" is drawn on the row; a screen reader hears it as the state.
        ui::announce(row, ui::Role::Choice, i18n::native_name(code));
        ui::set_checked_state(row, current);
    }
}

} // namespace

LangChoice::LangChoice(ScreenParts parts, QObject* parent) : QObject(parent), p_(parts) {}

ui::Button* LangChoice::lang_btn(QWidget* parent) {
    const QColor w = Qt::white;
    // White at opacity `a`: the fill goes from 0.10 at rest to 0.20 while pressed.
    auto wash = [&w](double a) {
        QColor c = w;
        c.setAlphaF(float(a));
        return c;
    };
    ui::BoxStyle normal = ui::sb(wash(0.10), 29, 0, wash(0.24));
    ui::BoxStyle pressed = ui::sb(wash(0.20), 29, 0, wash(0.30));
    normal.pad = pressed.pad = QMargins(24, 0, 24, 0);
    auto* b = new ui::Button(nullptr, normal, pressed);
    b->setObjectName(QStringLiteral("lang_btn"));
    b->setFixedHeight(ui::px(58));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QString name = i18n::native_name(i18n::lang());
    // The name is drawn by a child label, so the button has no text of its own for a screen reader
    // to take.
    b->setAccessibleName(name);
    auto* l = new QHBoxLayout(b);
    auto* text = new ui::Label(nullptr, name, QTextOption::NoWrap);
    text->setFont(ui::font(26, true));
    ui::set_text_colour(text, Qt::white);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(ui::ig(text), 0, Qt::AlignCenter);
    connect(b, &QAbstractButton::clicked, this, [this] { lang_sheet(); });
    ui::attach(parent, b, Qt::AlignVCenter);
    return b;
}

QWidget* LangChoice::lang_sheet() {
    QWidget* layer = sheet_layer();
    p_.root.add_transient(layer);
    p_.root.complete(layer, QStringLiteral("lang_sheet"));
    return layer;
}

// Builds the layer without showing it, so that `lang_sheet` can open it and the redraw callback
// below can make a fresh one in the same way.
QWidget* LangChoice::sheet_layer() {
    auto* layer = new LangSheet;
    ui::Box* col = layer->column();
    col->setMinimumWidth(ui::px(520));
    ui::tl(col, QStringLiteral("ভাষা নির্বাচন করুন"), ui::st::heading)
        ->setObjectName(QStringLiteral("title"));
    ui::Box* rows = ui::vb(col, 0);
    QPointer<LangSheet> self(layer);
    language_rows(rows, [this, self](const QString& code) {
        // The sheet closes before the language changes. `code` belongs to the tapped row's handler
        // and stays valid for the next line because the layer is only marked for deletion here.
        if (self) self->close_sheet();
        lang_pick(code);
    });
    // The callback is handed over with the layer and may be called after this object is gone; it
    // then returns null instead of a layer.
    const QPointer<LangChoice> owner(this);
    ui::draws_again(layer,
                    [owner]() -> QWidget* { return owner ? owner->sheet_layer() : nullptr; });
    return layer;
}

void LangChoice::store(const QString& code) {
    p_.session.st.lang_pref = code;
    p_.session.save_cfg();
    i18n::apply_lang(code);
}

bool LangChoice::signed_in_frame() const {
    return p_.session.signed_in() && p_.root.has_frame();
}

void LangChoice::lang_pick(const QString& code) {
    // The sheet is already closed by now, so picking the current language just dismisses it:
    // nothing is saved and no signal goes out.
    if (code == i18n::lang()) return;
    store(code);
    if (signed_in_frame()) return;
    emit picked_signed_out();
}

void LangChoice::lang_ui() {
    ui::Box* col = p_.pages.route_page(QStringLiteral("lang"));
    ui::Card* rows = ui::card(col, ui::st::rows_card);
    language_rows(rows, [this](const QString& code) { set_lang(code); });
    p_.pages.complete(QStringLiteral("lang"));
}

// Unlike `lang_pick`, this has no early return for the current language: tapping it saves and
// redraws again.
void LangChoice::set_lang(const QString& code) {
    store(code);
    if (!signed_in_frame()) return;
    // The frame and the page in the new language.
    p_.nav.redraw();
}

} // namespace zarnel
