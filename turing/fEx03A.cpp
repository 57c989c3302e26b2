/*
 * Gives the shared single-picture dialog an object name of its own.
 */
#include "turing/fEx03A.h"

namespace nerrik {

TEx03AForm::TEx03AForm(QWidget* owner) : TSinglePictureForm(owner)
{
    setObjectName(QStringLiteral("Ex03AForm"));
}

} // namespace nerrik
