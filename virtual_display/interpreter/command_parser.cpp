// SPDX-License-Identifier: MIT
#include "command_parser.h"

#include <array>
#include <optional>
#include <utility>

#include "control_bytes.h"

namespace vdisplay {
namespace {

using Bytes = std::span<const uint8_t>;

constexpr Parsed needMore() {
  return {};
}
constexpr Parsed done(size_t length, Op op) {
  return {true, length, op, true};
}

// An unknown lead byte takes its next byte along unless that one is a
// control byte, which may start a command of its own.
Parsed unknownAfter(Bytes p, size_t known) {
  return done(bytes::isPrintable(p[known]) ? known + 1 : known, Op::Unknown);
}

template <size_t N>
std::optional<Op> find(const std::array<std::pair<uint8_t, Op>, N>& table, uint8_t b) {
  for (const auto& [key, op] : table)
    if (key == b) return op;
  return std::nullopt;
}

// Content from kFramedContentStart up to the end byte. With stopAtControl a
// control byte cuts the content off and is parsed again.
Parsed framed(Bytes p, Op op, uint8_t endByte, bool stopAtControl) {
  for (size_t i = kFramedContentStart; i < p.size(); ++i) {
    if (p[i] == endByte) return done(i + 1, op);
    bool cut = (stopAtControl && !bytes::isPrintable(p[i])) ||
               i - kFramedContentStart >= kMaxFramedContent;
    if (cut) return {true, i, op, false};
  }
  return needMore();
}

// A command of fixed length: lead bytes and one parameter byte.
Parsed fixed(Bytes p, size_t length, Op op) {
  return p.size() < length ? needMore() : done(length, op);
}

Parsed parseUnitSeparator(Bytes p) {
  static constexpr std::array<std::pair<uint8_t, Op>, 7> kTwoByte{{
      {0x01, Op::OverwriteMode},
      {0x02, Op::VerticalScrollMode},
      {0x03, Op::HorizontalScrollMode},
      {0x0A, Op::CursorUp},
      {0x40, Op::SelfTest},
      {0x42, Op::CursorBottom},
      {0x55, Op::ShowTime},
  }};
  if (p.size() < 2) return needMore();
  if (auto op = find(kTwoByte, p[1])) return done(2, *op);
  if (p[1] == 0x43) return fixed(p, 3, Op::CursorOnOff);
  if (p[1] == 0x50) return fixed(p, 3, Op::Welcome);
  return unknownAfter(p, 1);
}

Parsed parseEscape(Bytes p) {
  if (p.size() < 2) return needMore();
  switch (p[1]) {
    case 0x40:
      return done(2, Op::Initialize);
    case 0x73:
      return fixed(p, 3, Op::DigitLamp);
    case 0x74:
      return fixed(p, 3, Op::DigitBlank);
    case 0x51:
      if (p.size() < 3) return needMore();
      if (p[2] >= 'A' && p[2] <= 'D') return framed(p, Op::Message, bytes::kCarriageReturn, true);
      return unknownAfter(p, 2);
    default:
      return unknownAfter(p, 1);
  }
}

Parsed parseStxFour(Bytes p) {
  static constexpr std::array<std::pair<uint8_t, Op>, 7> kTable{{
      {0x60, Op::FontHeight},
      {0x61, Op::Rows},
      {0x62, Op::Columns},
      {0x63, Op::LayoutHeight},
      {0x67, Op::LcdArea},
      {0x70, Op::FontColour},
      {0x71, Op::BackgroundColour},
  }};
  if (p.size() < 3) return needMore();
  if (auto op = find(kTable, p[2])) return fixed(p, 4, *op);
  return unknownAfter(p, 2);
}

Parsed parseStxThree(Bytes p) {
  if (p.size() < 3) return needMore();
  if (p[2] == 0x42) return framed(p, Op::QrCode, bytes::kEtx, false);
  if (p[2] == 0x52) return framed(p, Op::BarCode, bytes::kEtx, false);
  return unknownAfter(p, 2);
}

Parsed parseStx(Bytes p) {
  static constexpr std::array<std::pair<uint8_t, Op>, 4> kWithParameter{{
      {0x05, Op::CharacterSet},
      {0x06, Op::CodePage},
      {0x42, Op::DisplayBaud},
      {0x43, Op::CommandSet},
  }};
  if (p.size() < 2) return needMore();
  if (p[1] == 0x32) return done(2, Op::Restart);
  if (p[1] == 0x33) return parseStxThree(p);
  if (p[1] == 0x34) return parseStxFour(p);
  if (auto op = find(kWithParameter, p[1])) return fixed(p, 3, *op);
  return unknownAfter(p, 1);
}

}  // namespace

Parsed parseCommand(Bytes p) {
  static constexpr std::array<std::pair<uint8_t, Op>, 7> kSingle{{
      {bytes::kBackspace, Op::CursorLeft},
      {bytes::kTab, Op::CursorRight},
      {bytes::kLineFeed, Op::CursorDown},
      {bytes::kVerticalTab, Op::CursorHome},
      {bytes::kFormFeed, Op::ClearDisplay},
      {bytes::kCarriageReturn, Op::CursorLeftMost},
      {bytes::kCancel, Op::ClearLine},
  }};
  if (auto op = find(kSingle, p[0])) return done(1, *op);
  switch (p[0]) {
    case bytes::kUnitSeparator:
      return parseUnitSeparator(p);
    case bytes::kEscape:
      return parseEscape(p);
    case bytes::kStx:
      return parseStx(p);
    default:
      return done(1, Op::Unknown);
  }
}

}  // namespace vdisplay
