/*
 * Exercises the tool's codec command by packing and unpacking small files in a temporary folder.
 * The tests write an input, run the tool as a separate command and then compare the printed sizes,
 * the exit code and the resulting bytes. Unpacking depends on the caller passing the original
 * size, since the tests never get it back from the packed file. Exit code 1 stands for a failure
 * inside the codec, 2 for bad arguments or files.
 */
#include "tests/tools/toolTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

using Result = nerrik::ToolResult;

// A file that cannot be opened yields an empty string, so a missing output shows up as a content
// mismatch.
std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Spit(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class ToolCodec : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir_ = fs::temp_directory_path() / ("tool_codec_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path File(const std::string& name) const { return dir_ / name; }

    Result Run(const std::string& args) const { return nerrik::RunTool(dir_, nerrik::Words("codec " + args)); }

    // Gives the full path as it is, with no quote marks or escapes added.
    std::string Quote(const std::string& name) const { return File(name).string(); }

private:
    fs::path dir_;
};

TEST_F(ToolCodec, CompressesAndExpandsAFile)
{
    Spit(File("abc"), "abc");
    const Result packed = Run("compress " + Quote("abc") + " " + Quote("abc.cml"));
    EXPECT_EQ(packed.code, 0) << packed.err;
    EXPECT_EQ(packed.out, "size: 3 -> 10\n");
    // The length is given explicitly because the data begins with a zero byte; without it the
    // string would end up empty. Three input bytes grow to ten here, so packing need not make a
    // file smaller.
    EXPECT_EQ(Slurp(File("abc.cml")), std::string("\x00\x00\x4E\x00\xFF\xB0\x0D\x87\x00\x80", 10));

    const Result unpacked = Run("decompress " + Quote("abc.cml") + " " + Quote("back") + " --size 3");
    EXPECT_EQ(unpacked.code, 0) << unpacked.err;
    EXPECT_EQ(Slurp(File("back")), "abc");
}

TEST_F(ToolCodec, HonoursMaxChain)
{
    std::string text;
    // The number repeats every 97 lines, which gives the packer long repeated stretches to work
    // with.
    for (int i = 0; i < 3000; ++i)
        text += "TL" + std::to_string(i % 97) + "=EFCDAB8967452301,2,800000000,754,4.3700\r\n";
    Spit(File("text"), text);
    const Result packed = Run("compress " + Quote("text") + " " + Quote("text.cml") + " --max-chain 128");
    ASSERT_EQ(packed.code, 0) << packed.err;
    // No packed size is fixed in the test; the printed one has to agree with the file on disk.
    // Unpacking below is not told the chain setting.
    const std::string size = std::to_string(fs::file_size(File("text.cml")));
    EXPECT_EQ(packed.out, "size: " + std::to_string(text.size()) + " -> " + size + "\n");
    const Result unpacked =
        Run("decompress " + Quote("text.cml") + " " + Quote("back") + " --size " + std::to_string(text.size()));
    EXPECT_EQ(unpacked.code, 0) << unpacked.err;
    EXPECT_EQ(Slurp(File("back")), text);
}

TEST_F(ToolCodec, ReportsCodecFailuresWithTheirCode)
{
    Spit(File("abc"), "abc");
    Spit(File("empty"), "");
    // Asserted, because the first case below needs this packed file.
    ASSERT_EQ(Run("compress " + Quote("abc") + " " + Quote("abc.cml")).code, 0);
    struct Case {
        std::string args;
        std::string error;
    };
    // In order: a size one above the real 3, input that was never packed, a chain setting of 1,
    // and an empty input.
    const Case cases[] = {
        {"decompress " + Quote("abc.cml") + " " + Quote("back") + " --size 4", "error: CML error #10\n"},
        {"decompress " + Quote("abc") + " " + Quote("back") + " --size 3", "error: CML error #08\n"},
        {"compress " + Quote("abc") + " " + Quote("x") + " --max-chain 1", "error: CML error #04\n"},
        {"compress " + Quote("empty") + " " + Quote("x"), "error: CML error #07\n"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.code, 1) << c.args;
        EXPECT_EQ(r.err, c.error) << c.args;
    }
    // A failed command must not leave an output file behind.
    EXPECT_FALSE(fs::exists(File("back")));
    EXPECT_FALSE(fs::exists(File("x")));
}

TEST_F(ToolCodec, UsageAndFileErrorsExitWith2)
{
    Spit(File("abc"), "abc");
    nerrik::MakeFifo(File("pipe"));
    // Covers both directions of the size rule: decompress requires a positive, fully numeric size,
    // and compress rejects the option. The last case fails on the output side, as its folder does
    // not exist.
    const std::string cases[] = {
        "",
        "compress " + Quote("abc"),
        "decompress " + Quote("abc") + " " + Quote("x"),
        "decompress " + Quote("abc") + " " + Quote("x") + " --size 0",
        "decompress " + Quote("abc") + " " + Quote("x") + " --size 12abc",
        "compress " + Quote("abc") + " " + Quote("x") + " --size 3",
        "expand " + Quote("abc") + " " + Quote("x"),
        "compress " + Quote("missing") + " " + Quote("x"),
        "compress " + nerrik::kUnreadable + " " + Quote("x"),
        "decompress " + nerrik::kUnreadable + " " + Quote("x") + " --size 3",
        "compress " + Quote("pipe") + " " + Quote("x"),
        "compress " + Quote("abc") + " " + Quote("no/such/dir/x"),
    };
    for (const auto& args : cases) {
        const Result r = Run(args);
        EXPECT_EQ(r.code, 2) << args;
        EXPECT_FALSE(r.err.empty()) << args;
    }
}

} // namespace
