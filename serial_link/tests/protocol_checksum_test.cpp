// SPDX-License-Identifier: MIT
// CalcChecksum: XOR of the DLE-unescaped payload, then ETX.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "vardlink.h"

namespace {

struct ChecksumCase {
  const char* name;
  std::vector<uint8_t> frame;
  int32_t length;
  uint8_t expected;
};

// Test names and failure messages show the case name.
void PrintTo(const ChecksumCase& c, std::ostream* os) {
  *os << c.name;
}

class ChecksumTable : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(ChecksumTable, GivesCheckByte) {
  const ChecksumCase& c = GetParam();
  EXPECT_EQ(CalcChecksum(c.frame.data(), c.length), c.expected);
}

const std::vector<uint8_t> kEscapedDle = {0x10, 0x02, 0x41, 0x42, 0x10, 0x10, 0x43, 0x10, 0x03};

INSTANTIATE_TEST_SUITE_P(
    Frames, ChecksumTable,
    ::testing::Values(
        // Worked examples.
        ChecksumCase{"DoubledDle", kEscapedDle, 9, 0x53},
        ChecksumCase{
            "DleBeforeOtherByte", {0x10, 0x02, 0x31, 0x10, 0x05, 0x32, 0x10, 0x03}, 8, 0x05},
        ChecksumCase{"NoClosingPair", {0x10, 0x02, 0x41}, 3, 0x42},
        ChecksumCase{"EmptyPayload", {0x10, 0x02}, 2, 0x03},
        // The length may reach past DLE ETX (over the check byte and more).
        ChecksumCase{"BytesAfterDleEtxIgnored",
                     {0x10, 0x02, 0x41, 0x42, 0x10, 0x10, 0x43, 0x10, 0x03, 0x53, 0x99, 0x10, 0x03},
                     13,
                     0x53},
        // Only a DLE ETX pair closes; a bare ETX is data.
        ChecksumCase{"BareEtxIsData", {0x10, 0x02, 0x03, 0x41}, 4, 0x41},
        // The opening pair is never counted, whatever it holds.
        ChecksumCase{"OpeningPairSkipped", {0xFF, 0xFF, 0x41}, 3, 0x42},
        // The length cuts the payload short.
        ChecksumCase{"LengthBeforeDleEtx", kEscapedDle, 4, 0x03 ^ 0x41 ^ 0x42},
        // Lengths of 2 or less give ETX alone.
        ChecksumCase{"LengthOne", kEscapedDle, 1, 0x03},
        ChecksumCase{"LengthZero", kEscapedDle, 0, 0x03},
        ChecksumCase{"LengthMinusOne", kEscapedDle, -1, 0x03},
        ChecksumCase{"LengthMinimum", kEscapedDle, INT32_MIN, 0x03},
        // A DLE as the last byte inside the length ends the computation.
        ChecksumCase{"LoneDleAtEnd", {0x10, 0x02, 0x41, 0x10, 0x03}, 4, 0x42}),
    [](const auto& info) { return std::string(info.param.name); });

// A lone DLE at the very end of the caller's buffer: nothing past the length
// is read (AddressSanitizer reports a heap over-read otherwise).
TEST(CalcChecksum, LoneDleAtEndOfBufferReadsNothingBeyond) {
  const uint8_t bytes[] = {0x10, 0x02, 0x41, 0x10};
  auto frame = std::make_unique<uint8_t[]>(sizeof bytes);
  std::copy(std::begin(bytes), std::end(bytes), frame.get());
  EXPECT_EQ(CalcChecksum(frame.get(), sizeof bytes), 0x42);
}

// Lengths of 2 or less read nothing at all, not even the opening pair.
TEST(CalcChecksum, ShortLengthReadsNoByte) {
  EXPECT_EQ(CalcChecksum(nullptr, 2), 0x03);
  EXPECT_EQ(CalcChecksum(nullptr, -5), 0x03);
}

}  // namespace
