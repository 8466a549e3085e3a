// SPDX-License-Identifier: MIT
// The display command buttons: one table pairs each button's control name with
// the handler that serves it and the bytes that handler makes of it. The
// window finds, binds and identifies its buttons through this table; adding a
// button is one row here (and its place in the form description).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace skarnel {

enum class CommandHandler : uint8_t {
  cClean1Click,
  Button_ASC1Click,
  Button_mode1Click,
  cursor_1Click,
  Cursor_onoff1Click,
  cRestartClick,
  cSelfTestClick,
  Button_timeClick,
  commandClick,
  devBaudClick,
  CodePageClick,
  font_high1Click,
  row_1Click,
  DigitCMDClick,
  color_1Click,
};
inline constexpr std::size_t kCommandHandlerCount =
    static_cast<std::size_t>(CommandHandler::color_1Click) + 1;

// A button's own bytes (at most four); what they mean depends on its
// handler, see CommandBytes.
class ButtonBytes {
 public:
  constexpr ButtonBytes(std::initializer_list<uint8_t> bytes) {
    for (const uint8_t byte : bytes) bytes_[size_++] = byte;  // a fifth does not compile
  }
  constexpr std::span<const uint8_t> Bytes() const { return std::span(bytes_).first(size_); }
  constexpr std::size_t Size() const { return size_; }

 private:
  uint8_t bytes_[4] = {};
  std::size_t size_ = 0;
};

struct DisplayButtonRow {
  std::string_view name;  // the control's name in the window
  CommandHandler handler;
  // Plain handlers (clearing, modes, cursor moves, the test group, the digit
  // line): the command itself. The others:
  //   Button_ASC1Click    bytes sent first, then the run from the next-to-last
  //                       to the last byte
  //   Cursor_onoff1Click  the bytes, then '1' or '0' (CursorOnOff)
  //   commandClick        the selector after 02 43
  //   devBaudClick        the display's rate code after 02 42
  //   CodePageClick       h and n of 02 05 h 02 06 n
  //   font_high1Click     the height after 02 34 60
  //   row_1Click          f, rows, columns and height of the four sub-commands
  //   color_1Click        the colour number; 02 34 'p' or 'q', 0x30 + number
  ButtonBytes bytes;
};

