/*
 * Parses the text of a register machine program, compiles it to operations on table slots, and
 * runs it in batches or one command at a time. LoadProgram parses the lines and calls Compile; Run
 * and Step then give Execute a budget of commands to spend on FCode. FRegs holds only the
 * registers that exist, an absent one reads as 0, and FSlot links the program's registers to their
 * entries. SetRegister and ClearRegisters drop FBound when that link may be stale, and the next
 * execution binds again. Loop heads pass through Summarise, which can skip whole rounds while
 * still charging their commands to the budget.
 */
#include "urm/uMNR.h"

#include <algorithm>
#include <limits>

namespace nerrik {

using namespace mnr;

namespace {

constexpr int64_t kMaxValue = std::numeric_limits<int64_t>::max();
// Keeps register numbers and jump targets within int32_t, so ParseLine can narrow them without
// loss.
constexpr int64_t kMaxNumber = std::numeric_limits<int32_t>::max();
constexpr size_t kGrowth = 16;
// Tries at one loop head that gain nothing before it rests for the run; a try
// gains when it skips many more commands than its analysis took steps; tries
// of longer rounds through a head that gain nothing before they stop.
constexpr uint8_t kLoopTries = 12;
constexpr int64_t kLoopGain = 32;
constexpr uint8_t kLongerTries = 4;

int64_t SaturatedAdd(int64_t a, int64_t b)
{
    int64_t sum = 0;
    // Two numbers overflow only when their signs agree, so the sign of b tells which end was
    // passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? kMaxValue : std::numeric_limits<int64_t>::min();
    return sum;
}

// None is the end of the line, which ParseLine requires after the closing bracket.
enum class TTokenKind { None, Error, Colon, Open, Close, Comma, Letter, Number };

struct TToken {
    TTokenKind Kind = TTokenKind::None;
    int64_t Value = 0; // the number, the letter, or the error code
};

// Reads the tokens of one line. Column is the 1-based column of the last token
// read, or one past the end of the line when none was left.
class TLexer {
public:
    explicit TLexer(std::string_view line) : FLine(line) {}

    int32_t Column() const { return FColumn; }

    TToken Read()
    {
        while (FCursor < FLine.size() && (FLine[FCursor] == ' ' || FLine[FCursor] == '\t'))
            ++FCursor;
        FColumn = int32_t(FCursor + 1);
        if (FCursor >= FLine.size())
            return {};
        char c = FLine[FCursor];
        // Operation letters may be typed in lower case; only the folded form goes into the token.
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        switch (c) {
        case ':':
            return Single(TTokenKind::Colon);
        case '(':
            return Single(TTokenKind::Open);
        case ')':
            return Single(TTokenKind::Close);
        case ',':
            return Single(TTokenKind::Comma);
        case 'J':
        case 'S':
        case 'T':
        case 'Z':
            return Single(TTokenKind::Letter, c);
        default:
            break;
        }
        if (c < '0' || c > '9')
            return {TTokenKind::Error, mnrBadCharacter};
        int64_t value = 0;
        while (FCursor < FLine.size() && FLine[FCursor] >= '0' && FLine[FCursor] <= '9') {
            // Digits past the limit are consumed but no longer added, so a long number cannot
            // overflow. For 99999999999 the value stops at 9999999999, which is still above
            // kMaxNumber and is reported as too large.
            if (value <= kMaxNumber)
                value = value * 10 + (FLine[FCursor] - '0');
            ++FCursor;
        }
        if (value > kMaxNumber)
            return {TTokenKind::Error, mnrNumberTooLarge};
        return {TTokenKind::Number, value};
    }

private:
    TToken Single(TTokenKind kind, int64_t value = 0)
    {
        ++FCursor;
        return {kind, value};
    }

