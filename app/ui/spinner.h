#pragma once
#include "ui/style.h"

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace zarnel::ui {

// A ring track with an arc over 0.3 of a turn; from the moment it is shown
// the whole spinner turns once every 0.85 s at constant speed. Ignores
// touches; stops turning while hidden.
class Spinner : public QWidget {
    Q_OBJECT
public:
    Spinner(QWidget* parent, int size_units, QColor col, int stroke_units);
    // The current turn in degrees, 0 up to 360.
    double angle() const { return turn_.currentValue().toDouble(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QColor col_;
    int size_units_;
    int stroke_units_;
    QVariantAnimation turn_;
};

inline constexpr int SPIN_TURN_MS = 850;

// The spinner of the given design size (default: the splash's).
Spinner* spinner(QWidget* parent, int sz = 64, QColor col = Y, int w = 7);

} // namespace zarnel::ui
