// SPDX-License-Identifier: MIT
// The main window's form description: every control with its kind, name,
// caption, place, colours, font and start value, one table per container.
// No window toolkit: the Qt window and the Win32 window both render it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace skarnel::form {

enum class Kind : uint8_t {
  kPanel,
  kGroupBox,
  kButton,
  kLabel,
  kComboBox,  // pick-only drop-down list
  kMemo,
  kCheckBox,
  kRadioGroup,
  kRadioButton,
  kStatusBar,
};

enum class Colour : uint8_t {
  kParent,  // taken from the container
  kButtonFace,
  kSkyBlue,
  kInactiveCaptionGradient,
  kGrey,
  kWindowText,
  kBlack,
  kBlue,
};

enum class Face : uint8_t {
  kParent,
  kBold,          // the window's face, bold
  kSimSun14,      // "宋体", 14 px
  kCourierNew13,  // "Courier New", 13 px
};

struct Rect {
  int left, top, width, height;
};

struct Look {
  Colour background = Colour::kParent;
  Colour text = Colour::kParent;
  Face face = Face::kParent;
};

enum StartFlag : uint8_t {
  kHidden = 1,
  kDisabled = 2,
  kChecked = 4,
  kNote = 8,  // read-only memo without border, in its container's colour
};

struct Start {
  const char* items = nullptr;  // entries or lines, separated by '\n'
  int selected = -1;            // start entry of a list or a radio group
  uint8_t flags = 0;
};

struct Control {
  const char* name;
  Kind kind;
  const char* caption;
  Rect rect;
  Look look = {};
  Start start = {};
};

// The controls of one panel or group box, and its keyboard focus order.
struct Container {
  const char* name;
  std::span<const Control> controls;
  std::span<const char* const> focus_order;
};

struct Window {
  const char* caption;
  int left, top;      // outer top-left corner on the screen
  int width, height;  // client area
  const char* face;   // the window's font
  int pixel_size;
  std::span<const Control> controls;  // placed directly on the window
  std::span<const Container> containers;
  std::span<const char* const> focus_order;  // among the containers
};

// Widths of the status bar's panels.
inline constexpr std::array<int, 3> kStatusPanelWidths = {100, 320, 100};

extern const Window kMainWindow;

// The handlers of the push buttons that are no display buttons (those are
// display_buttons.h's), and of the check box.
enum class ClickHandler : uint8_t {
  kUartOpenClick,           // UART_openClick
  kUartSendClick,           // UART_sendClick
  kButtonSendLine1Click,    // Button_sendLine1Click
  kCheckBoxStopEnterClick,  // CheckBox_StopEnterClick
  kButtonMoreTestClick,     // Button_moreTestClick
};

struct ClickBinding {
  const char* control;
  ClickHandler handler;
};

inline constexpr ClickBinding kClickBindings[] = {
    {"UART_open", ClickHandler::kUartOpenClick},
    {"UART_send", ClickHandler::kUartSendClick},
    {"Button_sendLine1", ClickHandler::kButtonSendLine1Click},
    {"Button_sendLine2", ClickHandler::kButtonSendLine1Click},
    {"Button_sendLine3", ClickHandler::kButtonSendLine1Click},
    {"Button_sendLine4", ClickHandler::kButtonSendLine1Click},
    {"CheckBox_StopEnter", ClickHandler::kCheckBoxStopEnterClick},
    {"Button_moreTest", ClickHandler::kButtonMoreTestClick},
};

struct Rgb {
  uint8_t red, green, blue;
};

// The value of a colour that the form fixes; none for the system's own
// colours (kButtonFace, kWindowText) and for kParent.
constexpr std::optional<Rgb> FixedColour(Colour colour) {
  switch (colour) {
    case Colour::kSkyBlue:
      return Rgb{166, 202, 240};
    case Colour::kInactiveCaptionGradient:
      return Rgb{215, 228, 242};  // the usual system value
    case Colour::kGrey:
      return Rgb{128, 128, 128};
    case Colour::kBlack:
      return Rgb{0, 0, 0};
    case Colour::kBlue:
      return Rgb{0, 0, 255};
    case Colour::kParent:
    case Colour::kButtonFace:
    case Colour::kWindowText:
      break;
  }
  return std::nullopt;
}

// The face name and pixel size of a named face; none for kParent and kBold.
struct NamedFace {
  const char* name;  // UTF-8
  int pixel_size;
};
std::optional<NamedFace> FaceOf(Face face);

// The faces the form uses, each once, the window's own (kParent) first.
std::vector<Face> FacesUsed(const Window& description);

// The panel or group box of that name; nullptr when the control holds none.
const Container* FindContainer(const Window& description, std::string_view name);

// The window's tab chain by control name: container by container, each in
// its own focus order.
std::vector<const char*> TabOrder(const Window& description);

// The entries of a list, the choices of a radio group or the lines of a memo.
std::vector<std::string_view> SplitItems(const char* items);

// Where a radio group of the given size places choice `index` of `count`: one
// column below the caption line, the spare height shared out evenly.
Rect RadioChoiceRect(int group_width, int group_height, int text_height, int count, int index);

}  // namespace skarnel::form
