#include "core/app.h"
#include "core/frame.h"
#include "core/launch.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarnel"));
    QApplication::setOrganizationName(QStringLiteral("Zarnel"));
    QStringList args = QApplication::arguments();
    args.removeFirst();
    zarnel::App app({zarnel::read_run_config(args)});
    // For start-up measurements: leave as soon as the launch has come to rest
    // and its page has been shown once.
    if (args.contains(QStringLiteral("--exit-when-rested")))
        QObject::connect(&app, &zarnel::App::rested, &qapp,
                         [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
    auto launch = app.startup();
    app.root().setWindowTitle(QStringLiteral("Zarnel"));
    app.root().resize(450, 800);
    app.root().show();
    return qapp.exec();
}
