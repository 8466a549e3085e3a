// SPDX-License-Identifier: MIT
// The interpreter's tables: bytes in, display contents and monitor entries out.
#include <gtest/gtest.h>

#include <random>

#include "command_parser.h"
#include "interpreter_fixture.h"
#include "log_line.h"

namespace vdisplay::test {
namespace {

// Every command that Skarnel's buttons send gets its own named entry.
struct NamedCase {
  // Hex digits in pairs, turned into bytes by Hex(). A row may hold several commands in a chain.
  const char* bytes;
  // The expected entries as DescribeAll() joins them, so a row with two commands reads "first |
  // second".
  const char* entries;
};

// EveryButtonCommand() strings the same rows together for the split-read test, so a row added here
// must also parse when other commands stand directly before and after it.
const NamedCase kButtonCommands[] = {
    {"0C", "Clear display"},
    {"18", "Clear line"},
    {"1F 01", "Overwrite mode"},
    {"1F 02", "Vertical scroll mode"},
    {"1F 03", "Horizontal scroll mode"},
    {"1F 0A", "Cursor up"},
    {"0A", "Cursor down"},
    {"08", "Cursor left"},
    {"09", "Cursor right"},
    {"0B", "Cursor home"},
    {"1F 42", "Cursor to bottom right"},
    {"0D 0A", "Cursor to left end (CR) | Cursor down"},
    {"1F 43 31", "Cursor on"},
    {"1F 43 30", "Cursor off"},
    {"02 32", "Restart"},
    {"1F 40", "Self test"},
    {"1F 55", "Show time"},
    {"02 43 30", "Command set: CD5220"},
    {"02 43 32", "Command set: CD5220/ESCPOS"},
    {"02 43 35", "Command set: LogicCtrol"},
    {"02 42 35", "Display baud rate: 300"},
    {"02 42 30", "Display baud rate: 9600"},
    {"02 42 37", "Display baud rate: 19200"},
    {"02 42 36", "Display baud rate: 57600"},
    {"02 05 00 02 06 00", "International character set: 0x00 | Code page: PC437"},
    {"02 05 01 02 06 04", "International character set: 0x01 | Code page: PC863"},
    {"02 05 08 02 06 01",
     "International character set: 0x08 | Code page: JAPAN (bytes from 0x80 shown as hex)"},
    {"02 05 00 02 06 0F",
     "International character set: 0x00 | Code page: GBK (bytes from 0x80 shown as hex)"},
    {"02 34 60 24", "Font height: 24"},
    {"02 34 60 72", "Font height: 72"},
    {"02 34 67 00 02 34 61 12 02 34 62 30 02 34 63 32",
     "LCD area: half LCD | Rows: 12 | Columns: 30 | Layout font height: 32"},
    {"02 34 67 01 02 34 61 02 02 34 62 20 02 34 63 72",
     "LCD area: full LCD | Rows: 2 | Columns: 20 | Layout font height: 72"},
    {"1B 73 31", "Digit line lamp: Price"},
    {"1B 73 34", "Digit line lamp: Change"},
    {"1F 50 31", "Welcome message: selector 0x31, digit line shows HELLO"},
    {"1B 74 31", "Blank digit line: selector 0x31"},
    {"02 34 70 31", "Font colour: RED"},
    {"02 34 71 31", "Background colour: RED"},
    {"02 34 70 41", "Font colour: WHITE"},
    {"02 34 70 43", "Font colour: MAGENTA"},
    {"02 33 42 61 62 63 03", "QR code: \"abc\" ETX"},
    {"02 33 52 31 32 33 03", "Bar code: \"123\" ETX"},
    {"1B 51 41 31 32 2E 35 30 0D", "Upper line message: ESC Q A \"12.50\" CR"},
    {"1B 51 42 68 69 0D", "Lower line message: ESC Q B \"hi\" CR"},
    {"1B 51 44 68 69 0D", "Upper line running message: ESC Q D \"hi\" CR"},
    {"41 42", "Text: \"AB\""},
};

// One interpreter serves all rows, so modes, colours and layouts set by earlier rows are still in
// force when a later row is parsed.
TEST_F(InterpreterTest, EachButtonCommandGetsItsNamedEntries) {
  for (const NamedCase& c : kButtonCommands) {
    std::vector<MonitorEntry> entries = Run(Hex(c.bytes));
    EXPECT_EQ(DescribeAll(entries), c.entries) << c.bytes;
    // Joining the bytes of the row's entries must give back the row exactly: no byte lost, none
    // logged twice, none out of order.
    std::vector<uint8_t> logged;
    for (const MonitorEntry& e : entries) {
      EXPECT_TRUE(e.recognised) << c.bytes;
      logged.insert(logged.end(), e.bytes.begin(), e.bytes.end());
    }
    EXPECT_EQ(logged, Hex(c.bytes));
  }
}

// The memo's default second line, "[1B5143]roll at line2 ![0D]", as encoded.
const std::vector<uint8_t> kMemoLine2 = Hex("1B 51 43") + Text("roll at line2 !") + Hex("0D");

// The first text has exactly 20 characters, the default width, so it fills the upper row without
// padding. The second line names its row by its command and leaves the upper row as it was.
TEST_F(InterpreterTest, MemoDefaultLinesShowAndDecode) {
  std::vector<MonitorEntry> entries = Run(Text("TALVEN Quenvale Zelm") + kMemoLine2);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(Describe(entries[0]), "Text: \"TALVEN Quenvale Zelm\"");
  EXPECT_EQ(Describe(entries[1]), "Lower line running message: ESC Q C \"roll at line2 !\" CR");
  // The entry's bytes cover the whole frame, the three lead-in bytes and the closing CR included,
  // while the detail quotes the content apart from them.
  EXPECT_EQ(entries[1].bytes, kMemoLine2);
  EXPECT_EQ(Line(0), "TALVEN Quenvale Zelm");
  EXPECT_EQ(Line(1), Padded("roll at line2 !"));
}

// "Digital Pipe" framing around that line: ESC Q A, the line, CR.
TEST_F(InterpreterTest, MessageCutOffByAnotherCommandIsLoggedNotShown) {
  Run(Text("upper"));
  // The ESC that opens the inner message ends the outer one, which is still empty. The inner CR
  // closes the inner message, so the last 0D has no message left to close and counts as a cursor
  // command.
  std::vector<MonitorEntry> entries = Run(Hex("1B 51 41") + kMemoLine2 + Hex("0D"));
  EXPECT_EQ(DescribeAll(entries),
            "Upper line message: ESC Q A \"\" cut off before CR, not shown | "
            "Lower line running message: ESC Q C \"roll at line2 !\" CR | "
            "Cursor to left end (CR)");
  // The abandoned message must not even blank its row: the text from before is still there.
  EXPECT_EQ(Line(0), Padded("upper"));
  EXPECT_EQ(Line(1), Padded("roll at line2 !"));
}

// The rows are written without trailing blanks; the test pads them to the width before it
// compares.
struct ScreenCase {
  const char* name;
  std::vector<uint8_t> bytes;
  std::string line0;
  std::string line1;
};

// Twenty characters fill one row, so k20a + k20b fills both rows and the next character shows what
// the mode does at the end of the screen.
const std::string k20a(20, 'a');
const std::string k20b(20, 'b');

// Two rows worked through: in horizontal scroll, 26 letters leave h to z, 19 characters, with the
// twentieth column blank. In "down at bottom scrolls", the cursor stands at column 3 after "bot";
// the line feed moves "bot" up and keeps the column, so x lands after three blanks.
const ScreenCase kScreenCases[] = {
    {"text at cursor", Text("abc"), "abc", ""},
    {"wraps to next line", Text(k20a + "b"), k20a, "b"},
    {"overwrite wraps to home", Text(k20a + k20b + "Z"), "Z" + k20a.substr(1), k20b},
    {"vertical scroll at the end", Hex("1F 02") + Text(k20a + k20b + "c"), k20b, "c"},
    {"horizontal scroll", Hex("1F 03") + Text("abcdefghijklmnopqrstuvwxyz"), "hijklmnopqrstuvwxyz",
     ""},
    {"clear", Text("abc") + Hex("0C") + Text("d"), "d", ""},
    {"clear line", Text("abc") + Hex("0D 0A") + Text("def") + Hex("18") + Text("x"), "abc", "x"},
    {"left", Text("abc") + Hex("08 08") + Text("X"), "aXc", ""},
    {"right", Text("abc") + Hex("0B 09") + Text("Y"), "aYc", ""},
    {"up", Hex("0A") + Text("b") + Hex("1F 0A") + Text("a"), " a", "b"},
    {"carriage return", Text("abc") + Hex("0D") + Text("X"), "Xbc", ""},
    {"bottom right", Hex("1F 42") + Text("Z"), "", std::string(19, ' ') + "Z"},
    {"bottom right then home", Hex("1F 42") + Text("ZA"), "A", std::string(19, ' ') + "Z"},
    {"left from home wraps in overwrite", Hex("08") + Text("Q"), "", std::string(19, ' ') + "Q"},
    {"down from bottom wraps in overwrite", Hex("0A 0A") + Text("x"), "x", ""},
    {"down at bottom scrolls",
     Text("top") + Hex("0D 0A") + Text("bot") + Hex("1F 02 0A") + Text("x"), "bot", "   x"},
    {"up at top scrolls down", Text("top") + Hex("1F 02 1F 0A"), "", "top"},
    {"up at top stays in horizontal mode", Text("ab") + Hex("1F 03 1F 0A") + Text("c"), "abc", ""},
    {"upper line message", Text("old") + Hex("1B 51 41") + Text("new") + Hex("0D"), "new", ""},
    {"lower line message", Hex("1B 51 42") + Text("low") + Hex("0D") + Text("t"), "t", "low"},
};

TEST_F(InterpreterTest, ScreenContentsAfterBytes) {
  for (const ScreenCase& c : kScreenCases) {
    // Swapping in a new interpreter clears the screen, the cursor and the scroll mode. Without it,
    // a row that sends 1F 02 would change how the rows after it wrap. Run() and Line() go on using
    // the same member.
    Interpreter fresh;
    std::swap(interpreter_, fresh);
    Run(c.bytes);
    EXPECT_EQ(Line(0), Padded(c.line0)) << c.name;
    EXPECT_EQ(Line(1), Padded(c.line1)) << c.name;
  }
}

TEST_F(InterpreterTest, CursorOnOffAndInvalidSelector) {
  EXPECT_FALSE(State().cursor_visible);
  Run(Hex("1F 43 31"));
  EXPECT_TRUE(State().cursor_visible);
  // Sent while the cursor is on, so that an ignored selector can be told from one that turns the
  // cursor off.
  EXPECT_EQ(DescribeAll(Run(Hex("1F 43 32"))), "Cursor on/off: invalid selector 0x32, ignored");
  EXPECT_TRUE(State().cursor_visible);
  Run(Hex("1F 43 30"));
  EXPECT_FALSE(State().cursor_visible);
}

struct UnknownCase {
  const char* bytes;
  const char* entries;  // U for an unknown entry, with its bytes
};

const UnknownCase kUnknown[] = {
    {"00", "U[00]"},
    {"07 41", "U[07] Text"},
    {"1F 99", "U[1F 99]"},
    {"1F 0C", "U[1F] Clear display"},
    {"1B 51 5A", "U[1B 51 5A]"},
    {"1B 58", "U[1B 58]"},
    {"02 34 5A", "U[02 34 5A]"},
    {"02 33 41", "U[02 33 41]"},
    {"02 1B 51 42 0D", "U[02] Lower line message"},
    {"02 77", "U[02 77]"},
    {"1F", "I[1F]"},
    {"02 33 42 61", "I[02 33 42 61]"},
};

// Unknown and incomplete entries are told by their bytes, recognised ones by name alone, without
// detail. 07 41 thus becomes "U[07] Text".
std::string ShortForm(const std::vector<MonitorEntry>& entries) {
  std::string out;
  for (const MonitorEntry& e : entries) {
    if (!out.empty()) out += ' ';
    if (e.name == "Unknown")
      out += "U[" + log_line::HexBytes(e.bytes) + "]";
    else if (e.name == "Incomplete command")
      out += "I[" + log_line::HexBytes(e.bytes) + "]";
    else
      out += e.name;
  }
  return out;
}

TEST_F(InterpreterTest, UnknownBytesAreShownNeverDropped) {
  for (const UnknownCase& c : kUnknown) {
    std::vector<MonitorEntry> entries = Run(Hex(c.bytes));
    EXPECT_EQ(ShortForm(entries), c.entries) << c.bytes;
    for (const MonitorEntry& e : entries)
      EXPECT_EQ(e.recognised, e.name != "Unknown" && e.name != "Incomplete command") << c.bytes;
  }
}

TEST_F(InterpreterTest, IncompleteCommandWaitsThenIsLoggedUnapplied) {
  // Neither the opening bytes nor the content give an entry while the message waits for its CR.
  // Only Flush() closes it, and the five bytes then come out as one entry.
  EXPECT_TRUE(interpreter_.Feed(Hex("1B 51 41") + Text("ab")).empty());
  EXPECT_TRUE(interpreter_.HasOpenInput());
  EXPECT_EQ(ShortForm(interpreter_.Flush()), "I[1B 51 41 61 62]");
  EXPECT_FALSE(interpreter_.HasOpenInput());
  EXPECT_EQ(Line(0), Padded(""));
}

// 0x21 to 0x7F makes 95 bytes: two closed runs of 40 and an open one of 15.
TEST_F(InterpreterTest, TextIsShownAtOnceAndLoggedInRunsOfForty) {
  std::vector<uint8_t> ascii;
  for (int b = 0x21; b <= 0x7F; ++b) ascii.push_back(static_cast<uint8_t>(b));
  std::vector<MonitorEntry> entries = interpreter_.Feed(ascii);
  EXPECT_EQ(entries.size(), 2u);  // the last 15 bytes are still an open run
  // Read before the flush, which proves that the open run is already on the screen. Two rows of 20
  // wrap every 40 characters, so the lower row last took characters 60 to 79, and 0x21 + 60 is
  // 0x5D, the bracket.
  EXPECT_EQ(Line(1).substr(0, 5), "]^_`a");
  entries = interpreter_.Flush();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].bytes.size(), 15u);
  // Character 80 is 0x71, the q, back at the start of the upper row. Bytes 0x71 to 0x7E give 14
  // characters and 0x7F shows as U+2302, three bytes in UTF-8, hence a length of 17.
  EXPECT_EQ(Line(0).substr(0, 17), "qrstuvwxyz{|}~\u2302");
}

