#pragma once

// The teacher's side of every task type: the type's editor opened on a task's
// data, captioned with the task's place in the test.

#include "base/uModules.h"

#include <QDialog>
#include <QString>

#include <cstdint>

namespace nerrik {

/// Opens Form (an editor with LoadTask and SaveTask) on OldData; true, with
/// NewData filled, when the teacher saved.
template <typename Form>
bool EditTask(QWidget* Owner, std::int32_t VariantNumber, std::int32_t TaskNumber, const TBlob& OldData,
              TBlob& NewData)
{
    Form form(Owner);
    form.setWindowTitle(form.windowTitle() + QStringLiteral(" (В%1-%2)").arg(VariantNumber).arg(TaskNumber));
    form.LoadTask(OldData);
    if (form.exec() != QDialog::Accepted)
        return false;
    form.SaveTask(NewData);
    return true;
}

} // namespace nerrik
