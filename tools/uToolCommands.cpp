/*
 * Holds the list of subcommands and the file helpers they share. Static registrars add their
 * entries through Commands() during start-up, and UsageError later looks a command up there by
 * name.
 */
#include "tools/uToolCommands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>

namespace nerrik::tool {

std::vector<ToolCommand>& Commands()
{
    // Built on the first call, so a registrar may run before this file's own statics are set up.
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
    // Opened without waiting, so that a pipe in the file's place is refused
    // instead of blocking; read to its end, since some files tell no size.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // Only regular files are read; a directory, which can be opened for reading too, is refused
    // here.
    bool read = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    bytes.clear();
    char buffer[1 << 16];
    while (read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Zero means the end of the file and success. On a read error the result is false,
            // though bytes may hold the part already read.
            read = n == 0;
            break;
        }
        bytes.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return read;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closing flushes the buffer, so a write that fails only at that point still shows in the test
    // below.
    out.close();
    return !out.fail();
}

} // namespace nerrik::tool
