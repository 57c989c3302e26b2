#pragma once

// The program's own small pictures, kept in its resources.

#include <QPixmap>

#include <string>

namespace nerrik {

struct TExerciseInfo;

/// The picture of a resource by name ("Ex02Icon") with its white made
/// transparent, as task-type icons are drawn. Null when there is none.
QPixmap ResourceIcon(const std::string& name);

/// The icon of a registered task type.
QPixmap ExerciseIcon(const TExerciseInfo& info);

/// The program's picture (30 x 32), also its window icon.
QPixmap ProgramPicture();

} // namespace nerrik
