// SPDX-License-Identifier: MIT
// Start values, "more..", and which handler each control runs (against a
// recording stand-in for the library).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <string>
#include <utility>

#include "display_buttons.h"
#include "form_test_util.h"
#include "logic_fakes.h"
#include "radio_group.h"
#include "status_panels.h"

namespace {

using namespace skarnel::fakes;

// The groups of the lower band seen at the start. They and the groups in kMoreGroups share the
// same strip of the window, from 256 down to 441, so a group can be visible to Qt and still be
// covered by another.
const char* const kStandardGroups[] = {"GroupBox_cmd", "GroupBox_baud", "GroupBox_code"};
const char* const kMoreGroups[] = {"GroupBox_fontHigh", "GroupBox_row", "GroupBox_pipe",
                                   "GroupBox_color"};

// Each test gets a new fixture, and so a form in its start state and an empty call record. Tests
// clear the record themselves when only the later calls matter.
class SkarnelWindowState : public testing::Test {
 protected:
  void SetUp() override { ShowForm(form); }

  // isVisible() also needs the window itself to be shown, which SetUp does. It stays true for a
  // widget that another one covers; LowerGroupAt() tells which is in front.
  bool Visible(const char* name) { return ControlOf(form, name)->isVisible(); }

  // The group of the lower band that a point of the window shows.
  std::string LowerGroupAt(QPoint point) {
    // childAt() gives the innermost visible widget in front at that point, such as a button, and
    // the loop climbs from there to the direct child of the window. A point over bare window gives
    // an empty name.
    for (QWidget* widget = form.childAt(point); widget; widget = widget->parentWidget()) {
      if (widget->parentWidget() == &form) return widget->objectName().toStdString();
    }
    return {};
  }

