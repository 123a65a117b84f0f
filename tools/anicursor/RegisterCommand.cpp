// anicursor register: adds cursor files to a list, which registers them as screen cursors, and
// prints what the system's cursor loader made of each.
#include "ANICursorList/TANICursorList.h"
#include "platform/Controls/TScreen.h"
#include "platform/Windows/CursorLoader.h"
#include "platform/headless/HeadlessWidgetset.h"
#include "tools/anicursor/Commands.h"

#include <cstdio>
#include <memory>
#include <string>

namespace anicursor {

namespace {

std::string Describe(int number, const vcl::TCursorResource* cursor)
{
    if (cursor == nullptr)
        return std::to_string(number) + " none";
    const vcl::TCursorFrame& first = cursor->Frames.front();
    std::string rates;
    for (const vcl::TCursorStep& step : cursor->Steps)
        rates += (rates.empty() ? "" : ",") + std::to_string(step.Jiffies);
    return vcl::Format("%d frames=%zu steps=%zu size=%dx%d hotspot=%d,%d rates=%s", number, cursor->Frames.size(),
        cursor->Steps.size(), cursor->Width, cursor->Height, first.HotspotX, first.HotspotY, rates.c_str());
}

int RunRegister(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fprintf(stderr, "usage: anicursor register FILE...\n");
        return ExitUsage;
    }
    for (const std::string& arg : args) {
        if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "anicursor register: unknown option '%s'\n", arg.c_str());
            return ExitUsage;
        }
    }
    if (vcl::Headless() == nullptr)
        vcl::SetWidgetset(std::make_unique<vcl::THeadlessWidgetset>());
    vcl::Headless()->SetMessageEcho(stderr);

    bool refused = false;
    auto list = std::make_unique<ANICursorList::TANICursorList>(nullptr);
    try {
        list->BeginUpdate();
        for (const std::string& file : args) {
            int count = list->GetCount();
            list->Add(file);
            if (list->GetCount() == count) {
                std::fprintf(stderr, "anicursor register: %s was not added\n", file.c_str());
                refused = true;
            }
        }
        list->EndUpdate();
    } catch (const vcl::Exception& error) {
        std::fprintf(stderr, "anicursor register: the cursors could not be registered: %s\n", error.Message().c_str());
        return ExitRefused;
    }
    for (int number = 1; number <= list->GetCount(); ++number)
        std::printf("%s\n", Describe(number, vcl::Screen()->Cursors(number)).c_str());
    return refused ? ExitRefused : ExitOk;
}

const CommandRegistrar registrar({ "register", "register FILE...",
    "adds the files to a cursor list, which registers each as a screen cursor (1, 2, ...), and prints per number "
    "what the system loaded: frames, steps, size, hotspot and rates in jiffies, or 'none'",
    RunRegister });

} // namespace

} // namespace anicursor
