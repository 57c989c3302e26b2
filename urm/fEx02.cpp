#include "urm/fEx02.h"

#include "tasks/common/uTaskData.h"
#include "urm/fEx02C.h"
#include "urm/fEx02T.h"
#include "urm/uEx02Data.h"

namespace nerrik {

bool TEx02::Edit(std::int32_t VariantNumber, std::int32_t TaskNumber, const TBlob& OldData, TBlob& NewData)
{
    TEx02CForm form(Owner);
    form.setWindowTitle(form.windowTitle() + QStringLiteral(" (В%1-%2)").arg(VariantNumber).arg(TaskNumber));
    form.LoadTask(OldData);
    if (form.exec() != QDialog::Accepted)
        return false;
    form.SaveTask(NewData);
    return true;
}

std::int32_t TEx02::Solve(std::int32_t TaskNumber, const TBlob& TaskData, const TBlob& OldAnswer, TBlob& NewAnswer)
{
    TEx02TForm form(Owner);
    form.setWindowTitle(QStringLiteral("Задание №%1").arg(TaskNumber));
    form.LoadTask(TaskData);
    form.RestoreAnswer(OldAnswer);
    const bool accepted = form.exec() == QDialog::Accepted;
    NewAnswer = form.Answer();
    if (accepted)
        return 2;
    return AnswerProgramText(NewAnswer).empty() ? 0 : 1;
}

bool TEx02::Check(const TBlob& TaskData, const TBlob& Answer)
{
    return Ex02Check(TaskData, Answer);
}

} // namespace nerrik
