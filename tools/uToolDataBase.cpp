/*
 * Wraps the loading of a database for the command-line tools, turning exceptions and failed
 * lookups into printed errors.
 */
#include "tools/uToolDataBase.h"

#include "base/uText.h"
#include "storage/uDataBase.h"

#include <iostream>

namespace nerrik::tool {

int Fail(const std::string& message)
{
    std::cerr << "error: " << message << '\n';
    return kFileError;
}

bool LoadDataBase(TDataBase& db)
{
    try {
        db.Load();
    } catch (const std::exception& e) {
        Fail(Cp1251ToUtf8(e.what()));
        return false;
    }
    return true;
}

const TDBTest* LoadTest(TDataBase& db, const std::string& name)
{
    // Stored names are compared in Windows-1251, so the typed one is converted first, before any
    // loading.
    const auto testName = Utf8ToCp1251(name);
    if (!testName) {
        Fail("the test name holds a character outside Windows-1251");
        return nullptr;
    }
    if (!LoadDataBase(db))
        return nullptr;
    for (const auto& test : db.Tests())
        if (test.Name == *testName)
            return &test;
    Fail("no test named " + name);
    return nullptr;
}

} // namespace nerrik::tool
