// anicursor info: what the reader takes from each file, one line per file.
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"

#include <cstdio>

namespace anicursor {

namespace {

constexpr const char* InfoUsage = "info [--json] FILE...";

// The separator goes before each value but the first, so {3, 5} with "," gives "3,5" and an empty
// list gives an empty string, which JsonLine turns into a valid [].
std::string JoinIntegers(const std::vector<int32_t>& values, const char* separator)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i)
        out += (i ? separator : "") + std::to_string(values[i]);
    return out;
}

// Frames of 32x32 and 48x48 give "32x32 48x48" as text; as JSON they give two objects joined by a
// comma, without the brackets, which JsonLine adds. The cursor must not be null, and both callers
// test that first.
std::string FrameSizes(const ANICursorList::TANICursor* cursor, bool json)
{
    std::string out;
    for (int i = 0; i < cursor->FrameCount(); ++i) {
        const vcl::TIcon* icon = cursor->Frame(i);
        if (i)
            out += json ? "," : " ";
        out += json ? vcl::Format("{\"width\":%d,\"height\":%d}", icon->Width(), icon->Height())
                    : vcl::Format("%dx%d", icon->Width(), icon->Height());
    }
    return out;
}

std::string JsonLine(const std::string& file, const TLoadedCursor& loaded)
{
    const ANICursorList::TANICursor* cursor = loaded.Cursor.get();
    std::string line = "{\"file\":" + JsonString(file);
    if (cursor == nullptr) {
        // A refused file keeps every key, empty, so that readers of the lines need no cases.
        return line + ",\"ok\":false,\"error\":" + JsonString(loaded.Error)
            + ",\"title\":\"\",\"author\":\"\",\"steps\":0,\"default_rate\":0,\"rates\":[],\"sequence\":[],"
              "\"frames\":[]}";
    }
    // A key added here needs an empty counterpart in the refused branch above, or the two kinds of
    // line stop having the same keys. Title and author are converted to UTF-8 before they are
    // quoted.
    return line + ",\"ok\":true,\"title\":" + JsonString(AnsiToUtf8(cursor->GetTitle())) + ",\"author\":"
        + JsonString(AnsiToUtf8(cursor->GetAuthor())) + ",\"steps\":" + std::to_string(cursor->GetStepCount())
        + ",\"default_rate\":" + std::to_string(cursor->GetDefaultRate()) + ",\"rates\":["
        + JoinIntegers(cursor->Rates(), ",") + "]" + ",\"sequence\":[" + JoinIntegers(cursor->Sequence(), ",")
        + "]" + ",\"frames\":[" + FrameSizes(cursor, true) + "]}";
}

std::string TextLine(const std::string& file, const TLoadedCursor& loaded)
{
    const ANICursorList::TANICursor* cursor = loaded.Cursor.get();
    if (cursor == nullptr)
        return file + ": refused: " + loaded.Error;
    // Spaces separate the labels from their values, so title and author are quoted and the integer
    // lists are joined with commas.
    return file + ": title " + QuotedText(AnsiToUtf8(cursor->GetTitle())) + " author "
        + QuotedText(AnsiToUtf8(cursor->GetAuthor())) + " steps " + std::to_string(cursor->GetStepCount())
        + " default_rate " + std::to_string(cursor->GetDefaultRate()) + " rates "
        + JoinIntegers(cursor->Rates(), ",") + " sequence " + JoinIntegers(cursor->Sequence(), ",")
        + " frames " + FrameSizes(cursor, false);
}

// Bad arguments return before any file is loaded. A refused file does not stop the run: each
// operand still gets its line, and one refusal is enough to make the exit code ExitRefused.
int RunInfo(const std::vector<std::string>& args)
{
    TArguments arguments({ "--json" }, {});
    if (!arguments.Parse(args))
        return UsageError(InfoUsage, arguments.Error());
    if (arguments.Operands().empty())
        return UsageError(InfoUsage, "no cursor file given");
    UseHeadlessBackend();
    bool json = arguments.Flag("--json");
    bool refused = false;
    for (const std::string& file : arguments.Operands()) {
        TLoadedCursor loaded = LoadCursorFile(file);
        if (!loaded.Cursor) {
            refused = true;
            // The reason goes to standard error as well as into the line, so it is still seen when
            // standard output is redirected.
            std::fprintf(stderr, "anicursor: %s: %s\n", file.c_str(), loaded.Error.c_str());
        }
        std::string line = json ? JsonLine(file, loaded) : TextLine(file, loaded);
        std::fprintf(stdout, "%s\n", line.c_str());
    }
    std::fflush(stdout);
    return refused ? ExitRefused : ExitOk;
}

// RunInfo has internal linkage and is reached only through the pointer handed over here, when this
// object is constructed during static initialization.
const CommandRegistrar Registrar({ "info", InfoUsage,
    "prints, one line per file, the title, author, steps, default rate, rates, sequence and frame sizes "
    "that the reader takes from each cursor file; --json prints one JSON object a line",
    &RunInfo });

} // namespace

} // namespace anicursor
