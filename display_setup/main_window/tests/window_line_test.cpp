// SPDX-License-Identifier: MIT
// The window end to end: the real library on COM1, a pseudo-terminal as the
// line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "form_test_util.h"
#include "pty_peer.h"
#include "radio_group.h"
#include "status_panels.h"
#include "vardlink.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

struct Message {
  std::string title, text;
};
// Global, because the presenter is a plain function and can carry no state. It has to be cleared
// before each test that counts messages.
std::vector<Message> g_messages;

void RecordMessage(const char* title, const char* text) {
  // Copies both texts, so they stay readable after the library's call has ended.
  g_messages.push_back({title, text});
}

Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
// Counts in int: a uint8_t would wrap from 0xFF to 0 and never pass a last value of 0xFF.
Bytes Range(int first, int last) {
  Bytes bytes;
  for (int value = first; value <= last; ++value) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

class SkarnelWindowLine : public testing::Test {
 protected:
  // The presenter and the port's path are set before the form exists, so its first look at COM1
  // already leads to LinePath() and no message is missed. LinePath() is called here and not in a
  // constructor, where an override in a derived fixture would not be reached.
  void SetUp() override {
    g_messages.clear();
    VardlinkSetMessagePresenter(&RecordMessage);
    setenv("VARDLINK_COM1", LinePath().c_str(), 1);
    form = std::make_unique<TMainForm>();
    ShowForm(*form);
  }
  // The form goes first, while the port and the presenter it works with are still in place.
  // CloseCom232() then releases whatever port is left open, and the environment and presenter are
  // reset so that nothing carries over to the next test.
  void TearDown() override {
    form.reset();
    CloseCom232();
    unsetenv("VARDLINK_COM1");
    VardlinkSetMessagePresenter(nullptr);
  }
  virtual std::string LinePath() { return line.TerminalPath(); }

  // What arrives for a write of `expected.size()` bytes, and anything after it.
  Bytes Arrived(std::size_t count) {
    // The first read returns as soon as count bytes are in, or after two seconds with fewer. The
    // second picks up any surplus, so a command that sends too much fails the comparison just as
    // one that sends too little.
    Bytes bytes = line.Read(count, 2s);
    const Bytes more = line.ReadUntilQuiet(50ms);
    return bytes + more;
  }

  // Clicks the real radio button, so the window's own handler runs as it does for the operator.
  void SelectCharType(int index) { form->RadioGroup_charType->Buttons()[index]->click(); }

  vardlink::test::PtyPeer line{1};
  std::unique_ptr<TMainForm> form;
};

struct GroupCase {
  const char* button;
  Bytes bytes;
};
// Found by GoogleTest through the argument's namespace; without it a failing case would be printed
// as raw memory instead of the button's name.
void PrintTo(const GroupCase& group_case, std::ostream* out) {
  *out << group_case.button;
}

class SkarnelWindowGroupButton : public SkarnelWindowLine,
                                 public testing::WithParamInterface<GroupCase> {};

// The first click connects, then the button's command goes out.
TEST_P(SkarnelWindowGroupButton, WritesItsCommand) {
  auto* button = ControlOf<QPushButton>(*form, GetParam().button);
  // Some buttons sit in a part of the window that is hidden at first. isVisibleTo() asks whether
  // the button would show along with the form, and the extra click is made only where it would
  // not.
  if (!button->isVisibleTo(form.get())) Click(*form, "Button_moreTest");
  // The expected bytes for color_3 carry 0x71, the "BK" variant, so that choice has to be made
  // before the click.
  if (std::string(GetParam().button) == "color_3") Click(*form, "RadioButton_bk");
  Click(button);
  EXPECT_EQ(Arrived(GetParam().bytes.size()), GetParam().bytes);
  EXPECT_EQ(form->StatusBar->PanelText(0), "Connect COM1");
  EXPECT_TRUE(g_messages.empty());
}

// The lambda makes the button's name the last part of the test name, as in
// WritesItsCommand/cClean1. Names therefore have to be unique and may hold only letters, digits
// and underscores. The longest case is Button_ASC2: 0x0C and then 0x80 to 0xFF, 129 bytes.
INSTANTIATE_TEST_SUITE_P(
    EachGroup, SkarnelWindowGroupButton,
    testing::Values(GroupCase{"cClean1", {0x0C}}, GroupCase{"Button_ASC1", Range(0x21, 0x7F)},
                    GroupCase{"Button_ASC2", Bytes{0x0C} + Range(0x80, 0xFF)},
                    GroupCase{"Button_mode2", {0x1F, 0x02}}, GroupCase{"cursor_7", {0x0D, 0x0A}},
                    GroupCase{"Cursor_onoff1", {0x1F, 0x43, 0x31}},
                    GroupCase{"cSelfTest", {0x1F, 0x40}}, GroupCase{"cReset", {0x02, 0x32}},
                    GroupCase{"Button_time", {0x1F, 0x55}}, GroupCase{"cmd3", {0x02, 0x43, 0x32}},
                    GroupCase{"devBaud1", {0x02, 0x42, 0x35}},
                    GroupCase{"cd5", {0x02, 0x05, 0x01, 0x02, 0x06, 0x04}},
                    GroupCase{"font_high1", {0x02, 0x34, 0x60, 0x24}},
                    GroupCase{"row_8",
                              {0x02, 0x34, 0x67, 0x00, 0x02, 0x34, 0x61, 0x12, 0x02, 0x34, 0x62,
                               0x30, 0x02, 0x34, 0x63, 0x32}},
                    GroupCase{"dig_welcome", {0x1F, 0x50, 0x31}},
                    GroupCase{"color_3", {0x02, 0x34, 0x71, 0x33}}),
    [](const testing::TestParamInfo<GroupCase>& info) { return std::string(info.param.button); });

// The two lines the memo holds at start, as they go out on the wire. Hex in square brackets is
// sent as bytes: "[1B5143]" becomes 1B 51 43, and the closing "[0D]" a single 0D.
const Bytes kLine1 = Text("TALVEN Quenvale Zelm");
const Bytes kLine2 = Bytes{0x1B, 0x51, 0x43} + Text("roll at line2 !") + Bytes{0x0D};

TEST_F(SkarnelWindowLine, SendWritesTheMemo) {
  Click(form->Control("UART_send"));
  EXPECT_EQ(Arrived(kLine1.size() + kLine2.size()), kLine1 + kLine2);  // "Skip Enter", "all"

  Click(form->CheckBox_StopEnter);  // no longer ticked: a break between lines
  Click(form->Control("UART_send"));
  // The break stands between the lines only; nothing follows the second line but its own 0D.
  const Bytes with_break = kLine1 + Bytes{0x0D, 0x0A} + kLine2;
  EXPECT_EQ(Arrived(with_break.size()), with_break);

  SelectCharType(1);  // "QR Code": the first line only, framed
  Click(form->Control("UART_send"));
  // Framed by 02 33 42 and 03. Were the second line sent as well, Arrived() would return it as
  // surplus.
  const Bytes qr = Bytes{0x02, 0x33, 0x42} + kLine1 + Bytes{0x03};
  EXPECT_EQ(Arrived(qr.size()), qr);
}

TEST_F(SkarnelWindowLine, LineButtonsWriteTheirLine) {
  SelectCharType(3);  // "Digital Pipe"
  Click(form->Control("Button_sendLine2"));
  // Ends in two 0D bytes: one from the "[0D]" in the line itself, one that closes the frame.
  const Bytes pipe = Bytes{0x1B, 0x51, 0x41} + kLine2 + Bytes{0x0D};
  EXPECT_EQ(Arrived(pipe.size()), pipe);

  SelectCharType(0);
  form->Memo->setPlainText(QString::fromUtf8("Grüße €5 中"));
  Click(form->Control("Button_sendLine1"));
  // One byte per character, as in Windows-1252: ü is FC, ß is DF and € is 80. The Chinese
  // character has no place there and goes out as '?', which makes ten bytes for ten characters.
  const Bytes encoded = {'G', 'r', 0xFC, 0xDF, 'e', ' ', 0x80, '5', ' ', '?'};
  EXPECT_EQ(Arrived(encoded.size()), encoded);
  // The memo now has a single line, so there is no second one to send.
  Click(form->Control("Button_sendLine2"));
  EXPECT_TRUE(line.ReadUntilQuiet(50ms).empty());
}

TEST_F(SkarnelWindowLine, AnotherBaudRateReopensThePortAtThatRate) {
  Click(form->UART_open);
  ASSERT_EQ(form->UART_open->text(), "Close COM");
  // Read back from the terminal, so it proves the rate the port was really given and not just the
  // text in the box.
  EXPECT_EQ(line.TerminalSpeed(), 9600u);

  // A key press on the closed list moves to the next entry without opening the popup, and the
  // window reacts as to an operator's choice.
  QTest::keyClick(form->UART_baudrate, Qt::Key_Down);  // 19200, while connected
  EXPECT_EQ(line.TerminalSpeed(), 19200u);
  EXPECT_EQ(form->StatusBar->PanelText(0), "Connect COM1");

  Click(form->UART_open);  // closed
  EXPECT_EQ(form->StatusBar->PanelText(0), "Disconnect COM");
  // Choosing a rate also connects: the caption turns to "Close COM" below without a click on
  // UART_open.
  QTest::keyClick(form->UART_baudrate, Qt::Key_End);  // 115200, while closed
  EXPECT_EQ(line.TerminalSpeed(), 115200u);
  EXPECT_EQ(form->UART_open->text(), "Close COM");
  Click(form->Control("cSelfTest"));
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(Arrived(2), (Bytes{0x1F, 0x40}));
}

// The adapter is pulled out while connected: the first command that finds it
// gone brings the library's one message; the window keeps showing the port
// it holds until it is closed.
TEST_F(SkarnelWindowLine, UnpluggedLineIsReportedOnceByTheLibrary) {
  Click(form->Control("cSelfTest"));
  EXPECT_EQ(Arrived(2), (Bytes{0x1F, 0x40}));
  line.Hangup();
  Click(form->Control("cSelfTest"));
  Click(form->Control("cReset"));
  // ASSERT rather than EXPECT, because g_messages[0] is read next and must exist.
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].text, "COM1 (" + LinePath() +
                                    "): Input/output error\nThe device was removed or stopped "
                                    "answering: close the port and open it again.");
  EXPECT_EQ(form->StatusBar->PanelText(0), "Connect COM1");
}

