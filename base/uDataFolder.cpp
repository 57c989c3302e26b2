/*
 * Works out which folder holds the database and which holds the documents, from the command line,
 * environment values and questions put to a TFolderProbe. Candidate paths go through FolderPath,
 * so later checks and comparisons see one absolute form. ChooseDataFolder decides without changing
 * the disk; MakeDataFolder then creates the folder if the decision asks for it. Problems with a
 * folder come back as text in Error, so a caller looks there before using Dir.
 */
#include "base/uDataFolder.h"

#include "base/uText.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace nerrik {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDataOption = "--data";

// An absolute, lexically normal folder with one trailing slash.
std::string FolderPath(const std::string& path, const std::string& base)
{
    fs::path folder(path);
    if (folder.is_relative())
        folder = fs::path(base) / folder;
    // Dots are resolved in the text alone, without asking the disk: "../db" against "/home/u/"
    // becomes "/home/db", then "/home/db/".
    std::string text = folder.lexically_normal().string();
    if (text.empty() || text.back() != '/')
        text += '/';
    return text;
}

// The root "/" is kept, since cutting it would leave an empty path. Existence checks need the
// slash gone: "/a/file/" does not resolve when file is a regular file, so the "not a folder"
// message would not be reached.
std::string WithoutSlash(const std::string& folder)
{
    return folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
}

// The folder in a message; a name the code page cannot hold is shown in the file system's bytes.
std::string Shown(const std::string& folder)
{
    const std::string path = WithoutSlash(folder);
    return Utf8ToCp1251(path).value_or(path);
}

bool Given(const std::optional<std::string>& value)
{
    return value && !value->empty();
}

// A folder the user named: it must be there and take files.
TDataFolder NamedFolder(const std::string& folder, const std::string& source, const TFolderProbe& Probe)
{
    TDataFolder result;
    // The first failing check picks the message, and Dir then stays empty.
    if (!Probe.Exists(WithoutSlash(folder)))
        result.Error = source + ", не существует:\r\n"_cp + Shown(folder);
    else if (!Probe.IsFolder(WithoutSlash(folder)))
        result.Error = source + ", не папка, а файл:\r\n"_cp + Shown(folder);
    else if (!Probe.Writable(folder))
        result.Error = source + ", закрыта для записи:\r\n"_cp + Shown(folder);
    else
        result.Dir = folder;
    return result;
}

} // namespace

bool TDiskProbe::Exists(const std::string& path) const
{
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link counts as present and
    // ChooseDataFolder does not ask for a folder to be created over it.
    return fs::exists(fs::symlink_status(path, error)) || fs::exists(path, error);
}

bool TDiskProbe::IsFolder(const std::string& path) const
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool TDiskProbe::Writable(const std::string& folder) const
{
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool TDiskProbe::HasDataBase(const std::string& folder) const
{
    std::error_code error;
    for (const char* name : {"Settings.dat", "Students.dat", "Tests.dat"})
        if (fs::exists(fs::path(folder) / name, error))
            return true;
    return false;
}

TStartArguments ParseStartArguments(const std::vector<std::string>& arguments)
{
    TStartArguments result;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == kDataOption) {
            // The next argument is taken as the folder whatever it looks like. When the option is
            // repeated the last folder wins, yet "--data /a --data" gives both Data "/a" and
            // DataWithoutFolder.
            if (i + 1 == arguments.size())
                result.DataWithoutFolder = true;
            else
                result.Data = arguments[++i];
        } else if (argument.starts_with(std::string(kDataOption) + "=")) {
            result.Data = argument.substr(kDataOption.size() + 1);
        } else {
            result.Rest.push_back(argument);
        }
    }
    // "--data=" and an empty next argument count as a missing folder, so Data is not empty when
    // set.
    if (result.Data && result.Data->empty()) {
        result.Data.reset();
        result.DataWithoutFolder = true;
    }
    return result;
}

std::string ChooseResourceFolder(const std::string& ExeDir, const TFolderProbe& Probe)
{
    const std::string beside = FolderPath(ExeDir, "/");
    if (Probe.IsFolder(beside + "help"))
        return beside;
    return FolderPath(beside + "../share/nerrik", "/");
}

TDataFolder ChooseDataFolder(const TFolderInputs& Inputs, const TFolderProbe& Probe)
{
    // A bad folder named here ends in an error instead of falling through to the next candidate.
    if (Inputs.Option)
        return NamedFolder(FolderPath(*Inputs.Option, Inputs.CurrentDir), "Папка данных, указанная ключом --data"_cp,
                           Probe);
    if (Given(Inputs.Variable))
        return NamedFolder(FolderPath(*Inputs.Variable, Inputs.CurrentDir),
                           "Папка данных, указанная переменной NERRIK_DATA"_cp, Probe);

    // A portable copy keeps its database beside it. An installed program (its
    // documents in share/) never writes there, even where it could.
    const std::string exe = FolderPath(Inputs.ExeDir, "/");
    if (Probe.HasDataBase(exe))
        return {exe, false, {}};
    // Both sides come from FolderPath, so string equality tells whether the help pages lie beside
    // the executable.
    if (ChooseResourceFolder(exe, Probe) == exe && Probe.Writable(exe))
        return {exe, false, {}};

    std::string base;
    if (Given(Inputs.XdgDataHome) && fs::path(*Inputs.XdgDataHome).is_absolute())
        base = *Inputs.XdgDataHome;
    else if (Given(Inputs.Home) && fs::path(*Inputs.Home).is_absolute())
        base = *Inputs.Home + "/.local/share";
    else
        return {{}, false, "Не найдена папка для базы данных: не заданы переменные XDG_DATA_HOME и HOME"_cp};
    // With HOME=/home/u and no usable XDG_DATA_HOME this is "/home/u/.local/share/nerrik/".
    const std::string folder = FolderPath(base + "/nerrik", "/");
    if (!Probe.Exists(WithoutSlash(folder)))
        return {folder, true, {}};
    return NamedFolder(folder, "Папка данных пользователя"_cp, Probe);
}

bool MakeDataFolder(TDataFolder& Folder)
{
    // Create is also false when Error was set earlier, so true here does not mean that the choice
    // succeeded.
    if (!Folder.Create)
        return true;
    std::error_code error;
    fs::create_directories(Folder.Dir, error);
    // The user's own data: private, as the XDG rules make new data folders.
    if (!error)
        fs::permissions(Folder.Dir, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error || !fs::is_directory(Folder.Dir)) {
        Folder.Error = "Не удалось создать папку данных:\r\n"_cp + Shown(Folder.Dir);
        return false;
    }
    // Cleared so that a second call returns early and leaves the permissions alone; after a
    // failure it stays set and the call can be repeated.
    Folder.Create = false;
    return true;
}

} // namespace nerrik
