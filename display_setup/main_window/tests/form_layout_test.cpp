// SPDX-License-Identifier: MIT
// Every control's place, caption and parent, and the window's frame.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextBlock>
#include <cmath>

#include "form_test_util.h"
#include "logic_fakes.h"
#include "radio_group.h"
#include "status_panels.h"

namespace {

// One row of the table that the first test walks. Each row is looked up by name, then its parent,
// caption and rectangle are compared, and finally the number of rows is compared with the number
// of named widgets. A control added to the window therefore needs a row here, and a removed one
// must lose its row.
struct Expected {
  const char* parent;  // nullptr: on the window
  const char* name;
  const char* caption;  // lists, radio groups and memos: their entries, one a line
  // In pixels relative to the parent, as QWidget::geometry() reports them for a child. For
  // example, cmd1 at 14, 21 inside GroupBox_cmd at 0, 256 appears at 14, 277 in the window. Moving
  // a group leaves its children's rows as they are.
  int left, top, width, height;
};

// clang-format off
const Expected kControls[] = {
    {nullptr, "Panel2", "", 0, 0, 609, 137},
    {nullptr, "GroupBox3", "Display Mode", 0, 136, 169, 121},
    {nullptr, "GroupBox4", "Cursor", 168, 136, 193, 121},
    {nullptr, "GroupBox_test", "", 360, 136, 249, 121},
    {nullptr, "GroupBox_cmd", "Coommand Set", 0, 256, 137, 185},
    {nullptr, "GroupBox_baud", "Custom Display Baudrate", 136, 256, 201, 185},
    {nullptr, "GroupBox_code", "Code Page", 336, 256, 273, 185},
    {nullptr, "GroupBox_fontHigh", "Font High", 0, 256, 81, 185},
    {nullptr, "GroupBox_row", "  Col x Row", 80, 256, 156, 185},
    {nullptr, "GroupBox_pipe", "Digital Pipe", 232, 256, 161, 185},
    {nullptr, "GroupBox_color", "Font Color", 388, 256, 221, 185},
    {nullptr, "StatusBar", "", 0, 440, 608, 23},

    {"Panel2", "UART_open", "Open COM", 10, 4, 79, 25},
    {"Panel2", "Label1", "Port:", 126, 7, 35, 14},
    {"Panel2", "UART_port", "COM1\nCOM2\nCOM3\nCOM4\nCOM5\nCOM6\nCOM7\nCOM8\nCOM9\n", 164, 4, 55, 21},
    {"Panel2", "Label2", "Baudrate:", 227, 7, 63, 14},
    {"Panel2", "UART_baudrate", "300\n600\n1200\n2400\n4800\n9600\n19200\n38400\n57600\n115200", 290, 4, 60, 21},
    {"Panel2", "Label3", "ParityBit:None", 352, 7, 98, 14},
    {"Panel2", "Label4", "DataBit:8", 455, 7, 63, 14},
    {"Panel2", "Label5", "StopBit:1", 526, 7, 63, 14},
    {"Panel2", "Memo", "TALVEN Quenvale Zelm\n[1B5143]roll at line2 ![0D]", 12, 32, 325, 70},
    {"Panel2", "Button_sendLine1", "1", 338, 35, 17, 14},
    {"Panel2", "Button_sendLine2", "2", 338, 52, 17, 14},
    {"Panel2", "Button_sendLine3", "3", 338, 68, 17, 14},
    {"Panel2", "Button_sendLine4", "4", 338, 84, 17, 14},
    {"Panel2", "UART_send", "Send", 360, 32, 89, 25},
    {"Panel2", "RadioGroup_charType", "Normal\nQR Code\nBar Code\nDigital Pipe", 360, 55, 121, 74},
    {"Panel2", "CheckBox_StopEnter", "Skip Enter", 490, 40, 97, 17},
    {"Panel2", "RadioGroup_chars", "20 chars\n30 chars\n40 chars\nall", 488, 55, 105, 74},
    {"Panel2", "Button_ASC1", "Show ASCII", 8, 106, 80, 18},
    {"Panel2", "cClean2", "Clean CurrentLine", 112, 106, 137, 18},
    {"Panel2", "cClean1", "Clean All", 264, 106, 81, 18},

    {"GroupBox3", "Button_mode1", "Overwrite(Normal)", 24, 24, 125, 22},
    {"GroupBox3", "Button_mode2", "Vertical Scroll", 24, 53, 125, 22},
    {"GroupBox3", "Button_mode3", "Horizontal Scroll", 24, 82, 125, 22},

    {"GroupBox4", "Cursor_onoff1", "ON/OFF", 25, 24, 60, 18},
    {"GroupBox4", "cursor_7", "Enter", 115, 24, 60, 18},
    {"GroupBox4", "cursor_5", "Home", 25, 53, 40, 18},
    {"GroupBox4", "cursor_1", "up", 80, 53, 40, 22},
    {"GroupBox4", "cursor_6", "END", 135, 53, 40, 18},
    {"GroupBox4", "cursor_3", "left", 25, 82, 40, 22},
    {"GroupBox4", "cursor_2", "down", 80, 82, 40, 22},
    {"GroupBox4", "cursor_4", "right", 135, 82, 40, 22},

    {"GroupBox_test", "cReset", "Restart", 18, 24, 90, 22},
    {"GroupBox_test", "cSelfTest", "Self Test", 18, 53, 90, 22},
    {"GroupBox_test", "Button_time", "Show Time", 18, 82, 90, 22},
    {"GroupBox_test", "Memo1", "These command \nare valid only \nwhen command set \nis CD5220/ESCPOS", 120, 16, 118, 57},
    {"GroupBox_test", "Button_moreTest", "more..", 122, 82, 100, 22},

    {"GroupBox_cmd", "cmd1", "CD5220", 14, 21, 99, 22},
    {"GroupBox_cmd", "cmd2", "ESCPOS", 14, 46, 99, 22},
    {"GroupBox_cmd", "cmd3", "CD5220/ESCPOS", 14, 71, 99, 22},
    {"GroupBox_cmd", "cmd4", "UTC_S", 14, 97, 99, 22},
    {"GroupBox_cmd", "cmd5", "UTC_E", 14, 122, 99, 22},
    {"GroupBox_cmd", "cmd6", "LogicCtrol", 14, 148, 99, 22},

    {"GroupBox_baud", "devBaud1", "300", 16, 21, 75, 22},
    {"GroupBox_baud", "devBaud2", "600", 16, 46, 75, 22},
    {"GroupBox_baud", "devBaud3", "1200", 16, 71, 75, 22},
    {"GroupBox_baud", "devBaud4", "2400", 16, 97, 75, 22},
    {"GroupBox_baud", "devBaud5", "4800", 16, 122, 75, 22},
    {"GroupBox_baud", "devBaud6", "9600", 16, 148, 75, 22},
    {"GroupBox_baud", "devBaud7", "19200", 104, 21, 75, 22},
    {"GroupBox_baud", "devBaud8", "57600", 104, 46, 75, 22},
    {"GroupBox_baud", "devBaud9", "115200", 104, 71, 75, 22},

    {"GroupBox_code", "cd1", "PC437", 8, 21, 75, 22},
    {"GroupBox_code", "cd2", "JAPAN", 8, 46, 75, 22},
    {"GroupBox_code", "cd3", "PC850", 8, 71, 75, 22},
    {"GroupBox_code", "cd4", "PC860", 8, 97, 75, 22},
    {"GroupBox_code", "cd5", "PC863", 8, 122, 75, 22},
    {"GroupBox_code", "cd6", "PC865", 8, 148, 75, 22},
    {"GroupBox_code", "cd7", "SLAVONIC", 96, 21, 75, 22},
    {"GroupBox_code", "cd8", "RUSSIA", 96, 46, 75, 22},
    {"GroupBox_code", "cd9", "WPC1252", 96, 71, 75, 22},
    {"GroupBox_code", "cd10", "PC866", 96, 97, 75, 22},
    {"GroupBox_code", "cd11", "PC852", 96, 122, 75, 22},
    {"GroupBox_code", "cd12", "PC858", 96, 148, 75, 22},
    {"GroupBox_code", "cd13", "WPC1251", 184, 21, 75, 22},
    {"GroupBox_code", "cd14", "<user>", 184, 46, 75, 22},
    {"GroupBox_code", "cd15", "BIG5", 184, 71, 75, 22},
    {"GroupBox_code", "cd16", "GBK", 184, 97, 75, 22},
    {"GroupBox_code", "Button_ASC2", "Show Codepage", 176, 150, 95, 18},

    {"GroupBox_fontHigh", "font_high1", "24", 12, 24, 55, 22},
    {"GroupBox_fontHigh", "font_high2", "32", 12, 55, 55, 22},
    {"GroupBox_fontHigh", "font_high3", "36", 12, 86, 55, 22},
    {"GroupBox_fontHigh", "font_high4", "48", 12, 117, 55, 22},
    {"GroupBox_fontHigh", "font_high5", "72", 12, 148, 55, 22},
    {"GroupBox_fontHigh", "Label8", "Temporarily", 0, 168, 77, 13},

    {"GroupBox_row", "row_1", "20x2", 16, 24, 55, 22},
    {"GroupBox_row", "row_2", "30x2", 16, 55, 55, 22},
    {"GroupBox_row", "row_3", "30x4", 16, 86, 55, 22},
    {"GroupBox_row", "row_4", "40x2", 16, 117, 55, 22},
    {"GroupBox_row", "Label6", "Full LCD", 16, 140, 56, 13},
    {"GroupBox_row", "row_5", "20x2", 88, 24, 55, 22},
    {"GroupBox_row", "row_6", "30x2", 88, 55, 55, 22},
    {"GroupBox_row", "row_7", "30x4", 88, 86, 55, 22},
    {"GroupBox_row", "row_8", "30x12", 88, 117, 55, 22},
    {"GroupBox_row", "Label7", "Half LCD", 88, 140, 56, 13},

    {"GroupBox_pipe", "dig_price", "Price", 14, 24, 55, 22},
    {"GroupBox_pipe", "dig_total", "Total", 14, 55, 55, 22},
    {"GroupBox_pipe", "dig_collect", "Collect", 88, 24, 55, 22},
    {"GroupBox_pipe", "dig_change", "Change", 88, 55, 55, 22},
    {"GroupBox_pipe", "dig_blank", "BlankLine", 14, 86, 130, 22},
    {"GroupBox_pipe", "dig_welcome", "Welcome", 14, 117, 130, 22},
    {"GroupBox_pipe", "Label10", "Temporarily", 40, 140, 77, 13},

    {"GroupBox_color", "color_1", "RED", 9, 24, 55, 22},
    {"GroupBox_color", "color_2", "ORANGE", 9, 55, 55, 22},
    {"GroupBox_color", "color_3", "YELLOW", 9, 86, 55, 22},
    {"GroupBox_color", "color_4", "GREEN", 9, 117, 55, 22},
    {"GroupBox_color", "color_5", "CYAN", 80, 24, 55, 22},
    {"GroupBox_color", "color_6", "BLUE", 80, 53, 55, 22},
    {"GroupBox_color", "color_7", "BROWN", 80, 86, 55, 22},
    {"GroupBox_color", "color_8", "WHITE", 153, 24, 55, 22},
    {"GroupBox_color", "color_9", "BLACK", 153, 50, 55, 22},
    {"GroupBox_color", "color_10", "MAGENTA", 153, 86, 56, 22},
    {"GroupBox_color", "RadioButton_bk", "BK", 80, 124, 60, 17},
    {"GroupBox_color", "RadioButton_ft", "FT", 152, 124, 60, 17},
    {"GroupBox_color", "Label9", "Temporarily", 72, 140, 77, 13},
};
// clang-format on

QString CaptionOf(const QWidget& control) {
  // Must stay ahead of the QGroupBox branch, which returns a title alone and would lose the
  // entries. The title runs straight into the first entry with no separator, so the rows that
  // begin with "Normal" and "20 chars" also demand that these two groups have empty titles.
  if (auto* group = dynamic_cast<const RadioGroup*>(&control)) {
    return group->title() + group->Items().join('\n');
  }
  // Covers push buttons, radio buttons and check boxes alike through their common base. text()
  // keeps any '&' shortcut marker, so adding one to a caption would show up as a difference.
  if (auto* button = dynamic_cast<const QAbstractButton*>(&control)) return button->text();
  if (auto* label = dynamic_cast<const QLabel*>(&control)) return label->text();
  if (auto* group = dynamic_cast<const QGroupBox*>(&control)) return group->title();
  // The blocks of a memo come back joined by '\n', which is the form the table uses for several
  // lines.
  if (auto* memo = dynamic_cast<const QPlainTextEdit*>(&control)) return memo->toPlainText();
  // Compares all the entries in order, not just the selected one. The separator stands only
  // between entries, so the port list's caption, ending in "COM9\n", means ten entries of which
  // the last is blank.
  if (auto* list = dynamic_cast<const QComboBox*>(&control)) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items.append(list->itemText(i));
    return items.join('\n');
  }
  // Other kinds of widget count as having no caption and match rows with "". A new kind of control
  // that shows text needs its own branch above, or its row could not match its text.
  return {};
}

