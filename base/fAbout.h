#pragma once

#include <QDialog>

class QPushButton;

namespace nerrik {

/// The about box "О программе Nerrik...": version, and the database's figures when one is open.
class TAboutForm final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner);

    QPushButton* CloseButton;
};

} // namespace nerrik