// Each handler's buttons in the order it compares the sender with them; a
// sender that is none of them gets the last one's command.
inline constexpr DisplayButtonRow kDisplayButtons[] = {
    {"cClean1", CommandHandler::cClean1Click, {0x0C}},
    {"cClean2", CommandHandler::cClean1Click, {0x18}},
    {"Button_ASC1", CommandHandler::Button_ASC1Click, {0x21, 0x7F}},
    {"Button_ASC2", CommandHandler::Button_ASC1Click, {0x0C, 0x80, 0xFF}},
    {"Button_mode1", CommandHandler::Button_mode1Click, {0x1F, 0x01}},
    {"Button_mode2", CommandHandler::Button_mode1Click, {0x1F, 0x02}},
    {"Button_mode3", CommandHandler::Button_mode1Click, {0x1F, 0x03}},
    {"cursor_1", CommandHandler::cursor_1Click, {0x1F, 0x0A}},
    {"cursor_2", CommandHandler::cursor_1Click, {0x0A}},
    {"cursor_3", CommandHandler::cursor_1Click, {0x08}},
    {"cursor_4", CommandHandler::cursor_1Click, {0x09}},
    {"cursor_5", CommandHandler::cursor_1Click, {0x0B}},
    {"cursor_6", CommandHandler::cursor_1Click, {0x1F, 0x42}},
    {"cursor_7", CommandHandler::cursor_1Click, {0x0D, 0x0A}},
    {"Cursor_onoff1", CommandHandler::Cursor_onoff1Click, {0x1F, 0x43}},
    {"cReset", CommandHandler::cRestartClick, {0x02, 0x32}},
    {"cSelfTest", CommandHandler::cSelfTestClick, {0x1F, 0x40}},
    {"Button_time", CommandHandler::Button_timeClick, {0x1F, 0x55}},
    {"cmd1", CommandHandler::commandClick, {'0'}},
    {"cmd2", CommandHandler::commandClick, {'1'}},
    {"cmd3", CommandHandler::commandClick, {'2'}},
    {"cmd4", CommandHandler::commandClick, {'3'}},
    {"cmd5", CommandHandler::commandClick, {'4'}},
    {"cmd6", CommandHandler::commandClick, {'5'}},
    {"devBaud1", CommandHandler::devBaudClick, {'5'}},
    {"devBaud2", CommandHandler::devBaudClick, {'4'}},
    {"devBaud3", CommandHandler::devBaudClick, {'3'}},
    {"devBaud4", CommandHandler::devBaudClick, {'2'}},
    {"devBaud5", CommandHandler::devBaudClick, {'1'}},
    {"devBaud6", CommandHandler::devBaudClick, {'0'}},
    {"devBaud7", CommandHandler::devBaudClick, {'7'}},
    {"devBaud8", CommandHandler::devBaudClick, {'6'}},
    {"devBaud9", CommandHandler::devBaudClick, {'0'}},  // no code is known for 115200: 9600's
    {"cd1", CommandHandler::CodePageClick, {0x00, 0x00}},
    {"cd2", CommandHandler::CodePageClick, {0x08, 0x01}},
    {"cd3", CommandHandler::CodePageClick, {0x00, 0x02}},
    {"cd4", CommandHandler::CodePageClick, {0x00, 0x03}},
    {"cd5", CommandHandler::CodePageClick, {0x01, 0x04}},
    {"cd6", CommandHandler::CodePageClick, {0x00, 0x05}},
    {"cd7", CommandHandler::CodePageClick, {0x0B, 0x06}},
    {"cd8", CommandHandler::CodePageClick, {0x0C, 0x07}},
    {"cd9", CommandHandler::CodePageClick, {0x00, 0x08}},
    {"cd10", CommandHandler::CodePageClick, {0x00, 0x09}},
    {"cd11", CommandHandler::CodePageClick, {0x00, 0x0A}},
    {"cd12", CommandHandler::CodePageClick, {0x00, 0x0B}},
    {"cd13", CommandHandler::CodePageClick, {0x00, 0x0C}},
    {"cd14", CommandHandler::CodePageClick, {0x00, 0x0D}},
    {"cd15", CommandHandler::CodePageClick, {0x00, 0x0E}},
    {"cd16", CommandHandler::CodePageClick, {0x00, 0x0F}},
    {"font_high1", CommandHandler::font_high1Click, {0x24}},
    {"font_high2", CommandHandler::font_high1Click, {0x32}},
    {"font_high3", CommandHandler::font_high1Click, {0x36}},
    {"font_high4", CommandHandler::font_high1Click, {0x48}},
    {"font_high5", CommandHandler::font_high1Click, {0x72}},
    {"row_1", CommandHandler::row_1Click, {0x01, 0x02, 0x20, 0x72}},  // "Full LCD"
    {"row_2", CommandHandler::row_1Click, {0x01, 0x02, 0x30, 0x48}},
    {"row_3", CommandHandler::row_1Click, {0x01, 0x04, 0x30, 0x48}},
    {"row_4", CommandHandler::row_1Click, {0x01, 0x02, 0x40, 0x36}},
    {"row_5", CommandHandler::row_1Click, {0x00, 0x02, 0x20, 0x48}},  // "Half LCD"
    {"row_6", CommandHandler::row_1Click, {0x00, 0x02, 0x30, 0x32}},
    {"row_7", CommandHandler::row_1Click, {0x00, 0x04, 0x30, 0x32}},
    {"row_8", CommandHandler::row_1Click, {0x00, 0x12, 0x30, 0x32}},
    {"dig_price", CommandHandler::DigitCMDClick, {0x1B, 0x73, 0x31}},
    {"dig_total", CommandHandler::DigitCMDClick, {0x1B, 0x73, 0x32}},
    {"dig_collect", CommandHandler::DigitCMDClick, {0x1B, 0x73, 0x33}},
    {"dig_change", CommandHandler::DigitCMDClick, {0x1B, 0x73, 0x34}},
    {"dig_welcome", CommandHandler::DigitCMDClick, {0x1F, 0x50, 0x31}},
    {"dig_blank", CommandHandler::DigitCMDClick, {0x1B, 0x74, 0x31}},
    {"color_1", CommandHandler::color_1Click, {1}},
    {"color_2", CommandHandler::color_1Click, {2}},
    {"color_3", CommandHandler::color_1Click, {3}},
    {"color_4", CommandHandler::color_1Click, {4}},
    {"color_5", CommandHandler::color_1Click, {5}},
    {"color_6", CommandHandler::color_1Click, {6}},
    {"color_7", CommandHandler::color_1Click, {7}},
    {"color_8", CommandHandler::color_1Click, {0x11}},
    {"color_9", CommandHandler::color_1Click, {0x12}},
    {"color_10", CommandHandler::color_1Click, {0x13}},
};
inline constexpr std::size_t kDisplayButtonCount = std::size(kDisplayButtons);