    std::string_view FLine;
    size_t FCursor = 0;
    int32_t FColumn = 1;
};

bool IsBlank(std::string_view line)
{
    // The cast matters: where char is signed, Cyrillic letters in Windows-1251 would be negative
    // and pass for blanks.
    return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

} // namespace

std::string MNRResultText(int32_t code)
{
    switch (code) {
    case mnrOk:
        return "Операция выполнена успешно"_cp;
    case mnrNoCommands:
        return "В программе должна быть хотя бы одна команда"_cp;
    case mnrBadCharacter:
        return "Недопустимый символ"_cp;
    case mnrBadNumber:
        return "Неверный номер оператора"_cp;
    case mnrAllNumbered:
        return "Все операторы должны иметь номер"_cp;
    case mnrNumberMissing:
        return "Пропущен номер оператора"_cp;
    case mnrColonMissing:
        return "Пропущено двоеточие"_cp;
    case mnrOpMissing:
        return "Пропущен символ операции"_cp;
    case mnrOpenMissing:
        return "Пропущена открывающая скобка"_cp;
    case mnrCloseMissing:
        return "Пропущена закрывающая скобка"_cp;
    case mnrParamMissing:
        return "Пропущен числовой параметр"_cp;
    case mnrCommaMissing:
        return "Пропущена запятая"_cp;
    case mnrTrailing:
        return "Лишние символы в конце строки"_cp;
    case mnrNumberTooLarge:
        return "Слишком большое число"_cp;
    case mnrCycleLimit:
        return "Очень нерациональное решение или произошло зацикливание"_cp;
    default:
        return "Неизвестная ошибка"_cp;
    }
}

// ---- TMNRRegs ----

void TMNRRegs::Clear()
{
    // The arrays keep their size, so entries from FCount on are stale and must not be read.
    FCount = 0;
}

int32_t TMNRRegs::Find(int32_t Number) const
{
    for (int32_t i = 0; i < FCount; ++i)
        if (FNumbers[size_t(i)] == Number)
            return i;
    return -1;
}

// Does not look for duplicates, so the caller must know that Number is absent. Growth can move
// both arrays, which makes earlier pointers into FValues invalid.
int32_t TMNRRegs::Append(int32_t Number, int64_t Value)
{
    if (size_t(FCount) == FNumbers.size()) {
        FNumbers.resize(FNumbers.size() + kGrowth);
        FValues.resize(FValues.size() + kGrowth);
    }
    FNumbers[size_t(FCount)] = Number;
    FValues[size_t(FCount)] = Value;
    return FCount++;
}

int64_t TMNRRegs::GetValue(int32_t Number) const
{
    const int32_t i = Find(Number);
    return i < 0 ? 0 : FValues[size_t(i)];
}

// May add an entry; SetRegister notices this by comparing the count before and after.
void TMNRRegs::SetValue(int32_t Number, int64_t Value)
{
    const int32_t i = Find(Number);
    if (i < 0)
        Append(Number, Value);
    else
        FValues[size_t(i)] = Value;
}

void TMNRRegs::Increment(int32_t Number)
{
    const int32_t i = Find(Number);
    if (i < 0) {
        // An absent register counts as 0, so its first increment creates it with 1.
        Append(Number, 1);
        return;
    }
    // Tested before the addition, so the register keeps its largest value.
    if (FValues[size_t(i)] == kMaxValue)
        throw EMNRException(std::string(kMNROverflow));
    ++FValues[size_t(i)];
}

// Entries change slots here, so slot numbers taken before the sort no longer fit.
void TMNRRegs::SortByNumber()
{
    std::vector<std::pair<int32_t, int64_t>> entries(static_cast<size_t>(FCount));
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i] = {FNumbers[i], FValues[i]};
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < entries.size(); ++i) {
        FNumbers[i] = entries[i].first;
        FValues[i] = entries[i].second;
    }
}

// ---- TMNRProcessor: state and registers ----

TMNRProcessor::TMNRProcessor() = default;
TMNRProcessor::~TMNRProcessor() = default;