// The checks in the loop are EXPECTs, so one run goes on past a mismatch and reports the other
// wrong controls as well. The trace adds the row's name to each failure.
TEST(SkarnelWindowLayout, EveryControlHasItsCaptionParentAndPlace) {
  // Declared before the form in each of these tests. Locals are destroyed in reverse order, so the
  // recording link is still there while the form is being torn down.
  skarnel::fakes::FakeLink link;
  TMainForm form(link);
  ShowForm(form);
  for (const Expected& expected : kControls) {
    SCOPED_TRACE(expected.name);
    const QWidget* control = ControlOf(form, expected.name);
    // The table cannot hold the window's own address, so nullptr is turned into it here. The
    // comparison below asks for the direct parent; a control nested one level deeper would fail
    // even if it appeared in the right place.
    const QWidget* parent = expected.parent ? ControlOf(form, expected.parent) : &form;
    EXPECT_EQ(control->parentWidget(), parent);
    EXPECT_EQ(CaptionOf(*control).toStdString(), expected.caption);
    // Position and size are compared as one rectangle with no tolerance, so a shift of a single
    // pixel fails.
    EXPECT_EQ(control->geometry(),
              QRect(expected.left, expected.top, expected.width, expected.height));
  }
  // One row per control: nothing more is named on the window.
  int named = 0;
  // findChildren searches all levels below the window, so controls inside groups are counted
  // together with the groups. The loop above only proves that the listed controls exist; this
  // count catches one that has no row.
  for (const QWidget* child : form.findChildren<QWidget*>()) {
    // Qt gives some of its inner widgets names that start with "qt_", such as the viewport of a
    // text edit, and these are no controls of the form. The choices inside a radio group are left
    // out because they carry no name.
    if (!child->objectName().isEmpty() && !child->objectName().startsWith("qt_")) ++named;
  }
  EXPECT_EQ(named, static_cast<int>(std::size(kControls)));
}

