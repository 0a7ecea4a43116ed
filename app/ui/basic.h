#pragma once
// The few widgets the app's spine needs: plain labels and a painted button.
#include <QAbstractButton>
#include <QLabel>

namespace zarnel::ui {

// A label showing T(text) as plain text (server texts never turn into markup).
QLabel* label(QWidget* parent, const QString& text, int design_size = 28,
              const QColor& col = QColor(0x0F, 0x17, 0x2A), bool bold = false, bool wrap = false,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);

// A rounded filled button that never takes focus.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    Button(QWidget* parent, const QString& text, QColor bg, QColor fg, int height_units = 100,
           int design_size = 30);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor bg_, fg_;
    int height_units_;
};

} // namespace zarnel::ui
