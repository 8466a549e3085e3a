// SPDX-License-Identifier: MIT
#include "code_pages.h"

#include "control_bytes.h"

#include <iconv.h>

#include <array>
#include <cstdio>
#include <mutex>

namespace vdisplay {
namespace {

// Turns display bytes into Unicode characters and readable UTF-8 according to a code page. The
// upper halves of the pages come from iconv, are built together on first use and are then shared
// for the life of the program. In these tables 0 means that a byte has no character; GlyphFor
// passes that on and DecodeForReading writes such a byte as hex.
struct PageInfo {
  const char* name;
  const char* iconv_names[2];  // tried in order; null when the page has no table
};

constexpr std::array<PageInfo, kCodePageCount> kPages{{
    {"PC437", {"CP437", nullptr}},
    {"JAPAN", {nullptr, nullptr}},
    {"PC850", {"CP850", nullptr}},
    {"PC860", {"CP860", nullptr}},
    {"PC863", {"CP863", nullptr}},
    {"PC865", {"CP865", nullptr}},
    {"SLAVONIC", {nullptr, nullptr}},
    {"RUSSIA", {nullptr, nullptr}},
    {"WPC1252", {"CP1252", nullptr}},
    {"PC866", {"CP866", nullptr}},
    {"PC852", {"CP852", nullptr}},
    {"PC858", {"CP858", "IBM858"}},
    {"WPC1251", {"CP1251", nullptr}},
    {"<user>", {nullptr, nullptr}},
    {"BIG5", {nullptr, nullptr}},
    {"GBK", {nullptr, nullptr}},
}};

using HighTable = std::array<char32_t, 128>;

char32_t ConvertOne(iconv_t cd, uint8_t code) {
  char in[1] = {static_cast<char>(code)};
  // Room for two characters, so that a byte which converts to more than one can be told apart and
  // rejected below.
  char32_t out[2] = {0, 0};
  char* in_ptr = in;
  size_t in_left = 1;
  char* out_ptr = reinterpret_cast<char*>(out);
  size_t out_left = sizeof out;
  // Puts the descriptor back into its initial state, so that one byte's conversion cannot affect
  // the next.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) return 0;
  // Exactly one character must have been written: 4 of the 8 bytes are then left.
  return out_left == sizeof out - sizeof(char32_t) ? out[0] : 0;
}

HighTable BuildTable(const PageInfo& info) {
  HighTable table{};
  for (const char* name : info.iconv_names) {
    if (name == nullptr) break;
    // The form with a named byte order writes no byte order mark, which would take up the first
    // output slot.
    iconv_t cd = iconv_open("UTF-32LE", name);
    // An iconv without this name may know the next one, as with CP858 and IBM858. If none opens,
    // the table stays all zero.
    if (cd == reinterpret_cast<iconv_t>(-1)) continue;
    for (int i = 0; i < 128; ++i) table[i] = ConvertOne(cd, static_cast<uint8_t>(0x80 + i));
    iconv_close(cd);
    break;
  }
  return table;
}

const HighTable& TableFor(int page) {
  static std::array<HighTable, kCodePageCount> tables;
  static std::once_flag once;
  // Builds the tables once even when several threads ask at the same time. The index below is
  // unchecked, so callers test KnownPage first.
  std::call_once(once, [] {
    for (int i = 0; i < kCodePageCount; ++i) tables[i] = BuildTable(kPages[i]);
  });
  return tables[page];
}

bool KnownPage(int page) {
  return page >= 0 && page < kCodePageCount;
}

}  // namespace

std::string CodePageName(int page) {
  if (KnownPage(page)) return kPages[page].name;
  char text[16];
  // The mask keeps the number to two digits: -1 gives page 0xFF.
  std::snprintf(text, sizeof text, "page 0x%02X", page & 0xFF);
  return text;
}

bool CodePageHasTable(int page) {
  if (!KnownPage(page)) return false;
  for (char32_t ch : TableFor(page))
    if (ch != 0) return true;
  return false;
}

char32_t GlyphFor(uint8_t code, int page) {
  // Has to come before the ASCII test, which would return 0x7F unchanged.
  if (code == 0x7F) return U'\u2302';
  if (code < bytes::kFirstHigh) return code;
  if (!KnownPage(page)) return 0;
  return TableFor(page)[code - 0x80];
}

std::string Utf8(char32_t ch) {
  std::string out;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    // For example U+00C7: 0xC7 >> 6 is 3, giving C3, and the low six bits are 7, giving 87.
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
  return out;
}

std::string DecodeForReading(const uint8_t* data, size_t count, int page) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    // GlyphFor returns control bytes as they are, so they are turned into 0 here and come out as
    // hex, 0x0D as <0D>.
    char32_t ch = data[i] < 0x20 ? 0 : GlyphFor(data[i], page);
    if (ch != 0) {
      out += Utf8(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", data[i]);
      out += hex;
    }
  }
  return out;
}

}  // namespace vdisplay
