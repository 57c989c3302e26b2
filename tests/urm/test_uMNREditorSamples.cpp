/*
 * Takes each sample program from its file through the editor and then the machine, with the same
 * text in both. The editor must report no errors and hand the text back unchanged; the machine
 * must load it, halt by itself and leave the expected number in R1. Inputs go in after loading,
 * because a load resets the registers.
 */
#include "urm/uMNR.h"
#include "urm/uMNREditor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace nerrik;

namespace {

std::string ReadSample(const std::string& name)
{
    // Binary mode keeps each "\r\n" as two bytes; the line-end checks and the comparison with
    // GetText depend on it.
    std::ifstream file(std::string(NERRIK_SOURCE_DIR) + "/resources/samples/" + name, std::ios::binary);
    // An ASSERT would not compile here, since it needs a function that returns void.
    EXPECT_TRUE(file.is_open()) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

// Every sample program passes the editor's line check, loads, and computes
// its function into R1 from the inputs in R1, R2.
TEST(SamplePrograms, LoadCleanlyAndComputeTheirFunction)
{
    struct Case {
        std::string file;
        std::vector<std::int64_t> inputs;
        std::int64_t result;
    };
    const std::vector<Case> cases = {
        {"Сложение.mnr", {3, 4}, 7},          {"Сложение.mnr", {0, 5}, 5},
        {"Сложение.mnr", {6, 0}, 6},          {"Умножение.mnr", {3, 4}, 12},
        {"Умножение.mnr", {0, 7}, 0},         {"Умножение.mnr", {5, 0}, 0},
        {"Умножение.mnr", {1, 1}, 1},         {"Предшествующее число.mnr", {0}, 0},
        {"Предшествующее число.mnr", {1}, 0}, {"Предшествующее число.mnr", {9}, 8},
        {"Сравнение.mnr", {3, 5}, 1},         {"Сравнение.mnr", {5, 3}, 0},
        {"Сравнение.mnr", {4, 4}, 1},         {"Сравнение.mnr", {0, 0}, 1},
        {"Сравнение.mnr", {1, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string text = ReadSample(c.file);
        EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
        EXPECT_NE(text.back(), '\n');

        TMNREditorLines editor;
        editor.SetText(text);
        editor.CheckLines();
        EXPECT_FALSE(editor.HasErrors);
        EXPECT_EQ(editor.GetText(), text);

        TMNRProcessor machine;
        ASSERT_TRUE(machine.LoadProgram(text)) << machine.ErrorLine() << ":" << machine.ErrorColumn();
        // Registers count from 1: {3, 4} puts 3 in R1 and 4 in R2.
        for (std::size_t i = 0; i < c.inputs.size(); ++i)
            machine.SetRegister(std::int32_t(i + 1), c.inputs[i]);
        EXPECT_TRUE(machine.Run(100000, 0));
        EXPECT_FALSE(machine.Running());
        EXPECT_EQ(machine.GetRegister(1), c.result);
    }
}
