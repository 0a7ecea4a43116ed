#include "app.h"
#include "platform/platform.h"
#include "shell/gallery.h"
#include "shell/launch.h"
#include "shell/root.h"
#include "ui/kit.h"

#include <QApplication>
#include <QSysInfo>
#include <QTimer>
#include <cstdio>

namespace {

// `zarnel --gallery DIR`: draws the interface kit offscreen into DIR and exits.
int run_gallery(const QString& dir) {
    const int written = zarnel::ui::render_gallery(dir);
    if (written < 0) {
        std::fprintf(stderr, "cannot write to %s\n", qPrintable(dir));
        return 1;
    }
    std::printf("%d images in %s\n", written, qPrintable(dir));
    return 0;
}

QStringList raw_arguments(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

} // namespace

int main(int argc, char** argv) {
    if (zarnel::asks_for_gallery(raw_arguments(argc, argv)) &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The intro videos are Ogg Theora, which Android's own media stack does
    // not decode; Qt's FFmpeg media backend does.
    if (QSysInfo::productType() == QLatin1String("android") &&
        qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarnel"));
    QApplication::setOrganizationName(QStringLiteral("Zarnel"));
    zarnel::Invocation asked;
    if (const auto stop = zarnel::read_invocation(QApplication::arguments(), asked))
        return zarnel::print_stop(*stop);
    if (!asked.gallery.isEmpty()) return run_gallery(asked.gallery);
    zarnel::App app({asked.run});
    // For start-up measurements: leave as soon as the launch has come to rest
    // and its page has been shown once.
    if (asked.exit_when_rested)
        QObject::connect(&app, &zarnel::App::rested, &qapp,
                         [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
    auto launch = app.startup();
    // Likewise, but once the page of that name has shown its data (the signed-in
    // launch's home with its recent transactions).
    if (!asked.exit_on_page.isEmpty())
        QObject::connect(&app.root(), &zarnel::Root::page_complete, &qapp,
                         [page = asked.exit_on_page](QWidget*, const QString& name) {
                             if (name == page) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
                         });
    app.root().setWindowTitle(QStringLiteral("Zarnel"));
    if (app.platform().is_android()) {
        app.root().showMaximized(); // the whole screen between the system's bars
    } else {
        app.root().resize(450, 800);
        app.root().show();
    }
    return qapp.exec();
}
