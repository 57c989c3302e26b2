#pragma once

// The task's text as the student's dialogs of the program tasks show it: bold,
// wrapped, from the top left of its box.

class QGroupBox;
class QLabel;

namespace nerrik {

/// The label "TaskLabel" inside Box, empty until the task is loaded.
QLabel* MakeTaskLabel(QGroupBox* Box);

} // namespace nerrik
