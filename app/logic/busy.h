#pragma once
// The busy state of requests the member started: the overlay appears only
// when such a request is still running 0.3 s after it began, and stays until
// the last of them has ended.
#include <QHash>
#include <QObject>
#include <QString>

namespace zarnel {

class Clock;

// Action name → message key of the busy overlay (from the action table).
const QHash<QString, QString>& BUSYMSG();

// What shows the overlay; the interface implements it.
class BusyView {
public:
    virtual ~BusyView() = default;
    virtual void show(const QString& message) = 0; // fade in a new overlay
    virtual void fade_out() = 0;                   // fade the shown one away
    virtual void remove_now() = 0;                 // drop it without a fade
};

class Busy : public QObject {
    Q_OBJECT
public:
    explicit Busy(Clock& clock, QObject* parent = nullptr);
    void set_view(BusyView* view) { view_ = view; }

    // Called by the server client around every busy-marked request.
    void begin(const QString& action);
    void end();

    void busy_check();
    void busy_show(const QString& message);
    void busy_hide();
    void busy_reset();

    int busy_n() const { return busy_n_; }
    bool shown() const { return shown_; }
    QString busy_msg() const { return busy_msg_; }

private:
    Clock& clock_;
    BusyView* view_ = nullptr;
    int busy_n_ = 0;
    QString busy_msg_;
    bool shown_ = false;
};

} // namespace zarnel
