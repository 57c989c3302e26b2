/*
 * Checks how the program picks its data folder, finds its resources and reads its start arguments.
 * ChooseDataFolder learns about the machine only from its inputs and a probe, so the tables run it
 * on a machine described in memory, and the last test repeats the main cases on disk in a
 * temporary folder. Choosing makes nothing: the result holds a folder, a flag that it has yet to
 * be made, or an error text. MakeDataFolder then acts on that result.
 */
#include "base/uDataFolder.h"
#include "base/uText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

using namespace nerrik;

namespace {

// A machine described by a table: paths without the trailing slash.
class TTableProbe final : public TFolderProbe {
public:
    // The defaults describe a writable folder without a database, so {} in the table is one.
    // {true, false, true} is a read-only folder with a database, and {false, true, false} a file.
    struct Entry {
        bool Folder = true;
        bool Writable = true;
        bool DataBase = false;
    };
    // A path that is not listed does not exist, and parents are not implied: /srv/lab is there,
    // /srv is not.
    std::map<std::string, Entry> Entries;

    bool Exists(const std::string& path) const override { return Find(path) != nullptr; }
    bool IsFolder(const std::string& path) const override { return Find(path) && Find(path)->Folder; }
    bool Writable(const std::string& folder) const override { return Find(folder) && Find(folder)->Writable; }
    bool HasDataBase(const std::string& folder) const override { return Find(folder) && Find(folder)->DataBase; }

private:
    // Taken by value because the trailing slash is cut from it, so "/srv/lab/" finds "/srv/lab",
    // while "/" alone stays whole. The pointer leads into the map and holds as long as its entry
    // does.
    const Entry* Find(std::string path) const
    {
        if (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const auto it = Entries.find(path);
        return it == Entries.end() ? nullptr : &it->second;
    }
};

// Messages are in code page 1251, whereas the expected pieces are UTF-8 literals; without this
// step the Cyrillic would not match.
std::string Utf8(const std::string& cp)
{
    return Cp1251ToUtf8(cp);
}

} // namespace

TEST(DataFolder, Choice)
{
    // A portable copy in /opt/portable (help beside it), an installed program in /usr/bin.
    const std::map<std::string, TTableProbe::Entry> machine = {
        {"/opt/portable", {}},
        {"/opt/portable/help", {}},
        {"/opt/withdb", {true, false, true}},
        {"/opt/withdb/help", {}},
        {"/opt/readonly", {true, false, false}},
        {"/opt/readonly/help", {}},
        {"/usr/bin", {}},
        {"/usr/share/nerrik/help", {}},
        {"/usr/local/bin", {true, true, true}},
        {"/srv/lab", {}},
        {"/srv/file", {false, true, false}},
        {"/srv/locked", {true, false, false}},
        {"/home/t/work/db", {}},
        {"/home/t/.local/share", {}},
        {"/xdg/nerrik", {}},
        {"/xdgfile/nerrik", {false, true, false}},
    };
    const struct {
        const char* name;
        // In order: the --data option, NERRIK_DATA, XDG_DATA_HOME, HOME, the program's folder and
        // the current folder. {} is an unset value; an empty string is a value that was set, yet
        // it must count as unset for the variable.
        TFolderInputs inputs;
        // Ends in a slash, or is empty when an error is expected.
        std::string dir;
        bool create;
        std::string error; // a piece of the message
    } cases[] = {
        {"option wins over everything",
         {"/srv/lab", "/srv/locked", "/xdg", "/home/t", "/opt/withdb/", "/"},
         "/srv/lab/",
         false,
         ""},
        {"option read against the current folder",
         {"db", {}, {}, "/home/t", "/usr/bin/", "/home/t/work"},
         "/home/t/work/db/",
         false,
         ""},
        {"option missing",
         {"/srv/none", {}, {}, "/home/t", "/opt/portable/", "/"},
         "",
         false,
         "ключом --data, не существует:\r\n/srv/none"},
        {"option a file",
         {"/srv/file", {}, {}, "/home/t", "/opt/portable/", "/"},
         "",
         false,
         "ключом --data, не папка, а файл"},
        {"option read-only",
         {"/srv/locked/", {}, {}, "/home/t", "/opt/portable/", "/"},
         "",
         false,
         "ключом --data, закрыта для записи"},
        {"variable", {{}, "/srv/lab", "/xdg", "/home/t", "/opt/withdb/", "/"}, "/srv/lab/", false, ""},
        {"variable missing",
         {{}, "/srv/none", {}, "/home/t", "/opt/portable/", "/"},
         "",
         false,
         "переменной NERRIK_DATA, не существует"},
        {"empty variable is unset", {{}, "", {}, "/home/t", "/opt/portable/", "/"}, "/opt/portable/", false, ""},
        {"portable with a database", {{}, {}, "/xdg", "/home/t", "/opt/withdb/", "/"}, "/opt/withdb/", false, ""},
        {"portable without a database",
         {{}, {}, "/xdg", "/home/t", "/opt/portable/", "/"},
         "/opt/portable/",
         false,
         ""},
        {"read-only portable without a database",
         {{}, {}, "/xdg", "/home/t", "/opt/readonly/", "/"},
         "/xdg/nerrik/",
         false,
         ""},
        {"installed, writable folder: not beside",
         {{}, {}, "/xdg", "/home/t", "/usr/bin/", "/"},
         "/xdg/nerrik/",
         false,
         ""},
        {"installed with a database beside",
         {{}, {}, "/xdg", "/home/t", "/usr/local/bin/", "/"},
         "/usr/local/bin/",
         false,
         ""},
        {"XDG unset: under HOME, to be made",
         {{}, {}, {}, "/home/t", "/usr/bin/", "/"},
         "/home/t/.local/share/nerrik/",
         true,
         ""},
        {"XDG relative counts as unset",
         {{}, {}, "rel", "/home/t", "/usr/bin/", "/"},
         "/home/t/.local/share/nerrik/",
         true,
         ""},
        {"XDG folder to be made", {{}, {}, "/new", "/home/t", "/usr/bin/", "/"}, "/new/nerrik/", true, ""},
        {"XDG nerrik is a file", {{}, {}, "/xdgfile", "/home/t", "/usr/bin/", "/"}, "", false, "не папка, а файл"},
        {"neither XDG nor HOME", {{}, {}, {}, {}, "/usr/bin/", "/"}, "", false, "XDG_DATA_HOME и HOME"},
    };
    TTableProbe probe;
    probe.Entries = machine;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The option comes first, then the variable; a bad one is an error and not a reason to try
        // the next source. After them the program's folder is taken if it has a database, even a
        // read-only one, or if it is writable and has help beside it. Otherwise the choice is
        // nerrik under XDG_DATA_HOME, or under .local/share in HOME.
        const TDataFolder folder = ChooseDataFolder(c.inputs, probe);
        EXPECT_EQ(folder.Dir, c.dir);
        // True only for a folder that is not there yet: /xdg/nerrik is in the table and gives
        // false, /new/nerrik is not and gives true.
        EXPECT_EQ(folder.Create, c.create);
        if (c.error.empty())
            EXPECT_EQ(folder.Error, "");
        else
            EXPECT_NE(Utf8(folder.Error).find(c.error), std::string::npos) << Utf8(folder.Error);
    }
}