void TMNRProcessor::SetError(int32_t Code, int32_t Column)
{
    // The first error wins. A bad first line thus keeps its own code although LoadProgram then
    // also reports that there are no commands.
    if (FErrorCode != 0)
        return;
    FErrorCode = Code;
    FErrorColumn = Column;
}

std::string TMNRProcessor::ErrorText() const
{
    return MNRResultText(FErrorCode);
}

void TMNRProcessor::Stop()
{
    // IP and registers stay readable; the next Run or Step begins again at command 1 with the
    // registers as they are.
    FRunning = false;
}

void TMNRProcessor::ClearRegisters()
{
    FRegs.Clear();
    // Every slot in FSlot pointed into the emptied table, so the commands must be bound again
    // before they execute.
    FBound = false;
}

void TMNRProcessor::SetIP(int32_t Value)
{
    if (Value <= 0)
        throw EMNRException(std::string(kMNRBadIP));
    // While stopped the value is checked but dropped, as a new run starts at 1 anyway. A value
    // past the last command is accepted and makes the next Run or Step finish.
    if (FRunning)
        FIP = Value;
}

int32_t TMNRProcessor::RegisterCount() const
{
    return FRegs.Count();
}

int32_t TMNRProcessor::RegisterNumber(int32_t Index) const
{
    if (Index < 0 || Index >= FRegs.Count())
        throw EMNRException(std::string(kMNRBadIndex));
    return FRegs.FNumbers[size_t(Index)];
}

int64_t TMNRProcessor::GetRegister(int32_t Number) const
{
    if (Number < 0)
        throw EMNRException(std::string(kMNRBadRegister));
    return FRegs.GetValue(Number);
}

void TMNRProcessor::SetRegister(int32_t Number, int64_t Value)
{
    if (Number < 0)
        throw EMNRException(std::string(kMNRBadRegister));
    if (Value < 0)
        throw EMNRException(std::string(kMNRBadValue));
    const int32_t count = FRegs.Count();
    FRegs.SetValue(Number, Value);
    // A new value in an existing entry leaves all slots valid. A new entry does not, since
    // compiled commands may still treat that register as absent.
    if (FRegs.Count() != count)
        FBound = false;
}

// ---- Program text ----

bool TMNRProcessor::LoadProgram(std::string_view Text)
{
    // The old program and its registers are gone from here on, even if the new text turns out to
    // be wrong.
    FRunning = false;
    FErrorCode = 0;
    FErrorLine = 1;
    FErrorColumn = 1;
    FRegs.Clear();
    FCommands.clear();
    FIP = 1;
    FCycleCount = 0;
    FNumbered = false;

    size_t pos = 0;
    // Lines end at CR LF, and the last one may lack it. Blank lines count towards the error line
    // but not towards the command numbers.
    for (int32_t line = 1;; ++line) {
        const size_t end = Text.find("\r\n", pos);
        const std::string_view text = Text.substr(pos, end == std::string_view::npos ? end : end - pos);
        if (!IsBlank(text)) {
            FErrorLine = line;
            if (!ParseLine(text))
                break;
        }
        if (end == std::string_view::npos)
            break;
        pos = end + 2;
    }
    if (FCommands.empty())
        SetError(mnrNoCommands, 1);
    // Runs after an error too, so that the tables match the commands accepted before the bad line.
    Compile();
    return FErrorCode == 0;
}

