#pragma once
// The forced-update overlay: it covers everything and cannot be closed. Where
// the system can install packages and the announcement names one with its
// digest, the app downloads it, checks it and hands it to the installer;
// otherwise, and whenever that fails, the member opens the download page.
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QLabel;
class QWidget;

namespace zarnel {

namespace ui {
class ThinBar;
class WhiteCard;
} // namespace ui
class Clock;
class Flows;
class Net;
class Platform;
class Root;

inline constexpr int UPD_ATTEMPTS = 3;
inline constexpr int UPD_TIMEOUT_MS = 900 * 1000;
inline constexpr int UPD_POLL_MS = 200;
inline constexpr int UPD_RETRY_PAUSE_MS = 1500;

struct UpdaterParts {
    Root& root;
    Platform& platform;
    Net& net; // the request holder that owns the package download
    Clock& clock;
    Flows& flows;
    QString package_path; // where the package is downloaded to
};

class Updater : public QObject {
    Q_OBJECT
public:
    explicit Updater(UpdaterParts parts, QObject* parent = nullptr);

    void show_update(const QJsonObject& u);
    // The shown overlay built again at the window's new scale, showing what it
    // showed; nothing when it already has that scale.
    void rescale();
    // The page button: the announced download page, outside the app.
    void open_update();
    bool upd_up() const { return upd_ov_ != nullptr; }
    QString upd_url() const { return upd_url_; }
    QWidget* overlay() const { return upd_ov_; }
    bool upd_busy() const { return upd_busy_; }

    // The automatic download, check and hand-over of the package in `u`.
    QCoro::Task<> upd_start(QJsonObject u);
    // Shows a status text and the bar at `fraction` (kept within 0 and 1), and
    // hides the page button.
    void upd_show(const QString& text, double fraction);
    // The manual state: the failure text and the page button.
    void upd_fail();
    // Hands the checked package to the system's installer.
    void upd_open_installer();
    // The install button: the installer again with the same file while it is
    // still the announced package, else a new download.
    QCoro::Task<> upd_install_again();

private:
    enum class Attempt { Gone, Failed, Damaged, Verified };
    // What the overlay shows, kept so that a rebuild shows the same.
    struct View {
        QString status; // "" hides the status text
        double fraction = 0;
        bool bar = false;
        bool page = true;
        bool install = false;
        QString shot; // the name of a state that rests, pictured once complete
    };

    ui::WhiteCard* build_card(QWidget* layer, const QJsonObject& u);
    QWidget* build_overlay(const QJsonObject& u);
    void apply_view();
    void rest_in(const QString& shot);
    // One download of the package into its file and the check of its digest.
    QCoro::Task<Attempt> attempt(QString apk, QString sha256, qint64 size);
    void show_progress(qint64 received, qint64 reported, qint64 size);
    void press_install();

    UpdaterParts p_;
    QPointer<QWidget> upd_ov_;
    QString upd_url_;
    QJsonObject notice_; // the announcement the overlay was built from
    QJsonObject upd_info_;
    bool upd_busy_ = false;
    View view_;
    double built_scale_ = 0; // the canvas scale the overlay was built at
    int resize_n_ = 0;
    QPointer<ui::WhiteCard> card_;
    QPointer<ui::ThinBar> bar_;
    QPointer<QLabel> status_;
    QPointer<QWidget> install_btn_;
    QPointer<QWidget> page_btn_;
};

} // namespace zarnel
