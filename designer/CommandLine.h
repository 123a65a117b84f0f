#pragma once

// The designer's command line:
//
//   designer [--package FILE]... [--no-packages-folder] [--screenshots DIR] [--exit-when-painted]
//            [FORM.dfm]
//   designer --list-packages PACKAGE...

#include <QString>

#include <cstdio>
#include <string>
#include <vector>

namespace designer {

extern const char* const Usage;

enum class TCommand {
    Design,
    Help,
    ListPackages,
    // The command line was wrong: what was wrong and the usage have been written.
    Wrong,
};

struct TOptions {
    TCommand Command = TCommand::Design;
    // The packages given, or for ListPackages those to list.
    std::vector<std::string> Packages;
    bool PackagesFolder = true;
    // Ends the designer once its window has first been painted (for measuring its start).
    bool ExitWhenPainted = false;
    QString Screenshots;
    QString Form;

    // Measuring the start and taking pictures have nobody to answer a message box.
    bool Unattended() const { return ExitWhenPainted || !Screenshots.isEmpty(); }
};

// The options of the arguments after the program's name; what is wrong goes to errors.
TOptions ParseCommandLine(const std::vector<std::string>& args, std::FILE* errors);

} // namespace designer
