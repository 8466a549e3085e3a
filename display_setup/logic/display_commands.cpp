// SPDX-License-Identifier: MIT
// The display's commands: which button sends which bytes.
#include <array>

#include "display_buttons.h"

namespace skarnel {
namespace {

using B = DisplayButton;
using H = CommandHandler;

// Layouts of the "  Col x Row" buttons, by position row_1..row_8.
constexpr std::array<uint8_t, 8> LayoutRowCodes{0x02, 0x02, 0x04, 0x02, 0x02, 0x02, 0x04, 0x12};
constexpr std::array<uint8_t, 8> LayoutColumnCodes{0x20, 0x30, 0x30, 0x40, 0x20, 0x30, 0x30, 0x30};
constexpr std::array<uint8_t, 8> LayoutHeightCodes{0x72, 0x48, 0x48, 0x36, 0x48, 0x32, 0x32, 0x32};
constexpr int kFullLcdLayouts = 4;

// The display's rate codes, devBaud1..devBaud9. No code is known for 115200:
// it sends the 9600 code.
constexpr std::array<uint8_t, 9> DisplayBaudCodes{'5', '4', '3', '2', '1', '0', '7', '6', '0'};

// The first parameter of the code page command, cd1..cd16.
constexpr std::array<uint8_t, 16> CodePageHighCodes{0x00, 0x08, 0x00, 0x00, 0x01, 0x00, 0x0B, 0x0C,
                                                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

constexpr std::array<uint8_t, 5> FontHeights{0x24, 0x32, 0x36, 0x48, 0x72};

// Colour numbers of color_1..color_10; the selector is 0x30 plus the number.
constexpr std::array<uint8_t, 10> ColourNumbers{1, 2, 3, 4, 5, 6, 7, 0x11, 0x12, 0x13};

struct FixedCommand {
  DisplayButton button;
  uint8_t size;
  std::array<uint8_t, 3> bytes;
};

constexpr FixedCommand kFixedCommands[] = {
    {B::cClean1, 1, {0x0C}},
    {B::cClean2, 1, {0x18}},
    {B::Button_mode1, 2, {0x1F, 0x01}},
    {B::Button_mode2, 2, {0x1F, 0x02}},
    {B::Button_mode3, 2, {0x1F, 0x03}},
    {B::cursor_1, 2, {0x1F, 0x0A}},
    {B::cursor_2, 1, {0x0A}},
    {B::cursor_3, 1, {0x08}},
    {B::cursor_4, 1, {0x09}},
    {B::cursor_5, 1, {0x0B}},
    {B::cursor_6, 2, {0x1F, 0x42}},
    {B::cursor_7, 2, {0x0D, 0x0A}},
    {B::cReset, 2, {0x02, 0x32}},
    {B::cSelfTest, 2, {0x1F, 0x40}},
    {B::Button_time, 2, {0x1F, 0x55}},
    {B::dig_price, 3, {0x1B, 0x73, 0x31}},
    {B::dig_total, 3, {0x1B, 0x73, 0x32}},
    {B::dig_collect, 3, {0x1B, 0x73, 0x33}},
    {B::dig_change, 3, {0x1B, 0x73, 0x34}},
    {B::dig_welcome, 3, {0x1F, 0x50, 0x31}},
    {B::dig_blank, 3, {0x1B, 0x74, 0x31}},
};

constexpr B kClean[] = {B::cClean1, B::cClean2};
constexpr B kAscii[] = {B::Button_ASC1, B::Button_ASC2};
constexpr B kModes[] = {B::Button_mode1, B::Button_mode2, B::Button_mode3};
constexpr B kCursor[] = {B::cursor_1, B::cursor_2, B::cursor_3, B::cursor_4,
                         B::cursor_5, B::cursor_6, B::cursor_7};
constexpr B kOnOff[] = {B::Cursor_onoff1};
constexpr B kRestart[] = {B::cReset};
constexpr B kSelfTest[] = {B::cSelfTest};
constexpr B kTime[] = {B::Button_time};
constexpr B kCommandSets[] = {B::cmd1, B::cmd2, B::cmd3, B::cmd4, B::cmd5, B::cmd6};
constexpr B kDisplayBauds[] = {B::devBaud1, B::devBaud2, B::devBaud3, B::devBaud4, B::devBaud5,
                               B::devBaud6, B::devBaud7, B::devBaud8, B::devBaud9};
constexpr B kCodePages[] = {B::cd1, B::cd2,  B::cd3,  B::cd4,  B::cd5,  B::cd6,  B::cd7,  B::cd8,
                            B::cd9, B::cd10, B::cd11, B::cd12, B::cd13, B::cd14, B::cd15, B::cd16};
constexpr B kFontHeights[] = {B::font_high1, B::font_high2, B::font_high3, B::font_high4,
                              B::font_high5};
constexpr B kLayouts[] = {B::row_1, B::row_2, B::row_3, B::row_4,
                          B::row_5, B::row_6, B::row_7, B::row_8};
constexpr B kDigitLine[] = {B::dig_price,  B::dig_total,   B::dig_collect,
                            B::dig_change, B::dig_welcome, B::dig_blank};
constexpr B kColours[] = {B::color_1, B::color_2, B::color_3, B::color_4, B::color_5,
                          B::color_6, B::color_7, B::color_8, B::color_9, B::color_10};

// A handler's buttons, of which it compares the sender with the first
// `compared`; any other sender gets the last button's command.
struct HandlerButtons {
  CommandHandler handler;
  std::span<const DisplayButton> buttons;
  std::size_t compared;
};

constexpr HandlerButtons kHandlers[] = {
    {H::cClean1Click, kClean, 1},
    {H::Button_ASC1Click, kAscii, 1},
    {H::Button_mode1Click, kModes, std::size(kModes)},
    {H::cursor_1Click, kCursor, std::size(kCursor)},
    {H::Cursor_onoff1Click, kOnOff, 1},
    {H::cRestartClick, kRestart, 1},
    {H::cSelfTestClick, kSelfTest, 1},
    {H::Button_timeClick, kTime, 1},
    {H::commandClick, kCommandSets, std::size(kCommandSets)},
    {H::devBaudClick, kDisplayBauds, std::size(kDisplayBauds) - 1},
    {H::CodePageClick, kCodePages, std::size(kCodePages)},
    {H::font_high1Click, kFontHeights, std::size(kFontHeights)},
    {H::row_1Click, kLayouts, std::size(kLayouts)},
    {H::DigitCMDClick, kDigitLine, std::size(kDigitLine)},
    {H::color_1Click, kColours, std::size(kColours)},
};

const HandlerButtons& EntryOf(CommandHandler handler) {
  for (const HandlerButtons& entry : kHandlers) {
    if (entry.handler == handler) return entry;
  }
  return kHandlers[0];  // unreachable: every handler has an entry
}

// Position of the button in its group, when it is in [first, last].
std::optional<std::size_t> PositionIn(DisplayButton button, DisplayButton first,
                                      DisplayButton last) {
  if (button < first || button > last) return std::nullopt;
  return static_cast<std::size_t>(button) - static_cast<std::size_t>(first);
}

std::vector<uint8_t> ByteRun(std::vector<uint8_t> bytes, int from, int to) {
  for (int value = from; value <= to; ++value) bytes.push_back(static_cast<uint8_t>(value));
  return bytes;
}

std::vector<uint8_t> LayoutCommand(std::size_t i) {
  const uint8_t full_lcd = i < kFullLcdLayouts ? 0x01 : 0x00;
  return {0x02, 0x34, 0x67, full_lcd,
          0x02, 0x34, 0x61, LayoutRowCodes[i],
          0x02, 0x34, 0x62, LayoutColumnCodes[i],
          0x02, 0x34, 0x63, LayoutHeightCodes[i]};
}

std::optional<std::vector<uint8_t>> GroupCommand(DisplayButton button, bool ft_selected) {
  if (auto i = PositionIn(button, B::cmd1, B::cmd6)) {
    return std::vector<uint8_t>{0x02, 0x43, static_cast<uint8_t>(0x30 + *i)};
  }
  if (auto i = PositionIn(button, B::devBaud1, B::devBaud9)) {
    return std::vector<uint8_t>{0x02, 0x42, DisplayBaudCodes[*i]};
  }
  if (auto i = PositionIn(button, B::cd1, B::cd16)) {
    return std::vector<uint8_t>{0x02, 0x05, CodePageHighCodes[*i],
                                0x02, 0x06, static_cast<uint8_t>(*i)};
  }
  if (auto i = PositionIn(button, B::font_high1, B::font_high5)) {
    return std::vector<uint8_t>{0x02, 0x34, 0x60, FontHeights[*i]};
  }
  if (auto i = PositionIn(button, B::row_1, B::row_8)) return LayoutCommand(*i);
  if (auto i = PositionIn(button, B::color_1, B::color_10)) {
    const uint8_t layer = ft_selected ? 0x70 : 0x71;
    return std::vector<uint8_t>{0x02, 0x34, layer, static_cast<uint8_t>(0x30 + ColourNumbers[*i])};
  }
  return std::nullopt;
}

}  // namespace

std::span<const DisplayButton> ButtonsOf(CommandHandler handler) {
  return EntryOf(handler).buttons;
}

DisplayButton ChooseCommand(CommandHandler handler, std::optional<DisplayButton> sender) {
  const HandlerButtons& entry = EntryOf(handler);
  for (const DisplayButton button : entry.buttons.first(entry.compared)) {
    if (sender == button) return button;
  }
  return entry.buttons.back();
}

std::vector<uint8_t> CommandBytes(DisplayButton button, bool ft_selected, bool cursor_on_off) {
  for (const FixedCommand& command : kFixedCommands) {
    if (command.button == button) {
      return {command.bytes.begin(), command.bytes.begin() + command.size};
    }
  }
  if (button == B::Button_ASC1) return ByteRun({}, 0x21, 0x7F);
  if (button == B::Button_ASC2) return ByteRun({0x0C}, 0x80, 0xFF);
  if (button == B::Cursor_onoff1) {
    return {0x1F, 0x43, static_cast<uint8_t>(cursor_on_off ? 0x30 : 0x31)};
  }
  return GroupCommand(button, ft_selected).value_or(std::vector<uint8_t>{});
}

}  // namespace skarnel
