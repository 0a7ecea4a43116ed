#pragma once
// The forced-update overlay: it covers everything, cannot be closed, and
// lets the member open the announced download page.
#include <QJsonObject>
#include <QObject>
#include <QPointer>

class QLabel;
class QProgressBar;
class QWidget;

namespace zarnel {

namespace ui {
class WhiteCard;
}
class Platform;
class Root;

class Updater : public QObject {
    Q_OBJECT
public:
    Updater(Root& root, Platform& platform, QObject* parent = nullptr);

    void show_update(const QJsonObject& u);
    // The shown overlay built again at the window's new scale.
    void rescale();
    void open_update();
    bool upd_up() const { return upd_ov_ != nullptr; }
    QString upd_url() const { return upd_url_; }
    QWidget* overlay() const { return upd_ov_; }

private:
    ui::WhiteCard* build_card(QWidget* layer, const QJsonObject& u);
    QWidget* build_overlay(const QJsonObject& u);

    Root& root_;
    Platform& platform_;
    QPointer<QWidget> upd_ov_;
    QString upd_url_;
    QJsonObject notice_;
    QPointer<QProgressBar> bar_;
    QPointer<QLabel> status_;
    QPointer<QWidget> install_btn_;
    QPointer<QWidget> page_btn_;
};

} // namespace zarnel