  // Must stay ahead of the form, which is built from it. Members are destroyed in reverse order,
  // so the record also outlives the form.
  FakeLink link;
  TMainForm form{link};
};

TEST_F(SkarnelWindowState, StartValues) {
  EXPECT_EQ(form.UART_port->currentText(), "COM1");
  EXPECT_EQ(form.UART_port->currentIndex(), 0);
  EXPECT_EQ(form.UART_baudrate->currentText(), "9600");
  EXPECT_EQ(form.UART_open->text(), "Open COM");
  EXPECT_EQ(form.OpenTag(), 0);
  EXPECT_EQ(form.StatusBar->PanelText(0), "Disconnect COM");
  EXPECT_EQ(form.StatusBar->PanelText(1), "");
  EXPECT_EQ(form.StatusBar->PanelText(2), "");
  EXPECT_EQ(form.LineCount(), 2);
  EXPECT_EQ(form.Line(0), "TALVEN Quenvale Zelm");
  EXPECT_EQ(form.Line(1), "[1B5143]roll at line2 ![0D]");
  EXPECT_EQ(form.RadioGroup_charType->ItemIndex(), 0);
  EXPECT_TRUE(form.RadioGroup_charType->isEnabled());
  EXPECT_TRUE(form.CheckBox_StopEnter->isChecked());
  EXPECT_EQ(form.RadioGroup_chars->ItemIndex(), 3);
  // Disabled although the check box above is checked. Clicking cannot produce this pair: a click
  // that checks the box enables the group.
  EXPECT_FALSE(form.RadioGroup_chars->isEnabled());
  EXPECT_TRUE(form.RadioButton_ft->isChecked());
  EXPECT_FALSE(ControlOf<QRadioButton>(form, "RadioButton_bk")->isChecked());
  EXPECT_FALSE(form.Memo->isReadOnly());
  EXPECT_TRUE(ControlOf<QPlainTextEdit>(form, "Memo1")->isReadOnly());
  for (const char* group : kStandardGroups) EXPECT_TRUE(Visible(group)) << group;
  for (const char* group : kMoreGroups) EXPECT_FALSE(Visible(group)) << group;
  EXPECT_EQ(form.Logic().connection.PortHandle(), 0);
  // Building and showing the form must not touch the port; the first call comes from a user's
  // action.
  EXPECT_TRUE(link.calls.empty());
}

TEST_F(SkarnelWindowState, ColoursAndFonts) {
  const QColor sky_blue(166, 202, 240), grey(128, 128, 128);
  auto background = [&](const char* name) {
    // Reads the palette and not painted pixels, so this checks the colours set on a control and
    // not how the style draws them.
    return ControlOf(form, name)->palette().color(QPalette::Window);
  };
  auto text = [&](const char* name, QPalette::ColorRole role) {
    return ControlOf(form, name)->palette().color(role);
  };
  EXPECT_EQ(background("Panel2"), sky_blue);
  EXPECT_EQ(background("GroupBox_cmd"), sky_blue);
  EXPECT_EQ(background("GroupBox_test"), QColor(215, 228, 242));
  EXPECT_EQ(text("GroupBox_code", QPalette::WindowText), grey);
  // Push buttons keep the system's button text whatever their font colour.
  const QColor button_text = QApplication::palette().color(QPalette::ButtonText);
  for (const char* button : {"cd1", "cursor_1", "color_1"}) {
    EXPECT_EQ(text(button, QPalette::ButtonText), button_text) << button;
  }
  EXPECT_EQ(text("RadioButton_ft", QPalette::WindowText), QColor(0, 0, 0));
  EXPECT_EQ(text("Memo1", QPalette::Text), QColor(0, 0, 255));
  EXPECT_EQ(text("Memo1", QPalette::Base), QColor(215, 228, 242));
  EXPECT_TRUE(form.UART_open->font().bold());
  // pixelSize() is -1 for a font sized in points, so these checks also demand sizes set in pixels,
  // which do not vary with the screen's resolution.
  EXPECT_EQ(form.font().pixelSize(), 13);
  EXPECT_EQ(ControlOf(form, "Label1")->font().pixelSize(), 14);
  EXPECT_EQ(form.Memo->font().pixelSize(), 13);
  // QFontInfo describes the font really in use after matching, while font() would only repeat what
  // was asked for.
  EXPECT_TRUE(QFontInfo(form.Memo->font()).fixedPitch());
}

TEST_F(SkarnelWindowState, MoreShowsTheSecondGroupsInFrontThenHidesThem) {
  // Points in the middle of every button of the standard groups.
  std::vector<QPoint> points;
  for (const char* name : kStandardGroups) {
    for (const QPushButton* button : ControlOf(form, name)->findChildren<QPushButton*>()) {
      // Converted to window coordinates, because LowerGroupAt() searches from the window. The
      // centre of cmd1, for example, is at 63, 287, which lies in GroupBox_cmd and also in
      // GroupBox_fontHigh, the group expected there after the first click.
      points.push_back(button->mapTo(&form, button->rect().center()));
    }
  }
  auto* more = ControlOf<QPushButton>(form, "Button_moreTest");

  Click(more);
  for (const char* group : kMoreGroups) EXPECT_TRUE(Visible(group)) << group;
  // The standard groups are covered, not hidden, so visibility alone cannot show that the click
  // worked. The points below do.
  for (const char* group : kStandardGroups) EXPECT_TRUE(Visible(group)) << group;
  for (const QPoint& point : points) {
    const std::string shown = LowerGroupAt(point);
    EXPECT_NE(std::find(std::begin(kMoreGroups), std::end(kMoreGroups), shown),
              std::end(kMoreGroups))
        << "at " << point.x() << "," << point.y() << ": " << shown;
  }
  EXPECT_EQ(more->text(), "more..");

  Click(more);
  for (const char* group : kMoreGroups) EXPECT_FALSE(Visible(group)) << group;
  // The same points must now hit the standard groups again, which also proves that nothing of the
  // second groups stays in front.
  for (const QPoint& point : points) {
    const std::string shown = LowerGroupAt(point);
    EXPECT_NE(std::find(std::begin(kStandardGroups), std::end(kStandardGroups), shown),
              std::end(kStandardGroups))
        << shown;
  }
  EXPECT_EQ(more->text(), "more..");
  EXPECT_TRUE(link.calls.empty());
}

// Each display button runs its group's handler with itself as the sender.
TEST_F(SkarnelWindowState, EveryDisplayButtonSendsItsOwnCommand) {
  Click(form, "Button_moreTest");  // the second groups too
  // Selects the choice that does not start checked, in line with ft_selected=false in the expected
  // bytes below.
  Click(form, "RadioButton_bk");
  // Without an open port the first click would put an open and a setup call before its bytes, as
  // the line button test shows.
  Click(form.UART_open);  // connected: the clicks only write
  int buttons = 0;
  for (std::size_t i = 0; i < skarnel::kDisplayButtonCount; ++i) {
    const auto button = static_cast<skarnel::DisplayButton>(i);
    const skarnel::DisplayButtonRow& row = skarnel::RowOf(button);
    SCOPED_TRACE(std::string(row.name));
    // Read before the click, because the expected bytes depend on the state the handler finds.
    const bool cursor_on_off = form.Logic().commands.CursorOnOff();
    link.calls.clear();
    Click(form, std::string(row.name));
    // The expected bytes come from the same table and functions that the library offers, so this
    // checks that each control is wired to its row, not that the byte values are right.
    EXPECT_EQ(link.calls,
              SendByteCalls(skarnel::CommandBytes(skarnel::ChooseCommand(row.handler, button),
                                                  /*ft_selected=*/false, cursor_on_off)));
    ++buttons;
  }
  // A fixed number, so that adding or losing a row of the table is noticed here.
  EXPECT_EQ(buttons, 78);
}

TEST_F(SkarnelWindowState, LineButtonsSendTheirMemoLine) {
  Click(form, "Button_sendLine2");
  // The first send opens the port by itself, with the selected port and speed. Hex digits in
  // brackets become bytes: [1B5143] gives 1B 51 43 and [0D] gives 0D, while the text between is
  // sent as it stands.
  EXPECT_EQ(link.calls, (Calls{OpenCall(0), SetupCall(9600),
                               SendStringCall("\x1B\x51\x43roll at line2 !\x0D")}));
  link.calls.clear();
  Click(form, "Button_sendLine1");
  // The port is open now, so only the text is sent.
  EXPECT_EQ(link.calls, Calls{SendStringCall("TALVEN Quenvale Zelm")});
  link.calls.clear();
  Click(form, "Button_sendLine3");
  Click(form, "Button_sendLine4");
  // The memo has two lines, so buttons 3 and 4 have nothing to send and make no call.
  EXPECT_TRUE(link.calls.empty());
}

TEST_F(SkarnelWindowState, MemoLinesBecomeWindows1252) {
  form.Memo->setPlainText(QString::fromUtf8("Grüße €5 中\n\nlast\n"));
  EXPECT_EQ(form.LineCount(), 3);  // a last empty line does not count
  // The character without a Windows-1252 code becomes '?', and the euro sign becomes 80. The
  // literal is split because a hex escape takes all the hex digits that follow: the "e" after \xDF
  // and the "5" after \x80 would be swallowed. The empty second line still counts, unlike the last
  // one.
  EXPECT_EQ(form.Line(0),
            "Gr\xFC\xDF"
            "e \x80"
            "5 ?");
  EXPECT_EQ(form.Line(1), "");
  EXPECT_EQ(form.Line(2), "last");
  // An index past the last line gives an empty string.
  EXPECT_EQ(form.Line(3), "");
  form.Memo->clear();
  EXPECT_EQ(form.LineCount(), 0);
}

// A pick that changes the entry reconnects; the entry already selected does not.
TEST_F(SkarnelWindowState, PickingAnotherEntryReconnects) {
  // Changes the entry as a user would, without opening the list. The port is still closed, so the
  // calls are an open and a setup with no close before them.
  QTest::keyClick(form.UART_baudrate, Qt::Key_Down);
  EXPECT_EQ(form.UART_baudrate->currentText(), "19200");
  EXPECT_EQ(link.calls, (Calls{OpenCall(0), SetupCall(19200)}));
  link.calls.clear();
  // Sends the signal of a pick by hand for the entries already selected, which a key press cannot
  // do.
  emit form.UART_baudrate->activated(form.UART_baudrate->currentIndex());
  emit form.UART_port->activated(0);
  EXPECT_TRUE(link.calls.empty());
  QTest::keyClick(form.UART_port, Qt::Key_End);
  EXPECT_EQ(form.UART_port->currentIndex(), 9);
  // The old port is closed before the new one is opened, and the speed chosen earlier is kept. The
  // entry at index 9 is blank, so the "COM10" below comes from the index and not from the caption.
  EXPECT_EQ(link.calls, (Calls{kCloseCall, OpenCall(9), SetupCall(19200)}));
  EXPECT_EQ(form.StatusBar->PanelText(0), "Connect COM10");
  EXPECT_EQ(form.UART_open->text(), "Close COM");
}

TEST_F(SkarnelWindowState, SkipEnterClickEnablesTheCharacterCount) {
  // The box starts checked, so this click clears it and the next one checks it again.
  Click(form.CheckBox_StopEnter);
  EXPECT_FALSE(form.RadioGroup_chars->isEnabled());
  Click(form.CheckBox_StopEnter);
  EXPECT_TRUE(form.CheckBox_StopEnter->isChecked());
  EXPECT_TRUE(form.RadioGroup_chars->isEnabled());
  EXPECT_TRUE(link.calls.empty());
}

TEST_F(SkarnelWindowState, ClosingWithoutAPortMakesNoLibraryCall) {
  EXPECT_TRUE(form.close());
  EXPECT_TRUE(link.calls.empty());
}

TEST_F(SkarnelWindowState, ClosingWhileConnectedClosesThePortOnce) {
  Click(form.UART_open);
  EXPECT_EQ(form.UART_open->text(), "Close COM");
  // Drops the calls made on opening, so the comparison below accepts exactly one close and nothing
  // else.
  link.calls.clear();
  EXPECT_TRUE(form.close());
  EXPECT_EQ(link.calls, Calls{kCloseCall});
}

// Each port box item carries the device its COMn stands for; captions stay.
TEST(SkarnelWindowPorts, EachPortItemNamesItsDevice) {
  setenv("VARDLINK_COM1", "/dev/null", 1);  // a character device that is always there
  setenv("VARDLINK_COM2", "/nonexistent/skarnel-port", 1);
  FakeLink link;
  TMainForm form{link};
  // Removed before the tips are read, so the texts must have been made while the form was built.
  // It also keeps the variables from reaching later tests in the same process.
  unsetenv("VARDLINK_COM1");
  unsetenv("VARDLINK_COM2");
  const auto tip = [&](int i) {
    return form.UART_port->itemData(i, Qt::ToolTipRole).toString().toStdString();
  };
  EXPECT_EQ(tip(0), "COM1: /dev/null (variable), present");
  EXPECT_EQ(tip(1), "COM2: /nonexistent/skarnel-port (variable), not present");
  // Item i opens index i, COM(i+1): the blank tenth item too.
  for (int i = 0; i < form.UART_port->count(); ++i) {
    const std::string port = "COM" + std::to_string(i + 1);
    EXPECT_EQ(form.UART_port->itemText(i).toStdString(), i < 9 ? port : "");
    // rfind() with position 0 tests for a prefix. The colon is part of it, so "COM1" cannot match
    // the tip of "COM10".
    EXPECT_EQ(tip(i).rfind(port + ": ", 0), 0u) << tip(i);
  }
  EXPECT_TRUE(link.calls.empty());
}

}  // namespace
