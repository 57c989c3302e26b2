/*
 * Connects one task type to its editing dialog, its solving dialog and its answer check, passing
 * tasks and answers as blobs.
 */
#include "tasks/choice/fEx01.h"

#include "tasks/choice/fEx01C.h"
#include "tasks/choice/fEx01T.h"
#include "tasks/choice/uEx01Data.h"
#include "tasks/common/fTaskEdit.h"

namespace nerrik {

bool TEx01::Edit(std::int32_t VariantNumber, std::int32_t TaskNumber, const TBlob& OldData, TBlob& NewData)
{
    return EditTask<TEx01CForm>(Owner, VariantNumber, TaskNumber, OldData, NewData);
}

std::int32_t TEx01::Solve(std::int32_t TaskNumber, const TBlob& TaskData, const TBlob& OldAnswer, TBlob& NewAnswer)
{
    TEx01TForm form(Owner);
    form.setWindowTitle(QStringLiteral("Задание №%1").arg(TaskNumber));
    form.LoadTask(TaskData);
    form.RestoreAnswer(OldAnswer);
    const std::int32_t outcome = form.exec() == QDialog::Accepted ? 2 : 1;
    const std::int32_t choice = form.Choice();
    NewAnswer = Ex01Answer(choice);
    // Gives 2 when the dialog was accepted, 1 when it was left with an option chosen and 0 when
    // left with none; NewAnswer is filled each time.
    return outcome == 1 && choice < 0 ? 0 : outcome;
}

bool TEx01::Check(const TBlob& TaskData, const TBlob& Answer)
{
    return Ex01Check(TaskData, Answer);
}

} // namespace nerrik
