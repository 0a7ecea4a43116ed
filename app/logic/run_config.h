#pragma once
// Settings of one run: where the service lives and where the app keeps its files.
#include <QString>
#include <QStringList>

namespace zarnel {

inline constexpr const char* APPV = ZARNEL_APPV;

struct RunConfig {
    QString base_url; // ends in "api/"
    QString site_url; // without a trailing slash
    QString data_dir; // the private data directory
    QString ca_file;  // extra trusted roots (PEM), or empty
};

// Compiled defaults, then the ZARNEL_* environment variables, then the
// command line (--base-url, --site-url, --data-dir, --ca-file), each
// overriding the one before. `args` are the arguments after the program name.
RunConfig read_run_config(const QStringList& args);

} // namespace zarnel
