/*
 * Registers exercise types under the numbers 1, 2 and 3 and two interpreters, each as a factory
 * that builds its window on demand. Exercise factories take an owner and return a unique_ptr;
 * solver factories take none and return a plain new widget, so whoever calls them settles its
 * ownership.
 */
#include "app/fModules.h"

#include "base/uModules.h"
#include "base/uText.h"
#include "tasks/choice/fEx01.h"
#include "turing/fEx03.h"
#include "turing/fMTSolver.h"
#include "urm/fEx02.h"
#include "urm/fMNRSolver.h"

namespace nerrik {

void RegisterModules()
{
    RegisterExercise([](QWidget* owner) { return std::make_unique<TEx01>(owner); }, 1, "Ex01Icon",
                     "Задание множественного выбора"_cp);
    RegisterExercise([](QWidget* owner) { return std::make_unique<TEx02>(owner); }, 2, "Ex02Icon",
                     "Программа для МНР"_cp);
    RegisterSolver([]() -> QWidget* { return new TMNRSolverForm(); }, "Интерпретатор МНР"_cp, "mnr");
    RegisterExercise([](QWidget* owner) { return std::make_unique<TEx03>(owner); }, 3, "Ex03Icon",
                     "Программа для Машины Тьюринга"_cp);
    RegisterSolver([]() -> QWidget* { return new TMTSolverForm(); }, "Интерпретатор МТ"_cp, "mt");
}

} // namespace nerrik
