// SPDX-License-Identifier: MIT
// The display commands: the bytes each button sends, the "ON/OFF" toggle and
// the connect-on-demand step.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "logic_fakes.h"
#include "skarnel_logic.h"

namespace skarnel {
namespace {

using H = CommandHandler;
using Bytes = std::vector<uint8_t>;
using fakes::OpenCall;
using fakes::SendByteCalls;

// Appends from..to, both ends included, to a copy of the given prefix. The counter is an int so
// that a run up to 0xFF ends; a uint8_t would wrap to 0 and go on for ever.
Bytes Run(Bytes bytes, int from, int to) {
  for (int value = from; value <= to; ++value) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

// 0x21 to 0x7F is 95 bytes; the code page run below is 0x0C and 128 more. Both have to stay above
// kCommands: the constants of one file are initialised from top to bottom, and the table copies
// their contents.
const Bytes kShowAscii = Run({}, 0x21, 0x7F);
const Bytes kShowCodepage = Run({0x0C}, 0x80, 0xFF);

struct CommandCase {
  CommandHandler handler;
  // A case without a sender pins down what a handler does when the click comes from something it
  // doesn't know.
  std::optional<DisplayButton> sender;  // nullopt: none of the display buttons
  // In the table only the color_1Click rows change their bytes with this flag; the other handlers
  // are given both values here and there to show that it makes no difference.
  bool ft_selected;
  Bytes bytes;
};

// In each group with several buttons, the row with no sender expects the bytes of that group's
// last button: cClean2, cursor_7, devBaud9, row_8 and so on. The last button is thus the fallback,
// and a new one added at the end of a group moves it. Handlers with a single button have no such
// row. A "Col x Row" entry is four commands of four bytes: row_2 sends 02 34 67 01, 02 34 61 02,
// 02 34 62 30 and 02 34 63 48.
const CommandCase kCommands[] = {
    // Top panel.
    {H::cClean1Click, ButtonNamed("cClean1"), true, {0x0C}},
    {H::cClean1Click, ButtonNamed("cClean2"), true, {0x18}},
    {H::cClean1Click, std::nullopt, true, {0x18}},
    {H::Button_ASC1Click, ButtonNamed("Button_ASC1"), true, kShowAscii},
    {H::Button_ASC1Click, ButtonNamed("Button_ASC2"), false, kShowCodepage},
    {H::Button_ASC1Click, std::nullopt, true, kShowCodepage},
    // "Display Mode".
    {H::Button_mode1Click, ButtonNamed("Button_mode1"), true, {0x1F, 0x01}},
    {H::Button_mode1Click, ButtonNamed("Button_mode2"), true, {0x1F, 0x02}},
    {H::Button_mode1Click, ButtonNamed("Button_mode3"), true, {0x1F, 0x03}},
    {H::Button_mode1Click, std::nullopt, true, {0x1F, 0x03}},
    // "Cursor"; "ON/OFF" as the first click after start.
    {H::cursor_1Click, ButtonNamed("cursor_1"), true, {0x1F, 0x0A}},
    {H::cursor_1Click, ButtonNamed("cursor_2"), true, {0x0A}},
    {H::cursor_1Click, ButtonNamed("cursor_3"), true, {0x08}},
    {H::cursor_1Click, ButtonNamed("cursor_4"), true, {0x09}},
    {H::cursor_1Click, ButtonNamed("cursor_5"), true, {0x0B}},
    {H::cursor_1Click, ButtonNamed("cursor_6"), true, {0x1F, 0x42}},
    {H::cursor_1Click, ButtonNamed("cursor_7"), false, {0x0D, 0x0A}},
    {H::cursor_1Click, std::nullopt, true, {0x0D, 0x0A}},
    {H::Cursor_onoff1Click, ButtonNamed("Cursor_onoff1"), true, {0x1F, 0x43, 0x31}},
    // Test group.
    {H::cRestartClick, ButtonNamed("cReset"), true, {0x02, 0x32}},
    {H::cSelfTestClick, ButtonNamed("cSelfTest"), false, {0x1F, 0x40}},
    {H::Button_timeClick, ButtonNamed("Button_time"), true, {0x1F, 0x55}},
    // "Coommand Set".
    {H::commandClick, ButtonNamed("cmd1"), true, {0x02, 0x43, 0x30}},
    {H::commandClick, ButtonNamed("cmd2"), true, {0x02, 0x43, 0x31}},
    {H::commandClick, ButtonNamed("cmd3"), true, {0x02, 0x43, 0x32}},
    {H::commandClick, ButtonNamed("cmd4"), true, {0x02, 0x43, 0x33}},
    {H::commandClick, ButtonNamed("cmd5"), true, {0x02, 0x43, 0x34}},
    {H::commandClick, ButtonNamed("cmd6"), true, {0x02, 0x43, 0x35}},
    {H::commandClick, std::nullopt, true, {0x02, 0x43, 0x35}},
    // "Custom Display Baudrate".
    {H::devBaudClick, ButtonNamed("devBaud1"), true, {0x02, 0x42, 0x35}},
    {H::devBaudClick, ButtonNamed("devBaud2"), true, {0x02, 0x42, 0x34}},
    {H::devBaudClick, ButtonNamed("devBaud3"), true, {0x02, 0x42, 0x33}},
    {H::devBaudClick, ButtonNamed("devBaud4"), true, {0x02, 0x42, 0x32}},
    {H::devBaudClick, ButtonNamed("devBaud5"), true, {0x02, 0x42, 0x31}},
    {H::devBaudClick, ButtonNamed("devBaud6"), true, {0x02, 0x42, 0x30}},
    {H::devBaudClick, ButtonNamed("devBaud7"), true, {0x02, 0x42, 0x37}},
    {H::devBaudClick, ButtonNamed("devBaud8"), true, {0x02, 0x42, 0x36}},
    {H::devBaudClick, ButtonNamed("devBaud9"), true, {0x02, 0x42, 0x30}},
    {H::devBaudClick, std::nullopt, true, {0x02, 0x42, 0x30}},
    // "Code Page".
    {H::CodePageClick, ButtonNamed("cd1"), true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x00}},
    {H::CodePageClick, ButtonNamed("cd2"), true, {0x02, 0x05, 0x08, 0x02, 0x06, 0x01}},
    {H::CodePageClick, ButtonNamed("cd3"), true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x02}},
    {H::CodePageClick, ButtonNamed("cd4"), true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x03}},
    {H::CodePageClick, ButtonNamed("cd5"), true, {0x02, 0x05, 0x01, 0x02, 0x06, 0x04}},
    {H::CodePageClick, ButtonNamed("cd6"), true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x05}},
    {H::CodePageClick, ButtonNamed("cd7"), true, {0x02, 0x05, 0x0B, 0x02, 0x06, 0x06}},
    {H::CodePageClick, ButtonNamed("cd8"), true, {0x02, 0x05, 0x0C, 0x02, 0x06, 0x07}},
    {H::CodePageClick, ButtonNamed("cd9"), true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x08}},
    {H::CodePageClick, ButtonNamed("cd10"), true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x09}},
    {H::CodePageClick, ButtonNamed("cd11"), true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x0A}},
    {H::CodePageClick, ButtonNamed("cd12"), true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x0B}},
    {H::CodePageClick, ButtonNamed("cd13"), true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x0C}},
    {H::CodePageClick, ButtonNamed("cd14"), true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x0D}},
    {H::CodePageClick, ButtonNamed("cd15"), true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x0E}},
    {H::CodePageClick, ButtonNamed("cd16"), true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x0F}},
    {H::CodePageClick, std::nullopt, true, {0x02, 0x05, 0x00, 0x02, 0x06, 0x0F}},
    // "Font High".
    {H::font_high1Click, ButtonNamed("font_high1"), true, {0x02, 0x34, 0x60, 0x24}},
    {H::font_high1Click, ButtonNamed("font_high2"), true, {0x02, 0x34, 0x60, 0x32}},
    {H::font_high1Click, ButtonNamed("font_high3"), true, {0x02, 0x34, 0x60, 0x36}},
    {H::font_high1Click, ButtonNamed("font_high4"), true, {0x02, 0x34, 0x60, 0x48}},
    {H::font_high1Click, ButtonNamed("font_high5"), true, {0x02, 0x34, 0x60, 0x72}},
    {H::font_high1Click, std::nullopt, true, {0x02, 0x34, 0x60, 0x72}},
    // "  Col x Row": full LCD, rows, columns, height.
    {H::row_1Click,
     ButtonNamed("row_1"),
     true,
     {0x02, 0x34, 0x67, 0x01, 0x02, 0x34, 0x61, 0x02, 0x02, 0x34, 0x62, 0x20, 0x02, 0x34, 0x63,
      0x72}},
    {H::row_1Click,
     ButtonNamed("row_2"),
     true,
     {0x02, 0x34, 0x67, 0x01, 0x02, 0x34, 0x61, 0x02, 0x02, 0x34, 0x62, 0x30, 0x02, 0x34, 0x63,
      0x48}},
    {H::row_1Click,
     ButtonNamed("row_3"),
     true,
     {0x02, 0x34, 0x67, 0x01, 0x02, 0x34, 0x61, 0x04, 0x02, 0x34, 0x62, 0x30, 0x02, 0x34, 0x63,
      0x48}},
    {H::row_1Click,
     ButtonNamed("row_4"),
     true,
     {0x02, 0x34, 0x67, 0x01, 0x02, 0x34, 0x61, 0x02, 0x02, 0x34, 0x62, 0x40, 0x02, 0x34, 0x63,
      0x36}},
    {H::row_1Click,
     ButtonNamed("row_5"),
     true,
     {0x02, 0x34, 0x67, 0x00, 0x02, 0x34, 0x61, 0x02, 0x02, 0x34, 0x62, 0x20, 0x02, 0x34, 0x63,
      0x48}},
    {H::row_1Click,
     ButtonNamed("row_6"),
     true,
     {0x02, 0x34, 0x67, 0x00, 0x02, 0x34, 0x61, 0x02, 0x02, 0x34, 0x62, 0x30, 0x02, 0x34, 0x63,
      0x32}},
    {H::row_1Click,
     ButtonNamed("row_7"),
     true,
     {0x02, 0x34, 0x67, 0x00, 0x02, 0x34, 0x61, 0x04, 0x02, 0x34, 0x62, 0x30, 0x02, 0x34, 0x63,
      0x32}},
    {H::row_1Click,
     ButtonNamed("row_8"),
     false,
     {0x02, 0x34, 0x67, 0x00, 0x02, 0x34, 0x61, 0x12, 0x02, 0x34, 0x62, 0x30, 0x02, 0x34, 0x63,
      0x32}},
    {H::row_1Click,
     std::nullopt,
     true,
     {0x02, 0x34, 0x67, 0x00, 0x02, 0x34, 0x61, 0x12, 0x02, 0x34, 0x62, 0x30, 0x02, 0x34, 0x63,
      0x32}},
    // "Digital Pipe".
    {H::DigitCMDClick, ButtonNamed("dig_price"), true, {0x1B, 0x73, 0x31}},
    {H::DigitCMDClick, ButtonNamed("dig_total"), true, {0x1B, 0x73, 0x32}},
    {H::DigitCMDClick, ButtonNamed("dig_collect"), true, {0x1B, 0x73, 0x33}},
    {H::DigitCMDClick, ButtonNamed("dig_change"), true, {0x1B, 0x73, 0x34}},
    {H::DigitCMDClick, ButtonNamed("dig_welcome"), true, {0x1F, 0x50, 0x31}},
    {H::DigitCMDClick, ButtonNamed("dig_blank"), true, {0x1B, 0x74, 0x31}},
    {H::DigitCMDClick, std::nullopt, true, {0x1B, 0x74, 0x31}},
    // "Font Color": 'p' with "FT", 'q' with "BK".
    {H::color_1Click, ButtonNamed("color_1"), true, {0x02, 0x34, 0x70, 0x31}},
    {H::color_1Click, ButtonNamed("color_1"), false, {0x02, 0x34, 0x71, 0x31}},
    {H::color_1Click, ButtonNamed("color_2"), true, {0x02, 0x34, 0x70, 0x32}},
    {H::color_1Click, ButtonNamed("color_3"), true, {0x02, 0x34, 0x70, 0x33}},
    {H::color_1Click, ButtonNamed("color_4"), true, {0x02, 0x34, 0x70, 0x34}},
    {H::color_1Click, ButtonNamed("color_5"), true, {0x02, 0x34, 0x70, 0x35}},
    {H::color_1Click, ButtonNamed("color_6"), true, {0x02, 0x34, 0x70, 0x36}},
    {H::color_1Click, ButtonNamed("color_7"), true, {0x02, 0x34, 0x70, 0x37}},
    {H::color_1Click, ButtonNamed("color_8"), true, {0x02, 0x34, 0x70, 0x41}},
    {H::color_1Click, ButtonNamed("color_9"), true, {0x02, 0x34, 0x70, 0x42}},
    {H::color_1Click, ButtonNamed("color_10"), true, {0x02, 0x34, 0x70, 0x43}},
    {H::color_1Click, ButtonNamed("color_10"), false, {0x02, 0x34, 0x71, 0x43}},
    {H::color_1Click, std::nullopt, true, {0x02, 0x34, 0x70, 0x43}},
};