TEST_F(InterpreterTest, OverlongMessageIsGivenUpAndTheRestShownAsText) {
  // Five bytes more than a message may hold. The first entry ends at the limit, lead-in included,
  // the five left over become text, and the CR then only moves the cursor.
  std::vector<uint8_t> bytes = Hex("1B 51 42") + std::vector<uint8_t>(kMaxFramedContent + 5, 'x');
  std::vector<MonitorEntry> entries = Run(bytes + Hex("0D"));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].bytes.size(), 3 + kMaxFramedContent);
  EXPECT_NE(entries[0].detail.find("cut off"), std::string::npos);
  EXPECT_EQ(Describe(entries[1]), "Text: \"xxxxx\"");
  EXPECT_EQ(entries[2].name, "Cursor to left end (CR)");
  EXPECT_EQ(Line(1), Padded(""));
}

// Commands must parse the same however the reads split them.
std::vector<uint8_t> EveryButtonCommand() {
  // The last button row is plain text, so the text added after the loop continues its run. The
  // tail adds what the table lacks: a message cut off by another and unknown bytes.
  std::vector<uint8_t> all;
  for (const NamedCase& c : kButtonCommands) all = all + Hex(c.bytes);
  return all + Text("TALVEN Quenvale Zelm") + kMemoLine2 + Hex("1B 51 41") + kMemoLine2 +
         Hex("0D 00 1F 99 02 77");
}

