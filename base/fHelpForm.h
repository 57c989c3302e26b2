#pragma once

#include <QWidget>

class QTextBrowser;
class QToolButton;

namespace nerrik {

/// The program's help window: one page of the help folder at a time, with
/// links between pages, back, forward and the contents page.
class THelpForm final : public QWidget {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* owner);

    /// Shows the page at `path` (a file of the help folder).
    void OpenPage(const QString& path);

    QTextBrowser* HelpBrowser;
    QToolButton* BackButton;
    QToolButton* ForwardButton;
    QToolButton* ContentsButton;

private:
    void ContentsButtonClick();
    void HelpBrowserSourceChanged();
};

} // namespace nerrik
