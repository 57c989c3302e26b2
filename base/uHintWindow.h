#pragma once

// The program's hint rules: when hints appear, how long they stay, how wide
// they may grow and how the hint window frames its text.

#include <cstddef>

namespace nerrik {

/// Milliseconds the pointer rests on a control before its hint appears.
inline constexpr int kHintPause = 200;

/// Milliseconds a hint stays on screen.
inline constexpr int kHintHidePause = 30000;

/// The widest a hint's text may be laid out, in pixels, for a text of
/// `length` characters: 280 + length / 4 below 484 characters, else 400.
/// A 100-character hint may grow to 305 pixels.
int HintMaxWidth(std::size_t length);

/// Size of the hint window around a laid-out text block.
struct THintSize {
    int Width;
    int Height;
};

/// The hint window around a text block of the given size: the block widened
/// by 9 pixels (4 of them before the text), 2 pixels taller for the frame.
THintSize HintWindowSize(int textWidth, int textHeight);

/// Left inset of the text inside the hint window.
inline constexpr int kHintTextLeft = 4;

/// Right inset of the text inside the hint window.
inline constexpr int kHintTextRight = 3;

} // namespace nerrik