TEST(SkarnelWindowLayout, WindowIsFixedSizeWithoutMaximiseButton) {
  skarnel::fakes::FakeLink link;
  TMainForm form(link);
  ShowForm(form);
  // The title is compared whole, so a change of the version text in it has to be made here too.
  EXPECT_EQ(form.windowTitle(), "QuenvaleZelm_3.75b");
  // Equal minimum and maximum sizes are what keep the user from resizing the window. The height
  // matches the table: the status bar starts at 440 and is 23 high, which gives 463. size() leaves
  // out the title bar and borders.
  EXPECT_EQ(form.size(), QSize(608, 463));
  EXPECT_EQ(form.minimumSize(), QSize(608, 463));
  EXPECT_EQ(form.maximumSize(), QSize(608, 463));
  // Unlike size(), frameGeometry() includes the title bar and borders, so this pins the outer
  // corner of the window and not the corner of its contents.
  EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(271, 171));
  const Qt::WindowFlags flags = form.windowFlags();
  // With this hint Qt drops its default title bar set, so the menu and the buttons that are wanted
  // have to be named one by one. That is why both the flags present and the flags absent are
  // checked.
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
  // Qt sets this attribute when a widget is given an icon of its own, so its absence tells that
  // none was set on the form.
  EXPECT_FALSE(form.testAttribute(Qt::WA_SetWindowIcon));  // the default icon
}

