// SPDX-License-Identifier: MIT
// Lookup in the small constant tables that map one set of codes to another
// (parity, stop bits, byte sizes, speeds).
#pragma once

#include <cstddef>

namespace vardlink {

// The entry of `table` whose `field` equals `value`; null when none.
template <typename Entry, size_t N, typename Field, typename Value>
constexpr const Entry* FindBy(const Entry (&table)[N], Field Entry::*field, const Value& value) {
  for (const Entry& entry : table) {
    if (entry.*field == value) return &entry;
  }
  return nullptr;
}

}  // namespace vardlink
