#pragma once

// The testing window: one attempt of one student at one test, from the first
// task opened to the checked and logged result.

#include "testing/uAttempt.h"

#include <QDialog>
#include <QImage>
#include <QToolButton>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QGroupBox;
class QLabel;
class QPainter;
class QProgressBar;
class QPushButton;
class QTimer;

namespace nerrik {

/// A task button: 40 x 40, bold, captioned with its task number; the caption's
/// colour tells what the student did with the task.
class TEButton final : public QToolButton {
    Q_OBJECT
public:
    TEButton(QWidget* parent, std::int32_t Number);

    /// Colours the caption after a task dialog: fuchsia for outcome 1, green
    /// for 2; outcome 0 leaves it as it was.
    void ShowOutcome(std::int32_t Outcome);
};

/// The time strip's drawing: the strip picture holds three 285 x 16 strips,
/// blue (time left), green (tasks accepted) and red (time used), top to bottom.
class TTimeStripRenderer final {
public:
    static constexpr int Width = 285;
    static constexpr int Height = 16;

    /// The program's strip picture, 285 x 48.
    static QImage Strips();
    /// Paints the visible strip at (0, 0).
    static void Draw(QPainter& painter, const QImage& strips, const TTimeStrip& strip);
};

/// The time strip on the window.
class TTimeImage final : public QWidget {
    Q_OBJECT
public:
    explicit TTimeImage(QWidget* parent);

    void SetStrip(const TTimeStrip& strip);
    const TTimeStrip& Strip() const { return FStrip; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FStrips;
    TTimeStrip FStrip;
};

class TTestForm final : public QDialog {
    Q_OBJECT
public:
    TTestForm(QWidget* owner, TDataBase& DataBase);
    ~TTestForm() override;

    /// Builds the attempt (0-based indexes; Variant 0 when tasks are combined,
    /// else the 1-based variant); the caller then runs exec().
    void StartAttempt(std::int32_t FacultyIndex, std::int32_t GroupIndex, std::int32_t Variant, std::int32_t TestIndex,
                      std::int32_t StudentIndex);

    const TAttempt* Attempt() const { return FAttempt.get(); }
    bool Finished() const { return FFinished; }

    // Handlers, public so that tests drive the window as its events do.
    void TaskButtonClick(TEButton* Sender);
    void TimerTimer();
    void Button1Click();
    void Button2Click();

    QGroupBox* GroupBox1;
    QLabel* StudentLabel;
    QLabel* StudentValue;
    QLabel* TestLabel;
    QLabel* TestValue;
    QLabel* VariantLabel;
    QLabel* VariantValue;
    QLabel* SolvedLabel;
    QLabel* SolvedValue;
    QLabel* LeftLabel;
    QLabel* LeftValue;
    QLabel* TimeLabel;
    QLabel* TimeValue;
    QGroupBox* GroupBox2;
    std::vector<TEButton*> TaskButtons;
    QLabel* ResultLabel;
    QLabel* WaitLabel;
    QProgressBar* ProgressBar;
    QLabel* GradeLabel = nullptr; ///< made when the result is shown
    TTimeImage* TimeImage;
    QLabel* SaveLabel;
    QPushButton* Button1;
    QPushButton* Button2;
    QTimer* Timer;

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Refresh();
    void Finish();
    void SaveResult();
    bool RunCheck(TExercise& Exercise, const TBlob& TaskData, const TBlob& Answer);
    bool MayClose() const;

    TDataBase& DataBase;
    std::unique_ptr<TAttempt> FAttempt;
    bool FFinished = false;
    bool FTaskOpen = false;
    bool FAsking = false; ///< a question of this window is open
    bool FChecking = false;
};

} // namespace nerrik
