/*
 * Connects the task type to its dialogs and its check: Edit opens the editor form, Solve the
 * student's form, and Check passes both blobs on to Ex03Check.
 */
#include "turing/fEx03.h"

#include "tasks/common/fTaskEdit.h"
#include "tasks/common/uTaskData.h"
#include "turing/fEx03C.h"
#include "turing/fEx03T.h"
#include "turing/fMTGrid.h"
#include "turing/uEx03Data.h"

namespace nerrik {

bool TEx03::Edit(std::int32_t VariantNumber, std::int32_t TaskNumber, const TBlob& OldData, TBlob& NewData)
{
    return EditTask<TEx03CForm>(Owner, VariantNumber, TaskNumber, OldData, NewData);
}

std::int32_t TEx03::Solve(std::int32_t TaskNumber, const TBlob& TaskData, const TBlob& OldAnswer, TBlob& NewAnswer)
{
    TEx03TForm form(Owner);
    form.setWindowTitle(QStringLiteral("Задание №%1").arg(TaskNumber));
    form.LoadTask(TaskData);
    form.RestoreAnswer(OldAnswer);
    const bool accepted = form.exec() == QDialog::Accepted;
    const std::string text = form.MTOperatorsFrame->Table.ProgramText();
    // Written whether or not the dialog was accepted, so a cancelled attempt still hands its
    // program back.
    NewAnswer = ProgramAnswer(text);
    // Gives 2 for an accepted dialog, even with no program; otherwise 1 if there is program text
    // and 0 if there is none.
    if (accepted)
        return 2;
    return text.empty() ? 0 : 1;
}

bool TEx03::Check(const TBlob& TaskData, const TBlob& Answer)
{
    return Ex03Check(TaskData, Answer);
}

} // namespace nerrik
