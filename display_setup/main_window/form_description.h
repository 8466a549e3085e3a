// SPDX-License-Identifier: MIT
// The main window's form description: every control with its kind, name,
// caption, place, colours, font and start value, one table per container.
#pragma once

#include <array>
#include <cstdint>
#include <span>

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

}  // namespace skarnel::form