// Accepts an optional number with a colon, an operation letter and its bracketed parameters, as in
// 2:J(1,2,5). The command is stored only after the whole line has passed, so a failed line adds
// nothing.
bool TMNRProcessor::ParseLine(std::string_view Line)
{
    TLexer lexer(Line);
    // The lexer's column is that of the token just read, so the error points at the unexpected
    // token or just past the end of the line.
    const auto fail = [&](int32_t code) {
        SetError(code, lexer.Column());
        return false;
    };
    // A lexer error is set where it arose; the line just fails.
    const auto read = [&](TToken& token) {
        token = lexer.Read();
        if (token.Kind == TTokenKind::Error) {
            SetError(int32_t(token.Value), lexer.Column());
            return false;
        }
        return true;
    };
    const auto number = [&](int32_t& value) {
        TToken token;
        if (!read(token))
            return false;
        if (token.Kind != TTokenKind::Number)
            return fail(mnrParamMissing);
        value = int32_t(token.Value);
        return true;
    };
    const auto expect = [&](TTokenKind kind, int32_t code) {
        TToken token;
        if (!read(token))
            return false;
        return token.Kind == kind || fail(code);
    };

    TToken token;
    if (!read(token))
        return false;
    if (token.Kind == TTokenKind::Number) {
        // The first command decides for the whole program: either every command has a number or
        // none has.
        if (!FNumbered && !FCommands.empty())
            return fail(mnrAllNumbered);
        FNumbered = true;
        // Numbers must run 1, 2, 3 without gaps; with two commands stored, only 3 is accepted.
        if (token.Value != int64_t(FCommands.size()) + 1)
            return fail(mnrBadNumber);
        if (!expect(TTokenKind::Colon, mnrColonMissing))
            return false;
        if (!read(token))
            return false;
    } else if (FNumbered) {
        return fail(mnrNumberMissing);
    }
    if (token.Kind != TTokenKind::Letter)
        return fail(mnrOpMissing);

    TMNRCommand command;
    command.Op = char(token.Value);
    if (!expect(TTokenKind::Open, mnrOpenMissing) || !number(command.P1))
        return false;
    if (command.Op == 'T' || command.Op == 'J') {
        if (!expect(TTokenKind::Comma, mnrCommaMissing) || !number(command.P2))
            return false;
    }
    if (command.Op == 'J') {
        if (!expect(TTokenKind::Comma, mnrCommaMissing) || !number(command.P3))
            return false;
        // Targets count from 1. A target beyond the last command is allowed and ends the program.
        if (command.P3 == 0)
            return fail(mnrBadNumber);
    }
    if (!expect(TTokenKind::Close, mnrCloseMissing))
        return false;
    if (!read(token))
        return false;
    if (token.Kind != TTokenKind::None)
        return fail(mnrTrailing);
    FCommands.push_back(command);
    return true;
}

// ---- Resolution of registers to table slots ----

