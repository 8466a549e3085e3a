// SPDX-License-Identifier: MIT
#include "command_parser.h"

#include <array>
#include <optional>
#include <utility>

#include "control_bytes.h"

namespace vdisplay {
namespace {

using Bytes = std::span<const uint8_t>;

// Decides from the bytes collected so far whether they form a command and where it ends.
// ParseCommand looks at the first byte and passes longer forms on to a parser for their lead byte,
// which reads the second and third. Nothing is remembered between calls, so the caller asks again
// with the longer sequence when a byte arrives. NeedMore asks for that byte; Done gives the
// length, and bytes beyond it are left to the caller.
constexpr Parsed NeedMore() {
  return {};
}
constexpr Parsed Done(size_t length, Op op) {
  return {true, length, op, true};
}

// An unknown lead byte takes its next byte along unless that one is a
// control byte, which may start a command of its own.
Parsed UnknownAfter(Bytes p, size_t known) {
  // p[known] must have arrived, which callers check. 1F 41 is unknown with length 2; 1F 1B has
  // length 1 and leaves 1B to start an escape command.
  return Done(bytes::IsPrintable(p[known]) ? known + 1 : known, Op::kUnknown);
}

template <size_t N>
std::optional<Op> Find(const std::array<std::pair<uint8_t, Op>, N>& table, uint8_t b) {
  for (const auto& [key, op] : table)
    if (key == b) return op;
  return std::nullopt;
}

// Content from kFramedContentStart up to the end byte. With stop_at_control a
// control byte cuts the content off and is parsed again.
Parsed Framed(Bytes p, Op op, uint8_t end_byte, bool stop_at_control) {
  for (size_t i = kFramedContentStart; i < p.size(); ++i) {
    // Tested before the cut, because carriage return is itself a control byte and would otherwise
    // cut off the message it ends. It also lets the end byte follow a full 255 bytes of content.
    if (p[i] == end_byte) return Done(i + 1, op);
    bool cut = (stop_at_control && !bytes::IsPrintable(p[i])) ||
               i - kFramedContentStart >= kMaxFramedContent;
    // The length leaves out p[i]. With 255 content bytes and no end byte at index 258, the command
    // is 258 bytes long and the byte at 258 is parsed again.
    if (cut) return {true, i, op, false};
  }
  return NeedMore();
}

// A command of fixed length: lead bytes and one parameter byte.
Parsed Fixed(Bytes p, size_t length, Op op) {
  // The parameter may have any value, even that of a control byte.
  return p.size() < length ? NeedMore() : Done(length, op);
}

Parsed ParseUnitSeparator(Bytes p) {
  static constexpr std::array<std::pair<uint8_t, Op>, 7> kTwoByte{{
      {0x01, Op::kOverwriteMode},
      {0x02, Op::kVerticalScrollMode},
      {0x03, Op::kHorizontalScrollMode},
      {0x0A, Op::kCursorUp},
      {0x40, Op::kSelfTest},
      {0x42, Op::kCursorBottom},
      {0x55, Op::kShowTime},
  }};
  if (p.size() < 2) return NeedMore();
  if (auto op = Find(kTwoByte, p[1])) return Done(2, *op);
  if (p[1] == 0x43) return Fixed(p, 3, Op::kCursorOnOff);
  if (p[1] == 0x50) return Fixed(p, 3, Op::kWelcome);
  return UnknownAfter(p, 1);
}

Parsed ParseEscape(Bytes p) {
  if (p.size() < 2) return NeedMore();
  switch (p[1]) {
    case 0x40:
      return Done(2, Op::kInitialize);
    case 0x73:
      return Fixed(p, 3, Op::kDigitLamp);
    case 0x74:
      return Fixed(p, 3, Op::kDigitBlank);
    case 0x51:
      // The third byte decides between a message and an unknown command, so no choice is made
      // before it arrives.
      if (p.size() < 3) return NeedMore();
      // ApplyMessage has one entry for each of these four letters; a new letter has to be added in
      // both places.
      if (p[2] >= 'A' && p[2] <= 'D') return Framed(p, Op::kMessage, bytes::kCarriageReturn, true);
      return UnknownAfter(p, 2);
    default:
      return UnknownAfter(p, 1);
  }
}

Parsed ParseStxFour(Bytes p) {
  static constexpr std::array<std::pair<uint8_t, Op>, 7> kTable{{
      {0x60, Op::kFontHeight},
      {0x61, Op::kRows},
      {0x62, Op::kColumns},
      {0x63, Op::kLayoutHeight},
      {0x67, Op::kLcdArea},
      {0x70, Op::kFontColour},
      {0x71, Op::kBackgroundColour},
  }};
  if (p.size() < 3) return NeedMore();
  if (auto op = Find(kTable, p[2])) return Fixed(p, 4, *op);
  return UnknownAfter(p, 2);
}

Parsed ParseStxThree(Bytes p) {
  if (p.size() < 3) return NeedMore();
  // Symbol data may contain control bytes: a line feed here is content, and only ETX or the length
  // limit ends it.
  if (p[2] == 0x42) return Framed(p, Op::kQrCode, bytes::kEtx, false);
  if (p[2] == 0x52) return Framed(p, Op::kBarCode, bytes::kEtx, false);
  return UnknownAfter(p, 2);
}

Parsed ParseStx(Bytes p) {
  static constexpr std::array<std::pair<uint8_t, Op>, 4> kWithParameter{{
      {0x05, Op::kCharacterSet},
      {0x06, Op::kCodePage},
      {0x42, Op::kDisplayBaud},
      {0x43, Op::kCommandSet},
  }};
  if (p.size() < 2) return NeedMore();
  if (p[1] == 0x32) return Done(2, Op::kRestart);
  if (p[1] == 0x33) return ParseStxThree(p);
  if (p[1] == 0x34) return ParseStxFour(p);
  if (auto op = Find(kWithParameter, p[1])) return Fixed(p, 3, *op);
  return UnknownAfter(p, 1);
}

}  // namespace

Parsed ParseCommand(Bytes p) {
  static constexpr std::array<std::pair<uint8_t, Op>, 7> kSingle{{
      {bytes::kBackspace, Op::kCursorLeft},
      {bytes::kTab, Op::kCursorRight},
      {bytes::kLineFeed, Op::kCursorDown},
      {bytes::kVerticalTab, Op::kCursorHome},
      {bytes::kFormFeed, Op::kClearDisplay},
      {bytes::kCarriageReturn, Op::kCursorLeftMost},
      {bytes::kCancel, Op::kClearLine},
  }};
  // Reads p[0] unchecked, hence the need for at least one pending byte.
  if (auto op = Find(kSingle, p[0])) return Done(1, *op);
  switch (p[0]) {
    case bytes::kUnitSeparator:
      return ParseUnitSeparator(p);
    case bytes::kEscape:
      return ParseEscape(p);
    case bytes::kStx:
      return ParseStx(p);
    default:
      // Another control byte, such as 00, is unknown by itself and does not take the next byte
      // along.
      return Done(1, Op::kUnknown);
  }
}

}  // namespace vdisplay
