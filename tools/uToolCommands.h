#pragma once

// Subcommands of nerrik-tool. Each tool_*.cpp registers its own with a static
// ToolRegistrar; arguments arrive without the program and subcommand names.
// Exit codes: 0 success, 1 the command's own failure, 2 usage or file errors.

#include <string>
#include <vector>

namespace nerrik::tool {

using Arguments = std::vector<std::string>;
using Runner = int (*)(const Arguments& arguments);

struct ToolCommand {
    std::string name;
    std::string usage; ///< one or more lines, each starting with "nerrik-tool <name>"
    Runner run;
};

std::vector<ToolCommand>& Commands();

struct ToolRegistrar {
    ToolRegistrar(std::string name, std::string usage, Runner run);
};

/// Prints the usage of one command to stderr and gives exit code 2.
int UsageError(const std::string& name);

/// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& bytes);

/// Writes a whole file; false when it cannot be written.
bool WriteFile(const std::string& path, const std::string& bytes);

} // namespace nerrik::tool