void TMNRProcessor::Compile()
{
    const size_t count = FCommands.size();
    const auto named = [](const TMNRCommand& c) { return c.Op == 'T' || c.Op == 'J'; };

    // A register's position in this sorted list is its index in FSlot, FOperandRegs and FRefStart.
    // T(5,2) and S(5) give the list 2, 5, so register 5 has index 1.
    FProgramRegs.clear();
    for (const auto& c : FCommands) {
        FProgramRegs.push_back(c.P1);
        if (named(c))
            FProgramRegs.push_back(c.P2);
    }
    std::sort(FProgramRegs.begin(), FProgramRegs.end());
    FProgramRegs.erase(std::unique(FProgramRegs.begin(), FProgramRegs.end()), FProgramRegs.end());
    const auto index = [this](int32_t number) {
        return int32_t(std::lower_bound(FProgramRegs.begin(), FProgramRegs.end(), number) - FProgramRegs.begin());
    };

    // Every register the program names, 0, ascending.
    for (const int32_t number : FProgramRegs)
        FRegs.Append(number, 0);
    // LoadProgram emptied the table beforehand, so the appended registers took slots 0, 1, 2 and
    // so on in list order.
    FSlot.resize(FProgramRegs.size());
    for (size_t k = 0; k < FSlot.size(); ++k)
        FSlot[k] = int32_t(k);

    // Two places per command, holding register indexes and not slots; the second stays -1 for Z
    // and S.
    FOperandRegs.assign(2 * count, -1);
    for (size_t i = 0; i < count; ++i) {
        FOperandRegs[2 * i] = index(FCommands[i].P1);
        if (named(FCommands[i]))
            FOperandRegs[2 * i + 1] = index(FCommands[i].P2);
    }
    // Each command once under every distinct register it names.
    const auto visitRegisters = [this](size_t i, const auto& visit) {
        visit(FOperandRegs[2 * i]);
        if (FOperandRegs[2 * i + 1] >= 0 && FOperandRegs[2 * i + 1] != FOperandRegs[2 * i])
            visit(FOperandRegs[2 * i + 1]);
    };
    // Builds, for each register, the list of commands that name it, so WriteAbsent can recompile
    // just those. Counts are gathered one place ahead and then summed: 2, 1 and 3 uses give the
    // starts 0, 2, 3, 6.
    FRefStart.assign(FProgramRegs.size() + 1, 0);
    for (size_t i = 0; i < count; ++i)
        visitRegisters(i, [this](int32_t k) { ++FRefStart[size_t(k) + 1]; });
    for (size_t k = 1; k < FRefStart.size(); ++k)
        FRefStart[k] += FRefStart[k - 1];
    FRefCommands.resize(size_t(FRefStart.back()));
    // A copy serves as the write positions, because FRefStart must keep the range borders.
    std::vector<int32_t> fill(FRefStart.begin(), FRefStart.end() - 1);
    for (size_t i = 0; i < count; ++i)
        visitRegisters(i, [&](int32_t k) { FRefCommands[size_t(fill[size_t(k)]++)] = int32_t(i); });

    // One exit entry for the command after the last, one more for every jump
    // target beyond it, so that the loop never tests IP against the count.
    std::vector<int32_t> exits;
    for (const auto& c : FCommands)
        if (c.Op == 'J' && int64_t(c.P3) > int64_t(count) + 1)
            exits.push_back(c.P3);
    std::sort(exits.begin(), exits.end());
    exits.erase(std::unique(exits.begin(), exits.end()), exits.end());
    // In an exit entry Target is the IP to report, while in a jump it is an index into FCode.
    FCode.assign(count + 1 + exits.size(), TCode{opExit, opExit, 0, 0, int32_t(count + 1)});
    for (size_t e = 0; e < exits.size(); ++e)
        FCode[count + 1 + e].Target = exits[e];
    // With 3 commands and jumps to 4, 7 and 9, the target 4 becomes entry 3, 7 becomes entry 4 and
    // 9 becomes entry 5.
    for (size_t i = 0; i < count; ++i) {
        const int32_t target = FCommands[i].P3;
        if (FCommands[i].Op != 'J')
            continue;
        if (int64_t(target) <= int64_t(count))
            FCode[i].Target = target - 1;
        else if (int64_t(target) == int64_t(count) + 1)
            FCode[i].Target = int32_t(count);
        else
            FCode[i].Target =
                int32_t(count + 1) + int32_t(std::lower_bound(exits.begin(), exits.end(), target) - exits.begin());
    }
    // Every loop comes back through the target of a jump back.
    FHead.assign(FCode.size(), 0);
    // A jump to itself counts as a jump back. Exit entries lie after all commands, so they are
    // never marked as heads.
    for (size_t i = 0; i < count; ++i)
        if (FCommands[i].Op == 'J' && size_t(FCode[i].Target) <= i)
            FHead[size_t(FCode[i].Target)] = 1;
    FLoopWait.assign(count, 0);
    FLoopFails.assign(count, 0);
    FLoopLonger.assign(count, 0);
    FLoopsTried = false;
    // Comes last because CompileCommand reads FSlot, FOperandRegs, FHead and the entries of FCode.
    for (size_t i = 0; i < count; ++i)
        CompileCommand(int32_t(i));
    FBound = true;
}

