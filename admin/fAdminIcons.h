#pragma once

// The speed buttons of the student editors and their small pictures, drawn
// for the program.

#include <QIcon>

class QToolButton;
class QWidget;

namespace nerrik {

/// A green plus: adding an item.
QIcon AddIcon();
/// A red cross: deleting an item.
QIcon DeleteIcon();
/// A blue arrow pointing left (Left true) or right.
QIcon ArrowIcon(bool Left);

/// A picture button with its hint, named for tests.
QToolButton* SpeedButton(QWidget* Parent, const char* Name, const QIcon& Icon, const QString& Hint);

} // namespace nerrik
