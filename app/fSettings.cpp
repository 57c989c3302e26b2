/*
 * Shows the database's settings as check boxes in three groups and writes them back on request.
 * The constructor copies the current settings into the boxes and then links the variant options,
 * so that combining tasks and the two options about variants can't be on together. Until
 * SaveButtonClick runs, changes exist only in the boxes, and cancelling drops them. Saving hands
 * all values to the database in one call and then writes the settings file, with the data files
 * added if the user agrees to that after changing compression.
 */
#include "app/fSettings.h"

#include "base/fDialogs.h"
#include "base/fGuard.h"
#include "storage/uDataBase.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace nerrik {

namespace {

// Adds a check box to the end of the group's layout, so the order of calls is the order on screen.
// Box must already have a layout, as OptionBox gives it; otherwise Box->layout() is null and
// addWidget is called through it.
QCheckBox* Option(QGroupBox* Box, const char* Name, const QString& Caption, const QString& Hint, bool Checked)
{
    auto* check = new QCheckBox(Caption, Box);
    check->setObjectName(QString::fromLatin1(Name));
    check->setToolTip(Hint);
    check->setChecked(Checked);
    Box->layout()->addWidget(check);
    return check;
}

// Makes an empty group with the vertical layout that Option needs. A layout constructed on the box
// is installed in it and owned by it, so nothing here has to be freed.
QGroupBox* OptionBox(QWidget* Parent, const char* Name, const QString& Caption)
{
    auto* box = new QGroupBox(Caption, Parent);
    box->setObjectName(QString::fromLatin1(Name));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 6, 10, 8);
    layout->setSpacing(4);
    return box;
}

} // namespace

// Fills the boxes from the settings before connecting any signal, so setting the initial states
// triggers none of the handlers below. The database is kept by reference and must outlive the
// dialog.
TSettingsForm::TSettingsForm(QWidget* Owner, TDataBase& DataBase)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FDataBase(DataBase)
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Настройка параметров"));
    const TDBSettings& settings = DataBase.Settings;

    DataBaseGroupBox = OptionBox(this, "DataBaseGroupBox", QStringLiteral(" База данных "));
    CompressionCheckBox =
        Option(DataBaseGroupBox, "CompressionCheckBox", QStringLiteral("Сжатие файлов базы данных"),
               QStringLiteral("Сжатие файлов базы данных позволяет уменьшить ее размер и способствует ее защите от "
                              "несанкционированного изменения. Включение этой опции замедлит операцию сохранения "
                              "базы данных"),
               settings.Compression);
    CheckSumCheckBox =
        Option(DataBaseGroupBox, "CheckSumCheckBox", QStringLiteral("Проверка контрольной суммы"),
               QStringLiteral("Проверка контрольной суммы увеличивает надежность хранения файлов базы данных и "
                              "препятствует несанкционированному их изменению. Если вы хотите вручную "
                              "отредактировать файлы базы данных, снимите этот флажок"),
               settings.CheckSum);

    SecurityGroupBox = OptionBox(this, "SecurityGroupBox", QStringLiteral(" Безопасность "));
    ViewWithoutPasswordCheckBox = Option(
        SecurityGroupBox, "ViewWithoutPasswordCheckBox",
        QStringLiteral("Просмотр детализированных результатов без пароля"),
        QStringLiteral("Разрешение просмотра детализированных результатов тестирования без ввода пароля доступа"),
        settings.ViewWithoutPassword);
    HideVariantCheckBox = Option(SecurityGroupBox, "HideVariantCheckBox",
                                 QStringLiteral("Скрытие номера варианта в результатах тестирования"),
                                 QStringLiteral("Скрытие номера варианта проходимого теста в окне тестирования и в "
                                                "детализированных результатах"),
                                 settings.HideVariant);

    TestingGroupBox = OptionBox(this, "TestingGroupBox", QStringLiteral(" Тестирование "));
    AutoSelectVariantCheckBox =
        Option(TestingGroupBox, "AutoSelectVariantCheckBox", QStringLiteral("Автовыбор варианта теста"),
               QStringLiteral("Запрещение выбора варианта теста (при включенной опции "
                              "программа сама выбирает вариант случайным образом)"),
               settings.AutoSelectVariant);
    ExcludeVariantsCheckBox =
        Option(TestingGroupBox, "ExcludeVariantsCheckBox", QStringLiteral("Исключение вариантов теста"),
               QStringLiteral("Автоматическое исключение варианта теста из списка доступных "
                              "после каждой попытки его прохождения (законченной или "
                              "прерванной)"),
               settings.ExcludeVariants);
    CombineTasksCheckBox =
        Option(TestingGroupBox, "CombineTasksCheckBox", QStringLiteral("Комбинация заданий теста"),
               QStringLiteral("Сбор заданий теста из всех имеющихся его вариантов (при включении этой опции понятие "
                              "варианта отсутствует при проведении тестирования, так как задачи берутся произвольно из "
                              "всех доступных вариантов теста)"),
               settings.CombineTasks);

    // Combining tasks leaves no variant to choose or to exclude.
    for (QCheckBox* variantOption : {AutoSelectVariantCheckBox, ExcludeVariantsCheckBox})
        Connect(variantOption, &QCheckBox::toggled, this, [this](bool Checked) {
            // Reacts only to switching on. When CombineTasksCheckBox clears these two boxes, their
            // toggled(false) signals arrive here and do nothing, so the handlers can't call each
            // other in circles.
            if (Checked)
                CombineTasksCheckBox->setChecked(false);
        });
    // The opposite direction. With both variant options on, ticking this box clears both;
    // unticking it later doesn't bring them back, so the user has to choose them again. The two
    // variant options don't exclude each other.
    Connect(CombineTasksCheckBox, &QCheckBox::toggled, this, [this](bool Checked) {
        if (Checked) {
            AutoSelectVariantCheckBox->setChecked(false);
            ExcludeVariantsCheckBox->setChecked(false);
        }
    });

    SaveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    // Makes Enter save the settings, while Escape rejects the dialog like the cancel button.
    SaveButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    Connect(SaveButton, &QPushButton::clicked, this, &TSettingsForm::SaveButtonClick);
    Connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(DataBaseGroupBox);
    layout->addWidget(SecurityGroupBox);
    layout->addWidget(TestingGroupBox);
    layout->addLayout(buttons);
    // Keeps the window at the size the layout computes, so it fits the captions and can't be
    // resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Collects in a bit mask which files to write, passes the options to the database and saves. The
