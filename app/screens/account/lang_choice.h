#pragma once
// The display-language choice: the button and sheet of the signed-out
// header, and the signed-in language page (route `lang`).
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace zarnel {

class Root;
class Router;
class Session;
namespace ui {
class Button;
}

class LangChoice : public QObject {
    Q_OBJECT
public:
    LangChoice(Root& root, Router& router, Session& session, QObject* parent = nullptr);

    // The header button showing the current language's native name; opens the sheet.
    ui::Button* lang_btn(QWidget* parent);
    // The sheet over everything; returns its layer.
    QWidget* lang_sheet();
    // A choice made in the sheet.
    void lang_pick(const QString& code);
    // The language page.
    void lang_ui();
    // A choice made on the language page.
    void set_lang(const QString& code);

    // Rebuilds the signed-out page that was showing, in the new language.
    std::function<void()> rebuild_signed_out;

private:
    void store(const QString& code);
    bool signed_in_frame() const;

    Root& root_;
    Router& router_;
    Session& session_;
};

} // namespace zarnel
