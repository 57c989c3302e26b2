#pragma once

#include <QDialog>

namespace nerrik {

/// The about box "О программе Nerrik...": version, and the database's figures when one is open.
class TAboutForm final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner);
};

} // namespace nerrik
