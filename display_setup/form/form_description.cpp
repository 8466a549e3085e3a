// SPDX-License-Identifier: MIT
#include "form_description.h"

#include <algorithm>

namespace skarnel::form {
namespace {

// clang-format off
constexpr Look kSkyBlueGroup{Colour::kSkyBlue, Colour::kGrey};
// The fields are background, text and face. Controls inside that leave a colour at kParent take it
// from the group, so a change here reaches them too.
constexpr Look kGradientGroup{Colour::kInactiveCaptionGradient, Colour::kGrey};
// Changes the face alone; both colours still come from the container.
constexpr Look kBold{Colour::kParent, Colour::kParent, Face::kBold};
constexpr Look kSimSun{Colour::kParent, Colour::kParent, Face::kSimSun14};
// Grey is just a text colour here. A control that starts disabled carries the kDisabled flag
// instead.
constexpr Look kGreyText{Colour::kParent, Colour::kGrey};
// Needed inside the sky-blue groups, whose own text is grey: kParent would give the control that
// grey.
constexpr Look kBlackText{Colour::kParent, Colour::kBlack};

// The seven boxes from GroupBox_cmd to GroupBox_color share one band, top 256 and height 185. The
// first three fill its width and start visible; the last four cover the same area and start with
// kHidden, so the two sets cannot be shown side by side. Neighbouring boxes overlap by a pixel or
// more: GroupBox_cmd ends at 137 and GroupBox_baud starts at 136. The status bar ends at 440 + 23
// = 463, the window's client height.
constexpr Control kWindowControls[] = {
    {"Panel2", Kind::kPanel, "", {0, 0, 609, 137}, {Colour::kSkyBlue, Colour::kWindowText}},
    {"GroupBox3", Kind::kGroupBox, "Display Mode", {0, 136, 169, 121}, kGradientGroup},
    {"GroupBox4", Kind::kGroupBox, "Cursor", {168, 136, 193, 121}, kGradientGroup},
    {"GroupBox_test", Kind::kGroupBox, "", {360, 136, 249, 121}, kGradientGroup},
    {"GroupBox_cmd", Kind::kGroupBox, "Coommand Set", {0, 256, 137, 185}, kSkyBlueGroup},
    {"GroupBox_baud", Kind::kGroupBox, "Custom Display Baudrate", {136, 256, 201, 185},
     kSkyBlueGroup},
    {"GroupBox_code", Kind::kGroupBox, "Code Page", {336, 256, 273, 185}, kSkyBlueGroup},
    {"GroupBox_fontHigh", Kind::kGroupBox, "Font High", {0, 256, 81, 185},
     kSkyBlueGroup, {.flags = kHidden}},
    {"GroupBox_row", Kind::kGroupBox, "  Col x Row", {80, 256, 156, 185},
     kSkyBlueGroup, {.flags = kHidden}},
    {"GroupBox_pipe", Kind::kGroupBox, "Digital Pipe", {232, 256, 161, 185},
     kSkyBlueGroup, {.flags = kHidden}},
    {"GroupBox_color", Kind::kGroupBox, "Font Color", {388, 256, 221, 185},
     kSkyBlueGroup, {.flags = kHidden}},
    {"StatusBar", Kind::kStatusBar, "", {0, 440, 608, 23}, {Colour::kButtonFace}},
};

// The start values count entries from 0: UART_port starts at COM1, entry 5 of UART_baudrate is
// 9600, and entry 3 of RadioGroup_chars is "all". Inserting an entry before the selected one
// therefore means changing the number as well. RadioGroup_chars starts disabled, and
// CheckBox_StopEnter starts checked.
constexpr Control kPanel2[] = {
    {"UART_open", Kind::kButton, "Open COM", {10, 4, 79, 25}, kBold},
    {"Label1", Kind::kLabel, "Port:", {126, 7, 35, 14}, kSimSun},
    {"UART_port", Kind::kComboBox, "", {164, 4, 55, 21},
     {}, {"COM1\nCOM2\nCOM3\nCOM4\nCOM5\nCOM6\nCOM7\nCOM8\nCOM9\n", 0}},
    {"Label2", Kind::kLabel, "Baudrate:", {227, 7, 63, 14}, kSimSun},
    {"UART_baudrate", Kind::kComboBox, "", {290, 4, 60, 21},
     {}, {"300\n600\n1200\n2400\n4800\n9600\n19200\n38400\n57600\n115200", 5}},
    {"Label3", Kind::kLabel, "ParityBit:None", {352, 7, 98, 14}, kSimSun},
    {"Label4", Kind::kLabel, "DataBit:8", {455, 7, 63, 14}, kSimSun},
    {"Label5", Kind::kLabel, "StopBit:1", {526, 7, 63, 14}, kSimSun},
    {"Memo", Kind::kMemo, "", {12, 32, 325, 70},
     {Colour::kParent, Colour::kWindowText, Face::kCourierNew13},
     {"TALVEN Quenvale Zelm\n[1B5143]roll at line2 ![0D]"}},
    {"Button_sendLine1", Kind::kButton, "1", {338, 35, 17, 14}},
    {"Button_sendLine2", Kind::kButton, "2", {338, 52, 17, 14}},
    {"Button_sendLine3", Kind::kButton, "3", {338, 68, 17, 14}},
    {"Button_sendLine4", Kind::kButton, "4", {338, 84, 17, 14}},
    {"UART_send", Kind::kButton, "Send", {360, 32, 89, 25}},
    {"RadioGroup_charType", Kind::kRadioGroup, "", {360, 55, 121, 74},
     {}, {"Normal\nQR Code\nBar Code\nDigital Pipe", 0}},
    {"CheckBox_StopEnter", Kind::kCheckBox, "Skip Enter", {490, 40, 97, 17},
     {}, {.flags = kChecked}},
    {"RadioGroup_chars", Kind::kRadioGroup, "", {488, 55, 105, 74},
     {}, {"20 chars\n30 chars\n40 chars\nall", 3, kDisabled}},
    {"Button_ASC1", Kind::kButton, "Show ASCII", {8, 106, 80, 18}},
    {"cClean2", Kind::kButton, "Clean CurrentLine", {112, 106, 137, 18}},
    {"cClean1", Kind::kButton, "Clean All", {264, 106, 81, 18}},
};
// Names every control of the panel except the labels, which take no focus. The order differs from
// the table above and starts at the port list, so a new control has to be added in both places.
constexpr const char* kPanel2Focus[] = {
    "UART_port",           "UART_baudrate",      "Memo",
    "UART_open",           "UART_send",          "cClean1",
    "Button_sendLine3",    "Button_sendLine4",   "Button_sendLine2",
    "Button_sendLine1",    "CheckBox_StopEnter", "RadioGroup_chars",
    "RadioGroup_charType", "Button_ASC1",        "cClean2",
};

// Places are relative to the container: the group stands at top 136 in the window, so the button
// at top 24 appears at 160.
constexpr Control kGroupBox3[] = {
    {"Button_mode1", Kind::kButton, "Overwrite(Normal)", {24, 24, 125, 22}},
    {"Button_mode2", Kind::kButton, "Vertical Scroll", {24, 53, 125, 22}},
    {"Button_mode3", Kind::kButton, "Horizontal Scroll", {24, 82, 125, 22}},
};
// Runs from the bottom button to the top one.
constexpr const char* kGroupBox3Focus[] = {"Button_mode3", "Button_mode2", "Button_mode1"};

// Three columns start at 25, 80 and 135. The four arrow buttons are grey and 22 high, the others
// 18. The numbers in the names do not follow the reading order, so find a button by its name and
// not by its position.
constexpr Control kGroupBox4[] = {
    {"Cursor_onoff1", Kind::kButton, "ON/OFF", {25, 24, 60, 18}},
    {"cursor_7", Kind::kButton, "Enter", {115, 24, 60, 18}},
    {"cursor_5", Kind::kButton, "Home", {25, 53, 40, 18}},
    {"cursor_1", Kind::kButton, "up", {80, 53, 40, 22}, kGreyText},
    {"cursor_6", Kind::kButton, "END", {135, 53, 40, 18}},
    {"cursor_3", Kind::kButton, "left", {25, 82, 40, 22}, kGreyText},
    {"cursor_2", Kind::kButton, "down", {80, 82, 40, 22}, kGreyText},
    {"cursor_4", Kind::kButton, "right", {135, 82, 40, 22}, kGreyText},
};
// The focus starts at "down" and passes the four arrows before the remaining buttons.
constexpr const char* kGroupBox4Focus[] = {
    "cursor_2",      "cursor_4", "cursor_3", "cursor_1",
    "Cursor_onoff1", "cursor_7", "cursor_5", "cursor_6",
};

// Memo1 is a fixed text shown through a memo: kNote makes it read-only and borderless, and its -1
// means that no entry is selected. Its three '\n' separate four lines.
constexpr Control kGroupBoxTest[] = {
    {"cReset", Kind::kButton, "Restart", {18, 24, 90, 22}},
    {"cSelfTest", Kind::kButton, "Self Test", {18, 53, 90, 22}},
    {"Button_time", Kind::kButton, "Show Time", {18, 82, 90, 22}},
    {"Memo1", Kind::kMemo, "", {120, 16, 118, 57},
     {Colour::kParent, Colour::kBlue},
     {"These command \nare valid only \nwhen command set \nis CD5220/ESCPOS", -1, kNote}},
    {"Button_moreTest", Kind::kButton, "more..", {122, 82, 100, 22}},
};
// Memo1 stays in the chain, at its end, although it cannot be edited.
constexpr const char* kGroupBoxTestFocus[] = {"cSelfTest", "cReset", "Button_moreTest",
                                              "Button_time", "Memo1"};

// One column of six buttons, 25 or 26 pixels apart; here the focus order is the table order.
constexpr Control kGroupBoxCmd[] = {
    {"cmd1", Kind::kButton, "CD5220", {14, 21, 99, 22}},
    {"cmd2", Kind::kButton, "ESCPOS", {14, 46, 99, 22}},
    {"cmd3", Kind::kButton, "CD5220/ESCPOS", {14, 71, 99, 22}},
    {"cmd4", Kind::kButton, "UTC_S", {14, 97, 99, 22}},
    {"cmd5", Kind::kButton, "UTC_E", {14, 122, 99, 22}},
    {"cmd6", Kind::kButton, "LogicCtrol", {14, 148, 99, 22}},
};
constexpr const char* kGroupBoxCmdFocus[] = {"cmd1", "cmd2", "cmd3", "cmd4", "cmd5", "cmd6"};

// The numbers in the names are not positions in UART_baudrate's list, because 38400 has no button
// here. devBaud7 is 19200, entry 6 of that list counted from 0, while devBaud8 is 57600, entry 8.
constexpr Control kGroupBoxBaud[] = {
    {"devBaud1", Kind::kButton, "300", {16, 21, 75, 22}},
    {"devBaud2", Kind::kButton, "600", {16, 46, 75, 22}},
    {"devBaud3", Kind::kButton, "1200", {16, 71, 75, 22}},
    {"devBaud4", Kind::kButton, "2400", {16, 97, 75, 22}},
    {"devBaud5", Kind::kButton, "4800", {16, 122, 75, 22}},
    {"devBaud6", Kind::kButton, "9600", {16, 148, 75, 22}},
    {"devBaud7", Kind::kButton, "19200", {104, 21, 75, 22}},
    {"devBaud8", Kind::kButton, "57600", {104, 46, 75, 22}},
    {"devBaud9", Kind::kButton, "115200", {104, 71, 75, 22}},
};
// devBaud6 and devBaud4 have changed places against the numbering, so 9600 is reached before 4800
// and 2400.
constexpr const char* kGroupBoxBaudFocus[] = {
    "devBaud1", "devBaud2", "devBaud3", "devBaud6", "devBaud5",
    "devBaud4", "devBaud7", "devBaud8", "devBaud9",
};

// Filled column by column, with left edges 8, 96 and 184 and up to six rows. The third column ends
// after four buttons, which leaves room for Button_ASC2 at top 150.
constexpr Control kGroupBoxCode[] = {
    {"cd1", Kind::kButton, "PC437", {8, 21, 75, 22}},
    {"cd2", Kind::kButton, "JAPAN", {8, 46, 75, 22}},
    {"cd3", Kind::kButton, "PC850", {8, 71, 75, 22}},
    {"cd4", Kind::kButton, "PC860", {8, 97, 75, 22}},
    {"cd5", Kind::kButton, "PC863", {8, 122, 75, 22}},
    {"cd6", Kind::kButton, "PC865", {8, 148, 75, 22}},
    {"cd7", Kind::kButton, "SLAVONIC", {96, 21, 75, 22}},
    {"cd8", Kind::kButton, "RUSSIA", {96, 46, 75, 22}},
    {"cd9", Kind::kButton, "WPC1252", {96, 71, 75, 22}},
    {"cd10", Kind::kButton, "PC866", {96, 97, 75, 22}},
    {"cd11", Kind::kButton, "PC852", {96, 122, 75, 22}},
    {"cd12", Kind::kButton, "PC858", {96, 148, 75, 22}},
    {"cd13", Kind::kButton, "WPC1251", {184, 21, 75, 22}},
    {"cd14", Kind::kButton, "<user>", {184, 46, 75, 22}},
    {"cd15", Kind::kButton, "BIG5", {184, 71, 75, 22}},
    {"cd16", Kind::kButton, "GBK", {184, 97, 75, 22}},
    {"Button_ASC2", Kind::kButton, "Show Codepage", {176, 150, 95, 18}},
};
// Lists all seventeen buttons of the group, but not in the order of their numbers.
constexpr const char* kGroupBoxCodeFocus[] = {
    "cd1", "cd5", "cd4", "cd6",  "cd2",  "cd3",  "cd12", "cd11",        "cd10",
    "cd9", "cd8", "cd7", "cd13", "cd14", "cd15", "cd16", "Button_ASC2",
};

// The five buttons are 31 pixels apart, and the label below them ends at 168 + 13 = 181, just
// inside the group's height of 185.
constexpr Control kGroupBoxFontHigh[] = {
    {"font_high1", Kind::kButton, "24", {12, 24, 55, 22}},
    {"font_high2", Kind::kButton, "32", {12, 55, 55, 22}},
    {"font_high3", Kind::kButton, "36", {12, 86, 55, 22}},
    {"font_high4", Kind::kButton, "48", {12, 117, 55, 22}},
    {"font_high5", Kind::kButton, "72", {12, 148, 55, 22}},
    {"Label8", Kind::kLabel, "Temporarily", {0, 168, 77, 13}},
};
// The focus starts at the fourth button, "48". Label8 is left out because a label takes no focus.
constexpr const char* kGroupBoxFontHighFocus[] = {"font_high4", "font_high1", "font_high2",
                                                  "font_high3", "font_high5"};

// The captions 20x2, 30x2 and 30x4 occur twice, so a caption does not identify a button; the name
// does. row_1 to row_4 stand above the label "Full LCD", row_5 to row_8 above "Half LCD".
constexpr Control kGroupBoxRow[] = {
    {"row_1", Kind::kButton, "20x2", {16, 24, 55, 22}},
    {"row_2", Kind::kButton, "30x2", {16, 55, 55, 22}},
    {"row_3", Kind::kButton, "30x4", {16, 86, 55, 22}},
    {"row_4", Kind::kButton, "40x2", {16, 117, 55, 22}},
    {"Label6", Kind::kLabel, "Full LCD", {16, 140, 56, 13}, kGreyText},
    {"row_5", Kind::kButton, "20x2", {88, 24, 55, 22}},
    {"row_6", Kind::kButton, "30x2", {88, 55, 55, 22}},
    {"row_7", Kind::kButton, "30x4", {88, 86, 55, 22}},
    {"row_8", Kind::kButton, "30x12", {88, 117, 55, 22}},
    {"Label7", Kind::kLabel, "Half LCD", {88, 140, 56, 13}, kGreyText},
};
// Each column is walked as a block, the left one starting from its last button, row_4.
constexpr const char* kGroupBoxRowFocus[] = {"row_4", "row_1", "row_2", "row_3",
                                             "row_5", "row_6", "row_7", "row_8"};

// Four half-width buttons form two columns at 14 and 88. The two wide ones below, 130 pixels each,
// span from 14 to 144, about where the right column ends at 143.
constexpr Control kGroupBoxPipe[] = {
    {"dig_price", Kind::kButton, "Price", {14, 24, 55, 22}},
    {"dig_total", Kind::kButton, "Total", {14, 55, 55, 22}},
    {"dig_collect", Kind::kButton, "Collect", {88, 24, 55, 22}},
    {"dig_change", Kind::kButton, "Change", {88, 55, 55, 22}},
    {"dig_blank", Kind::kButton, "BlankLine", {14, 86, 130, 22}},
    {"dig_welcome", Kind::kButton, "Welcome", {14, 117, 130, 22}},
    {"Label10", Kind::kLabel, "Temporarily", {40, 140, 77, 13}},
};
// dig_welcome comes before dig_blank although it stands below it.
constexpr const char* kGroupBoxPipeFocus[] = {"dig_price",  "dig_total",   "dig_collect",
                                              "dig_change", "dig_welcome", "dig_blank"};

// The two radio buttons are separate controls, not a kRadioGroup, so the start choice is the
// kChecked flag on RadioButton_ft and not an entry number. Set that flag on one of the two at
// most.
constexpr Control kGroupBoxColor[] = {
    {"color_1", Kind::kButton, "RED", {9, 24, 55, 22}, kBlackText},
    {"color_2", Kind::kButton, "ORANGE", {9, 55, 55, 22}},
    {"color_3", Kind::kButton, "YELLOW", {9, 86, 55, 22}},
    {"color_4", Kind::kButton, "GREEN", {9, 117, 55, 22}},
    {"color_5", Kind::kButton, "CYAN", {80, 24, 55, 22}},
    {"color_6", Kind::kButton, "BLUE", {80, 53, 55, 22}},
    {"color_7", Kind::kButton, "BROWN", {80, 86, 55, 22}},
    {"color_8", Kind::kButton, "WHITE", {153, 24, 55, 22}},
    {"color_9", Kind::kButton, "BLACK", {153, 50, 55, 22}},
    {"color_10", Kind::kButton, "MAGENTA", {153, 86, 56, 22}},
    {"RadioButton_bk", Kind::kRadioButton, "BK", {80, 124, 60, 17}, kBlackText},
    {"RadioButton_ft", Kind::kRadioButton, "FT", {152, 124, 60, 17},
     kBlackText, {.flags = kChecked}},
    {"Label9", Kind::kLabel, "Temporarily", {72, 140, 77, 13}},
};
// Both radio buttons follow the ten colour buttons, with the checked one first.
constexpr const char* kGroupBoxColorFocus[] = {
    "color_4", "color_1", "color_2", "color_3", "color_5",        "color_10",
    "color_9", "color_8", "color_7", "color_6", "RadioButton_ft", "RadioButton_bk",
};

// Joins the tables by name: a container's name must be spelled exactly as in kWindowControls, and
// the names in its focus list as in its own table. The compiler checks none of this. StatusBar has
// no entry because it holds no controls, so FindContainer gives nullptr for it.
constexpr Container kContainers[] = {
    {"Panel2", kPanel2, kPanel2Focus},
    {"GroupBox3", kGroupBox3, kGroupBox3Focus},
    {"GroupBox4", kGroupBox4, kGroupBox4Focus},
    {"GroupBox_test", kGroupBoxTest, kGroupBoxTestFocus},
    {"GroupBox_cmd", kGroupBoxCmd, kGroupBoxCmdFocus},
    {"GroupBox_baud", kGroupBoxBaud, kGroupBoxBaudFocus},
    {"GroupBox_code", kGroupBoxCode, kGroupBoxCodeFocus},
    {"GroupBox_fontHigh", kGroupBoxFontHigh, kGroupBoxFontHighFocus},
    {"GroupBox_row", kGroupBoxRow, kGroupBoxRowFocus},
    {"GroupBox_pipe", kGroupBoxPipe, kGroupBoxPipeFocus},
    {"GroupBox_color", kGroupBoxColor, kGroupBoxColorFocus},
};

// Lists all eleven containers, including the four that start hidden. TabOrder relies on each name
// being present in kContainers.
constexpr const char* kContainerFocus[] = {
    "Panel2",        "GroupBox_code",     "GroupBox_cmd",   "GroupBox_baud",
    "GroupBox4",     "GroupBox_fontHigh", "GroupBox_color", "GroupBox_row",
    "GroupBox_test", "GroupBox_pipe",     "GroupBox3",
};

// clang-format on

}  // namespace

// The spans refer to the tables above without copying them, which works because those have static
// storage. Width and height are the client area, while left and top place the outer corner, so a
// window frame comes on top of the 608 by 463 pixels.
const Window kMainWindow = {
    .caption = "QuenvaleZelm_3.75b",
    .left = 271,
    .top = 171,
    .width = 608,
    .height = 463,
    .face = "MS Sans Serif",
    .pixel_size = 13,
    .controls = kWindowControls,
    .containers = kContainers,
    .focus_order = kContainerFocus,
};

// No default label, so that a compiler can warn when a new Face is missing here. kBold has no
// entry of its own because it is the window's face in another weight.
std::optional<NamedFace> FaceOf(Face face) {
  switch (face) {
    case Face::kSimSun14:
      return NamedFace{"宋体", 14};
    case Face::kCourierNew13:
      return NamedFace{"Courier New", 13};
    case Face::kParent:
    case Face::kBold:
      break;
  }
  return std::nullopt;
}

std::vector<Face> FacesUsed(const Window& description) {
  // Seeded with kParent, so the window's own face comes first even when no control uses it.
  std::vector<Face> faces{Face::kParent};
  auto note = [&faces](std::span<const Control> controls) {
    for (const Control& row : controls) {
      // A linear search is enough for a handful of faces, and it keeps the order of first use.
      // kMainWindow gives kParent, kBold, kSimSun14, kCourierNew13.
      if (std::find(faces.begin(), faces.end(), row.look.face) == faces.end()) {
        faces.push_back(row.look.face);
      }
    }
  };
  note(description.controls);
  for (const Container& container : description.containers) note(container.controls);
  return faces;
}

// Compares the characters and not the pointers, since equal names come from separate literals. The
// result points into the description's table and is valid as long as that table.
const Container* FindContainer(const Window& description, std::string_view name) {
  for (const Container& container : description.containers) {
    if (container.name == name) return &container;
  }
  return nullptr;
}

std::vector<const char*> TabOrder(const Window& description) {
  std::vector<const char*> order;
  for (const char* container_name : description.focus_order) {
    // The lookup result is used unchecked, so a name in the window's focus_order without a
    // matching container would dereference a null pointer.
    for (const char* name : FindContainer(description, container_name)->focus_order) {
      order.push_back(name);
    }
  }
  // For kMainWindow these are 94 names, from UART_port to Button_mode1. Controls in hidden
  // containers are included, as the start flags are not consulted.
  return order;
}

// The views point into `items`, which must outlive them.
std::vector<std::string_view> SplitItems(const char* items) {
  std::vector<std::string_view> split;
  // Null means no entries at all, whereas an empty string yields one empty entry.
  if (!items) return split;
  std::string_view rest(items);
  for (;;) {
    const std::size_t end = rest.find('\n');
    split.push_back(rest.substr(0, end));
    // Tested after the push, so the text behind the last '\n' counts as an entry even when it is
    // empty: "a\nb" gives two entries, "a\nb\n" gives three.
    if (end == std::string_view::npos) return split;
    rest.remove_prefix(end + 1);
  }
}

// `count` must be at least 1, because it is used as a divisor. With the 121 by 74 pixels of
// RadioGroup_charType, a text height of 14 and four choices, usable is 74 - 14 - 5 = 55, a row is
// 55 / 4 = 13 high, and 3 pixels are spare.
Rect RadioChoiceRect(int group_width, int group_height, int text_height, int count, int index) {
  const int usable = group_height - text_height - 5;
  const int row_height = usable / count;
  // Half of the spare pixels go above the first row, rounded down. In the example top is 14 + 1 +
  // 3 / 2 = 16, and the last row runs from 16 + 3 * 13 = 55 to 68, inside the height of 74.
  const int top = text_height + 1 + (usable % count) / 2;
  return {8, top + index * row_height, group_width - 10, row_height};
}

}  // namespace skarnel::form
