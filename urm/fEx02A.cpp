/*
 * Names the picture dialog; its behaviour comes from TSinglePictureForm.
 */
#include "urm/fEx02A.h"

namespace nerrik {

TEx02AForm::TEx02AForm(QWidget* owner) : TSinglePictureForm(owner)
{
    setObjectName(QStringLiteral("Ex02AForm"));
}

} // namespace nerrik