// Gives a failing case a readable trace, since all cases run inside one test. The handler appears
// as its number in the enum, and a missing sender as "none".
std::string Describe(const CommandCase& c) {
  return "handler " + std::to_string(static_cast<int>(c.handler)) + ", sender " +
         (c.sender ? std::string(RowOf(*c.sender).name) : std::string("none")) +
         (c.ft_selected ? ", FT" : ", BK");
}

class CommandTest : public ::testing::Test {
 protected:
  // Brings the program to the connected state in the order the window does: construct, then click
  // open. The fake link accepts both the open and the setup by default. The calls made on the way
  // are dropped, so a test compares only what its own commands cause.
  void SetUp() override {
    logic_.connection.Construct();
    logic_.connection.UART_openClick();
    link_.calls.clear();
  }

  fakes::FakeLink link_;
  fakes::FakeWindow window_;
  // Declared after the two fakes because it is built from them: members are initialised in order
  // of declaration and destroyed in reverse, so the fakes outlive the logic.
  SkarnelLogic logic_{link_, window_};
};

// Each case on a fresh, connected program.
TEST(CommandTable, EveryButtonSendsItsBytes) {
  for (const CommandCase& c : kCommands) {
    SCOPED_TRACE(Describe(c));
    // New objects for each case keep the rows independent of their order. Cursor_onoff1 needs
    // this: its row expects 0x31, the result of a first click, and an earlier click on the same
    // object would turn that into 0x30.
    fakes::FakeLink link;
    fakes::FakeWindow window;
    SkarnelLogic logic(link, window);
    logic.connection.Construct();
    logic.connection.UART_openClick();
    link.calls.clear();
    logic.commands.RunCommand(c.handler, c.sender, c.ft_selected);
    // Compares the complete call list, so an extra byte, a second connection attempt or a switch
    // to SendString fails here as well as a wrong byte.
    EXPECT_EQ(link.calls, SendByteCalls(c.bytes));
  }
}

