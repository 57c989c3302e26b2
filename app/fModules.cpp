#include "app/fModules.h"

#include "app/uModules.h"
#include "storage/uText.h"
#include "turing/fMTSolver.h"
#include "urm/fMNRSolver.h"

namespace nerrik {

void RegisterModules()
{
    RegisterSolver([]() -> QWidget* { return new TMNRSolverForm(); }, "Интерпретатор МНР"_cp, "mnr");
    RegisterSolver([]() -> QWidget* { return new TMTSolverForm(); }, "Интерпретатор МТ"_cp, "mt");
}

} // namespace nerrik
