/*
 * Checks the help window on small pages written to a temporary folder, and the program's own pages
 * for links that lead nowhere. initTestCase points the global ProgramDir at that folder, and the
 * later slots rely on it when ShowHelp looks for a page. The tests get at the window through
 * HelpForm, which searches the application's widgets, and then read the browser's address, text
 * and buttons.
 */
#include "base/fHelp.h"
#include "base/fHelpForm.h"
#include "base/qtText.h"
#include "base/uErrors.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "tests/support/qtModal.h"

#include <QDialog>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// Searches by type and counts hidden windows too; null when no help window exists.
THelpForm* HelpForm()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* form = qobject_cast<THelpForm*>(widget))
            return form;
    return nullptr;
}

// The folder must exist already, since opening a file does not make it. The text is stored as
// UTF-8 and says so in its head, so that Cyrillic is read back correctly; the file is closed on
// return.
void WritePage(const QString& path, const QString& title, const QString& body)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head><body>%2</body></html>")
                   .arg(title, body)
                   .toUtf8());
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this slot by its name once, before the others.
    void initTestCase();
    void topicOpensItsPage();
    void emptyTopicOpensTheStartPage();
    void missingPageRaises();
    void helpFromAModalWindowIsNotBlocked();
    void programPagesLinkToExistingPages();

private:
    // A member, so that the folder lasts through all slots; it is removed with the test object.
    QTemporaryDir m_dir;
};

void TestHelp::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // path() comes without a trailing slash, so one is added.
    ProgramDir = *FromQString(m_dir.path() + QLatin1Char('/'));
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("help")));
    WritePage(m_dir.filePath(QStringLiteral("help/index.htm")), QStringLiteral("Содержание"),
              QStringLiteral("<a href=\"Estimation.htm\">Оценка</a>"));
    WritePage(m_dir.filePath(QStringLiteral("help/Estimation.htm")), QStringLiteral("Оценивание"),
              QStringLiteral("Как выставляется оценка"));
}

void TestHelp::topicOpensItsPage()
{
    ShowHelp("Estimation");
    THelpForm* form = HelpForm();
    QVERIFY(form);
    QVERIFY(form->isVisible());
    // A topic is the page's file name without folder and extension: Estimation opens
    // help/Estimation.htm.
    QCOMPARE(form->HelpBrowser->source(), QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("help/Estimation.htm"))));
    QVERIFY(form->HelpBrowser->toPlainText().contains(QStringLiteral("Как выставляется оценка")));
    QCOMPARE(form->windowTitle(), QStringLiteral("Справка Nerrik - Оценивание"));

    // The contents button leads to the start page, back returns.
    form->ContentsButton->click();
    QCOMPARE(form->HelpBrowser->source().fileName(), QStringLiteral("index.htm"));
    // Going to the contents counts as a step in the browser's history, which is what enables the
    // back button.
    QVERIFY(form->BackButton->isEnabled());
    form->BackButton->click();
    QCOMPARE(form->HelpBrowser->source().fileName(), QStringLiteral("Estimation.htm"));
}

void TestHelp::emptyTopicOpensTheStartPage()
{
    // Another page is opened first, so the empty topic has to lead away from it.
    ShowHelp("Estimation");
    THelpForm* first = HelpForm();
    ShowHelp("");
    QCOMPARE(HelpForm(), first); // one window, reused
    QCOMPARE(first->HelpBrowser->source().fileName(), QStringLiteral("index.htm"));
}

void TestHelp::missingPageRaises()
{
    try {
        ShowHelp("Module_MT");
        QFAIL("no exception");
    } catch (const ENerrikError& e) {
        // The message is compared as bytes, in the encoding that _cp literals have.
        QCOMPARE(std::string(e.what()), "Невозможно открыть файл справки"_cp);
    }
}

void TestHelp::helpFromAModalWindowIsNotBlocked()
{
    QDialog dialog;
    // Starts as true so that the test fails if the lambda never runs.
    bool blocked = true;
    WhenModal([&](QWidget* modal) {
        ShowHelp("Estimation");
        blocked = HelpForm()->parentWidget() != modal; // a window owned by the modal one takes input
        // Ends the exec() below, which would otherwise go on waiting.
        modal->close();
    });
    dialog.exec();
    QVERIFY(!blocked);
}

void TestHelp::programPagesLinkToExistingPages()
{
    // These are the pages in the source tree, not those in the temporary folder.
    const QDir help(QStringLiteral(NERRIK_SOURCE_DIR "/resources/help"));
    for (const char* name : {"index.htm", "Description.htm", "Estimation.htm"}) {
        QFile page(help.filePath(QLatin1String(name)));
        QVERIFY2(page.open(QIODevice::ReadOnly), name);
        const QString text = QString::fromUtf8(page.readAll());
        QVERIFY2(text.contains(QStringLiteral("<title>")), name);
        // Captures the file part of a link: "Estimation.htm#marks" gives Estimation.htm. Targets
        // with a colon, such as web addresses, do not match, nor do links within the page, as
        // something must stand before the "#".
        const QRegularExpression link(QStringLiteral("href=\"([^\"#:]+)(#[^\"]*)?\""));
        for (auto match = link.globalMatch(text); match.hasNext();) {
            const QString target = match.next().captured(1);
            QVERIFY2(help.exists(target), qPrintable(QLatin1String(name) + QStringLiteral(" -> ") + target));
        }
    }
}

QTEST_MAIN(TestHelp)
#include "qtest_fHelp.moc"