// What two ways of feeding must agree on: each entry's description with its bytes, and the text of
// the rows at the end.
struct Outcome {
  std::vector<std::string> entries;
  std::vector<std::string> lines;
  bool operator==(const Outcome&) const = default;
};

// The cuts are offsets into the bytes, ascending and not past the end, since cut - start is
// unsigned. Cuts {1, 4} over six bytes feed [0,1), [1,4) and [4,6); no cuts feed all of it at
// once.
Outcome FeedInChunks(const std::vector<uint8_t>& bytes, const std::vector<size_t>& cuts) {
  Interpreter in;
  Outcome out;
  auto keep = [&out](const std::vector<MonitorEntry>& entries) {
    for (const MonitorEntry& e : entries)
      out.entries.push_back(Describe(e) + " " + log_line::HexBytes(e.bytes));
  };
  size_t start = 0;
  for (size_t cut : cuts) {
    keep(in.Feed(std::span(bytes).subspan(start, cut - start)));
    start = cut;
  }
  // The piece after the last cut, followed by a flush so that open text is compared too.
  keep(in.Feed(std::span(bytes).subspan(start)));
  keep(in.Flush());
  // Layout commands in the stream change the number of rows, so the count comes from the screen.
  for (int r = 0; r < in.State().screen.Rows(); ++r) out.lines.push_back(in.State().LineText(r));
  return out;
}

