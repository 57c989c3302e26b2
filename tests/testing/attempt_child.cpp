// Helper of the journal's test: takes an attempt in the database of DIR up to
// the dialog of its first task, says "ready" there and waits to be killed.
//   attempt_child DIR TEST-UID STUDENT-UID

#include "attemptSupport.h"
#include "testing/fTest.h"

#include <QApplication>

#include <unistd.h>

#include <cstdio>

using namespace nerrik;
using namespace nerrik::testing;

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    QApplication application(argc, argv);
    RegisterScriptedTasks();
    TDataBase db(argv[1]);
    db.Load();
    std::int32_t faculty = -1;
    std::int32_t group = -1;
    std::int32_t student = -1;
    if (!db.FindMember(StrToUID(argv[3]), faculty, group, student))
        return 2;
    TScriptedTasks::Solve = [](std::int32_t, const TBlob&, const TBlob&) -> TScriptedTasks::TSolved {
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        for (int i = 0; i < 600; ++i)
            ::usleep(100'000);
        std::_Exit(3);
    };
    TTestForm form(nullptr, db);
    form.StartAttempt(faculty, group, 2, db.FindTest(StrToUID(argv[2])), student);
    form.show();
    form.TaskButtonClick(form.TaskButtons.at(0));
    return 1;
}
