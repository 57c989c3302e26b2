#pragma once

// The unlimited register machine ("МНР"): a sparse table of registers holding
// non-negative 64-bit values, a program of Z, S, T and J commands parsed from
// text, and its execution in one go, in budgeted chunks or step by step.
//
// Normal outcomes (parse errors, the cycle limit) are result codes read through
// ErrorCode()/ErrorText(); misuse and register overflow raise EMNRException.
// Every string is Windows-1251.

#include "base/uErrors.h"
#include "base/uText.h"
#include "urm/uMNRLoops.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nerrik {

/// Result codes held in TMNRProcessor::ErrorCode(). Codes 2..13 come from the
/// parser only.
enum TMNRResult : int32_t {
    mnrOk = 0,
    mnrNoCommands = 1,      ///< "В программе должна быть хотя бы одна команда"
    mnrBadCharacter = 2,    ///< "Недопустимый символ"
    mnrBadNumber = 3,       ///< "Неверный номер оператора"
    mnrAllNumbered = 4,     ///< "Все операторы должны иметь номер"
    mnrNumberMissing = 5,   ///< "Пропущен номер оператора"
    mnrColonMissing = 6,    ///< "Пропущено двоеточие"
    mnrOpMissing = 7,       ///< "Пропущен символ операции"
    mnrOpenMissing = 8,     ///< "Пропущена открывающая скобка"
    mnrCloseMissing = 9,    ///< "Пропущена закрывающая скобка"
    mnrParamMissing = 10,   ///< "Пропущен числовой параметр"
    mnrCommaMissing = 11,   ///< "Пропущена запятая"
    mnrTrailing = 12,       ///< "Лишние символы в конце строки"
    mnrNumberTooLarge = 13, ///< "Слишком большое число"
    mnrCycleLimit = 100, ///< "Очень нерациональное решение или произошло зацикливание"
};

/// The text of a result code; "Неизвестная ошибка" for a code without one.
std::string MNRResultText(int32_t code);

/// Messages of EMNRException.
inline constexpr std::string_view kMNROverflow = "Переполнение регистра МНР"_cpv;
inline constexpr std::string_view kMNRBadIP = "Неверный номер оператора МНР"_cpv;
inline constexpr std::string_view kMNRBadRegister = "Неверный номер регистра МНР"_cpv;
inline constexpr std::string_view kMNRBadValue = "Неверное значение регистра МНР"_cpv;
inline constexpr std::string_view kMNRBadIndex = "Неверный индекс регистра МНР"_cpv;

/// The header line of the URM clipboard text, CR LF included (25 characters).
inline constexpr std::string_view kMNRClipboardHeader = "Nerrik MNR program text\r\n";

/// The register table: a register exists once a value has been stored in it;
/// one that is absent reads as 0. Entries keep insertion order, except that
/// TMNRProcessor::LoadProgram leaves them sorted by number.
class TMNRRegs {
public:
    /// Count := 0; the storage is kept.
    void Clear();
    /// The register's value, 0 when it is not in the table.
    int64_t GetValue(int32_t Number) const;
    /// Overwrites the register's value, or appends the pair.
    void SetValue(int32_t Number, int64_t Value);
    /// Adds 1; an absent register is appended with 1. On the largest value
    /// raises "Переполнение регистра МНР" and the register keeps that value.
    void Increment(int32_t Number);
    /// Orders the entries by number, ascending.
    void SortByNumber();

    int32_t Count() const { return FCount; }
    /// Entries 0..Count()-1 of the two parallel arrays.
    std::span<const int32_t> Numbers() const { return {FNumbers.data(), size_t(FCount)}; }
    std::span<const int64_t> Values() const { return {FValues.data(), size_t(FCount)}; }

private:
    friend class TMNRProcessor;

    int32_t Find(int32_t Number) const;
    /// Appends an entry known to be absent; gives its index.
    int32_t Append(int32_t Number, int64_t Value);

    std::vector<int32_t> FNumbers; // grows with FValues in steps of 16, never shrinks
    std::vector<int64_t> FValues;
    int32_t FCount = 0;
};

/// One parsed command.
struct TMNRCommand {
    char Op = 'Z';  ///< 'Z', 'S', 'T' or 'J'
    int32_t P1 = 0; ///< Z(n), S(n): n; T(m,n), J(m,n,q): m
    int32_t P2 = 0; ///< T(m,n), J(m,n,q): n
    int32_t P3 = 0; ///< J(m,n,q): q, the 1-based command to jump to, at least 1
};