TEST(InterpreterStream, SplitReadsParseTheSame) {
  std::vector<uint8_t> bytes = EveryButtonCommand();
  Outcome whole = FeedInChunks(bytes, {});
  std::vector<size_t> every_byte;
  // Starts at 1, as a cut at 0 would only add an empty read; each read then holds one byte.
  for (size_t i = 1; i < bytes.size(); ++i) every_byte.push_back(i);
  EXPECT_EQ(FeedInChunks(bytes, every_byte), whole);
  // The fixed seed repeats the same cuts in each run, so the round number is enough to find a
  // failure again. One position in five is cut.
  std::mt19937 random(6);
  for (int round = 0; round < 50; ++round) {
    std::vector<size_t> cuts;
    for (size_t i = 1; i < bytes.size(); ++i)
      if (random() % 5 == 0) cuts.push_back(i);
    EXPECT_EQ(FeedInChunks(bytes, cuts), whole) << "round " << round;
  }
}

TEST(InterpreterStream, RandomBytesAreAllLoggedInOrder) {
  std::mt19937 random(42);
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> bytes(random() % 300);
    // Three bytes in four fall below 0x40, where lead bytes such as 02, 1B and 1F lie, so commands
    // start often. The others span the full range.
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random() % 4 ? random() % 0x40 : random());
    Interpreter in;
    std::vector<MonitorEntry> entries = in.Feed(bytes);
    std::vector<MonitorEntry> rest = in.Flush();
    entries.insert(entries.end(), rest.begin(), rest.end());
    std::vector<uint8_t> logged;
    for (const MonitorEntry& e : entries)
      logged.insert(logged.end(), e.bytes.begin(), e.bytes.end());
    ASSERT_EQ(logged, bytes) << "round " << round;
  }
}

}  // namespace
}  // namespace vdisplay::test