TEST(SkarnelWindowLayout, StatusBarHasThreePanelsOf100And320And100Pixels) {
  skarnel::fakes::FakeLink link;
  TMainForm form(link);
  ShowForm(form);
  const StatusPanels* bar = form.StatusBar;
  // An ASSERT, because the loop below dereferences three panels and must not run if there are
  // fewer.
  ASSERT_EQ(bar->PanelCount(), 3);
  // Each left edge is the sum of the widths before it: 0, then 100, then 100 + 320 = 420. The
  // panels therefore touch without a gap, and the last one ends at 520, short of the 608 pixels of
  // the bar.
  const int lefts[] = {0, 100, 420}, widths[] = {100, 320, 100};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bar->Panel(i)->x(), lefts[i]);
    EXPECT_EQ(bar->Panel(i)->width(), widths[i]);
  }
}

// The tab key walks container by container, each in its own order; a radio
// group is reached on its choices.
TEST(SkarnelWindowLayout, FocusFollowsTheContainersOrders) {
  // The 94 controls that take the tab key, beginning at the port list. Controls of groups that
  // start hidden, such as font_high4, and the disabled RadioGroup_chars are listed too, because
  // the walk below asks neither for visibility nor for enabled state. Labels and plain containers
  // are missing, as they take no tab focus.
  const std::vector<std::string> expected = {"UART_port",
                                             "UART_baudrate",
                                             "Memo",
                                             "UART_open",
                                             "UART_send",
                                             "cClean1",
                                             "Button_sendLine3",
                                             "Button_sendLine4",
                                             "Button_sendLine2",
                                             "Button_sendLine1",
                                             "CheckBox_StopEnter",
                                             "RadioGroup_chars",
                                             "RadioGroup_charType",
                                             "Button_ASC1",
                                             "cClean2",
                                             "cd1",
                                             "cd5",
                                             "cd4",
                                             "cd6",
                                             "cd2",
                                             "cd3",
                                             "cd12",
                                             "cd11",
                                             "cd10",
                                             "cd9",
                                             "cd8",
                                             "cd7",
                                             "cd13",
                                             "cd14",
                                             "cd15",
                                             "cd16",
                                             "Button_ASC2",
                                             "cmd1",
                                             "cmd2",
                                             "cmd3",
                                             "cmd4",
                                             "cmd5",
                                             "cmd6",
                                             "devBaud1",
                                             "devBaud2",
                                             "devBaud3",
                                             "devBaud6",
                                             "devBaud5",
                                             "devBaud4",
                                             "devBaud7",
                                             "devBaud8",
                                             "devBaud9",
                                             "cursor_2",
                                             "cursor_4",
                                             "cursor_3",
                                             "cursor_1",
                                             "Cursor_onoff1",
                                             "cursor_7",
                                             "cursor_5",
                                             "cursor_6",
                                             "font_high4",
                                             "font_high1",
                                             "font_high2",
                                             "font_high3",
                                             "font_high5",
                                             "color_4",
                                             "color_1",
                                             "color_2",
                                             "color_3",
                                             "color_5",
                                             "color_10",
                                             "color_9",
                                             "color_8",
                                             "color_7",
                                             "color_6",
                                             "RadioButton_ft",
                                             "RadioButton_bk",
                                             "row_4",
                                             "row_1",
                                             "row_2",
                                             "row_3",
                                             "row_5",
                                             "row_6",
                                             "row_7",
                                             "row_8",
                                             "cSelfTest",
                                             "cReset",
                                             "Button_moreTest",
                                             "Button_time",
                                             "Memo1",
                                             "dig_price",
                                             "dig_total",
                                             "dig_collect",
                                             "dig_change",
                                             "dig_welcome",
                                             "dig_blank",
                                             "Button_mode3",
                                             "Button_mode2",
                                             "Button_mode1"};
  skarnel::fakes::FakeLink link;
  TMainForm form(link);
  std::vector<std::string> chain;
  // The focus chain is a ring without a beginning, so the starting point has to be chosen. It must
  // be the first name in the expected list, otherwise the same order would come out rotated and
  // fail.
  QWidget* first = ControlOf(form, "UART_port");
  QWidget* widget = first;
  // The test stands at the end because the walk starts on the very widget that ends it. The limit
  // of 200 names, about twice the number expected, stops a walk that keeps collecting names
  // without coming back to its start.
  do {
    QString name = widget->objectName();
    // A radio group takes the focus through its choices, which have no names. Each choice is given
    // the name of its group, so the group can be compared as one stop.
    if (name.isEmpty() && dynamic_cast<RadioGroup*>(widget->parentWidget())) {
      name = widget->parentWidget()->objectName();  // a choice of a radio group
    }
    // Leaves out nameless and inner Qt widgets and those the tab key does not stop at. The
    // comparison with the last name folds neighbouring choices into one entry: the four choices of
    // RadioGroup_chars give one stop. Only neighbours are folded, so a group whose choices were
    // split by another control would appear twice and fail.
    if (!name.isEmpty() && !name.startsWith("qt_") && (widget->focusPolicy() & Qt::TabFocus) &&
        (chain.empty() || chain.back() != name.toStdString())) {
      chain.push_back(name.toStdString());
    }
    // Has to run for skipped widgets as well, since they are links of the same ring.
    widget = widget->nextInFocusChain();
  } while (widget != first && chain.size() < 200);
  EXPECT_EQ(chain, expected);
}