// Finds the program's registers in the table as it now stands and recompiles every command.
// Registers not in the table get slot -1, and entries the program does not name are passed over.
void TMNRProcessor::Bind()
{
    std::fill(FSlot.begin(), FSlot.end(), -1);
    for (int32_t i = 0; i < FRegs.Count(); ++i) {
        const auto it = std::lower_bound(FProgramRegs.begin(), FProgramRegs.end(), FRegs.FNumbers[size_t(i)]);
        if (it != FProgramRegs.end() && *it == FRegs.FNumbers[size_t(i)])
            FSlot[size_t(it - FProgramRegs.begin())] = i;
    }
    for (int32_t i = 0; i < CommandCount(); ++i)
        CompileCommand(i);
    FBound = true;
}

// Picks the operation by which operands exist at the moment, so that Execute need not test for
// absent registers. The choice holds until one of them gains or loses its entry.
void TMNRProcessor::CompileCommand(int32_t Index)
{
    const TMNRCommand& c = FCommands[size_t(Index)];
    TCode& code = FCode[size_t(Index)];
    const int32_t a = FSlot[size_t(FOperandRegs[2 * size_t(Index)])];
    const int32_t b = FOperandRegs[2 * size_t(Index) + 1] < 0 ? -1 : FSlot[size_t(FOperandRegs[2 * size_t(Index) + 1])];
    code.A = a;
    code.B = b;
    switch (c.Op) {
    case 'Z':
        // Writing to an absent register has to create its entry first, which is the work of
        // opWrite.
        code.Base = a < 0 ? opWrite : opZ;
        break;
    case 'S':
        code.Base = a < 0 ? opWrite : opS;
        break;
    case 'T':
        if (b < 0) {
            code.Base = opWrite;
        } else if (a < 0) {
            // Copying from an absent register stores 0, so this becomes a clear of the
            // destination.
            code.Base = opZ;
            code.A = b;
        } else {
            code.Base = opT;
        }
        break;
    default:
        // Comparing a register with itself, or two absent ones that both read as 0, always jumps.
        if (c.P1 == c.P2 || (a < 0 && b < 0)) {
            code.Base = opGoto;
        } else if (a < 0 || b < 0) {
            // The absent side is 0, so only the existing register has to be tested.
            code.Base = opJZ;
            code.A = a < 0 ? b : a;
        } else {
            code.Base = opJ;
        }
        break;
    }
    // Base keeps the real operation, which Execute performs after the loop has been looked at.
    code.Op = FHead[size_t(Index)] && !FPlain ? uint8_t(opLoop) : code.Base;
}

// Executes a command whose destination has no entry yet: Z stores 0, S stores 1, and T stores its
// source or 0 if that is absent too. Every command naming the register is then recompiled, since
// it now has a slot.
void TMNRProcessor::WriteAbsent(int32_t Index)
{
    const TMNRCommand& c = FCommands[size_t(Index)];
    // T writes to its second operand, Z and S to their first.
    const size_t operand = 2 * size_t(Index) + (c.Op == 'T' ? 1 : 0);
    const int32_t reg = FOperandRegs[operand];
    int64_t value = 0;
    if (c.Op == 'S')
        value = 1;
    else if (c.Op == 'T' && FSlot[size_t(FOperandRegs[2 * size_t(Index)])] >= 0)
        value = FRegs.FValues[size_t(FSlot[size_t(FOperandRegs[2 * size_t(Index)])])];
    FSlot[size_t(reg)] = FRegs.Append(c.Op == 'T' ? c.P2 : c.P1, value);
    for (int32_t r = FRefStart[size_t(reg)]; r < FRefStart[size_t(reg) + 1]; ++r)
        CompileCommand(FRefCommands[size_t(r)]);
}

// ---- Execution ----

