// SPDX-License-Identifier: MIT
// A memo line from the window's Unicode text to Windows-1252 bytes.
#pragma once

#include <string>
#include <string_view>

namespace skarnel {

// One byte per character; a character that Windows-1252 lacks becomes '?'.
std::string ToWindows1252(std::u16string_view text);

}  // namespace skarnel