// The table covers every button, each under the one handler the window binds
// it to.
TEST(CommandTable, CoversEveryButtonUnderItsHandler) {
  // A set, because some buttons have more than one row: color_1 and color_10 appear with both "FT"
  // and "BK" and still count once.
  std::set<DisplayButton> covered;
  for (const CommandCase& c : kCommands) {
    // Rows without a sender stand for no button and can't count towards coverage.
    if (!c.sender) continue;
    const auto buttons = ButtonsOf(c.handler);
    // Ties the table to the binding: a row that pairs a button with a handler that doesn't serve
    // it fails, even if its bytes happen to be right.
    EXPECT_NE(std::find(buttons.begin(), buttons.end(), *c.sender), buttons.end()) << Describe(c);
    covered.insert(*c.sender);
  }
  // Adds up the buttons of each handler, going through the enum by number; this needs its values
  // to run from 0 without gaps.
  int served = 0;
  for (std::size_t h = 0; h < kCommandHandlerCount; ++h) {
    served += static_cast<int>(ButtonsOf(static_cast<H>(h)).size());
  }
  const auto all_buttons = static_cast<int>(kDisplayButtonCount);
  // The two totals work together. The first says that no button lacks a row. Since each covered
  // button was found under its handler, the sum can match the button count only if none is bound
  // to two handlers.
  EXPECT_EQ(static_cast<int>(covered.size()), all_buttons);
  EXPECT_EQ(served, all_buttons);
}

