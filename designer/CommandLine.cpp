/*
 * Turns the program's arguments into a TOptions. Help and package listing are recognised only as
 * the first argument and return at once; otherwise one loop gathers the design options, and an
 * error is written to the given stream before a result with the Wrong command is returned.
 */
#include "designer/CommandLine.h"

namespace designer {

const char* const Usage
    = "usage: designer [--package FILE]... [--no-packages-folder] [--screenshots DIR] [--exit-when-painted] "
      "[FORM.dfm]\n       designer --list-packages PACKAGE...\n";

namespace {

// Starts from fresh options, so nothing parsed before the error reaches the caller.
TOptions Wrong()
{
    TOptions wrong;
    wrong.Command = TCommand::Wrong;
    return wrong;
}

} // namespace

TOptions ParseCommandLine(const std::vector<std::string>& args, std::FILE* errors)
{
    TOptions options;
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        options.Command = TCommand::Help;
        return options;
    }
    if (!args.empty() && args[0] == "--list-packages") {
        if (args.size() < 2) {
            std::fputs("designer: --list-packages needs at least one package\n", errors);
            std::fputs(Usage, errors);
            return Wrong();
        }
        options.Command = TCommand::ListPackages;
        options.Packages.assign(args.begin() + 1, args.end());
        return options;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        // An option that takes a value but comes last fails this test and ends up reported as
        // unknown.
        if (args[i] == "--package" && i + 1 < args.size()) {
            options.Packages.push_back(args[++i]);
        } else if (args[i] == "--exit-when-painted") {
            options.ExitWhenPainted = true;
        } else if (args[i] == "--no-packages-folder") {
            options.PackagesFolder = false;
        } else if (args[i] == "--screenshots" && i + 1 < args.size()) {
            options.Screenshots = QString::fromLocal8Bit(args[++i].c_str());
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::fprintf(errors, "designer: unknown option %s\n%s", args[i].c_str(), Usage);
            return Wrong();
        } else if (options.Form.isEmpty()) {
            // An empty argument leaves Form empty, so a real file name may still follow it.
            options.Form = QString::fromLocal8Bit(args[i].c_str());
        } else {
            std::fprintf(errors, "designer: more than one form given\n%s", Usage);
            return Wrong();
        }
    }
    return options;
}

} // namespace designer
