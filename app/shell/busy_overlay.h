#pragma once
#include "logic/busy.h"

#include <QPointer>
#include <QWidget>

namespace zarnel {

class Root;

// The busy overlay on the root: a dim layer that takes every touch, with a
// white card holding a green spinner and the message.
class BusyOverlay final : public BusyView {
public:
    explicit BusyOverlay(Root& root) : root_(root) {}
    void show(const QString& message) override;
    void fade_out() override;
    void remove_now() override;
    QWidget* current() const { return current_; }

private:
    Root& root_;
    QPointer<QWidget> current_;
};

} // namespace zarnel