TEST_F(SkarnelWindowLine, ClosingTheWindowClosesThePort) {
  Click(form->UART_open);
  ASSERT_EQ(form->UART_open->text(), "Close COM");
  // Shows that the port is held before the window closes; otherwise the last check would also pass
  // if it had never been opened.
  EXPECT_FALSE(line.WaitTerminalFree(50ms));
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(line.WaitTerminalFree(1s));
}

class SkarnelWindowMissingLine : public SkarnelWindowLine {
 protected:
  std::string LinePath() override { return "/nonexistent/skarnel-test-tty"; }
};

// The library shows the system's text (and what to do after it); the window
// stays closed and tries anew.
TEST_F(SkarnelWindowMissingLine, FailedOpenShowsTheSystemTextAndStaysClosed) {
  Click(form->UART_open);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0].title, "Error");
  // Uses strerror() instead of fixed words, so the test follows the system's own wording. Only
  // this leading part is compared; the advice after the line break may vary.
  const std::string first_line = LinePath() + ": " + std::strerror(ENOENT) + "\n";
  EXPECT_EQ(g_messages[0].text.substr(0, first_line.size()), first_line);
  EXPECT_EQ(form->UART_open->text(), "Open COM");
  EXPECT_EQ(form->OpenTag(), 0);
  EXPECT_EQ(form->StatusBar->PanelText(0), "Disconnect COM");
  EXPECT_EQ(form->Logic().connection.PortHandle(), 0);

  // A command with no port open makes a new attempt, which fails in the same way and adds the
  // second message.
  Click(form->Control("cSelfTest"));
  EXPECT_EQ(g_messages.size(), 2u);
  EXPECT_EQ(form->UART_open->text(), "Open COM");
}

