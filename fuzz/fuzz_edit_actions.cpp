// The action list of `anicursor edit --actions` on arbitrary text: it is parsed or refused with
// a reason, and what it parses holds only actions the editor knows, with their arguments.
#include "fuzz/FuzzOutcome.h"
#include "tools/anicursor/EditActions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<anicursor::TEditAction> actions;
    std::string error;
    if (!anicursor::ParseEditActions(text, actions, error)) {
        if (error.empty())
            __builtin_trap();
        return fuzz::Refused();
    }
    if (actions.empty())
        __builtin_trap();
    for (const anicursor::TEditAction& action : actions) {
        bool files = action.Name == "add";
        if (files == action.Files.empty() || action.Row < 0 || (action.Row != 0 && action.Name != "select"))
            __builtin_trap();
        for (const std::string& file : action.Files)
            if (file.empty() || file.find(';') != std::string::npos)
                __builtin_trap();
    }
    return fuzz::Accepted();
}
