/*
 * Counts running requests and drives the overlay from that count: begin raises it and schedules a
 * check, end lowers it and hides the overlay at zero.
 */
#include "logic/busy.h"

#include "logic/clock.h"
#include "logic/protocol.h"

namespace zarnel {

const QHash<QString, QString>& BUSYMSG() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const proto::Action& a : proto::actions())
            if (a.busy) t.insert(QString::fromLatin1(a.name), QString::fromUtf8(a.busy));
        return t;
    }();
    return table;
}

Busy::Busy(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

void Busy::begin(const QString& action) {
    ++busy_n_;
    // An action without a table entry gives an empty message; an overlay already shown keeps its
    // text.
    busy_msg_ = BUSYMSG().value(action);
    clock_.after(300, this, [this] { busy_check(); });
}

void Busy::end() {
    // A late end after busy_reset takes the count to -1, which is then put back to 0.
    if (--busy_n_ > 0) return;
    busy_n_ = 0;
    busy_hide();
}

void Busy::busy_check() {
    if (busy_n_ > 0 && !shown_) busy_show(busy_msg_);
}

void Busy::busy_show(const QString& message) {
    shown_ = true;
    if (view_) view_->show(message);
}

void Busy::busy_hide() {
    if (!shown_) return;
    shown_ = false;
    if (view_) view_->fade_out();
}

void Busy::busy_reset() {
    busy_n_ = 0;
    if (shown_ && view_) view_->remove_now();
    shown_ = false;
}

} // namespace zarnel
