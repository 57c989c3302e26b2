/*
 * Checks the about box by reading its labels and buttons back, and the icons that stand for task
 * types. Each box test builds its own TAboutForm, feeds it through ShowFigures where figures
 * matter, and compares texts found by object name or through the form's own label fields. The
 * figures and the icons are checked from tables: a slot ending in _data supplies the rows, and the
 * slot of the same name runs once for each.
 */
#include "base/fAbout.h"
#include "base/fIcons.h"
#include "base/qtText.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "tests/support/qtModal.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

QString LabelText(const QWidget& form, const char* name)
{
    // findChild gives null for an unknown name; the placeholder then shows up in the failed
    // comparison and names the absent label.
    const auto* label = form.findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private slots:
    void textsWithoutADatabase();
    void figuresOfADatabase_data();
    void figuresOfADatabase();
    void folderUnderTheFigures();
    void closeIsDefaultAndCancel();
    void taskTypeIconsAreTransparentOnWhite_data();
    void taskTypeIconsAreTransparentOnWhite();
};

void TestAbout::textsWithoutADatabase()
{
    // Declared before the form so that it is destroyed after it: the form leaves its parent first,
    // and the owner never tries to delete an object on the stack.
    QWidget owner;
    TAboutForm form(&owner);
    QCOMPARE(form.windowTitle(), QStringLiteral("О программе Nerrik..."));
    QCOMPARE(LabelText(form, "VersionLabel"), QStringLiteral("Версия 0.82 [сборка 38]"));
    QCOMPARE(LabelText(form, "NameLabel"), QStringLiteral("Nerrik"));
    QCOMPARE(LabelText(form, "TitleLabel1"), QStringLiteral("Обучающе-контролирующий"));
    QCOMPARE(LabelText(form, "TitleLabel2"), QStringLiteral("комплекс по Теории Алгоритмов"));
    QCOMPARE(LabelText(form, "TestsLabel"), QStringLiteral("Тестов в базе данных:"));
    QCOMPARE(LabelText(form, "StudentsLabel"), QStringLiteral("Студентов в базе данных:"));
    QCOMPARE(LabelText(form, "SizeLabel"), QStringLiteral("Размер базы данных:"));
    QCOMPARE(LabelText(form, "KbLabel"), QStringLiteral("Кб"));
    // No figures were given, so the ratio still has its design text.
    QCOMPARE(LabelText(form, "RatioLabel"), QStringLiteral("(100%)"));
    QCOMPARE(form.CloseButton->text(), QStringLiteral("Закрыть"));

    const QFont name = form.findChild<QLabel*>(QStringLiteral("NameLabel"))->font();
    QCOMPARE(name.pixelSize(), 25);
    QVERIFY(name.bold());
    QCOMPARE(form.findChild<QLabel*>(QStringLiteral("ProgramImage"))->pixmap().size(), QSize(30, 32));
    // The form is not shown here, so isVisible() would be false for every label; isHidden() is
    // true only for those hidden on purpose.
    QVERIFY(form.FolderLabel->isHidden());
    QVERIFY(form.DataFolderLabel->isHidden());
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!form.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
}

// Size is dataSize / 1024 and ratio is dataSize / textSize in percent, each with one decimal. In
// the first row 10283 / 1024 = 10.04 gives 10.0, and 10283 / 10240 gives 100.4%.
void TestAbout::figuresOfADatabase_data()
{
    QTest::addColumn<int>("dataSize");
    QTest::addColumn<qulonglong>("textSize");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("ratio");
    // Expected numbers are formatted with the default locale, so the rows hold whether its decimal
    // sign is a point or a comma.
    const QLocale locale;
    // Plain files: a little above the texts, the settings file counting too.
    QTest::newRow("plain") << 10283 << qulonglong(10240) << locale.toString(10.0, 'f', 1)
                           << QStringLiteral("(%1%)").arg(locale.toString(100.4, 'f', 1));
    // 2603 / 1024 = 2.54 is shown as 2.5, and 2603 / 10240 = 25.42% as 25.4.
    QTest::newRow("compressed") << 2603 << qulonglong(10240) << locale.toString(2.5, 'f', 1)
                                << QStringLiteral("(%1%)").arg(locale.toString(25.4, 'f', 1));
    // Beyond what 32 bits hold together.
    QTest::newRow("large texts") << 2147483647 << qulonglong(4294967295u) * 2 << locale.toString(2097152.0, 'f', 1)
                                 << QStringLiteral("(%1%)").arg(locale.toString(25.0, 'f', 1));
    // Both texts empty: the design text stays.
    QTest::newRow("empty texts") << 43 << qulonglong(0) << locale.toString(0.0, 'f', 1) << QStringLiteral("(100%)");
}

