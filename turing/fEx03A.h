#pragma once

// The picture dialog of the Turing-machine task: the single picture of the task text.

#include "tasks/common/fPictureForm.h"

namespace nerrik {

class TEx03AForm final : public TSinglePictureForm {
    Q_OBJECT
public:
    explicit TEx03AForm(QWidget* owner);
};

} // namespace nerrik
