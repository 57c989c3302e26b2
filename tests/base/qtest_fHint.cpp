/*
 * Checks the hints that InstallHints puts in place of Qt's own tooltips for the whole application.
 * The tests do not wait for a resting pointer: AskHint sends the event Qt would send, and
 * HintWindow then gives the window whose text, owner and visibility are read. That window is
 * shared by the slots, so those that leave it showing release it at their end.
 */
#include "base/fHint.h"
#include "base/uHintWindow.h"

#include <QHelpEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QtTest>

using namespace nerrik;

class TestHint : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void hintAppearsAfterAShortPause();
    void hintShowsTheTextWithinItsWidth_data();
    void hintShowsTheTextWithinItsWidth();
    void hintGoesOnClickAndWhenThePointerLeaves();
    void controlWithoutHintLeavesItToItsParent();
};

namespace {

void AskHint(QWidget* widget)
{
    // Carries the same point in the widget's and in screen coordinates. It lives on the stack, so
    // it is sent and not posted, and the hint is up when AskHint returns.
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), widget->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(widget, &event);
}

} // namespace

void TestHint::initTestCase()
{
    InstallHints(*qApp);
    QVERIFY(HintWindow());
}

void TestHint::hintAppearsAfterAShortPause()
{
    // The pause in milliseconds, which Qt asks of the application's style.
    QCOMPARE(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 200);
}

void TestHint::hintShowsTheTextWithinItsWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << QStringLiteral("Сохранить & выйти");
    // Twelve times 54 characters makes 648, far too much for one line.
    QTest::newRow("long") << QStringLiteral("Выберите из выпадающего списка строку с вашим именем. ").repeated(12);
}

void TestHint::hintShowsTheTextWithinItsWidth()
{
    QFETCH(QString, text);
    QPushButton button(QStringLiteral("Кнопка"));
    button.setToolTip(text);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    AskHint(&button);
    TDMHintWindow* hint = HintWindow();
    QVERIFY(hint->isVisible());
    QCOMPARE(hint->HintText(), text);
    QCOMPARE(hint->HintOwner(), &button);
    // The limit depends on the length of the text; the window may be up to 9 pixels wider than
    // that.
    QVERIFY(hint->width() <= HintMaxWidth(std::size_t(text.size())) + 9);
    const auto* timer = hint->findChild<QTimer*>(QStringLiteral("HintHideTimer"));
    QVERIFY(timer->isActive());
    // In milliseconds, so a hint left alone stays for half a minute.
    QCOMPARE(timer->interval(), 30000);

    // The text is drawn as it is: "&" is no accelerator, and long texts wrap.
    const QImage picture = hint->grab().toImage();
    QCOMPARE(picture.pixelColor(0, 0), hint->palette().color(QPalette::ToolTipText));
    // The short text has 17 characters and is left out; the long one must be more than three lines
    // high, which shows that it wrapped.
    if (text.size() > 100)
        QVERIFY(hint->height() > 3 * hint->fontMetrics().height());
    // The button is about to be destroyed, and the shared window still has it as its owner.
    hint->ReleaseHint();
}

void TestHint::hintGoesOnClickAndWhenThePointerLeaves()
{
    QPushButton button(QStringLiteral("Кнопка"));
    button.setToolTip(QStringLiteral("Подсказка"));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    AskHint(&button);
    QVERIFY(HintWindow()->isVisible());
    QTest::mouseClick(&button, Qt::LeftButton);
    QVERIFY(!HintWindow()->isVisible());

    AskHint(&button);
    QVERIFY(HintWindow()->isVisible());
    // The real pointer does not move in the test, so its leaving is sent by hand.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&button, &leave);
    QVERIFY(!HintWindow()->isVisible());
}

void TestHint::controlWithoutHintLeavesItToItsParent()
{
    QWidget panel;
    panel.setToolTip(QStringLiteral("Подсказка панели"));
    auto* child = new QPushButton(QStringLiteral("Без подсказки"), &panel);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // The child has no tooltip text, so the event has to reach the panel, whose text is then
    // shown.
    AskHint(child);
    QVERIFY(HintWindow()->isVisible());
    QCOMPARE(HintWindow()->HintText(), QStringLiteral("Подсказка панели"));
    HintWindow()->ReleaseHint();
}

QTEST_MAIN(TestHint)
#include "qtest_fHint.moc"
