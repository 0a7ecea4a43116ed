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

// The directory after --gallery, or empty when the option is absent.
QString gallery_dir(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArrayView(argv[i]) == "--gallery") return QString::fromLocal8Bit(argv[i + 1]);
    return {};
}

// The value after `flag` in `args`, or empty when the option is absent.
QString option_value(const QStringList& args, const QString& flag) {
    const qsizetype at = args.indexOf(flag);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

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

} // namespace

int main(int argc, char** argv) {
    const QString gallery = gallery_dir(argc, argv);
    if (!gallery.isEmpty() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The intro videos are Ogg Theora, which Android's own media stack does
    // not decode; Qt's FFmpeg media backend does.
    if (QSysInfo::productType() == QLatin1String("android") &&
        qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarnel"));
    QApplication::setOrganizationName(QStringLiteral("Zarnel"));
    if (!gallery.isEmpty()) return run_gallery(gallery);
    QStringList args = QApplication::arguments();
    args.removeFirst();
    zarnel::App app({zarnel::read_run_config(args)});
    // For start-up measurements: leave as soon as the launch has come to rest
    // and its page has been shown once.
    if (args.contains(QStringLiteral("--exit-when-rested")))
        QObject::connect(&app, &zarnel::App::rested, &qapp,
                         [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); });
    auto launch = app.startup();
    // Likewise, but once the page of that name has shown its data (the signed-in
    // launch's home with its recent transactions).
    const QString exit_page = option_value(args, QStringLiteral("--exit-on-page"));
    if (!exit_page.isEmpty())
        QObject::connect(&app.kit(), &zarnel::ui::Kit::page_complete, &qapp,
                         [exit_page](QWidget*, const QString& name) {
                             if (name == exit_page)
                                 QTimer::singleShot(0, qApp, &QCoreApplication::quit);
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
