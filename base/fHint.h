#pragma once

// The application-wide hint window: a plain box with a one-pixel frame in the
// info-text colour, the text word-wrapped to the width the hint rules allow.

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QApplication;

namespace nerrik {

class TDMHintWindow final : public QWidget {
    Q_OBJECT
public:
    TDMHintWindow();

    /// Shows `text` for `owner` near the pointer at `globalPos` and hides it
    /// again after the hint pause, or earlier when the pointer leaves `owner`.
    void ActivateHint(const QPoint& globalPos, const QString& text, QWidget* owner);
    void ReleaseHint();

    QString HintText() const { return FText; }
    QWidget* HintOwner() const { return FOwner; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FText;
    QPointer<QWidget> FOwner;
    QTimer* FHideTimer;
};

/// Installs the hint rules for the whole application: the pause before a hint
/// through the style, and the hint window for every control with a hint.
void InstallHints(QApplication& app);

/// The application's hint window, or null before InstallHints.
TDMHintWindow* HintWindow();

} // namespace nerrik