// ---- How the groups and their text are drawn --------------------------------

double Luminance(QColor colour) {
  // Undoes the gamma curve of one colour channel, given as 0 to 1. Very dark values lie on a
  // straight piece of the curve and the rest on a power curve, hence the two cases. Weighting the
  // raw channel values would make mid tones count as far too bright.
  auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // The weights add up to 1, so black gives 0 and white gives 1. Green counts most and blue least.
  // The sky blue 166, 202, 240 used below comes to about 0.57.
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
         0.0722 * linear(colour.blueF());
}

// The contrast of two colours, 1 (none) to 21 (black on white).
double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The lighter colour goes on top whatever the order of the arguments, so the result is never
  // below 1. The 0.05 keeps the divisor above zero for black and sets the upper end: 1.05 / 0.05 =
  // 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The first row, from the top, where the group draws something other than
// its background, in a column clear of its caption and its controls.
int FrameTop(QWidget& group) {
  // grab() paints the widget together with its children into a picture of its own, so siblings
  // that overlap it on the window cannot disturb the scan.
  const QImage image = group.grab().toImage();
  const QColor background = group.palette().color(QPalette::Window);
  // Five pixels in from the right edge. In GroupBox4, 193 wide, this is column 188, while its
  // rightmost buttons end at 175. A control placed across this column would be taken for the frame
  // if it lay higher.
  const int x = group.width() - 5;
  for (int y = 0; y < image.height(); ++y) {
    // The comparison is exact, so a background painted in even a slightly different shade than the
    // palette's would be reported as a frame at row 0.
    if (image.pixelColor(x, y) != background) return y;
  }
  // No frame found. Row numbers start at 0, so -1 cannot be mistaken for one.
  return -1;
}

