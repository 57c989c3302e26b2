#pragma once

// The memo of the task editors: several lines of Windows-1251 text, stored
// with CR LF line ends. Enter makes no new line (it goes to OnEnter when that
// is set), Tab moves the focus, and a character the code page cannot hold is
// refused at input, typed or pasted.

#include <QPlainTextEdit>

#include <functional>
#include <string>
#include <string_view>

namespace nerrik {

class TTaskMemo final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TTaskMemo(QWidget* parent);

    /// The text in Windows-1251, lines ended by CR LF.
    std::string Text() const;
    void SetText(std::string_view Text);

    std::function<void()> OnEnter;
    /// When set, Escape is taken here instead of going to the window.
    std::function<void()> OnEscape;
    /// The focus went to another control of the same window.
    std::function<void()> OnExit;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusOutEvent(QFocusEvent* event) override;
};

} // namespace nerrik
