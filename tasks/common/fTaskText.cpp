/*
 * Builds the bold, wrapping label for a task's text, owned by its box.
 */
#include "tasks/common/fTaskText.h"

#include <QGroupBox>
#include <QLabel>

namespace nerrik {

QLabel* MakeTaskLabel(QGroupBox* Box)
{
    auto* label = new QLabel(Box);
    label->setObjectName(QStringLiteral("TaskLabel"));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    // Plain format shows markup characters literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace nerrik
