#pragma once

// The picture dialog of the URM task: the single picture of the task text.

#include "tasks/common/fPictureForm.h"

namespace nerrik {

class TEx02AForm final : public TSinglePictureForm {
    Q_OBJECT
public:
    explicit TEx02AForm(QWidget* owner);
};

} // namespace nerrik
