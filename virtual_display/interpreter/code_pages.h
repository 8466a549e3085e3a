// SPDX-License-Identifier: MIT
// Character code pages of the display: bytes from 0x80 up map through the
// selected page; pages without a table show such bytes as hex.
#pragma once

#include <cstdint>
#include <string>

namespace vdisplay {

inline constexpr int kCodePageCount = 16;

// "PC437", "JAPAN", ... for 0..15; "page 0xNN" beyond.
std::string CodePageName(int page);

// True when bytes from 0x80 up have a character in this page.
bool CodePageHasTable(int page);

// The character that the page shows for a byte, or 0 when the byte is shown
// as hex. Bytes below 0x80 are ASCII in every page; 0x7F shows as a house.
char32_t GlyphFor(uint8_t code, int page);

// UTF-8 of one character.
std::string Utf8(char32_t ch);

// The bytes decoded for reading: characters as UTF-8, the rest as <NN>.
std::string DecodeForReading(const uint8_t* data, size_t count, int page);

}  // namespace vdisplay
