#include "tools/uToolCommands.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace nerrik::tool {

std::vector<ToolCommand>& Commands()
{
    static std::vector<ToolCommand> commands;
    return commands;
}

ToolRegistrar::ToolRegistrar(std::string name, std::string usage, Runner run)
{
    Commands().push_back({std::move(name), std::move(usage), run});
}

int UsageError(const std::string& name)
{
    for (const auto& command : Commands())
        if (command.name == name)
            std::cerr << "usage:\n" << command.usage << '\n';
    return 2;
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return !out.fail();
}

} // namespace nerrik::tool