// A pseudo-terminal stands for a USB adapter that only the user's port map
// names: Skarnel's COM3 reaches it, and its tooltip says so.
TEST(SkarnelWindowPortMap, ComThreeFromTheUserMapReachesTheAdapter) {
  vardlink::test::PtyPeer adapter(3);
  // Leaves the map file written below as the place where this test names COM3.
  unsetenv("VARDLINK_COM3");
  // A writable array, because mkdtemp() replaces the six X characters in place.
  char config[] = "/tmp/skarnel-config-XXXXXX";
  ASSERT_NE(mkdtemp(config), nullptr);
  const std::string dir = std::string(config) + "/vardlink";
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  // The temporary stream is destroyed at the end of this statement, so the file is flushed and
  // closed before the window looks for it.
  std::ofstream(dir + "/ports") << "COM3 = " << adapter.TerminalPath() << "\n";
  setenv("XDG_CONFIG_HOME", config, 1);
  g_messages.clear();
  VardlinkSetMessagePresenter(&RecordMessage);
  {
    // The inner scope destroys the form before the port is closed and the presenter removed, the
    // same order as in the fixture's TearDown().
    TMainForm form;
    ShowForm(form);
    // The list starts with COM1 at index 0, so COM3 is item 2.
    EXPECT_EQ(form.UART_port->itemData(2, Qt::ToolTipRole).toString().toStdString(),
              "COM3: " + adapter.TerminalPath() + " (user map), present");
    form.UART_port->setCurrentIndex(2);
    Click(form, "cSelfTest");
    EXPECT_EQ(adapter.ReadExactly(2, 2s), (Bytes{0x1F, 0x40}));
    EXPECT_EQ(form.StatusBar->PanelText(0), "Connect COM3");
  }
  CloseCom232();
  VardlinkSetMessagePresenter(nullptr);
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(config);
  EXPECT_TRUE(g_messages.empty());
}

}  // namespace
