#pragma once

// The register machine that skips loops against the plain one: a string of
// bytes becomes a small Z/S/T/J program over a few registers and a series of
// calls (runs under cycle limits and budgets, steps, register writes, jumps,
// stops), made on both machines; after every call their whole observable
// state must agree. Shared by the fuzz target and the differential test.

#include "urm/uMNR.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace nerrik::mnrdiff {

inline constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The bytes of the input, then zeros.
class TBytes {
public:
    TBytes(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
    uint32_t Next() { return FPos < FSize ? FData[FPos++] : 0; }
    uint32_t Pick(uint32_t Count) { return Next() % Count; }
    bool AtEnd() const { return FPos >= FSize; }

private:
    const uint8_t* FData;
    size_t FSize;
    size_t FPos = 0;
};

// Lines of a program being built; jump targets are 1-based line numbers.
struct TLines {
    std::vector<std::string> Text;
    int32_t Next() const { return int32_t(Text.size()) + 1; }
};

// A block of straight commands and loops nested up to Depth: a loop tests at
// its head, jumps out past its end and comes back by a jump, mostly
// unconditional, as students write them.
inline void BlockFrom(TBytes& In, TLines& Out, uint32_t Registers, int Depth)
{
    const auto reg = [&] { return std::to_string(In.Pick(Registers)); };
    const uint32_t items = 1 + In.Pick(4);
    for (uint32_t item = 0; item < items; ++item) {
        const uint32_t kind = In.Next() % 8;
        if (kind < 3 && Depth > 0) {
            // Counted loops mostly: a counter set to 0, tested against a bound
            // and stepped at the end.
            const bool counted = In.Pick(3) != 0;
            const std::string counter = reg();
            const std::string bound = reg();
            if (counted && In.Pick(4) != 0)
                Out.Text.push_back("Z(" + counter + ")");
            const int32_t head = Out.Next();
            const size_t test = Out.Text.size();
            Out.Text.emplace_back();
            BlockFrom(In, Out, Registers, Depth - 1);
            if (counted)
                Out.Text.push_back("S(" + counter + ")");
            const std::string back = In.Pick(4) == 0 ? reg() + "," + reg() : "0,0";
            Out.Text.push_back("J(" + back + "," + std::to_string(head) + ")");
            Out.Text[test] =
                "J(" + (counted ? counter + "," + bound : reg() + "," + reg()) + "," + std::to_string(Out.Next()) + ")";
        } else if (kind < 4) {
            Out.Text.push_back("Z(" + reg() + ")");
        } else if (kind < 7) {
            Out.Text.push_back("S(" + reg() + ")");
        } else {
            Out.Text.push_back("T(" + reg() + "," + reg() + ")");
        }
    }
}

// Either any sequence of up to 12 commands, where most jumps go back, or
// nested loops; a few registers either way.
inline std::string ProgramFrom(TBytes& In)
{
    const uint32_t header = In.Next();
    const uint32_t registers = 1 + header % 4;
    TLines lines;
    if (header / 4 % 4 != 0) {
        BlockFrom(In, lines, registers + 3, 3);
    } else {
        const uint32_t count = 1 + (header / 16) % 12;
        const auto reg = [&] { return std::to_string(In.Pick(registers)); };
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t op = In.Next();
            switch (op % 8) {
            case 0:
                lines.Text.push_back("Z(" + reg() + ")");
                break;
            case 1:
            case 2:
                lines.Text.push_back("S(" + reg() + ")");
                break;
            case 3:
                lines.Text.push_back("T(" + reg() + "," + reg() + ")");
                break;
            default: {
                const std::string m = reg();
                const std::string n = reg();
                const uint32_t target = op / 8 < 24 ? 1 + In.Pick(i + 1) : 1 + In.Pick(count + 2);
                lines.Text.push_back("J(" + m + "," + n + "," + std::to_string(target) + ")");
                break;
            }
            }
        }
    }
    std::string text;
    for (const auto& line : lines.Text)
        text += (text.empty() ? "" : "\r\n") + line;
    return text;
}

