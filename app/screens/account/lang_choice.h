#pragma once
// The display-language choice: the button and sheet of the signed-out
// header, and the signed-in language page (route `lang`).
#include "screens/parts.h"

#include <QObject>
#include <QString>

class QWidget;

namespace zarnel {

namespace ui {
class Button;
}

class LangChoice : public QObject {
    Q_OBJECT
public:
    explicit LangChoice(ScreenParts parts, QObject* parent = nullptr);

    // The header button showing the current language's native name; opens the sheet.
    ui::Button* lang_btn(QWidget* parent);
    // The sheet over everything; returns its layer.
    QWidget* lang_sheet();
    // A choice made in the sheet.
    void lang_pick(const QString& code);
    // Route `lang`.
    void lang_ui();
    // A choice made on the language page.
    void set_lang(const QString& code);

signals:
    // A language was picked on a signed-out page: that page again, in it.
    void picked_signed_out();

private:
    QWidget* sheet_layer();
    void store(const QString& code);
    bool signed_in_frame() const;

    ScreenParts p_;
};

} // namespace zarnel
