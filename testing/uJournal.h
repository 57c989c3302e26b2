#pragma once

// The journal of an attempt in progress: a small file beside the database,
// written when the first task of an attempt is opened and removed once the
// attempt stands in the saved log. An attempt the program never finished (a
// crash, a kill, a power cut) leaves its journal behind, and the next load
// logs it as interrupted, so that it counts like one. Each program on the
// folder keeps a journal of its own, locked while the program runs, so that
// no program logs another's attempt in progress.

#include "storage/uDataBase.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nerrik {

/// The journal's name in earlier versions, still recovered.
inline constexpr const char* kJournalFile = "Attempt.jnl";

struct TJournalRecord {
    TUID StudentUID = 0;
    TUID TestUID = 0;
    std::int32_t Variant = 0; ///< as the log stores it: 0 for a combined attempt
    TDateTime StartTime = 0;  ///< kept to the second, as the log keeps it
    /// Set for an attempt that ended but could not be saved: the log entry it
    /// had, which the recovery logs as it stands.
    bool Ended = false;
    std::int32_t Duration = 0;
    double Grade = 0;
    TDBUsExercises UsExercises{};
};

/// Writes this program's journal into Dir: a new file first, then renamed
/// over the old one, so that a cut leaves either journal whole; it stays
/// locked until it is removed or the program ends. Gives false when it could
/// not be written; the attempt goes on without one.
bool WriteJournal(const std::string& Dir, const TJournalRecord& Record);

/// This program's journal in Dir; nothing when there is none or it cannot be read.
std::optional<TJournalRecord> ReadJournal(const std::string& Dir);

/// Whether any program's journal file is in Dir, readable or not.
bool JournalExists(const std::string& Dir);

/// Removes this program's journal from Dir.
void RemoveJournal(const std::string& Dir);

/// For each journal in the database's folder that is this program's or whose
/// program has ended, logs its attempt as interrupted (grade 0, the variant
/// excluded when the options say so), or as it ended when the journal says
/// it did, saves the students file (SaveAttempt)
/// and removes the journal; gives true when it logged any. A journal whose
/// attempt the log already holds, whose student is gone or that cannot be
/// read is removed. A failing save raises and keeps the journal.
bool RecoverJournal(TDataBase& DataBase);

} // namespace nerrik
