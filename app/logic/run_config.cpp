/*
 * Merges compiled defaults, environment and command line into one Invocation. A single table
 * serves both directions: add_options registers its rows with the parser, and run_config_of reads
 * them back through their member pointers, so a further setting needs just a row and a field.
 * read_invocation is the full reading, while asks_for_gallery parses the raw arguments for one
 * answer before the application exists.
 */
#include "logic/run_config.h"

#include <QDir>
#include <QStandardPaths>

namespace zarnel {

namespace {

struct RunOption {
    const char* name;
    const char* env;
    const char* help;
    const char* value;
    QString RunConfig::*field;
};

constexpr RunOption kRunOptions[] = {
    {"base-url", "ZARNEL_BASE_URL", "The service's address, ending in \"api/\".", "URL",
     &RunConfig::base_url},
    {"site-url", "ZARNEL_SITE_URL", "The site's address, before referral links' \"/r/\".", "URL",
     &RunConfig::site_url},
    {"data-dir", "ZARNEL_DATA_DIR", "The app's private data directory.", "DIR",
     &RunConfig::data_dir},
    {"ca-file", "ZARNEL_CA_FILE", "Extra trusted root certificates.", "PEM", &RunConfig::ca_file},
};

QCommandLineOption valued(const char* name, const char* help, const char* value) {
    return {QString::fromLatin1(name), QString::fromLatin1(help), QString::fromLatin1(value)};
}

void add_options(QCommandLineParser& p) {
    p.setApplicationDescription(QStringLiteral("The Zarnel phone app."));
    for (const RunOption& o : kRunOptions)
        p.addOption(valued(o.name, o.help, o.value));
    p.addOption(
        valued("gallery", "Draw the widget kit into DIR, one PNG a family, and stop.", "DIR"));
    p.addOption({QStringLiteral("exit-when-rested"),
                 QStringLiteral("Stop once the launch has come to rest (measurements).")});
    p.addOption(valued("exit-on-page", "Stop once the page NAME has shown its data (measurements).",
                       "NAME"));
}

RunConfig run_config_of(const QCommandLineParser& p) {
    RunConfig c{QStringLiteral(ZARNEL_BASE_URL), QStringLiteral(ZARNEL_SITE_URL), {}, {}};
    for (const RunOption& o : kRunOptions) {
        const QString v = qEnvironmentVariable(o.env);
        // An empty variable counts as unset, but an option given with an empty value still
        // overrides. ZARNEL_DATA_DIR=/a with --data-dir /b gives /b.
        if (!v.isEmpty()) c.*o.field = v;
        if (p.isSet(QString::fromLatin1(o.name))) c.*o.field = p.value(QString::fromLatin1(o.name));
    }
    // Runs after the merge, so it covers all three sources: "host//" becomes "host".
    // Session::full_url appends paths such as "/r/x" directly and would otherwise double the
    // slash.
    while (c.site_url.endsWith(QLatin1Char('/')))
        c.site_url.chop(1);
    // Must precede the QDir step, since QDir turns an empty path into the current directory. The
    // default location depends on the application and organisation names, which main sets first.
    if (c.data_dir.isEmpty())
        c.data_dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    c.data_dir = QDir(c.data_dir).absolutePath();
    return c;
}

} // namespace

std::optional<Stop> read_invocation(const QStringList& args, Invocation& out) {
    QCommandLineParser p;
    add_options(p);
    // On a stop, `out` is left untouched.
    if (auto stop = read_command_line(p, args)) return stop;
    out.run = run_config_of(p);
    out.gallery = p.value(QStringLiteral("gallery"));
    out.exit_when_rested = p.isSet(QStringLiteral("exit-when-rested"));
    out.exit_on_page = p.value(QStringLiteral("exit-on-page"));
    return std::nullopt;
}

bool asks_for_gallery(const QStringList& raw_args) {
    QCommandLineParser p;
    add_options(p);
    p.parse(raw_args); // the toolkit's options are unknown here, and not this question's
    return p.isSet(QStringLiteral("gallery"));
}

} // namespace zarnel