TEST(DataFolder, ResourceFolder)
{
    TTableProbe probe;
    probe.Entries = {{"/opt/portable/help", {}}};
    // Help lies beside the program, so its own folder holds the resources.
    EXPECT_EQ(ChooseResourceFolder("/opt/portable/", probe), "/opt/portable/");
    // Without help beside it the last folder gives way to share/nerrik: /usr/bin/ leads to
    // /usr/share/nerrik/. The probe does not list that folder, so the answer does not depend on
    // its being there.
    EXPECT_EQ(ChooseResourceFolder("/usr/bin/", probe), "/usr/share/nerrik/");
    // A program folder given without the trailing slash works too, and the result still has one.
    EXPECT_EQ(ChooseResourceFolder("/tmp/prefix/bin", probe), "/tmp/prefix/share/nerrik/");
}

TEST(DataFolder, Arguments)
{
    // Data stays unset both when the option is absent and when it comes without a folder;
    // withoutFolder tells the two apart. Other arguments keep their order in rest, and --database
    // is one of them: a common beginning does not make it --data.
    const struct {
        std::vector<std::string> arguments;
        std::optional<std::string> data;
        bool withoutFolder;
        std::vector<std::string> rest;
    } cases[] = {
        {{}, {}, false, {}},
        {{"/mnr"}, {}, false, {"/mnr"}},
        {{"--data", "/srv/lab"}, "/srv/lab", false, {}},
        {{"--data=/srv/lab", "/mt"}, "/srv/lab", false, {"/mt"}},
        {{"/mt", "--data", "x y"}, "x y", false, {"/mt"}},
        {{"--data"}, {}, true, {}},
        {{"--data="}, {}, true, {}},
        {{"--database"}, {}, false, {"--database"}},
    };
    for (const auto& c : cases) {
        const TStartArguments parsed = ParseStartArguments(c.arguments);
        EXPECT_EQ(parsed.Data, c.data);
        EXPECT_EQ(parsed.DataWithoutFolder, c.withoutFolder);
        EXPECT_EQ(parsed.Rest, c.rest);
    }
}

