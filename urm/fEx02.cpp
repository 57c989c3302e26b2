/*
 * Connects the URM task to its dialogs and its checker: editing opens the teacher's dialog,
 * solving runs the student's dialog and turns the outcome into a code, checking passes task and
 * answer to Ex02Check.
 */
#include "urm/fEx02.h"

#include "tasks/common/fTaskEdit.h"
#include "tasks/common/uTaskData.h"
#include "urm/fEx02C.h"
#include "urm/fEx02T.h"
#include "urm/uEx02Data.h"

namespace nerrik {

bool TEx02::Edit(std::int32_t VariantNumber, std::int32_t TaskNumber, const TBlob& OldData, TBlob& NewData)
{
    return EditTask<TEx02CForm>(Owner, VariantNumber, TaskNumber, OldData, NewData);
}

std::int32_t TEx02::Solve(std::int32_t TaskNumber, const TBlob& TaskData, const TBlob& OldAnswer, TBlob& NewAnswer)
{
    TEx02TForm form(Owner);
    form.setWindowTitle(QStringLiteral("Задание №%1").arg(TaskNumber));
    form.LoadTask(TaskData);
    form.RestoreAnswer(OldAnswer);
    const bool accepted = form.exec() == QDialog::Accepted;
    // Read after either outcome, so a skipped task still hands back its program.
    NewAnswer = form.Answer();
    if (accepted)
        return 2;
    // Without acceptance, 1 means some program text was left and 0 means none.
    return AnswerProgramText(NewAnswer).empty() ? 0 : 1;
}

bool TEx02::Check(const TBlob& TaskData, const TBlob& Answer)
{
    return Ex02Check(TaskData, Answer);
}

} // namespace nerrik
