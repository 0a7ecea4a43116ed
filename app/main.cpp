#include "core/app.h"
#include "core/frame.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarnel"));
    QApplication::setOrganizationName(QStringLiteral("Zarnel"));
    QStringList args = QApplication::arguments();
    args.removeFirst();
    zarnel::App app({zarnel::read_run_config(args)});
    auto launch = app.startup();
    app.root().setWindowTitle(QStringLiteral("Zarnel"));
    app.root().resize(450, 800);
    app.root().show();
    return qapp.exec();
}
