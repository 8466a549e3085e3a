// SPDX-License-Identifier: MIT
// Memo text to Windows-1252 bytes.
#include <gtest/gtest.h>

#include "windows1252.h"

namespace skarnel {
namespace {

struct ConversionCase {
  std::u16string text;
  std::string bytes;
};

const ConversionCase kCases[] = {
    {u"", ""},
    {u"TALVEN [0D]", "TALVEN [0D]"},
    {std::u16string(1, u'\0') + u"\x7F", std::string(1, '\0') + "\x7F"},
    {u"\u00A0\u00E9\u00FF", "\xA0\xE9\xFF"},  // Latin-1 as itself
    {u"\u20AC\u201A\u0192\u2030\u0160", "\x80\x82\x83\x89\x8A"},
    {u"\u2018\u2019\u2122\u017E\u0178", "\x91\x92\x99\x9E\x9F"},
    {u"\u0081\u008D\u008F\u0090\u009D", "?????"},  // C1 controls: not in the code page
    {u"\u0080\u009F", "??"},
    {u"\u5B8B\u4F53 \u0100", "?? ?"},  // CJK, Latin Extended-A
    {u"a\U0001F600b", "a?b"},          // a surrogate pair is one character
    {std::u16string(u"x") + char16_t(0xD800) + u"y" + char16_t(0xDC00), "x?y?"},  // lone halves
    {u"\uFFFD\uFEFF", "??"},
};

TEST(Windows1252, Conversion) {
  for (const ConversionCase& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ToWindows1252(c.text), c.bytes);
  }
}

// Every character of the 0x80..0x9F block that the code page defines.
TEST(Windows1252, HighControlBlock) {
  const std::u16string defined =
      u"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D"
      u"\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178";
  EXPECT_EQ(ToWindows1252(defined),
            "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"
            "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F");
}

}  // namespace
}  // namespace skarnel