TEST(SkarnelWindowLayout, GroupsWithoutCaptionDrawTheirFrameAtTheCaptionedHeight) {
  skarnel::fakes::FakeLink link;
  TMainForm form(link);
  ShowForm(form);
  const int captioned = FrameTop(*ControlOf(form, "GroupBox4"));
  // Guards the comparisons below. If nothing were drawn, each group would give -1 and they would
  // all agree. It also rejects row 0: the frame of a captioned group must begin below the top
  // edge.
  EXPECT_GT(captioned, 0);
  // GroupBox3 has a caption like the reference group and serves as a second sample; the other
  // three have an empty one. Each must start its frame in the same row, so that groups side by
  // side line up.
  for (const char* name :
       {"GroupBox3", "GroupBox_test", "RadioGroup_charType", "RadioGroup_chars"}) {
    EXPECT_EQ(FrameTop(*ControlOf(form, name)), captioned) << name;
  }
}

// Every line of the note in the test group is one line, whole inside the
// note's rectangle.
TEST(SkarnelWindowLayout, TheNoteShowsEveryLineWhole) {
  skarnel::fakes::FakeLink link;
  TMainForm form(link);
  ShowForm(form);
  auto* note = ControlOf<QPlainTextEdit>(form, "Memo1");
  // cursorRect() answers in viewport coordinates, so the viewport's own rectangle is the area to
  // compare with. It excludes the frame of the note and takes any scrolling into account.
  const QRect shown = note->viewport()->rect();
  // Counts the lines as written. Without it the loop would pass on an empty note, or on one that
  // had lost a line.
  EXPECT_EQ(note->document()->blockCount(), 4);
  for (QTextBlock block = note->document()->begin(); block.isValid(); block = block.next()) {
    SCOPED_TRACE(block.text().toStdString());
    // A block is one written line, and its layout holds the rows it was broken into. A line too
    // wide for the note would wrap and give 2 here.
    EXPECT_EQ(block.layout()->lineCount(), 1);
    QTextCursor cursor(block);
    // The cursor's rectangle is as high as the text row, so it shows clipping at the top and
    // bottom as well as at the sides. As the line is a single row, checking its two ends covers
    // what lies between. The note is 57 pixels high, which leaves at most 14 for each of the four
    // rows.
    const QRect start = note->cursorRect(cursor);
    cursor.movePosition(QTextCursor::EndOfBlock);
    const QRect end = note->cursorRect(cursor);
    EXPECT_TRUE(shown.contains(start)) << start.y() << "+" << start.height();
    EXPECT_TRUE(shown.contains(end)) << end.y() << "+" << end.height();
  }
}

