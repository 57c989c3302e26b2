#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QLabel;
class QPushButton;

namespace nerrik {

/// The database's figures the about box shows; the program computes them,
/// since the box also serves the interpreters, which have no database.
struct TAboutFigures {
    std::int32_t TestCount = 0;
    std::int32_t StudentCount = 0;
    std::int32_t DataSize = 0;  ///< bytes of the three files on disk
    std::uint64_t TextSize = 0; ///< bytes of the two data files' texts before compression
    std::string Folder;         ///< the database's folder, Windows-1251
};

/// The about box "О программе Nerrik...": version, and the database's figures and folder when one is open.
class TAboutForm final : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* owner);

    /// Shows an open database's figures in place of the design texts.
    void ShowFigures(const TAboutFigures& Figures);

    QPushButton* CloseButton;
    QLabel* TestCountLabel;
    QLabel* StudentCountLabel;
    QLabel* DataSizeLabel;
    QLabel* RatioLabel;
    QLabel* FolderLabel;     ///< the caption of the database's folder, shown with it
    QLabel* DataFolderLabel; ///< the folder, shortened in the middle when long; whole in its hint
};

} // namespace nerrik
