/*
 * Wraps a QTextBrowser in a window with back, forward and contents buttons. The browser's source
 * and history are the only navigation state: OpenPage, the contents button and clicked links
 * change the source, and the browser's signals then update the title and enable or disable the
 * history buttons. The window therefore keeps no copy of the current page that could fall out of
 * step.
 */
#include "base/fHelpForm.h"

#include "base/fGuard.h"
#include "base/fIcons.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace nerrik {

THelpForm::THelpForm(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Справка Nerrik"));
    setWindowIcon(ProgramPicture());
    // Help open beside the program must not keep it running once its main window is closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(760, 560);

    auto makeButton = [this](const char* name, const QString& text, const QString& hint) {
        auto* button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(text);
        button->setToolTip(hint);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        return button;
    };
    BackButton = makeButton("BackButton", QStringLiteral("< Назад"), QStringLiteral("Предыдущая страница"));
    ForwardButton = makeButton("ForwardButton", QStringLiteral("Вперёд >"), QStringLiteral("Следующая страница"));
    ContentsButton =
        makeButton("ContentsButton", QStringLiteral("Содержание"), QStringLiteral("Начальная страница справки"));
    // With no history yet, both buttons start disabled; the browser's availability signals,
    // connected below, switch them from then on.
    BackButton->setEnabled(false);
    ForwardButton->setEnabled(false);

    HelpBrowser = new QTextBrowser(this);
    HelpBrowser->setObjectName(QStringLiteral("HelpBrowser"));
    // Links to outside addresses open in the desktop's own program, while links between local
    // pages still load here.
    HelpBrowser->setOpenExternalLinks(true);
    HelpBrowser->document()->setDocumentMargin(10);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addWidget(BackButton);
    buttons->addWidget(ForwardButton);
    buttons->addWidget(ContentsButton);
    buttons->addStretch();
    // Constructing the layout on `this` installs it, and the button row added to it gets its owner
    // that way.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons);
    layout->addWidget(HelpBrowser);

    Connect(BackButton, &QToolButton::clicked, HelpBrowser, &QTextBrowser::backward);
    Connect(ForwardButton, &QToolButton::clicked, HelpBrowser, &QTextBrowser::forward);
    Connect(ContentsButton, &QToolButton::clicked, this, &THelpForm::ContentsButtonClick);
    Connect(HelpBrowser, &QTextBrowser::backwardAvailable, BackButton, &QToolButton::setEnabled);
    Connect(HelpBrowser, &QTextBrowser::forwardAvailable, ForwardButton, &QToolButton::setEnabled);
    // Connected to the source rather than to the buttons, so the title follows a page reached by a
    // link or through history as well.
    Connect(HelpBrowser, &QTextBrowser::sourceChanged, this, &THelpForm::HelpBrowserSourceChanged);
}

void THelpForm::OpenPage(const QString& path)
{
    // Made absolute so that the comparison below matches the browser's source even when the caller
    // passes a relative path.
    const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    // Asking for the page already shown reads it again from disk without adding a history entry. A
    // source with an anchor, such as page.htm#part, differs from the plain URL and goes through
    // setSource.
    if (HelpBrowser->source() == url)
        HelpBrowser->reload();
    else
        HelpBrowser->setSource(url);
}

void THelpForm::ContentsButtonClick()
{
    // The contents page is looked up beside the current page: from help/Module_MNR.htm this leads
    // to help/index.htm. It needs no path from OpenPage, but relies on the index lying in the same
    // folder.
    const QFileInfo page(HelpBrowser->source().toLocalFile());
    HelpBrowser->setSource(QUrl::fromLocalFile(page.absoluteDir().filePath(QStringLiteral("index.htm"))));
}

void THelpForm::HelpBrowserSourceChanged()
{
    // Taken from the title inside the loaded document; a page without one gets the bare caption,
    // with no dangling dash.
    const QString title = HelpBrowser->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Справка Nerrik") : QStringLiteral("Справка Nerrik - ") + title);
}

} // namespace nerrik
