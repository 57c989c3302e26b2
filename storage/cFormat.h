#pragma once

// Inside the codec: the constants of its stream format, all of which stored
// streams rely on, and the failure codes its parts raise.

#include <array>
#include <cstdint>

namespace nerrik::cml {

enum : std::int32_t {
    kErrOther = 1,
    kErrMemory = 2,
    kErrFlags = 3,
    kErrRange = 4,
    kErrNoInit = 5,
    kErrArgument = 7,
    kErrTruncated = 8,
    kErrHeader = 9,
    kErrSize = 10,
};

/// Ends the running operation with the code; the operation's guard turns it
/// into its result.
[[noreturn]] void Fail(std::int32_t code);

inline constexpr int kMaxMatch = 835;
inline constexpr std::int32_t kWindow = 393216;
inline constexpr int kLitSymbols = 293; // 0..255 bytes, 256 end, 257..292 lengths
inline constexpr int kEndSymbol = 256;
inline constexpr int kDistCodes = 44;
inline constexpr int kClSymbols = 19;
inline constexpr int kMaxCodeLength = 15;
inline constexpr int kMaxClLength = 7;

struct TCodeRange {
    std::uint32_t base;
    std::uint8_t extra;
};

inline constexpr std::array<TCodeRange, 36> kLengthCodes = {{
    {2, 0},   {3, 0},   {4, 0},   {5, 0},   {6, 0},   {7, 0},   {8, 0},   {9, 0},   {10, 0},
    {11, 1},  {13, 1},  {15, 1},  {17, 1},  {19, 2},  {23, 2},  {27, 2},  {31, 2},  {35, 3},
    {43, 3},  {51, 3},  {59, 3},  {67, 4},  {83, 4},  {99, 4},  {115, 4}, {131, 5}, {163, 5},
    {195, 5}, {227, 5}, {259, 6}, {323, 6}, {387, 6}, {451, 7}, {579, 7}, {707, 7}, {835, 0},
}};

inline constexpr std::array<TCodeRange, kDistCodes> kDistanceCodes = {{
    {1, 0},       {2, 0},       {3, 0},       {4, 0},       {5, 1},       {7, 1},       {9, 2},       {13, 2},
    {17, 3},      {25, 3},      {33, 4},      {49, 4},      {65, 5},      {97, 5},      {129, 6},     {193, 6},
    {257, 7},     {385, 7},     {513, 8},     {769, 8},     {1025, 9},    {1537, 9},    {2049, 10},   {3073, 10},
    {4097, 11},   {6145, 11},   {8193, 12},   {12289, 12},  {16385, 13},  {24577, 13},  {32769, 14},  {49153, 14},
    {65537, 14},  {81921, 14},  {98305, 14},  {114689, 14}, {131073, 15}, {163841, 15}, {196609, 15}, {229377, 15},
    {262145, 15}, {294913, 15}, {327681, 15}, {360449, 15},
}};

/// The order in which the header gives the code-length code's lengths.
inline constexpr std::array<std::uint8_t, kClSymbols> kClOrder = {0, 16, 18, 2,  3,  4,  5,  17, 6, 7,
                                                                  8, 9,  10, 11, 12, 13, 14, 15, 1};

} // namespace nerrik::cml