TEST(DataFolder, OnDisk)
{
    namespace fs = std::filesystem;
    // mkdtemp writes the name it made over the X's, so this must be an array that can be changed;
    // root is read from it afterwards.
    char pattern[] = "/tmp/nerrik-folder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "portable" / "help");
    fs::create_directories(root / "prefix" / "bin");
    std::ofstream(root / "file") << "x";
    // The temporary stream closes at the end of the statement, so the file is on disk at once. Its
    // one byte is enough for HasDataBase to report a database.
    std::ofstream(root / "portable" / "Tests.dat") << "x";

    const TDiskProbe disk;
    EXPECT_TRUE(disk.HasDataBase((root / "portable").string() + "/"));
    EXPECT_FALSE(disk.HasDataBase((root / "prefix" / "bin").string() + "/"));

    // The user's folder is made on first use, with its missing parents.
    const std::string xdg = (root / "xdg" / "deep").string();
    // The bin folder has neither help nor a database, so the choice falls to XDG_DATA_HOME, of
    // which not even the parent exists yet.
    TDataFolder folder = ChooseDataFolder({{}, {}, xdg, {}, (root / "prefix" / "bin").string(), "/"}, disk);
    ASSERT_EQ(folder.Error, "");
    EXPECT_EQ(folder.Dir, xdg + "/nerrik/");
    EXPECT_TRUE(folder.Create);
    EXPECT_FALSE(fs::exists(folder.Dir));
    ASSERT_TRUE(MakeDataFolder(folder));
    EXPECT_TRUE(fs::is_directory(folder.Dir));
    // Full rights for the owner and none for group or others.
    EXPECT_EQ(fs::status(folder.Dir).permissions(), fs::perms::owner_all);
    // The same inputs as before, but the folder is there now, so nothing is left to make.
    EXPECT_EQ(ChooseDataFolder({{}, {}, xdg, {}, (root / "prefix" / "bin").string(), "/"}, disk).Create, false);

    // A folder that cannot be made, below a file: the message names it, nothing appears.
    folder = ChooseDataFolder({{}, {}, (root / "file").string(), {}, (root / "prefix" / "bin").string(), "/"}, disk);
    // The choice sees only that nerrik below the file does not exist and marks it to be made. The
    // failure comes out in MakeDataFolder, which returns false and puts the message into the same
    // object.
    EXPECT_TRUE(folder.Create);
    EXPECT_FALSE(MakeDataFolder(folder));
    EXPECT_NE(Utf8(folder.Error).find("Не удалось создать папку данных"), std::string::npos);

    // The option's bad cases leave the disk as it was.
    const auto before = std::distance(fs::recursive_directory_iterator(root), fs::recursive_directory_iterator());
    // One path is missing and one is a file. The program's folder has help and a database and
    // would do, yet a bad option must give an error instead of falling back to it.
    for (const fs::path& bad : {root / "none", root / "file"})
        EXPECT_NE(ChooseDataFolder({bad.string(), {}, xdg, {}, (root / "portable").string(), "/"}, disk).Error, "");
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root), fs::recursive_directory_iterator()), before);
    fs::remove_all(root);
}
