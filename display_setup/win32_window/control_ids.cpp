// SPDX-License-Identifier: MIT
#include "control_ids.h"

namespace skarnel::win32 {

// Flattens the form description into one list, each container directly followed by its children,
// and numbers controls by their place in it, so adding a control shifts the IDs of those behind
// it.
std::vector<PlacedControl> ControlsInOrder(const form::Window& description) {
  std::vector<PlacedControl> order;
  for (const form::Control& row : description.controls) {
    // The list points at the description's rows and copies none.
    order.push_back({&row, nullptr});
    if (const form::Container* container = form::FindContainer(description, row.name)) {
      for (const form::Control& child : container->controls) order.push_back({&child, &row});
    }
  }
  return order;
}

int ControlId(const form::Window& description, std::string_view name) {
  const std::vector<PlacedControl> order = ControlsInOrder(description);
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i].row->name == name) return 100 + static_cast<int>(i);
  }
  return 0;
}

}  // namespace skarnel::win32
