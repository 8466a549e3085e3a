// SPDX-License-Identifier: MIT
// The display command buttons and the handlers that serve them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace skarnel {

enum class DisplayButton : uint8_t {
  cClean1,
  cClean2,
  Button_ASC1,
  Button_ASC2,
  Button_mode1,
  Button_mode2,
  Button_mode3,
  cursor_1,
  cursor_2,
  cursor_3,
  cursor_4,
  cursor_5,
  cursor_6,
  cursor_7,
  Cursor_onoff1,
  cReset,
  cSelfTest,
  Button_time,
  cmd1,
  cmd2,
  cmd3,
  cmd4,
  cmd5,
  cmd6,
  devBaud1,
  devBaud2,
  devBaud3,
  devBaud4,
  devBaud5,
  devBaud6,
  devBaud7,
  devBaud8,
  devBaud9,
  cd1,
  cd2,
  cd3,
  cd4,
  cd5,
  cd6,
  cd7,
  cd8,
  cd9,
  cd10,
  cd11,
  cd12,
  cd13,
  cd14,
  cd15,
  cd16,
  font_high1,
  font_high2,
  font_high3,
  font_high4,
  font_high5,
  row_1,
  row_2,
  row_3,
  row_4,
  row_5,
  row_6,
  row_7,
  row_8,
  dig_price,
  dig_total,
  dig_collect,
  dig_change,
  dig_welcome,
  dig_blank,
  color_1,
  color_2,
  color_3,
  color_4,
  color_5,
  color_6,
  color_7,
  color_8,
  color_9,
  color_10,
};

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

// The buttons a handler serves (the window binds their clicks to it).
std::span<const DisplayButton> ButtonsOf(CommandHandler handler);

// The button whose command the handler sends for this sender: the first of
// the buttons it compares with that is the sender, else its last command.
DisplayButton ChooseCommand(CommandHandler handler, std::optional<DisplayButton> sender);

// The bytes of a button's command. ft_selected: "FT" is selected (font
// colour); cursor_on_off: the value of CursorOnOff before the click ("ON/OFF").
std::vector<uint8_t> CommandBytes(DisplayButton button, bool ft_selected, bool cursor_on_off);

}  // namespace skarnel
