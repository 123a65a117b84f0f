// anicursor: inspect, render and play animated cursors, and pack them into forms.
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/OutputFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace anicursor {

// The forms of a command's usage, one a line: "export png ... | export xcursor ..." is two,
// while a bar inside brackets ("[--size N | --width W]") is a choice within one.
static void PrintUsage(std::FILE* out, const char* first, const char* then, const std::string& usage)
{
    std::string line;
    int depth = 0;
    const char* lead = first;
    for (size_t i = 0; i < usage.size(); ++i) {
        char c = usage[i];
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        if (depth == 0 && usage.compare(i, 3, " | ") == 0) {
            std::fprintf(out, "%s%s\n", lead, line.c_str());
            line.clear();
            lead = then;
            i += 2;
            continue;
        }
        line += c;
    }
    std::fprintf(out, "%s%s\n", lead, line.c_str());
}

static void PrintHelp(std::FILE* out)
{
    std::fprintf(out, "usage: anicursor COMMAND [ARGS]\n\ncommands:\n");
    auto commands = Commands();
    std::sort(commands.begin(), commands.end(),
        [](const Command& a, const Command& b) { return std::strcmp(a.Name, b.Name) < 0; });
    for (const Command& command : commands) {
        // The first line of what the command does; its --help tells the rest.
        std::string summary = command.Summary;
        summary = summary.substr(0, summary.find('\n'));
        PrintUsage(out, "  anicursor ", "  anicursor ", command.Usage);
        std::fprintf(out, "      %s\n", summary.c_str());
    }
    std::fprintf(out,
        "\nanicursor COMMAND --help describes a command. Cursor files are Windows animated cursors (.ani);\n"
        "info, render, sheet, preview and export also read static cursors and icons (.cur, .ico).\n"
        "Exit status: 0 success, 1 an input was refused, 2 wrong usage.\n");
}

// What was printed must have reached standard output: a full disk or a broken device behind it
// fails the run as a write that fails, naming the cause, rather than ending it with success.
static int StandardOutputWritten(int status)
{
    std::string failure = StandardOutputFailure();
    if (failure.empty())
        return status;
    Refused("cannot write the standard output: " + failure);
    return std::max(status, ExitRefused);
}

// Every failure that a command does not report itself ends as a refusal with its reason: the
// program never ends by an uncaught exception, whatever ran out (memory, a path's length).
static int RunCommand(const Command& command, const std::vector<std::string>& args)
{
    try {
        int status = command.Run(args);
        ReportMessageBoxes();
        return status;
    } catch (const vcl::Exception& error) {
        return Refused(error.Message());
    } catch (const std::bad_alloc&) {
        return Refused("out of memory");
    } catch (const std::exception& error) {
        return Refused(error.what());
    } catch (...) {
        return Refused("unknown failure");
    }
}

} // namespace anicursor

int main(int argc, char** argv)
{
    using namespace anicursor;
    IgnoreFileSizeSignal();
    if (argc < 2) {
        PrintHelp(stderr);
        return ExitUsage;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp(stdout);
        return ExitOk;
    }
    if (name == "--version" || name == "-V") {
        std::printf("anicursor %s\n", ANI_VERSION);
        return StandardOutputWritten(ExitOk);
    }
    for (const Command& command : Commands()) {
        if (name == command.Name) {
            std::vector<std::string> args(argv + 2, argv + argc);
            if (std::find(args.begin(), args.end(), "--help") != args.end()) {
                PrintUsage(stdout, "usage: anicursor ", "       anicursor ", command.Usage);
                std::printf("\n%s\n", command.Summary);
                return StandardOutputWritten(ExitOk);
            }
            return StandardOutputWritten(RunCommand(command, args));
        }
    }
    std::fprintf(stderr, "anicursor: unknown command '%s'\n", PrintableText(name).c_str());
    PrintHelp(stderr);
    return ExitUsage;
}
