// SPDX-License-Identifier: MIT
// Splits the byte stream into display commands. Pure: the parser only looks
// at the bytes collected so far and says how many of them form a command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace vdisplay {

enum class Op : uint8_t {
  kCursorLeft,
  kCursorRight,
  kCursorDown,
  kCursorUp,
  kCursorHome,
  kCursorLeftMost,
  kCursorBottom,
  kClearDisplay,
  kClearLine,
  kOverwriteMode,
  kVerticalScrollMode,
  kHorizontalScrollMode,
  kCursorOnOff,
  kSelfTest,
  kShowTime,
  kInitialize,
  kRestart,
  kCommandSet,
  kDisplayBaud,
  kCharacterSet,
  kCodePage,
  kFontHeight,
  kLcdArea,
  kRows,
  kColumns,
  kLayoutHeight,
  kFontColour,
  kBackgroundColour,
  kMessage,  // ESC Q x ... CR
  kDigitLamp,
  kDigitBlank,
  kWelcome,
  kQrCode,   // STX 3 B ... ETX
  kBarCode,  // STX 3 R ... ETX
  kUnknown,
};

struct Parsed {
  bool complete = false;  // false: more bytes are needed to decide
  size_t length = 0;      // bytes that form the command; the rest is parsed again
  Op op = Op::kUnknown;
  bool terminated = true;  // framed content: its end byte arrived
};

// Longest framed content (message, symbol data) before it is given up.
inline constexpr size_t kMaxFramedContent = 255;

// Where the content of a framed command starts.
inline constexpr size_t kFramedContentStart = 3;

// pending: at least one byte, and its first byte is not printable.
Parsed ParseCommand(std::span<const uint8_t> pending);

}  // namespace vdisplay
