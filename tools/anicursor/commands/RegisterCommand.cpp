// anicursor register: adds cursor files to a list, which registers them as screen cursors, and
// prints what the system's cursor loader made of each.
#include "ANICursorList/TANICursorList.h"
#include "platform/Controls/TScreen.h"
#include "platform/Windows/CursorLoader.h"
#include "platform/Windows/Windows.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"
#include "tools/anicursor/ScreenCursors.h"

#include <cstdio>
#include <memory>
#include <string>

namespace anicursor {

namespace {

constexpr const char* RegisterUsage = "register FILE...";

// What the list said of a file it did not add ("File NAME not found", "Error reading cursor
// file"), and why: the file is read again as the list reads it, through a stream that takes
// only a regular file and never waits on one.
std::string WhyNotAdded(const std::string& file)
{
    std::string shown = TakeMessageBoxes();
    TLoadedCursor loaded = LoadCursorFile(file);
    std::string reason = loaded.Cursor ? std::string() : loaded.Reason;
    if (shown.empty())
        return reason.empty() ? "the list did not take it" : reason;
    return reason.empty() ? shown : shown + ": " + reason;
}

int RunRegister(const std::vector<std::string>& args)
{
    TArguments arguments({}, {});
    if (!arguments.Parse(args))
        return UsageError(RegisterUsage, arguments.Error());
    if (arguments.Operands().empty())
        return UsageError(RegisterUsage, "no cursor file given");
    UseHeadlessBackend();

    bool refused = false;
    std::vector<std::string> added;
    auto list = std::make_unique<ANICursorList::TANICursorList>(nullptr);
    try {
        list->BeginUpdate();
        for (const std::string& file : arguments.Operands()) {
            int count = list->GetCount();
            list->Add(file);
            if (list->GetCount() == count) {
                Refused(file + ": " + WhyNotAdded(file));
                refused = true;
            } else {
                added.push_back(file);
            }
        }
        list->EndUpdate();
    } catch (const vcl::Exception& error) {
        return Refused("the cursors could not be registered: " + error.Message());
    }
    for (int number = 1; number <= list->GetCount(); ++number)
        std::printf("%s\n",
            DescribeScreenCursor(
                number, vcl::Screen()->Cursors(number), added[static_cast<size_t>(number - 1)])
                .c_str());
    return refused ? ExitRefused : ExitOk;
}

const CommandRegistrar registrar({ "register", RegisterUsage,
    "makes the files screen cursors, as a program using the component does, and reports each.\n"
    "The files are added to a cursor list, which makes each one a screen cursor (1, 2, ...). For\n"
    "each number one line says what the system's cursor loader made of it: frames, steps, size,\n"
    "hotspot, rates in jiffies and the file; or 'none', the file and the loader's reason. A file\n"
    "that the list does not take is named on stderr with the reason.",
    RunRegister });

} // namespace

} // namespace anicursor
