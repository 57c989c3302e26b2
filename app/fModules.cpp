#include "app/fModules.h"

#include "base/uModules.h"
#include "base/uText.h"
#include "turing/fMTSolver.h"
#include "urm/fMNRSolver.h"

namespace nerrik {

void RegisterModules()
{
    RegisterSolver([]() -> QWidget* { return new TMNRSolverForm(); }, "Интерпретатор МНР"_cp, "mnr");
    RegisterSolver([]() -> QWidget* { return new TMTSolverForm(); }, "Интерпретатор МТ"_cp, "mt");
}

} // namespace nerrik
