#pragma once

// What the three task types share beyond the picture block: bounded
// little-endian access to task data and answers, the program answers of the
// URM and Turing types, and the verdict of a check.

#include "base/uModules.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nerrik {

/// Reads a blob from a position on. Every read stays inside the blob: a value
/// that is not wholly there is absent (the read gives false and moves nothing).
class TBlobReader {
public:
    explicit TBlobReader(std::span<const std::uint8_t> Bytes, std::size_t Position = 0);

    bool ReadInt32(std::int32_t& Value);
    bool ReadInt64(std::int64_t& Value);
    bool ReadByte(std::uint8_t& Value);
    /// Count bytes; false when fewer remain or Count is negative.
    bool ReadBytes(std::int64_t Count, std::string& Value);
    bool ReadBytes(std::int64_t Count, std::vector<std::uint8_t>& Value);
    /// Bytes up to the next 0 or the end; the 0 is passed over.
    std::string ReadString();

    std::size_t Position() const { return Pos; }
    std::size_t Remaining() const { return Bytes.size() - Pos; }
    bool AtEnd() const { return Pos >= Bytes.size(); }

private:
    std::span<const std::uint8_t> Bytes;
    std::size_t Pos;
};

/// Appends little-endian values to a byte vector.
class TBlobWriter {
public:
    void Int32(std::int32_t Value);
    void Int64(std::int64_t Value);
    void Byte(std::uint8_t Value);
    void Bytes(std::span<const std::uint8_t> Value);
    void Bytes(std::string_view Value);
    /// The text and its 0 byte.
    void String(std::string_view Value);

    std::vector<std::uint8_t> Data;
};

/// The little-endian signed 32-bit value at Offset, or Fallback when the blob ends before it.
std::int32_t Int32At(std::span<const std::uint8_t> Bytes, std::size_t Offset, std::int32_t Fallback = 0);

/// The answer of a program task: the text and one 0 byte.
TBlob ProgramAnswer(std::string_view Text);
/// The program text of an answer: bytes up to the first 0 or the end.
std::string AnswerProgramText(const TBlob& Answer);

/// What one data set of a program task gave.
struct TSetVerdict {
    enum TOutcome { Passed, RunFailed, WrongOutput, Raised };
    TOutcome Outcome = Passed;
    std::int32_t ResultCode = 0; ///< the machine's result code when the run failed
    std::string ResultText;      ///< its text, or the message of what the machine raised (Windows-1251)
    std::int64_t Cycles = 0;     ///< commands executed on the set
};

/// The check of a program task in detail. Sets are run in order and the check
/// stops at the first that fails, so Sets ends with that one.
struct TCheckVerdict {
    bool ProgramLoaded = false;
    std::int32_t ProgramError = 0; ///< the loader's result code when the program was refused
    std::string ProgramErrorText;  ///< its text (Windows-1251)
    std::int32_t ErrorLine = 0;    ///< 1-based line of the refusal, 0 when it has none
    std::int32_t ErrorColumn = 0;  ///< 1-based column, 0 when it has none
    std::int32_t SetCount = 0;     ///< data sets the task holds
    std::vector<TSetVerdict> Sets;
    bool Solved = false;
};

/// Runs the data sets of a program task on a machine that holds the answer,
/// in order, stopping at the first that fails: `Prepare(set)` sets the machine
/// up, the run goes to the set's cycle limit (`NoLimit` for 0 or less) and
/// `Matches(set)` judges what it left. What the machine raises (TException) is
/// recorded as that set's outcome. Solved when there are sets and all passed.
template <class TException, class TProcessor, class TSet, class TPrepare, class TMatches>
void CheckSets(TCheckVerdict& Verdict, TProcessor& Processor, const std::vector<TSet>& Sets, std::int32_t NoLimit,
               TPrepare Prepare, TMatches Matches)
{
    if (Sets.empty())
        return;
    for (const TSet& set : Sets) {
        TSetVerdict& result = Verdict.Sets.emplace_back();
        try {
            Prepare(set);
            const bool finished = Processor.Run(set.CycleLimit <= 0 ? NoLimit : set.CycleLimit, 0);
            result.Cycles = Processor.CycleCount();
            if (!finished) {
                result.Outcome = TSetVerdict::RunFailed;
                result.ResultCode = Processor.ErrorCode();
                result.ResultText = Processor.ErrorText();
                return;
            }
            if (!Matches(set)) {
                result.Outcome = TSetVerdict::WrongOutput;
                return;
            }
        } catch (const TException& e) {
            result.Outcome = TSetVerdict::Raised;
            result.ResultText = e.what();
            result.Cycles = Processor.CycleCount();
            return;
        }
    }
    Verdict.Solved = true;
}

/// A verdict as a boolean; raises again (TException) what the machine raised.
template <class TException> bool SolvedOrRaise(const TCheckVerdict& Verdict)
{
    if (!Verdict.Sets.empty() && Verdict.Sets.back().Outcome == TSetVerdict::Raised)
        throw TException(Verdict.Sets.back().ResultText);
    return Verdict.Solved;
}

} // namespace nerrik