// dialog closes only after Save has returned, so an exception on the way leaves it open with the
// boxes as they were.
void TSettingsForm::SaveButtonClick()
{
    // The settings are written in any case. With compression unchanged the mask stays at
    // SaveSettings; with it changed and the question answered Yes, the students and tests are
    // added, and all three parts are saved.
    int parts = SaveSettings;
    // The box is compared with the setting still in force, so this must come before SetOptions
    // receives the new value. The question is asked only when the two differ, because && stops at
    // the first false operand. Answering No still stores the new option and merely leaves the data
    // files alone for now.
    if (CompressionCheckBox->isChecked() != FDataBase.Settings.Compression &&
        Dialogs::Message(this, QStringLiteral("Сохранение БД"),
                         QStringLiteral("Была изменена опция использования сжатия файлов базы данных. Сохранить\r\n"
                                        "файлы базы данных сейчас? При выборе \"Нет\", изменение этой опции "
                                        "вступит\r\nв силу только при следующем сохранении базы данных"),
                         Dialogs::Icon::Question, Dialogs::Buttons::YesNo) == Dialogs::Button::Yes)
        parts |= SaveStudents | SaveTests;
    // All seven arguments are bools, so the compiler can't notice two that are swapped. Their
    // order isn't that of the boxes on screen: combining, excluding and automatic choice come
    // before hiding the variant and viewing without a password.
    FDataBase.SetOptions(CompressionCheckBox->isChecked(), CheckSumCheckBox->isChecked(),
                         CombineTasksCheckBox->isChecked(), ExcludeVariantsCheckBox->isChecked(),
                         AutoSelectVariantCheckBox->isChecked(), HideVariantCheckBox->isChecked(),
                         ViewWithoutPasswordCheckBox->isChecked());
    // Must follow SetOptions, so that the files are written with the new options in force.
    FDataBase.Save(parts);
    accept();
}

} // namespace nerrik
