// The least a Qt Widgets launch can cost: an empty 450×800 window, shown, then one turn of
// the event loop, the same exit rule as the app's --exit-when-rested.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(450, 800);
    window.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
