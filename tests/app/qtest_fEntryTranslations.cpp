// The standard dialogs speak Russian once the entry has loaded Qt's translations.

#include "app/fEntry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace nerrik;

// Looks at the texts that Qt itself puts on its buttons and labels, none of which are set here.
class TestEntryTranslations : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before the other functions and skips them if it fails, so they can rely on
    // the translations.
    void initTestCase() { QVERIFY(LoadQtTranslations(*qApp)); }

    void standardButtonsAreRussian()
    {
        QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                             QDialogButtonBox::No);
        QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Сохранить"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        // The ampersand marks a shortcut letter and is no part of the word, so it is taken out
        // before comparing.
        QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Да"));
        QCOMPARE(box.button(QDialogButtonBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Нет"));
    }

    void theSaveDialogIsRussian()
    {
        QFileDialog dialog(nullptr, QStringLiteral("Сохранение файла"));
        // A native dialog would have no Qt child widgets to find.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.show();
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        QCOMPARE(buttons->button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Сохранить"));
        // The label is found by the object name that Qt's own dialog gives it, so this check
        // depends on Qt's internals.
        auto* fileName = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"));
        QVERIFY(fileName);
        QCOMPARE(fileName->text().remove(QLatin1Char('&')), QStringLiteral("Имя файла:"));
    }
};

QTEST_MAIN(TestEntryTranslations)
#include "qtest_fEntryTranslations.moc"
