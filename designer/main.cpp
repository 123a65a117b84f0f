// designer: the host form designer. It loads design packages (from the command line and from the
// packages folder beside the program), shows their palette, and designs, saves, opens and runs
// forms. The options are in CommandLine.h.
#include "designer/CommandLine.h"
#include "designer/QtSession.h"
#include "designer/Startup.h"

#include <cstdio>

int main(int argc, char** argv)
{
    designer::TOptions options = designer::ParseCommandLine({ argv + 1, argv + argc }, stderr);
    switch (options.Command) {
    case designer::TCommand::Help:
        std::fputs(designer::Usage, stdout);
        return 0;
    case designer::TCommand::Wrong:
        return 2;
    case designer::TCommand::ListPackages:
        return designer::ListPackagesWithoutDisplay(options.Packages);
    case designer::TCommand::Design:
        break;
    }
    if (!designer::HaveDisplay()) {
        std::fputs(
            "designer: no display to open a window on (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n", stderr);
        return 1;
    }
    designer::TQtSession session(argc, argv, options.Unattended());
    int status = designer::Design(options);
    return session.Failed() ? 1 : status;
}
