#pragma once
#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace zarnel::ui {

// A ring track with an arc that turns once every 0.85 s; ignores touches.
class Spinner : public QWidget {
    Q_OBJECT
public:
    Spinner(QWidget* parent, int size_units, QColor col, int stroke_units);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QColor col_;
    int stroke_units_;
    QVariantAnimation turn_;
};

// The spinner of the given design size (default: the splash's).
Spinner* spinner(QWidget* parent, int sz = 64, QColor col = QColor(0xF7, 0xC5, 0x1E), int w = 7);

} // namespace zarnel::ui
