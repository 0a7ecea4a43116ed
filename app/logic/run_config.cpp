#include "logic/run_config.h"

#include <QDir>
#include <QStandardPaths>

namespace zarnel {

namespace {

struct Option {
    const char* flag;
    const char* env;
    QString RunConfig::*field;
};

constexpr Option kOptions[] = {
    {"--base-url", "ZARNEL_BASE_URL", &RunConfig::base_url},
    {"--site-url", "ZARNEL_SITE_URL", &RunConfig::site_url},
    {"--data-dir", "ZARNEL_DATA_DIR", &RunConfig::data_dir},
    {"--ca-file", "ZARNEL_CA_FILE", &RunConfig::ca_file},
};

void apply_args(RunConfig& c, const QStringList& args) {
    for (int i = 0; i < args.size(); ++i) {
        for (const Option& o : kOptions) {
            const QString flag = QString::fromLatin1(o.flag);
            if (args[i] == flag && i + 1 < args.size())
                c.*o.field = args[++i];
            else if (args[i].startsWith(flag + QLatin1Char('=')))
                c.*o.field = args[i].mid(flag.size() + 1);
        }
    }
}

} // namespace

RunConfig read_run_config(const QStringList& args) {
    RunConfig c{QStringLiteral(ZARNEL_BASE_URL), QStringLiteral(ZARNEL_SITE_URL), {}, {}};
    for (const Option& o : kOptions) {
        const QString v = qEnvironmentVariable(o.env);
        if (!v.isEmpty()) c.*o.field = v;
    }
    apply_args(c, args);
    while (c.site_url.endsWith(QLatin1Char('/')))
        c.site_url.chop(1);
    if (c.data_dir.isEmpty())
        c.data_dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    c.data_dir = QDir(c.data_dir).absolutePath();
    return c;
}

} // namespace zarnel