// The disabled "20 chars" .. "all": the darkest pixel of each caption stands
// out from the sky blue at least 3 to 1.
TEST(SkarnelWindowLayout, DisabledChoicesAreReadable) {
  skarnel::fakes::FakeLink link;
  TMainForm form(link);
  ShowForm(form);
  // The test is about the disabled look, so it stops if the group starts enabled; the measured
  // contrast would then say nothing about it.
  ASSERT_FALSE(form.RadioGroup_chars->isEnabled());
  const QColor sky_blue(166, 202, 240);
  for (QRadioButton* choice : form.RadioGroup_chars->Buttons()) {
    SCOPED_TRACE(choice->text().toStdString());
    const QImage image = choice->grab().toImage();
    // Starting from the background means that a caption which is missing, or lighter than the
    // background, leaves a contrast of 1 and fails. The darkest pixel is used because smoothed
    // edges of letters blend into the background and would understate the text colour.
    QColor darkest = sky_blue;
    for (int y = 0; y < image.height(); ++y) {
      // The indicator has dark lines of its own, which would pass for text if they were scanned.
      for (int x = 20; x < image.width(); ++x) {  // right of the indicator
        if (Luminance(image.pixelColor(x, y)) < Luminance(darkest))
          darkest = image.pixelColor(x, y);
      }
    }
    // With the background at about 0.57, the text needs a luminance of about 0.155 or less. A
    // middle grey of 128, 128, 128 reaches only about 2.3 to 1 and would fail.
    EXPECT_GE(Contrast(darkest, sky_blue), 3.0) << darkest.name().toStdString();
  }
}

}  // namespace