// The flag starts out false, so the first click switches on. The value read after each command is
// the state just sent: true goes with a last byte of 0x31, false with 0x30.
TEST_F(CommandTest, OnOffAlternatesOverThreeClicks) {
  const bool expected_flag[] = {true, false, true};
  for (const bool flag : expected_flag) {
    logic_.commands.RunCommand(H::Cursor_onoff1Click, ButtonNamed("Cursor_onoff1"), true);
    EXPECT_EQ(logic_.commands.CursorOnOff(), flag);
  }
  EXPECT_EQ(link_.calls, SendByteCalls({0x1F, 0x43, 0x31, 0x1F, 0x43, 0x30, 0x1F, 0x43, 0x31}));
}

TEST(CommandConnect, OnOffAlternatesAlsoWhenNoPortOpens) {
  fakes::FakeLink link;
  // Makes each open fail, so the program stays without a port and tries again at the next command.
  link.open_result = -1;
  fakes::FakeWindow window;
  SkarnelLogic logic(link, window);
  logic.connection.Construct();
  for (int click = 0; click < 3; ++click) {
    logic.commands.RunCommand(H::Cursor_onoff1Click, ButtonNamed("Cursor_onoff1"), true);
  }
  // Three flips from false end at true: the state follows the clicks, whether or not a byte
  // reached a port.
  EXPECT_TRUE(logic.commands.CursorOnOff());
  // Each click makes one attempt and then writes its three bytes regardless of the outcome, twelve
  // calls in all. No SetupCom232 appears, because a failed open ends the connection step.
  EXPECT_EQ(link.calls, fakes::Join({{OpenCall(0)},
                                     SendByteCalls({0x1F, 0x43, 0x31}),
                                     {OpenCall(0)},
                                     SendByteCalls({0x1F, 0x43, 0x30}),
                                     {OpenCall(0)},
                                     SendByteCalls({0x1F, 0x43, 0x31})}));
}

