#pragma once

// What the main window's tests share: databases built in a scratch folder
// that stands for the program's folder, and choosing from a list as a user
// does, with the keyboard.

#include "base/qtText.h"
#include "base/uModules.h"
#include "base/uText.h"
#include "storage/uDataBase.h"
#include "tasks/choice/uEx01Data.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace nerrik::testing {

/// A multiple-choice task whose right answer is the first of two options.
inline TDBExercise ChoiceTask()
{
    TEx01Data data;
    data.Text = "2 + 2 = ?";
    data.Options = {"4", "5"};
    TDBExercise task;
    task.TypeId = 1;
    task.Data = WriteEx01Data(data);
    return task;
}

/// A test of `variants` variants of `tasks` tasks each.
inline TUID AddTest(TDataBase& db, const std::string& name, int variants, int tasks)
{
    const TUID test = db.AddTest(name);
    db.SetTestInfo("Описание: "_cp + name, 600, test);
    for (int v = 0; v < variants; ++v)
        for (int t = 0; t < tasks; ++t)
            db.SetExercise(v, t, ChoiceTask(), test);
    return test;
}

/// A scratch program folder and the database in it.
class TProgramFolder {
public:
    TProgramFolder() { ProgramDir = *FromQString(FDir.path() + QLatin1Char('/')); }

    QString Path(const QString& name = QString()) const { return FDir.filePath(name); }

    /// Writes the three files of a database that `fill` builds.
    void Write(const std::function<void(TDataBase&)>& fill) const
    {
        TDataBase db(ProgramDir);
        fill(db);
        db.Save(SaveSettings | SaveStudents | SaveTests);
    }

    /// The database as the files hold it now.
    std::unique_ptr<TDataBase> Read() const
    {
        auto db = std::make_unique<TDataBase>(ProgramDir);
        db->Load();
        return db;
    }

    QByteArray Bytes(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QTemporaryDir FDir;
};

/// Moves a list to an item with the arrow keys, each step a choice as a user
/// makes it; false when the list cannot be used or has no such item.
inline bool Choose(QComboBox* list, int index)
{
    if (!list->isEnabled() || index < 0 || index >= list->count())
        return false;
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
    return true;
}

inline QStringList Items(const QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

} // namespace nerrik::testing