// A register value: small, near the largest, or anywhere.
inline int64_t ValueFrom(TBytes& In)
{
    const uint32_t kind = In.Next();
    const int64_t low = In.Next() | (int64_t(In.Next()) << 8);
    switch (kind % 8) {
    case 0:
    case 1:
        return low % 12;
    case 2:
    case 3:
        return low % 400;
    case 4:
    case 5:
        return kMax - low % 300;
    case 6:
        return low;
    default:
        return (kMax >> (kind % 63)) - low % 50;
    }
}

// A cycle limit or a budget: none, tiny, or up to about 2*10^5, and now and
// then negative.
inline int64_t BoundFrom(TBytes& In)
{
    const uint32_t kind = In.Next();
    const int64_t low = In.Next() | (int64_t(In.Next()) << 8);
    switch (kind % 8) {
    case 0:
        return 0;
    case 1:
        return -int64_t(kind % 3);
    case 2:
    case 3:
        return 1 + low % 30;
    case 4:
    case 5:
        return 1 + low % 3000;
    default:
        return 1 + low * 3;
    }
}

struct TOutcome {
    std::optional<bool> Result;
    std::string Exception;
};

inline std::vector<std::pair<int32_t, int64_t>> Table(const TMNRProcessor& p)
{
    std::vector<std::pair<int32_t, int64_t>> table;
    for (int32_t i = 0; i < p.Regs().Count(); ++i)
        table.emplace_back(p.Regs().Numbers()[size_t(i)], p.Regs().Values()[size_t(i)]);
    return table;
}

// Feeds the input to both machines. Gives "" when they agreed after every
// call, otherwise the program, the call and what differed.
inline std::string Differential(const uint8_t* Data, size_t Size)
{
    TBytes in(Data, Size);
    const std::string text = ProgramFrom(in);
    TMNRProcessor fast;
    TMNRProcessor plain;
    plain.SetPlain(true);
    if (!fast.LoadProgram(text) || !plain.LoadProgram(text))
        return text + ": does not load";

    for (int call = 0; call < 24 && !in.AtEnd(); ++call) {
        const uint32_t kind = in.Next() % 16;
        int64_t limit = 0;
        int64_t steps = 0;
        int32_t reg = 0;
        int64_t value = 0;
        if (kind >= 6) {
            limit = BoundFrom(in);
            steps = BoundFrom(in);
            // Either bound may be missing, not both: the plain machine must end.
            if (limit == 0 && steps == 0)
                steps = 1 + in.Next() * 500;
        } else if (kind >= 2) {
            reg = int32_t(in.Pick(5));
            value = ValueFrom(in);
        }
        const int32_t ip = int32_t(1 + in.Pick(14));
        const auto apply = [&](TMNRProcessor& p) {
            TOutcome outcome;
            try {
                switch (kind) {
                case 0:
                    p.ClearRegisters();
                    break;
                case 1:
                    p.Stop();
                    break;
                case 2:
                case 3:
                case 4:
                    p.SetRegister(reg, value);
                    break;
                case 5:
                    outcome.Result = p.Step();
                    if (p.Running())
                        p.SetIP(ip);
                    break;
                default:
                    outcome.Result = p.Run(limit, steps);
                    break;
                }
            } catch (const EMNRException& e) {
                outcome.Exception = e.what();
            }
            return outcome;
        };
        const TOutcome got = apply(fast);
        const TOutcome want = apply(plain);
        std::string differs;
        if (got.Result != want.Result || got.Exception != want.Exception)
            differs = "result";
        else if (fast.IP() != plain.IP())
            differs = "IP " + std::to_string(fast.IP()) + " instead of " + std::to_string(plain.IP());
        else if (fast.CycleCount() != plain.CycleCount())
            differs =
                "CycleCount " + std::to_string(fast.CycleCount()) + " instead of " + std::to_string(plain.CycleCount());
        else if (fast.Running() != plain.Running() || fast.ErrorCode() != plain.ErrorCode())
            differs = "Running or ErrorCode";
        else if (Table(fast) != Table(plain))
            differs = "registers";
        if (!differs.empty())
            return text + ": call " + std::to_string(call) + " (" + std::to_string(kind) + ", limit " +
                   std::to_string(limit) + ", steps " + std::to_string(steps) + "): " + differs;
    }
    return {};
}

} // namespace nerrik::mnrdiff
