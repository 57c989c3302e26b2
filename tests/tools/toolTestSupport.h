#pragma once

// What the nerrik-tool tests share: a scratch folder per test and a run of
// the built tool that keeps its exit code, standard output and error output.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace nerrik {

namespace fs = std::filesystem;

struct ToolResult {
    int code = -1;
    std::string out;
    std::string err;
};

/// The text as one single-quoted shell word.
inline std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The words of a command line written with single blanks between them.
inline std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

/// Runs `nerrik-tool <arguments...>`, each argument passed as it is; the
/// error output passes through a file in `dir`.
inline ToolResult RunTool(const fs::path& dir, const std::vector<std::string>& arguments)
{
    std::string line = ShellQuote(NERRIK_TOOL);
    for (const auto& argument : arguments)
        line += ' ' + ShellQuote(argument);
    const fs::path err = dir / "stderr.txt";
    line += " 2>" + ShellQuote(err.string());
    ToolResult result;
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    const int status = pclose(pipe);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.err = ReadAll(err);
    return result;
}

/// A path whose reading fails with an input-output error, as a damaged disk's would.
inline const std::string kUnreadable = "/proc/self/mem";

/// Makes a named pipe at path and gives the path; reading it would wait for a writer.
inline std::string MakeFifo(const fs::path& path)
{
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
    return path.string();
}

/// A test of one subcommand with an empty scratch folder, removed afterwards.
class ToolTest : public ::testing::Test {
protected:
    explicit ToolTest(std::string command) : command(std::move(command)) {}

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("nerrik-" + command + "-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }

    void TearDown() override { fs::remove_all(dir); }

    ToolResult Run(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), command);
        return RunTool(dir, arguments);
    }

    std::string command;
    fs::path dir;
};

} // namespace nerrik
