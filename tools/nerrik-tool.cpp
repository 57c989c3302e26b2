// nerrik-tool: the headless command line over the program's logic.

#include "tools/uToolCommands.h"

#include <algorithm>
#include <iostream>

int main(int argc, char** argv)
{
    using namespace nerrik::tool;
    auto& commands = Commands();
    // Commands register from static objects in separate source files, whose initialization order
    // is not fixed. Sorting gives the usage text a stable order.
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    if (argc >= 2) {
        const std::string name = argv[1];
        for (const auto& command : commands)
            if (command.name == name)
                return command.run(Arguments(argv + 2, argv + argc));
    }
    // Reached without a command name or with an unknown one.
    std::cerr << "usage:\n";
    for (const auto& command : commands)
        std::cerr << command.usage << '\n';
    return 2;
}
