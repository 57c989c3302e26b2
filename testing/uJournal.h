#pragma once

// The journal of an attempt in progress: a small file beside the database,
// written when the first task of an attempt is opened and removed once the
// attempt stands in the saved log. An attempt the program never finished (a
// crash, a kill, a power cut) leaves its journal behind, and the next load
// logs it as interrupted, so that it counts like one.

#include "storage/uDataBase.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nerrik {

inline constexpr const char* kJournalFile = "Attempt.jnl";

struct TJournalRecord {
    TUID StudentUID = 0;
    TUID TestUID = 0;
    std::int32_t Variant = 0; ///< as the log stores it: 0 for a combined attempt
    TDateTime StartTime = 0;  ///< kept to the second, as the log keeps it
};

/// Writes the journal into Dir: a new file first, then renamed over the old
/// one, so that a cut leaves either journal whole. Gives false when it could
/// not be written; the attempt goes on without one.
bool WriteJournal(const std::string& Dir, const TJournalRecord& Record);

/// The journal left in Dir; nothing when there is none or it cannot be read.
std::optional<TJournalRecord> ReadJournal(const std::string& Dir);

/// Whether a journal file is there, readable or not.
bool JournalExists(const std::string& Dir);

void RemoveJournal(const std::string& Dir);

/// When a journal is left in the database's folder, logs its attempt as
/// interrupted (grade 0, the variant excluded when the options say so), saves
/// the students file, removes the journal and gives true. A journal whose
/// attempt the log already holds, whose student is gone or that cannot be
/// read is removed and gives false. A failing save raises and keeps the journal.
bool RecoverJournal(TDataBase& DataBase);

} // namespace nerrik
