// SPDX-License-Identifier: MIT
// The Win32 control IDs of the form's controls, as the window gives them and
// as a program driving the window finds them.
#pragma once

#include <string_view>
#include <vector>

#include "form_description.h"

namespace skarnel::win32 {

// Every control in building order: each window control, and after a panel or
// group box the controls it holds.
struct PlacedControl {
  const form::Control* row;
  const form::Control* container;  // nullptr for a control on the window
};
std::vector<PlacedControl> ControlsInOrder(const form::Window& description);

// A control's ID: 100 plus its place in ControlsInOrder; 0 for an unknown
// name. IDs 1 and 2 stay free for the dialog keys' IDOK and IDCANCEL.
int ControlId(const form::Window& description, std::string_view name);

// The ID of choice `index` of the radio group with ID `group_id`.
constexpr int ChoiceId(int group_id, int index) {
  return 4000 + group_id * 16 + index;
}

// The main window's class name.
inline constexpr wchar_t kWindowClass[] = L"TMainForm";

}  // namespace skarnel::win32
