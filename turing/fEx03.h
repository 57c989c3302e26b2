#pragma once

// Task type 3, the Turing-machine program: its editor, the student's dialog and the check.

#include "base/uModules.h"

namespace nerrik {

class TEx03 final : public TExercise {
public:
    using TExercise::TExercise;

    bool Edit(std::int32_t VariantNumber, std::int32_t TaskNumber, const TBlob& OldData, TBlob& NewData) override;
    std::int32_t Solve(std::int32_t TaskNumber, const TBlob& TaskData, const TBlob& OldAnswer,
                       TBlob& NewAnswer) override;
    bool Check(const TBlob& TaskData, const TBlob& Answer) override;
};

} // namespace nerrik
