#pragma once

// Where the program finds its read-only documents and its database folder.
// Paths here are the file system's own (UTF-8 on Linux), each with a trailing
// slash; messages are Windows-1251.

#include <optional>
#include <string>
#include <vector>

namespace nerrik {

/// What the choice needs to know about the machine; the program asks the file
/// system (`TDiskProbe`), tests answer from a table.
class TFolderProbe {
public:
    virtual ~TFolderProbe() = default;
    /// Anything (file or folder) at the path.
    virtual bool Exists(const std::string& path) const = 0;
    virtual bool IsFolder(const std::string& path) const = 0;
    /// Files can be created in the folder.
    virtual bool Writable(const std::string& folder) const = 0;
    /// One of the three database files lies in the folder.
    virtual bool HasDataBase(const std::string& folder) const = 0;
};

class TDiskProbe final : public TFolderProbe {
public:
    bool Exists(const std::string& path) const override;
    bool IsFolder(const std::string& path) const override;
    bool Writable(const std::string& folder) const override;
    bool HasDataBase(const std::string& folder) const override;
};

/// The command line split into the data folder option and the rest.
struct TStartArguments {
    std::optional<std::string> Data; ///< `--data DIR` or `--data=DIR`
    bool DataWithoutFolder = false;  ///< `--data` as the last argument
    std::vector<std::string> Rest;   ///< everything else, in order
};

TStartArguments ParseStartArguments(const std::vector<std::string>& arguments);

/// Everything the choice depends on besides the probe.
struct TFolderInputs {
    std::optional<std::string> Option;      ///< `--data DIR`
    std::optional<std::string> Variable;    ///< NERRIK_DATA; empty counts as unset
    std::optional<std::string> XdgDataHome; ///< XDG_DATA_HOME; empty or relative counts as unset
    std::optional<std::string> Home;        ///< HOME
    std::string ExeDir;                     ///< the executable's folder
    std::string CurrentDir;                 ///< against which a relative folder is read
};

struct TDataFolder {
    std::string Dir;     ///< the database's folder; empty when Error is set
    bool Create = false; ///< it does not exist yet and is made on first use
    std::string Error;   ///< what went wrong, Windows-1251; empty on success
};

/// The documents' folder: beside the executable when its help pages are there
/// (the build folder, a portable copy), else the installed share/nerrik/.
std::string ChooseResourceFolder(const std::string& ExeDir, const TFolderProbe& Probe);

/// The database's folder: the option, else the variable, else the executable's
/// folder when a database is there or it is a writable portable copy, else the
/// user's data folder. A folder named by the option or the variable must exist
/// and be writable.
TDataFolder ChooseDataFolder(const TFolderInputs& Inputs, const TFolderProbe& Probe);

/// Creates the chosen folder when it is to be created; false (and Error set) when that fails.
bool MakeDataFolder(TDataFolder& Folder);

} // namespace nerrik
