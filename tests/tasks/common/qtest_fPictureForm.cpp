// The single-picture dialogs of the program tasks, TEx02AForm and TEx03AForm.
#include "base/fDialogs.h"
#include "tasks/common/fPictureForm.h"
#include "tasks/common/fPictures.h"
#include "tests/tasks/pictureFiles.h"
#include "turing/fEx03A.h"
#include "urm/fEx02A.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace nerrik;
using namespace nerrik::testing;

// Qt Test runs each private slot as a test, and the slot with the _data suffix supplies the rows
// for its namesake.
class TestPictureForm : public QObject {
    Q_OBJECT

private slots:
    void bothProgramTasksShowTheSameDialog_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("URM") << 2;
        QTest::newRow("Turing machine") << 3;
    }

    void bothProgramTasksShowTheSameDialog()
    {
        QFETCH(int, type);
        // Held by the common base, so the checks below reach both forms through the same members.
        std::unique_ptr<TSinglePictureForm> form;
        if (type == 2)
            form = std::make_unique<TEx02AForm>(nullptr);
        else
            form = std::make_unique<TEx03AForm>(nullptr);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QCOMPARE(form->windowTitle(), QStringLiteral("Управление изображением"));
        QCOMPARE(form->GroupBox1->title(), QStringLiteral(" Загрузка изображения "));
        QCOMPARE(form->size(), QSize(354, 263));
        QCOMPARE(form->PreviewImage->size(), QSize(320, 160));
        QCOMPARE(form->QualityTrackBar->value(), 8);
        QVERIFY(!form->ClearButton->isEnabled());
        for (QWidget* widget : form->GroupBox1->findChildren<QWidget*>())
            QVERIFY2(form->GroupBox1->rect().contains(widget->geometry()), qPrintable(widget->objectName()));

        // A form that was given no picture still writes a valid block, the empty one.
        std::vector<std::uint8_t> block;
        form->SavePicture(block);
        QVERIFY(block == EmptyPictureBlock());
    }

    void onePictureLoadedClearedAndSaved()
    {
        TEx02AForm form(nullptr);
        const Bytes stored = PlainJpeg(50, 40);
        form.LoadPicture(WriteSinglePicture(stored));
        QVERIFY(form.ClearButton->isEnabled());
        // Position 0 means quality 100, while the stored JPEG was made at 90. Equal bytes below
        // show that a stored picture is not encoded again.
        form.QualityTrackBar->setValue(0);
        std::vector<std::uint8_t> block;
        form.SavePicture(block);
        QVERIFY(block == WriteSinglePicture(stored));

        // A bitmap is converted at the slider's quality: position 18 and above give 10.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("схема.bmp"));
        QVERIFY(WriteImage(path, 310, 150, "BMP", QColor(10, 20, 30)));
        Dialogs::Script script;
        // The file dialog's answer has to be set up before the click that asks for it.
        script.openFile(path);
        form.LoadButton->click();
        // Moved after loading and still effective, so the bitmap is encoded when it is saved, not
        // when it is loaded.
        form.QualityTrackBar->setValue(18);
        form.SavePicture(block);
        // The expected picture is built by hand, as red, green and blue per pixel; a BMP file is
        // lossless, so the encoded bytes can be compared exactly.
        TRgbImage image{310, 150, {}};
        for (int i = 0; i < 310 * 150; ++i)
            image.Pixels.insert(image.Pixels.end(), {10, 20, 30});
        QVERIFY(block == WriteSinglePicture(EncodeJpeg(image, 10)));

        form.ClearButton->click();
        QVERIFY(!form.ClearButton->isEnabled());
        form.SavePicture(block);
        QVERIFY(block == EmptyPictureBlock());
    }

    void damagedStoredPictureIsLeftOut()
    {
        TEx03AForm form(nullptr);
        const Bytes jpeg = PlainJpeg(50, 40);
        // The block around the shortened JPEG is well formed, with a matching size, so the damage
        // shows up in the decoding.
        form.LoadPicture(WriteSinglePicture(Bytes(jpeg.begin(), jpeg.end() - 40)));
        QVERIFY(!form.ClearButton->isEnabled());
        std::vector<std::uint8_t> block;
        form.SavePicture(block);
        QVERIFY(block == EmptyPictureBlock());
        // Here the block itself is damaged: it declares 12 bytes and one picture but ends after 8,
        // before the picture's size.
        form.LoadPicture({12, 0, 0, 0, 1, 0, 0, 0});
        QVERIFY(!form.ClearButton->isEnabled());
    }
};

QTEST_MAIN(TestPictureForm)
#include "qtest_fPictureForm.moc"
