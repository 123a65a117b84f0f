// anicursor register: adds cursor files to a list, which registers them as screen cursors, and
// prints what the system's cursor loader made of each.
#include "ANICursorList/TANICursorList.h"
#include "platform/Controls/TScreen.h"
#include "platform/Windows/CursorLoader.h"
#include "tools/anicursor/CliSupport.h"
#include "tools/anicursor/Commands.h"

#include <cstdio>
#include <memory>
#include <string>

namespace anicursor {

namespace {

// Makes the output line for one cursor. Width and height come from the cursor as a whole, but the
// hotspot is read from the first frame alone, so frames with other hotspots do not show. A cursor
// that is not null must have at least one frame.
std::string Describe(int number, const vcl::TCursorResource* cursor)
{
    if (cursor == nullptr)
        return std::to_string(number) + " none";
    const vcl::TCursorFrame& first = cursor->Frames.front();
    std::string rates;
    // The comma is left out while the string is still empty, so steps of 10, 10 and 5 jiffies give
    // "10,10,5".
    for (const vcl::TCursorStep& step : cursor->Steps)
        rates += (rates.empty() ? "" : ",") + std::to_string(step.Jiffies);
    return vcl::Format("%d frames=%zu steps=%zu size=%dx%d hotspot=%d,%d rates=%s", number,
        cursor->Frames.size(), cursor->Steps.size(), cursor->Width, cursor->Height, first.HotspotX,
        first.HotspotY, rates.c_str());
}

constexpr const char* RegisterUsage = "register FILE...";

int RunRegister(const std::vector<std::string>& args)
{
    TArguments arguments({}, {});
    if (!arguments.Parse(args))
        return UsageError(RegisterUsage, arguments.Error());
    if (arguments.Operands().empty())
        return UsageError(RegisterUsage, "no cursor file given");
    UseHeadlessBackend();

    bool refused = false;
    auto list = std::make_unique<ANICursorList::TANICursorList>(nullptr);
    try {
        list->BeginUpdate();
        for (const std::string& file : arguments.Operands()) {
            // A count that Add leaves unchanged is how a file that was not taken is noticed. The
            // loop then goes on, so later files still get their turn and only the exit code
            // remembers the refusal.
            int count = list->GetCount();
            list->Add(file);
            if (list->GetCount() == count) {
                Refused(file + " was not added");
                refused = true;
            }
        }
        list->EndUpdate();
    } catch (const vcl::Exception& error) {
        return Refused("the cursors could not be registered: " + error.Message());
    }
    // Numbers run from 1 to the list's final count, whatever number of files was named.
    for (int number = 1; number <= list->GetCount(); ++number)
        std::printf("%s\n", Describe(number, vcl::Screen()->Cursors(number)).c_str());
    return refused ? ExitRefused : ExitOk;
}

const CommandRegistrar registrar({ "register", RegisterUsage,
    "adds the files to a cursor list, which registers each as a screen cursor (1, 2, ...), and prints per "
    "number "
    "what the system loaded: frames, steps, size, hotspot and rates in jiffies, or 'none'",
    RunRegister });

} // namespace

} // namespace anicursor