void TMNRProcessor::Execute(int64_t Budget)
{
    // Threaded dispatch: each operation jumps straight to the next one's code,
    // which keeps the branch predictor's view per operation.
    static void* const kDispatch[] = {&&Z, &&S, &&T, &&J, &&JZ, &&Goto, &&Write, &&Exit, &&Loop};
    // Needs a Budget of at least 1, since the count is lowered before it is tested, and an IP on
    // an existing command. Run and Step see to both.
    const TCode* const code = FCode.data();
    const int32_t count = CommandCount();
    int64_t* v = FRegs.FValues.data();
    const TCode* pc = code + (FIP - 1);
    int64_t left = Budget;

#define NEXT_COMMAND()                                                                                                 \
    if (--left == 0)                                                                                                   \
        goto BudgetUsed;                                                                                               \
    goto* kDispatch[pc->Op]

    goto* kDispatch[pc->Op];
Z:
    v[pc->A] = 0;
    ++pc;
    NEXT_COMMAND();
S:
    if (v[pc->A] == kMaxValue) {
        // IP stays on the failing command, which is not counted, and the machine is left running
        // when the exception goes out.
        FIP = int32_t(pc - code) + 1;
        FCycleCount += Budget - left;
        throw EMNRException(std::string(kMNROverflow));
    }
    ++v[pc->A];
    ++pc;
    NEXT_COMMAND();
T:
    v[pc->B] = v[pc->A];
    ++pc;
    NEXT_COMMAND();
J:
    pc = v[pc->A] == v[pc->B] ? code + pc->Target : pc + 1;
    NEXT_COMMAND();
JZ:
    pc = v[pc->A] == 0 ? code + pc->Target : pc + 1;
    NEXT_COMMAND();
Goto:
    pc = code + pc->Target;
    NEXT_COMMAND();
Write:
    WriteAbsent(int32_t(pc - code));
    // WriteAbsent may have enlarged the table and moved the values, so the old pointer cannot be
    // used any more.
    v = FRegs.FValues.data();
    ++pc;
    NEXT_COMMAND();
Loop:
    // Whole rounds skipped at once count as executed; a step (a budget of
    // one) never skips.
    if (left > 1) {
        // Skipped rounds lead back to this same head, so pc does not move and only the budget
        // shrinks.
        left -= Summarise(int32_t(pc - code), left);
        if (left == 0)
            goto BudgetUsed;
    }
    // Dispatches on Base, because Op would lead straight back to Loop.
    goto* kDispatch[pc->Base];
#undef NEXT_COMMAND
Exit:
    // An exit entry is no command, so reaching it costs nothing.
    FIP = pc->Target;
    FCycleCount += Budget - left;
    return;
BudgetUsed:
    // The last command may have led to an exit entry; its index says nothing about IP, so its
    // Target is used.
    FIP = pc - code < count ? int32_t(pc - code) + 1 : pc->Target;
    FCycleCount += Budget;
}

// Starts a run or continues a paused one. It returns true also when MaxSteps merely pauses the
// program, so the caller has to look at the Running flag to tell a pause from the end.
bool TMNRProcessor::Run(int64_t CycleLimit, int64_t MaxSteps)
{
    FErrorCode = 0;
    if (FCommands.empty()) {
        SetError(mnrNoCommands, 1);
        return false;
    }
    if (!FRunning) {
        FIP = 1;
        FCycleCount = 0;
        FRunning = true;
    }
    const int64_t limit = CycleLimit == 0 ? kMaxValue : CycleLimit;
    const int64_t start = FCycleCount;
    // One command beyond the limit is allowed so that crossing it can be seen. With a limit of
    // 5000 and 1000000 steps a new run stops at 5001: a program that ends after exactly 5000
    // commands passes, and one that executes a further command fails.
    const int64_t stop = std::min(SaturatedAdd(limit, 1), MaxSteps == 0 ? kMaxValue : SaturatedAdd(start, MaxSteps));
    if (!FBound)
        Bind();
    // Heads put to rest during an earlier call get a new chance, as the register values may suit
    // them now.
    if (FLoopsTried)
        ArmLoops();
    while (FRunning) {
        if (MaxSteps != 0 && FCycleCount - start >= MaxSteps)
            break;
        if (FIP > CommandCount()) {
            FRunning = false;
            break;
        }
        // The count cannot go further: the largest count is the limit of a
        // run without one.
        if (FCycleCount == kMaxValue) {
            FRunning = false;
            FErrorCode = mnrCycleLimit;
            break;
        }
        // The first command always runs; then the batch ends exactly where
        // the limit or the step budget would stop the run.
        Execute(std::max<int64_t>(1, stop - FCycleCount));
        // Tested even if the program ended in this batch, so finishing one command too late is
        // still an error.
        if (FCycleCount > limit) {
            FRunning = false;
            FErrorCode = mnrCycleLimit;
        }
    }
    return FErrorCode == 0;
}