void TestAbout::figuresOfADatabase()
{
    QFETCH(int, dataSize);
    QFETCH(qulonglong, textSize);
    QFETCH(QString, size);
    QFETCH(QString, ratio);
    TAboutForm form(nullptr);
    form.ShowFigures({7, 1234, dataSize, textSize, "/srv/lab/"});
    QCOMPARE(form.TestCountLabel->text(), QStringLiteral("7"));
    QCOMPARE(form.StudentCountLabel->text(), QStringLiteral("1234"));
    QCOMPARE(form.DataSizeLabel->text(), size);
    // With textSize 0 there is nothing to divide by, so the label must keep its design text, while
    // the size is still written: 43 / 1024 = 0.04 as 0.0.
    QCOMPARE(form.RatioLabel->text(), ratio);
}

void TestAbout::folderUnderTheFigures()
{
    TAboutForm form(nullptr);
    form.ShowFigures({1, 2, 3, 4, "/srv/Кафедра/"_cp});
    form.show();
    // Visibility and label positions mean something only once the form is on screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.DataFolderLabel->isVisible());
    QCOMPARE(form.FolderLabel->text(), QStringLiteral("Папка базы данных:"));
    QCOMPARE(form.DataFolderLabel->text(), QStringLiteral("/srv/Кафедра/"));
    QVERIFY(form.DataFolderLabel->geometry().top() > form.DataSizeLabel->geometry().bottom());

    // A long folder keeps the box's width: shortened in the middle, whole in its hint.
    const QString deep =
        QStringLiteral("/home/teacher") + QStringLiteral("/Кафедра теории алгоритмов").repeated(8) + QLatin1Char('/');
    TAboutForm other(nullptr);
    other.ShowFigures({1, 2, 3, 4, *FromQString(deep)});
    // U+2026 is the ellipsis that replaces the cut middle. The path has 13 + 8 * 26 + 1 = 222
    // characters, and its end must survive so that the last folder can be read.
    QVERIFY(other.DataFolderLabel->text().contains(QChar(0x2026)));
    QVERIFY(other.DataFolderLabel->text().endsWith(QStringLiteral("алгоритмов/")));
    QCOMPARE(other.DataFolderLabel->toolTip(), deep);
    QVERIFY(other.sizeHint().width() < 500);
}

void TestAbout::closeIsDefaultAndCancel()
{
    TAboutForm form(nullptr);
    QVERIFY(form.CloseButton->isDefault());
    // The key press has to be arranged before exec(), which blocks until the box closes. Escape
    // and Return both end in Rejected, and the same form is run twice, so closing must leave it
    // usable.
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QCOMPARE(form.exec(), int(QDialog::Rejected));
    WhenModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
    QCOMPARE(form.exec(), int(QDialog::Rejected));
    QVERIFY(!form.isVisible());
}

void TestAbout::taskTypeIconsAreTransparentOnWhite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("choice") << QStringLiteral("Ex01Icon") << QSize(13, 11);
    QTest::newRow("urm") << QStringLiteral("Ex02Icon") << QSize(20, 10);
    QTest::newRow("turing") << QStringLiteral("Ex03Icon") << QSize(14, 10);
}

void TestAbout::taskTypeIconsAreTransparentOnWhite()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    TExerciseInfo info;
    info.IconResource = name.toStdString();
    const QImage icon = ExerciseIcon(info).toImage();
    QCOMPARE(icon.size(), size);
    // Both counts are needed: an icon without transparency has no transparent pixels, and one that
    // is wholly masked has no opaque ones.
    int transparent = 0;
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            ++(qAlpha(icon.pixel(x, y)) == 0 ? transparent : opaque);
    QVERIFY(transparent > 0);
    QVERIFY(opaque > 0);
    QCOMPARE(qAlpha(icon.pixel(0, icon.height() - 1)), 0); // white corner
    // An unknown name gives a null icon and does not throw.
    QVERIFY(ResourceIcon("NoSuchIcon").isNull());
}

// Creates the QApplication the widgets need and runs the slots; the moc file is included because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestAbout)
#include "qtest_fAbout.moc"
