#pragma once

// The program's own small pictures, kept in its resources.

#include <QColor>
#include <QPixmap>

#include <string>

namespace nerrik {

struct TExerciseInfo;

/// The picture of a resource by name ("Ex02Icon") with its white made
/// transparent, as task-type icons are drawn. Null when there is none.
QPixmap ResourceIcon(const std::string& name);

/// The icon of a registered task type.
QPixmap ExerciseIcon(const TExerciseInfo& info);

/// A picture of the resources by its path (":/admin/EBtnIcon0.png") with
/// the colour Transparent made transparent (an invalid colour keeps the
/// picture's own alpha). Null when there is none.
QPixmap ResourcePicture(const QString& path, const QColor& Transparent);

/// The program's picture (30 x 32), also its window icon.
QPixmap ProgramPicture();

} // namespace nerrik