// A display button: its row in kDisplayButtons.
enum class DisplayButton : uint8_t {};

constexpr const DisplayButtonRow& RowOf(DisplayButton button) {
  return kDisplayButtons[static_cast<std::size_t>(button)];
}

// The button of that control name; an unknown name does not compile.
consteval DisplayButton ButtonNamed(std::string_view name) {
  for (std::size_t i = 0; i < kDisplayButtonCount; ++i) {
    if (kDisplayButtons[i].name == name) return static_cast<DisplayButton>(i);
  }
  throw "no display button of that name";
}

// How many bytes a button of the handler brings; 0: any number.
constexpr std::size_t ButtonBytesOf(CommandHandler handler) {
  switch (handler) {
    case CommandHandler::Button_ASC1Click:
      return 0;
    case CommandHandler::Cursor_onoff1Click:
    case CommandHandler::CodePageClick:
      return 2;
    case CommandHandler::commandClick:
    case CommandHandler::devBaudClick:
    case CommandHandler::font_high1Click:
    case CommandHandler::color_1Click:
      return 1;
    case CommandHandler::row_1Click:
      return 4;
    default:
      return 0;
  }
}

// Every name once, every handler with a button, every button with the bytes
// its handler takes.
consteval bool TableIsSound() {
  bool served[kCommandHandlerCount] = {};
  for (std::size_t i = 0; i < kDisplayButtonCount; ++i) {
    const DisplayButtonRow& row = kDisplayButtons[i];
    for (std::size_t j = 0; j < i; ++j) {
      if (kDisplayButtons[j].name == row.name) return false;
    }
    const std::size_t wanted = ButtonBytesOf(row.handler);
    if (row.bytes.Size() == 0 || (wanted != 0 && row.bytes.Size() != wanted)) return false;
    if (row.handler == CommandHandler::Button_ASC1Click && row.bytes.Size() < 2) return false;
    served[static_cast<std::size_t>(row.handler)] = true;
  }
  for (const bool each : served) {
    if (!each) return false;
  }
  return true;
}
static_assert(TableIsSound());

// The handler's buttons, in the table's order.
std::vector<DisplayButton> ButtonsOf(CommandHandler handler);

// The button whose command the handler sends for this sender: the sender
// when it is one of the handler's buttons, else its last button.
DisplayButton ChooseCommand(CommandHandler handler, std::optional<DisplayButton> sender);

// The bytes of a button's command. ft_selected: "FT" is selected (font
// colour); cursor_on_off: the value of CursorOnOff before the click ("ON/OFF").
std::vector<uint8_t> CommandBytes(DisplayButton button, bool ft_selected, bool cursor_on_off);

}  // namespace skarnel
