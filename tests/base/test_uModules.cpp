/*
 * Checks the solver registry and the error texts. The fixture registers two solvers before a test
 * and releases the registries after it, so the keys start from 0 again; expected Russian texts go
 * through _cp to match the code page of the results.
 */
#include "base/uErrors.h"
#include "base/uModules.h"
#include "base/uText.h"

#include <gtest/gtest.h>

using namespace nerrik;

namespace {

class Modules : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterSolver(nullptr, "Интерпретатор МНР"_cp, "mnr");
        RegisterSolver(nullptr, "Интерпретатор МТ"_cp, "mt");
    }
    void TearDown() override { ReleaseRegistries(); }
};

} // namespace

// A key is the solver's place in the order of registration. It takes exactly one argument, whose
// text after the first character must equal the short name regardless of case: "xMnR" drops the x
// and gives 0.
TEST_F(Modules, FindSolverKey)
{
    const struct {
        std::vector<std::string> args;
        int expected;
    } cases[] = {
        {{}, -1},
        {{"/mnr"}, 0},
        {{"-MNR"}, 0},
        {{"xMnR"}, 0},
        {{"/mt"}, 1},
        {{"-mT"}, 1},
        {{"mt"}, -1}, // the first character is dropped whatever it is
        {{"/mnr", "/mt"}, -1},
        {{"/mnrx"}, -1},
        {{""}, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindSolverKey(c.args), c.expected) << (c.args.empty() ? "" : c.args[0]);
}

TEST_F(Modules, UnknownTaskTypeRaisesTheMessage)
{
    try {
        CreateExercise(4, nullptr);
        FAIL();
    } catch (const ENerrikError& e) {
        EXPECT_EQ(
            std::string(e.what()),
            "Ошибка базы данных или модуля тестового задания: тип задания не соответствует ни одному из зарегистрированных классов заданий"_cp);
    }
}

TEST(Errors, HandlerTexts)
{
    // The first two kinds of error show their bare message, while EDBException goes through the
    // general text with its class name and message filled in.
    EXPECT_EQ(ExceptionText(ENerrikError("Ошибка"_cp)), "Ошибка"_cp);
    EXPECT_EQ(ExceptionText(EIniFileException("Плохо"_cp)), "Плохо"_cp);
    EXPECT_EQ(
        ExceptionText(EDBException("Сбой"_cp)),
        "В программе возникла непредвиденная ошибка\r\n\r\nКласс исключения: EDBException\r\n"
        "Сообщение об ошибке: Сбой\r\n\r\nЕсли ошибка будет повторяться, пожалуйста, обратитесь к разработчику"_cp);
    EXPECT_EQ(ExceptionClassName(std::out_of_range("x")), "out_of_range");
}
