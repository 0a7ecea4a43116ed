/*
 * Reads a command line without exiting the program itself: a Stop carries the status and text back
 * to the caller, and print_stop writes it out.
 */
#include "logic/command_line.h"

#include <cstdio>

namespace zarnel {

std::optional<Stop> read_command_line(QCommandLineParser& parser, const QStringList& args,
                                      qsizetype positional) {
    const QCommandLineOption help = parser.addHelpOption();
    if (!parser.parse(args))
        return Stop{2, parser.errorText() + QStringLiteral("\n\n") + parser.helpText()};
    // Parse errors come first, so --help beside an unknown option still gives status 2.
    if (parser.isSet(help)) return Stop{0, parser.helpText()};
    // With `positional` 1, the arguments "a b" leave "b" as extra.
    const QStringList extra = parser.positionalArguments().mid(positional);
    if (!extra.isEmpty())
        return Stop{2, QStringLiteral("Unexpected argument '%1'.\n\n").arg(extra.first()) +
                           parser.helpText()};
    return std::nullopt;
}

int print_stop(const Stop& stop) {
    std::fputs(qPrintable(stop.text), stop.status == 0 ? stdout : stderr);
    return stop.status;
}

} // namespace zarnel