// The attempt belongs to the command, not to the byte: two bytes go out after a single
// OpenCom232(0). The 0 is the index of the port selected in the fake window.
TEST(CommandConnect, NoPortHeldConnectsOnceThenWrites) {
  fakes::FakeLink link;
  link.open_result = -1;
  fakes::FakeWindow window;
  SkarnelLogic logic(link, window);
  logic.connection.Construct();
  logic.commands.RunCommand(H::cursor_1Click, ButtonNamed("cursor_7"), true);
  EXPECT_EQ(link.calls, fakes::Join({{OpenCall(0)}, SendByteCalls({0x0D, 0x0A})}));
}

TEST_F(CommandTest, PortHeldMakesNoConnectionCall) {
  logic_.commands.RunCommand(H::cSelfTestClick, ButtonNamed("cSelfTest"), true);
  logic_.commands.RunCommand(H::devBaudClick, ButtonNamed("devBaud1"), true);
  // The bytes of both commands follow each other with no open or setup before or between them.
  EXPECT_EQ(link_.calls, SendByteCalls({0x1F, 0x40, 0x02, 0x42, 0x35}));
  // Set when SetUp() connected; the fake window starts with "Open COM", so this also shows that
  // the commands left the connected state alone.
  EXPECT_EQ(window_.open_caption, "Close COM");
}

}  // namespace
}  // namespace skarnel
