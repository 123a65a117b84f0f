// The commands of anicursor, each registered by its own source file as the program starts.
#include "tools/anicursor/Commands.h"

namespace anicursor {

static std::vector<Command>& Registry()
{
    static std::vector<Command> commands;
    return commands;
}

const std::vector<Command>& Commands()
{
    return Registry();
}

CommandRegistrar::CommandRegistrar(const Command& command) noexcept
{
    Registry().push_back(command);
}

} // namespace anicursor
