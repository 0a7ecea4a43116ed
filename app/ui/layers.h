#pragma once
// Pieces of the modal layers: a dim full-window layer that takes every touch,
// and the white rounded card centred on it.
#include <QWidget>

namespace zarnel::ui {

class DimLayer : public QWidget {
public:
    // `alpha`: the opacity of the ink over what lies beneath.
    explicit DimLayer(double alpha, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent*) override {}
    void resizeEvent(QResizeEvent*) override;

private:
    double alpha_;
};

class WhiteCard : public QWidget {
public:
    explicit WhiteCard(QWidget* parent, int radius_units = 11);
    // Puts the card at its preferred size, scaled by `scale`, in the centre of its parent.
    void centre(double scale = 1.0);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int radius_units_;
};

} // namespace zarnel::ui
