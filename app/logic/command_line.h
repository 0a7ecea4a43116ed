#pragma once
// Reading a program's command line with QCommandLineParser: every program of
// the repository answers --help and refuses an option it does not know.
#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

namespace zarnel {

// Why a program stops before it runs: after --help (status 0, the help text,
// for standard output), or after a command line it cannot read (status 2, the
// error and the help text, for standard error).
struct Stop {
    int status = 0;
    QString text;
};

// Adds --help to `parser` and reads `args` (the program's name first). No
// stop: the program goes on with what `parser` holds. An unknown option, an
// option without its value and more than `positional` positional arguments
// are errors.
std::optional<Stop> read_command_line(QCommandLineParser& parser, const QStringList& args,
                                      qsizetype positional = 0);
// Prints the stop's text where it belongs and returns its status.
int print_stop(const Stop& stop);

} // namespace zarnel
