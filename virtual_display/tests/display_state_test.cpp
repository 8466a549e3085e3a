// SPDX-License-Identifier: MIT
// What the setting, message, symbol and digit-line commands leave in the
// display's state.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "code_pages.h"
#include "interpreter_fixture.h"

namespace vdisplay::test {
namespace {

// Feeds command bytes to the interpreter and checks the state, the visible rows and the monitor
// entries that result. The tests run on a default face of 2 rows by 20 columns unless they resize
// it, and Line gives a row as UTF-8 text. Within a test the interpreter keeps its state between
// runs, so later steps build on earlier ones. Time is driven by explicit ticks, and the clock test
// passes its own times.
struct GlyphCase {
  int page;
  uint8_t code;
  const char* shown;  // UTF-8, or <NN> for hex
};

// Page and code pairs with and without a character; a code the page cannot show is expected as
// hex. Codes below 0x80 appear the same on a page without a table.
const GlyphCase kGlyphs[] = {
    {0, 0x80, "Ç"},     {0, 0xD5, "╒"},     {1, 0xB1, "<B1>"},    {2, 0xD5, "ı"},
    {3, 0x80, "Ç"},     {4, 0x86, "¶"},     {5, 0x9B, "ø"},       {6, 0x80, "<80>"},
    {7, 0x80, "<80>"},  {8, 0x80, "€"},     {8, 0x81, "<81>"},    {9, 0x80, "А"},
    {10, 0xD5, "Ň"},    {11, 0xD5, "€"},    {12, 0xFF, "я"},      {13, 0xA0, "<A0>"},
    {14, 0xA4, "<A4>"}, {15, 0xB1, "<B1>"}, {0x20, 0x80, "<80>"}, {0, 0x41, "A"},
    {1, 0x41, "A"},     {0, 0x7F, "⌂"},
};

TEST_F(InterpreterTest, HighBytesShowInTheSelectedCodePage) {
  for (const GlyphCase& c : kGlyphs) {
    // The leading clear blanks the glyph of the case before and brings the cursor home, so each
    // glyph lands in the first column.
    Run(Hex("0C 02 05 00 02 06") + std::vector<uint8_t>{static_cast<uint8_t>(c.page), c.code});
    // A hex form such as <B1> still takes one cell, so 19 blanks follow whatever the length of the
    // shown text.
    EXPECT_EQ(Line(0), std::string(c.shown) + std::string(19, ' '))
        << CodePageName(c.page) << " " << int(c.code);
  }
}

TEST_F(InterpreterTest, TextEntryIsDecodedInTheCodePage) {
  EXPECT_EQ(DescribeAll(Run(Hex("02 06 09 80 81"))), "Code page: PC866 | Text: \"АБ\"");
  EXPECT_EQ(DescribeAll(Run(Hex("02 06 01 B1"))),
            "Code page: JAPAN (bytes from 0x80 shown as hex) | Text: \"<B1>\"");
}

TEST_F(InterpreterTest, ShowCodepageFillsTheFaceWithThePagesCharacters) {
  std::vector<uint8_t> bytes = Hex("02 06 08 0C");
  // Overwrite mode wraps from the bottom right to the top left: three full passes of 40 cells end
  // at 0xF7, and 0xF8 starts again in the first cell.
  for (int b = 0x80; b <= 0xFF; ++b) bytes.push_back(static_cast<uint8_t>(b));
  Run(bytes);
  // 128 characters on 40 positions: the last 8 are in row 0 from 0xF8 on.
  EXPECT_EQ(Line(0).substr(0, 16), "øùúûüýþÿ");
}

TEST_F(InterpreterTest, RunningMessageMovesOnEachTickUntilItsRowIsWritten) {
  Run(Hex("1B 51 43") + Text("abc") + Hex("0D"));
  EXPECT_EQ(Line(1), Padded("abc"));
  interpreter_.Tick();
  EXPECT_EQ(Line(1), Padded("bc"));
  // These bring the offset to 4. The period is 3 + 20 = 23, so column 19 shows position (4 + 19) %
  // 23 = 0, the "a".
  for (int i = 0; i < 3; ++i) interpreter_.Tick();
  EXPECT_EQ(Line(1), std::string(19, ' ') + "a");  // back in from the right
  // 4 + 19 ticks make one full period, so the offset is 0 again.
  for (int i = 0; i < 19; ++i) interpreter_.Tick();
  EXPECT_EQ(Line(1), Padded("abc"));
  Run(Hex("0B 0A") + Text("X"));
  interpreter_.Tick();
  // Writing X ends the message but leaves its other cells, so "bc" stays and the tick moves
  // nothing.
  EXPECT_EQ(Line(1), "Xbc" + std::string(17, ' '));
}

TEST_F(InterpreterTest, UpperRunningMessageLeavesTheLowerRowAlone) {
  Run(Hex("0A") + Text("keep") + Hex("1B 51 44") + Text("run") + Hex("0D"));
  interpreter_.Tick();
  // The tick moves only the row the message belongs to.
  EXPECT_EQ(Line(0), Padded("un"));
  EXPECT_EQ(Line(1), Padded("keep"));
}

// Fixes the time zone, because the clock is formatted in local time; tzset makes the C library
// take up the new value.
class ClockTest : public InterpreterTest {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
  static std::chrono::system_clock::time_point At(int hours, int minutes) {
    // Counted from the epoch, so in UTC the hours and minutes come out just as given.
    return std::chrono::system_clock::from_time_t(hours * 3600 + minutes * 60);
  }
};

TEST_F(ClockTest, ShowTimeKeepsTheClockAtTheBottomRightUntilThatRowIsWritten) {
  Run(Text("abc"));
  interpreter_.Feed(Hex("1F 55"), At(12, 34));
  EXPECT_EQ(Line(0), Padded("abc"));
  EXPECT_EQ(Line(1), std::string(15, ' ') + "12:34");
  interpreter_.Tick(At(12, 35));
  EXPECT_EQ(Line(1), std::string(15, ' ') + "12:35");
  // The x goes into the last cell and replaces the 5 of "12:35". That write also switches the
  // clock off, so the tick at 13:00 leaves the row as it is.
  Run(Hex("1F 42") + Text("x"));
  interpreter_.Tick(At(13, 0));
  EXPECT_EQ(Line(1), std::string(15, ' ') + "12:3x");
  EXPECT_FALSE(State().screen.ClockShown());
}

TEST_F(InterpreterTest, SelfTestShowsTheSettings) {
  Run(Hex("1F 40"));
  EXPECT_EQ(Line(0), Padded("SELF TEST 20x2"));
  EXPECT_EQ(Line(1), Padded("CD5220 9600 PC437"));
  Run(Hex("02 43 31 02 42 37 02 06 02 1F 40"));
  EXPECT_EQ(Line(1), Padded("ESCPOS 19200 PC850"));
}

TEST_F(InterpreterTest, SelfTestOnALargeLayoutShowsTheCharacters) {
  // Sets 4 rows and 30 columns; the 30 is sent as 0x30.
  Run(Hex("02 34 61 04 02 34 62 30 1F 40"));
  EXPECT_EQ(Line(0), Padded("SELF TEST 30x4", 30));
  // Thirty characters from 0x20 end at 0x3D, the equals sign.
  EXPECT_EQ(Line(2), " !\"#$%&'()*+,-./0123456789:;<=");
}

TEST_F(InterpreterTest, RestartClearsTheFaceAndKeepsTheSettings) {
  // Sets, among others, code page 2, font colour '3', a lamp, digit text and a symbol, so that the
  // checks below can tell what a restart resets from what it keeps.
  Run(Hex("1F 03 1F 43 31 02 06 02 02 34 70 33 1B 73 32 1B 51 41") + Text("12") +
      Hex("0D 02 33 42 61 03") + Text("abc"));
  Run(Hex("02 32"));
  EXPECT_EQ(Line(0), Padded(""));
  EXPECT_EQ(State().screen.Mode(), WriteMode::kOverwrite);
  EXPECT_FALSE(State().cursor_visible);
  EXPECT_EQ(State().symbol.kind, SymbolKind::kNone);
  EXPECT_TRUE(State().digits.text.empty());
  EXPECT_EQ(State().digits.lamp, 0);
  EXPECT_EQ(State().settings.code_page, 2);
  EXPECT_EQ(State().settings.foreground, '3');
}

TEST_F(InterpreterTest, LayoutCommandsResizeTheFace) {
  // Sizes are read as decimal digits: 0x12 is 12 rows, 0x30 is 30 columns, 0x32 is height 32.
  Run(Text("abc") + Hex("02 34 67 00 02 34 61 12 02 34 62 30 02 34 63 32"));
  EXPECT_EQ(State().screen.Rows(), 12);
  EXPECT_EQ(State().screen.Columns(), 30);
  EXPECT_EQ(State().settings.font_height, 32);
  EXPECT_FALSE(State().settings.full_lcd);
  EXPECT_EQ(Line(0), Padded("", 30));
  // Repeats the width already set, so there is no resize and the text stays. The height then
  // changes through the other height command, which writes the same field.
  Run(Text("kept") + Hex("02 34 62 30 02 34 60 48"));
  EXPECT_EQ(Line(0), Padded("kept", 30));
  EXPECT_EQ(State().settings.font_height, 48);
}

struct InvalidCase {
  const char* bytes;
  const char* entry;
};

// Covers each way to fail: 0x1A is not decimal, 0x00 is below one, 17 rows and 81 columns exceed
// the limits by one, height 5 is too small, and the selectors lie just outside their tables.
const InvalidCase kInvalid[] = {
    {"02 34 61 1A", "Rows: invalid value 0x1A, ignored"},
    {"02 34 61 00", "Rows: invalid value 0x00, ignored"},
    {"02 34 61 17", "Rows: invalid value 0x17, ignored"},
    {"02 34 62 81", "Columns: invalid value 0x81, ignored"},
    {"02 34 60 05", "Font height: invalid value 0x05, ignored"},
    {"02 34 67 02", "LCD area: invalid value 0x02, ignored"},
    {"02 34 70 38", "Font colour: invalid value 0x38, ignored"},
    {"02 43 36", "Command set: invalid value 0x36, ignored"},
    {"02 42 38", "Display baud rate: unknown rate code 0x38"},
    {"1B 73 35", "Digit line lamp: invalid value 0x35, ignored"},
};

TEST_F(InterpreterTest, InvalidValuesAreNamedAndChangeNothing) {
  // A copy is needed here, since State returns a reference that would follow any change.
  DisplaySettings before = State().settings;
  for (const InvalidCase& c : kInvalid) EXPECT_EQ(DescribeAll(Run(Hex(c.bytes))), c.entry);
  const DisplaySettings& after = State().settings;
  EXPECT_EQ(after.font_height, before.font_height);
  EXPECT_EQ(after.full_lcd, before.full_lcd);
  EXPECT_EQ(after.foreground, before.foreground);
  EXPECT_EQ(after.command_set, before.command_set);
  EXPECT_EQ(after.baud_rate, before.baud_rate);
  EXPECT_EQ(State().screen.Rows(), kDefaultRows);
  EXPECT_EQ(State().screen.Columns(), kDefaultColumns);
}

TEST_F(InterpreterTest, ColoursAreKept) {
  Run(Hex("02 34 70 41 02 34 71 36"));
  // The selector byte is kept, so 0x41 is compared as 'A'.
  EXPECT_EQ(State().settings.foreground, 'A');
  EXPECT_EQ(State().settings.background, '6');
}

TEST_F(InterpreterTest, SymbolContentKeepsEveryByteButEtx) {
  // 0D, 00 and 02 inside the content neither end it nor start a command; only 03 closes it and is
  // not stored.
  Run(Hex("02 33 42 61 0D 00 02 62 03"));
  EXPECT_EQ(State().symbol.kind, SymbolKind::kQrCode);
  EXPECT_EQ(State().symbol.data, Hex("61 0D 00 02 62"));
  Run(Hex("02 33 52") + Text("TALVEN") + Hex("03"));
  EXPECT_EQ(State().symbol.kind, SymbolKind::kBarCode);
  EXPECT_EQ(State().symbol.data, Text("TALVEN"));
  // Empty content takes away the bar code set just before.
  EXPECT_EQ(DescribeAll(Run(Hex("02 33 42 03"))), "QR code: empty, symbol removed");
  EXPECT_EQ(State().symbol.kind, SymbolKind::kNone);
}

TEST_F(InterpreterTest, ClearRemovesTheSymbol) {
  Run(Hex("02 33 42 61 03 0C"));
  EXPECT_EQ(State().symbol.kind, SymbolKind::kNone);
}

TEST_F(InterpreterTest, DigitLineTakesUpperMessageLampsWelcomeAndBlank) {
  Run(Hex("1B 51 41") + Text("12.50") + Hex("0D 1B 73 32"));
  EXPECT_EQ(State().digits.text, Text("12.50"));
  // The lamp is held as a number, so selector 0x32 is expected as 2.
  EXPECT_EQ(State().digits.lamp, 2);
  Run(Hex("1F 50 31"));
  EXPECT_EQ(State().digits.text, Text("HELLO"));
  // Blanking empties the digits and also puts the lamp out.
  Run(Hex("1B 74 31"));
  EXPECT_TRUE(State().digits.text.empty());
  EXPECT_EQ(State().digits.lamp, 0);
}

}  // namespace
}  // namespace vdisplay::test