void TMNRProcessor::SetPlain(bool Value)
{
    // Plain execution turns the skipping off. Op is rewritten for every command, which also wakes
    // heads that were at rest.
    FPlain = Value;
    for (int32_t i = 0; i < CommandCount(); ++i)
        FCode[size_t(i)].Op = FHead[size_t(i)] && !FPlain ? uint8_t(opLoop) : FCode[size_t(i)].Base;
}

void TMNRProcessor::ArmLoops()
{
    std::fill(FLoopWait.begin(), FLoopWait.end(), 0);
    std::fill(FLoopFails.begin(), FLoopFails.end(), 0);
    std::fill(FLoopLonger.begin(), FLoopLonger.end(), 0);
    // Called with the unchanged setting just to restore opLoop at resting heads.
    SetPlain(FPlain);
    FLoopsTried = false;
}

// Tries to skip rounds of the loop at Index and returns how many commands that saved, 0 if none.
// Heads that repay the analysis are tried at every visit; the others wait longer after each
// failure.
int64_t TMNRProcessor::Summarise(int32_t Index, int64_t Budget)
{
    int32_t& wait = FLoopWait[size_t(Index)];
    if (wait > 0) {
        --wait;
        return 0;
    }
    // Created at the first try, so a program without loops does not need it.
    if (!FLoops)
        FLoops = std::make_unique<TLoopSummary>();
    uint8_t& longer = FLoopLonger[size_t(Index)];
    const int64_t skipped = FLoops->Skip(FCode.data(), FHead.data(), Index, FRegs.FValues.data(), FRegs.Count(), Budget,
                                         longer < kLongerTries);
    // Tries of longer rounds have their own count: success clears it, and after kLongerTries
    // failures in a row they are no longer requested for this head.
    if (FLoops->LongerHelped()) {
        longer = 0;
    } else if (FLoops->LongerTried()) {
        ++longer;
        FLoopsTried = true;
    }
    uint8_t& fails = FLoopFails[size_t(Index)];
    // An analysis of 100 steps must skip more than 3200 commands to count as a gain.
    if (skipped > kLoopGain * FLoops->Steps()) {
        fails = 0;
        return skipped;
    }
    // Not worth its analysis: try again later, less and less often, and after
    // many tries not before the next run.
    FLoopsTried = true;
    // The first failure passes over 1 visit, the second 3, the third 7, and the eleventh 2047. The
    // twelfth puts the base operation in place, so the head no longer comes here.
    if (++fails >= kLoopTries)
        FCode[size_t(Index)].Op = FCode[size_t(Index)].Base;
    else
        wait = (int32_t(1) << fails) - 1;
    // Rounds skipped without a real gain still count as executed and must reach the caller's
    // budget.
    return skipped;
}

bool TMNRProcessor::Step()
{
    FErrorCode = 0;
    if (FCommands.empty()) {
        SetError(mnrNoCommands, 1);
        return false;
    }
    // The first step only places IP on command 1 and executes nothing, so a trace can show that
    // command before it runs.
    if (!FRunning) {
        FIP = 1;
        FCycleCount = 0;
        FRunning = true;
    } else if (FIP <= CommandCount()) {
        if (!FBound)
            Bind();
        Execute(1);
    }
    // The run ends in the same step that moves IP past the last command. The result is still true,
    // because false is kept for an empty program.
    if (FIP > CommandCount())
        FRunning = false;
    return true;
}

} // namespace nerrik
