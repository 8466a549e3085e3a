// SPDX-License-Identifier: MIT
// Memo lines to bytes: plain text, bracket groups and the 63-character cut.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "logic_fakes.h"
#include "memo_encoding.h"

namespace skarnel {
namespace {

std::string Encoded(const MemoEncoder& encoder) {
  const auto bytes = encoder.Encoded();
  return {bytes.begin(), bytes.end()};
}

// Encodes line 0 of a one-line memo.
std::string EncodeOnly(const std::string& line) {
  fakes::FakeWindow window;
  window.memo = {line};
  MemoEncoder encoder(window);
  encoder.EncodeMemoLine(0);
  EXPECT_EQ(encoder.SendLength(), static_cast<int32_t>(encoder.Encoded().size()));
  return Encoded(encoder);
}

struct EncodingCase {
  std::string line;
  std::string bytes;
};

const EncodingCase kExamples[] = {
    {"[1B5143]roll at line2 ![0D]", "\x1B\x51\x43roll at line2 !\x0D"},
    {"TALVEN Quenvale Zelm", "TALVEN Quenvale Zelm"},
    {"", ""},
    {"[]", "[]"},
    {"[A]", "[A]"},
    {"[AB]", "\xAB"},
    {"[1b5c]", "\x1B\x5C"},
    {"[1B5C]", "\x1B\x5C"},
    {"[ABC]", "\xAB"},
    {"[A B C D]", "\xAB\xCD"},
    {"[0x41]", "\x04"},
    {"[GG]", ""},
    {"[GG][xy]", ""},
    {"[1B[51]43]",
     "\x1B\x51"
     "43]"},
    {"AB[1B", "AB[1B"},
    {"x]y", "x]y"},
    {"[", "["},
    {"[00]", std::string(1, '\0')},
    {"caf\xE9 [\xE9\x41\x42]", "caf\xE9 \xAB"},  // bytes from 0x80 up: plain, never digits
    {std::string(70, 'a'), std::string(63, 'a')},
};

TEST(MemoEncoding, Examples) {
  for (const EncodingCase& c : kExamples) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(EncodeOnly(c.line), c.bytes);
  }
}

TEST(MemoEncoding, LinePastTheEndIsEmpty) {
  fakes::FakeWindow window;  // two lines
  MemoEncoder encoder(window);
  encoder.EncodeMemoLine(1);
  EXPECT_EQ(encoder.SendLength(), 19);
  encoder.EncodeMemoLine(2);
  EXPECT_EQ(encoder.SendLength(), 0);
  encoder.EncodeMemoLine(-1);
  EXPECT_EQ(encoder.SendLength(), 0);
  EXPECT_EQ(window.lines_read, std::vector<int>{1});
}

TEST(MemoEncoding, CutAfter63Characters) {
  // 63 characters: encoded whole.
  EXPECT_EQ(EncodeOnly(std::string(59, 'a') + "[0D]"), std::string(59, 'a') + "\x0D");
  // The group's "[" in column 62: only "[0" survives the cut, as plain text.
  EXPECT_EQ(EncodeOnly(std::string(61, 'a') + "[0D]"), std::string(61, 'a') + "[0");
  // The "]" alone is cut.
  EXPECT_EQ(EncodeOnly(std::string(60, 'a') + "[0D]"), std::string(60, 'a') + "[0D");
}

// Lines rich in brackets and digits, of up to 100 bytes of any value.
std::string RandomLine(std::mt19937& random) {
  static const std::string kPieces = "[[[]]]0123456789abcdefABCDEFxG \x80\xFF";
  std::uniform_int_distribution<int> length(0, 100);
  std::uniform_int_distribution<int> piece(0, static_cast<int>(kPieces.size()));
  std::uniform_int_distribution<int> any_byte(0, 255);
  std::string line(static_cast<std::size_t>(length(random)), ' ');
  for (char& c : line) {
    const int i = piece(random);
    c = i < static_cast<int>(kPieces.size()) ? kPieces[i] : static_cast<char>(any_byte(random));
  }
  return line;
}

TEST(MemoEncoding, NoLineWritesPastThe63rdByte) {
  fakes::FakeWindow window;
  // On the heap, with SendBuffer last: a write past it leaves the allocation.
  auto encoder = std::make_unique<MemoEncoder>(window);
  std::mt19937 random(20240501);
  for (int round = 0; round < 20000; ++round) {
    const std::string line = RandomLine(random);
    encoder->EncodeLineText(line);
    const std::size_t kept = std::min<std::size_t>(line.find('\0'), 63);
    ASSERT_GE(encoder->SendLength(), 0) << line;
    ASSERT_LE(static_cast<std::size_t>(encoder->SendLength()), kept) << line;
    ASSERT_EQ(encoder->SendBuffer()[63], 0) << line;
  }
}

}  // namespace
}  // namespace skarnel
