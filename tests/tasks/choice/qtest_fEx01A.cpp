// The picture dialog of the multiple-choice task: the slots of the text and
// the options, picture files of every kind through the file dialog's answer,
// the refusals, and what the slider does to the saved block.
#include "base/fDialogs.h"
#include "tasks/choice/fEx01A.h"
#include "tasks/common/fPictures.h"
#include "tests/tasks/pictureFiles.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace nerrik;
using namespace nerrik::testing;

namespace {

// The dialog breaks this message with CR LF, and the refusal test compares the whole string, so
// the break has to match as well as the words.
const QString kTooLarge =
    QStringLiteral("Загружаемое изображение слишком велико. Максимальный\r\nдопустимый размер 310x150 точек");

// Reads one pixel from the middle of the pixmap the label is showing. Stored pictures are drawn
// centred, so this pixel belongs to the picture when the slot has one and to the plain background
// when it is empty.
QColor PreviewCentre(const TEx01AForm& form)
{
    return form.PreviewImage->pixmap().toImage().pixelColor(kPreviewWidth / 2, kPreviewHeight / 2);
}

} // namespace

// Each test works on a fresh dialog that is filled with LoadPictures, driven through its widgets
// and read back with SavePictures. The preview and the Clear button show the state of the slot
// chosen in the combo box, while the saved block shows all slots at once, so most tests check
// both.
class TestEx01AForm : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        form = std::make_unique<TEx01AForm>(nullptr);
        form->show();
        // Qt Test skips the test function when init() fails, so no test runs against a window that
        // never appeared.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup()
    {
        // The form goes before the directory, so no dialog outlives the folder its files were
        // loaded from.
        form.reset();
        dir.reset();
    }

    void layoutAndSlider()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("Управление изображениями"));
        QCOMPARE(form->GroupBox1->title(), QStringLiteral(" Загрузка изображений "));
        QCOMPARE(form->PictureLabel->text(), QStringLiteral("Изображение для:"));
        QCOMPARE(form->PreviewImage->size(), QSize(320, 160));
        QCOMPARE(form->QualityLabel->text(), QStringLiteral("Степень сжатия"));
        QVERIFY(form->QualityTrackBar->toolTip().startsWith(QStringLiteral("Установите перемещением ползунка")));
        QCOMPARE(form->QualityTrackBar->minimum(), 0);
        QCOMPARE(form->QualityTrackBar->maximum(), 20);
        QCOMPARE(form->QualityTrackBar->value(), 8);
        QCOMPARE(form->QualityTrackBar->pageStep(), 5);
        QCOMPARE(form->QualityTrackBar->tickInterval(), 2);
        // The slider runs against the quality: position 0 gives 100, 8 gives 60 and 20 gives 10. A
        // straight line through the first two points would reach 0 at position 20, so the low end
        // is held at 10.
        QCOMPARE(form->Quality(), 60);
        QTest::keyClick(form->QualityTrackBar, Qt::Key_End);
        QCOMPARE(form->Quality(), 10);
        QTest::keyClick(form->QualityTrackBar, Qt::Key_Home);
        QCOMPARE(form->Quality(), 100);
        // geometry() is relative to the parent widget, so for a control placed directly in the
        // group box it can be compared with the box's own rect(), which starts at 0, 0.
        for (QWidget* widget : form->GroupBox1->findChildren<QWidget*>())
            QVERIFY2(form->GroupBox1->rect().contains(widget->geometry()), qPrintable(widget->objectName()));
        QVERIFY(form->rect().contains(form->CancelButton->geometry()));
    }

    void storedPicturesPerSlot()
    {
        // The third argument is the grey level that the preview checks look for. 250 and 10 lie
        // far apart, so a picture shown for the wrong slot cannot pass.
        const Bytes text = PlainJpeg(40, 20, 250), option2 = PlainJpeg(30, 30, 10);
        // Slot 0 is the task text and slot n is option n, so three options make four entries in
        // the combo box. Slots 1 and 3 stay without a picture.
        form->LoadPictures(3, WriteIndexedPictures({{0, text}, {2, option2}}));
        QCOMPARE(form->PictureComboBox->count(), 4);
        QCOMPARE(form->PictureComboBox->itemText(3), QStringLiteral("Текст варианта ответа 3"));

        // The preview: window colour, the frame, the chosen slot's picture centred.
        const QImage preview = form->PreviewImage->pixmap().toImage();
        QCOMPARE(preview.pixelColor(0, 0), QColor(127, 157, 185));
        QCOMPARE(preview.pixelColor(319, 159), QColor(127, 157, 185));
        QCOMPARE(preview.pixelColor(5, 5), form->palette().color(QPalette::Base));
        // JPEG is lossy, so the level is compared with a tolerance of less than 4 instead of
        // exactly.
        QVERIFY(qAbs(PreviewCentre(*form).red() - 250) < 4);
        QVERIFY(form->ClearButton->isEnabled());
        // Slot 1 has no picture: the centre falls back to the background colour and there is
        // nothing to clear.
        form->PictureComboBox->setCurrentIndex(1);
        QCOMPARE(PreviewCentre(*form), form->palette().color(QPalette::Base));
        QVERIFY(!form->ClearButton->isEnabled());
        form->PictureComboBox->setCurrentIndex(2);
        QVERIFY(qAbs(PreviewCentre(*form).red() - 10) < 4);

        // Saving with the slider moved keeps the stored bytes.
        form->QualityTrackBar->setValue(20);
        std::vector<std::uint8_t> block;
        form->SavePictures(block);
        // The whole block is compared byte for byte, which would fail if the stored JPEGs were
        // decoded and encoded again at quality 10.
        QVERIFY(block == WriteIndexedPictures({{0, text}, {2, option2}}));

        // The combo box is still on slot 2, so only that picture goes and the one for the text
        // stays.
        form->ClearButton->click();
        QVERIFY(!form->ClearButton->isEnabled());
        // The vector still holds the previous result. The comparison below passes only if
        // SavePictures replaces the contents and does not append to them.
        form->SavePictures(block);
        QVERIFY(block == WriteIndexedPictures({{0, text}}));
    }

    void filesOfEveryKind_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("format");
        QTest::newRow("bitmap") << "рисунок.bmp" << QByteArray("BMP");
        QTest::newRow("PNG") << "рисунок.png" << QByteArray("PNG");
        QTest::newRow("icon") << "значок.ico" << QByteArray("ICO");
        // The content is a bitmap although the name says JPEG, so the loader has to go by the
        // bytes. Trusting the extension would store a bitmap where a JPEG belongs.
        QTest::newRow("bitmap named .jpg") << "не то.jpg" << QByteArray("BMP");
    }

    void filesOfEveryKind()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, format);
        const QString path = dir->filePath(name);
        QVERIFY(WriteImage(path, 32, 24, format.constData(), QColor(0, 200, 0)));
        form->LoadPictures(2, EmptyPictureBlock());
        form->PictureComboBox->setCurrentIndex(1);
        Load(path);
        QVERIFY(form->ClearButton->isEnabled());
        // The 32 x 24 picture is smaller than the preview but covers its centre, so the sampled
        // pixel is the green fill.
        QVERIFY(qAbs(PreviewCentre(*form).green() - 200) < 4);

        // Converted pictures are encoded at the slider's quality.
        form->QualityTrackBar->setValue(20);
        std::vector<std::uint8_t> block;
        form->SavePictures(block);
        auto pictures = ReadIndexedPictures(block);
        QCOMPARE(pictures.size(), std::size_t(1));
        QCOMPARE(pictures[0].Index, 1);
        // The expected picture is built by hand as 32 * 24 = 768 pixels of three bytes in red,
        // green, blue order.
        TRgbImage green{32, 24, {}};
        for (int i = 0; i < 32 * 24; ++i)
            green.Pixels.insert(green.Pixels.end(), {0, 200, 0});
        // Slider position 20 means quality 10. Byte equality also shows that the pixels reached
        // the encoder unchanged, without a lossy step in between.
        QVERIFY(pictures[0].Jpeg == EncodeJpeg(green, 10));
        form->QualityTrackBar->setValue(0);
        std::vector<std::uint8_t> best;
        form->SavePictures(best);
        // The first save does not freeze the picture: moving the slider to 0, quality 100, still
        // gives a larger JPEG on the second save.
        QVERIFY(best.size() > block.size());
    }

    void jpegFileKeepsItsBytes()
    {
        // 310 x 150 is exactly the limit and has to be accepted; the refusal rows start one pixel
        // beyond it, at 311 and at 151.
        const Bytes jpeg = PlainJpeg(310, 150);
        const QString path = dir->filePath(QStringLiteral("фото.jpeg"));
        QVERIFY(WriteBytes(path, jpeg));
        form->LoadPictures(1, EmptyPictureBlock());
        Load(path);
        form->QualityTrackBar->setValue(20);
        std::vector<std::uint8_t> block;
        form->SavePictures(block);
        // A file that is already a JPEG is stored as it is, so the slider at 20 has no effect on
        // it, unlike the converted kinds above.
        QVERIFY(block == WriteIndexedPictures({{0, jpeg}}));
    }

    // There are two kinds of refusal, told apart by caption and text: a picture over the size
    // limit, and a file that cannot be read as a picture. The third and fourth rows declare huge
    // dimensions and must get the size message, not the reading error.
    void refusedFilesChangeNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        const QString error = QStringLiteral("Ошибка загрузки изображения");
        QTest::newRow("311 x 150 JPEG") << 0 << "Загрузка изображения" << kTooLarge;
        QTest::newRow("310 x 151 bitmap") << 1 << "Загрузка изображения" << kTooLarge;
        QTest::newRow("bitmap declaring 68 megapixels") << 2 << "Загрузка изображения" << kTooLarge;
        QTest::newRow("JPEG declaring 65000 x 65000") << 3 << "Загрузка изображения" << kTooLarge;
        QTest::newRow("text file") << 4 << "Nerrik" << error;
        QTest::newRow("damaged JPEG") << 5 << "Nerrik" << error;
        QTest::newRow("missing file") << 6 << "Nerrik" << error;
    }

    void refusedFilesChangeNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        const QString path = dir->filePath(QStringLiteral("файл"));
        const Bytes jpeg = PlainJpeg(64, 64);
        // Kind 6 has no case here: the file is never written, and that makes it the missing one.
        switch (kind) {
        case 0:
            QVERIFY(WriteBytes(path, PlainJpeg(311, 150)));
            break;
        case 1:
            QVERIFY(WriteImage(path, 310, 151, "BMP"));
            break;
        case 2:
            // 17000 * 4000 is 68 million pixels.
            QVERIFY(WriteBytes(path, HugeBitmap(17000, 4000)));
            break;
        case 3:
            QVERIFY(WriteBytes(path, WithDeclaredSize(jpeg, 65000, 65000)));
            break;
        case 4:
            QVERIFY(WriteBytes(path, QByteArray("Это не картинка")));
            break;
        case 5:
            // Keeps the first half of a valid JPEG, so the file begins like a picture but its data
            // breaks off.
            QVERIFY(WriteBytes(path, Bytes(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2))));
            break;
        }

        // The slot is filled beforehand with a picture of level 30, so that a refused file which
        // cleared or replaced it would show.
        const Bytes stored = PlainJpeg(20, 20, 30);
        const auto block = WriteIndexedPictures({{0, stored}});
        form->LoadPictures(1, block);
        // The answers are used in the order they are queued, first for the file dialog and then
        // for the message box. They must be in place before the click, because the click runs both
        // dialogs before it returns. asked() keeps the same order, so the refusal is entry 1.
        Dialogs::Script script;
        script.openFile(path).message(Dialogs::Button::Ok);
        form->LoadButton->click();
        QCOMPARE(script.asked().size(), std::size_t(2));
        QCOMPARE(script.asked()[1].caption, caption);
        QCOMPARE(script.asked()[1].text, message);
        QCOMPARE(script.asked()[1].icon, Dialogs::Icon::Error);

        QVERIFY(form->ClearButton->isEnabled());
        QVERIFY(qAbs(PreviewCentre(*form).red() - 30) < 4);
        std::vector<std::uint8_t> saved;
        form->SavePictures(saved);
        QVERIFY(saved == block);
    }

    void damagedStoredPicturesAreDropped()
    {
        // Slot 1 holds three bytes that only begin like a JPEG, while slot 2 holds a good picture.
        // Both end up empty: pictures after a damaged one are dropped with it, and only slot 0
        // survives to the saved block.
        const auto block = WriteIndexedPictures({{0, PlainJpeg(8, 8)}, {1, {0xFF, 0xD8, 0xFF}}, {2, PlainJpeg(8, 8)}});
        form->LoadPictures(2, block);
        QVERIFY(form->ClearButton->isEnabled());
        for (int slot : {1, 2}) {
            form->PictureComboBox->setCurrentIndex(slot);
            QVERIFY(!form->ClearButton->isEnabled());
        }
        std::vector<std::uint8_t> saved;
        form->SavePictures(saved);
        QCOMPARE(ReadIndexedPictures(saved).size(), std::size_t(1));
    }

private:
    // Loads a file that is expected to be accepted. One answer is queued and one question must
    // have been asked, so a refusal, which brings up a message box as well, fails here. A failed
    // check returns from this helper only, and the calling test goes on.
    void Load(const QString& path)
    {
        Dialogs::Script script;
        script.openFile(path);
        form->LoadButton->click();
        QCOMPARE(script.asked().size(), std::size_t(1));
        QCOMPARE(script.asked()[0].caption, QStringLiteral("Загрузка изображения"));
        QVERIFY(script.asked()[0].text.startsWith(QStringLiteral("Все изображения (*.jpg *.jpeg *.bmp *.ico")));
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TEx01AForm> form;
};

QTEST_MAIN(TestEx01AForm)
#include "qtest_fEx01A.moc"
