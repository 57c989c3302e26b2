#pragma once

// Moving the whole database between the program's folder and a removable
// medium: finding the medium, the copies to it, the backups, and the import
// that replaces the database only by a set of files that loads.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nerrik {

inline constexpr const char* kMediaVariable = "NERRIK_MEDIA";

/// The first volume of a mount table (as /proc/self/mounts lists them)
/// mounted right in /media/User/, /run/media/User/, /media/ or /mnt/, taken
/// in that order of folders; with a trailing "/".
std::optional<std::string> MediumFromMounts(std::string_view Mounts, std::string_view User);

/// The medium that stands for the floppy: the folder NERRIK_MEDIA names when
/// it is set, else the first mounted volume as MediumFromMounts finds it for
/// the user; none when that folder cannot be entered.
std::optional<std::string> FindMedium();

/// Deletes the three database files in Dir; a missing one is no error.
void RemoveDatabaseFiles(const std::string& Dir);

/// Copies Tests.dat, Students.dat and Settings.dat from From to To, each
/// written under a temporary name, flushed and then renamed, each only after
/// the one before succeeded; true when all three are there.
bool ExportDatabaseFiles(const std::string& From, const std::string& To);

/// Copies Settings.dat, Students.dat and Tests.dat of Dir to their ".bak"
/// files; raises ENerrikError "Ошибка при создании резервной копии файлов
/// базы данных" when one fails, the database files untouched.
void BackupDatabaseFiles(const std::string& Dir);

/// Replaces the database in Dir by the three files of Medium: they are first
/// copied beside the database, loaded there as a database, and only a set
/// that loads replaces the files of Dir, as one step. False, with Dir as it
/// was, when a file is missing, unreadable or the set does not load. Hook
/// runs before every step of the replacement (a test seam).
bool ImportDatabaseFiles(const std::string& Medium, const std::string& Dir, const std::function<void(int)>& Hook = {});

} // namespace nerrik