/// The machine. Owns its register table and the parsed program. Each command's
/// registers are resolved to table slots when the program loads, so a step
/// never searches the table; every effect on the table stays as if it did.
/// Runs skip the rounds of a loop that are sure to repeat (urm/uMNRLoops.h),
/// exactly as if they had been executed one by one; the plain machine
/// (SetPlain) executes every command.
class TMNRProcessor {
public:
    TMNRProcessor();
    ~TMNRProcessor();
    TMNRProcessor(const TMNRProcessor&) = delete;
    TMNRProcessor& operator=(const TMNRProcessor&) = delete;

    /// Parses the text (lines separated by CR LF) and resets the machine: not
    /// running, IP 1, CycleCount 0, the table holding every register the
    /// program names, all 0, sorted by number. True when ErrorCode() is 0;
    /// otherwise ErrorCode(), ErrorLine() and ErrorColumn() tell the first error.
    bool LoadProgram(std::string_view Text);

    /// Runs from IP (from command 1 when not running). CycleLimit 0 means no
    /// limit: executing command CycleLimit+1 ends the run with code 100.
    /// MaxSteps 0 means no bound for this call; otherwise the call returns after
    /// that many commands with Running() still true. True when ErrorCode() is 0.
    bool Run(int64_t CycleLimit, int64_t MaxSteps);

    /// One tracing step. From idle only starts (IP 1, nothing executed);
    /// otherwise executes the command at IP. No cycle limit applies.
    bool Step();

    /// True: runs execute every command one by one, loops are never skipped.
    /// Kept across programs.
    void SetPlain(bool Value);
    bool Plain() const { return FPlain; }

    /// Ends the run; IP, CycleCount and the registers keep their values.
    void Stop();

    /// Empties the register table: every register then reads 0.
    void ClearRegisters();

    /// The text of ErrorCode().
    std::string ErrorText() const;
    bool HasError() const { return FErrorCode != 0; }

    /// While running sets IP; otherwise no effect. Value <= 0 raises
    /// "Неверный номер оператора МНР".
    void SetIP(int32_t Value);

    /// Registers in table order: RegisterNumber(0..RegisterCount()-1). An index
    /// out of range raises "Неверный индекс регистра МНР".
    int32_t RegisterCount() const;
    int32_t RegisterNumber(int32_t Index) const;

    /// A negative number raises "Неверный номер регистра МНР". GetRegister
    /// never adds the register to the table.
    int64_t GetRegister(int32_t Number) const;
    /// Also raises "Неверное значение регистра МНР" for a negative value
    /// (the number is tested first).
    void SetRegister(int32_t Number, int64_t Value);

    int32_t IP() const { return FIP; }
    int64_t CycleCount() const { return FCycleCount; }
    int32_t ErrorCode() const { return FErrorCode; }
    int32_t ErrorLine() const { return FErrorLine; }
    int32_t ErrorColumn() const { return FErrorColumn; }
    bool Running() const { return FRunning; }
    int32_t CommandCount() const { return int32_t(FCommands.size()); }
    std::span<const TMNRCommand> Commands() const { return FCommands; }
    const TMNRRegs& Regs() const { return FRegs; }

private:
    void SetError(int32_t Code, int32_t Column);
    bool ParseLine(std::string_view Line);
    void Compile();
    void Bind();
    void CompileCommand(int32_t Index);
    void WriteAbsent(int32_t Index);
    void Execute(int64_t Budget);
    void ArmLoops();
    int64_t Summarise(int32_t Index, int64_t Budget);

    int32_t FIP = 0;
    int64_t FCycleCount = 0;
    int32_t FErrorCode = 0;
    int32_t FErrorLine = 0;
    int32_t FErrorColumn = 0;
    std::vector<TMNRCommand> FCommands;
    TMNRRegs FRegs;
    bool FRunning = false;
    bool FNumbered = false;

    // The program as the run loop sees it: one entry per command with its
    // registers as table slots, then exit entries for IP values past the end.
    std::vector<mnr::TCode> FCode;
    std::vector<int32_t> FProgramRegs; // numbers the program names, ascending
    std::vector<int32_t> FSlot;        // table index of each, -1 while absent
    std::vector<int32_t> FRefStart;    // commands naming program register k:
    std::vector<int32_t> FRefCommands; //   FRefCommands[FRefStart[k]..FRefStart[k+1])
    std::vector<int32_t> FOperandRegs; // program register of P1 and P2, two per command
    bool FBound = false;               // FSlot and FCode agree with the table

    // Loop summaries: the heads loops come back to (targets of jumps back),
    // per head the visits to let pass before the next try, the tries that
    // gained nothing (after too many the head rests until the next Run) and
    // the tries of longer rounds that gained nothing.
    bool FPlain = false;
    std::vector<uint8_t> FHead;
    std::vector<int32_t> FLoopWait;
    std::vector<uint8_t> FLoopFails;
    std::vector<uint8_t> FLoopLonger;
    bool FLoopsTried = false;
    std::unique_ptr<mnr::TLoopSummary> FLoops;
};

} // namespace nerrik
