#pragma once
// Settings of one run: where the service lives and where the app keeps its files.
#include "logic/command_line.h"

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

// What the app's command line asks for.
struct Invocation {
    RunConfig run;
    QString gallery; // --gallery DIR: draw the widget kit into DIR and stop
    // For start-up measurements: stop once the launch has come to rest, or
    // once the page of this name has shown its data.
    bool exit_when_rested = false;
    QString exit_on_page;
};

// The app's command line (`args`, the program's name first): the run's
// settings are the compiled defaults, then the ZARNEL_* environment variables,
// then --base-url, --site-url, --data-dir and --ca-file, each overriding the
// one before. A stop: print it and end (--help, or a line it cannot read).
std::optional<Stop> read_invocation(const QStringList& args, Invocation& out);
// Whether `raw_args` (the program's name first, the toolkit's own options
// still among them) ask for the gallery: read before the application exists,
// as the gallery draws offscreen unless told otherwise.
bool asks_for_gallery(const QStringList& raw_args);

} // namespace zarnel
