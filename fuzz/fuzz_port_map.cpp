// SPDX-License-Identifier: MIT
// The port map's parser on arbitrary text: every entry it keeps is a port
// from COM1 to COM16, given once, with a device; every skipped line is named
// by a line number inside the text; the message of an open is a few lines
// without control characters, whatever the text holds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "port_map.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vardlink::port_map::MapFile map = vardlink::port_map::ParseMap("ports", text);
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  bool seen[vardlink::port_map::kLastPort + 1] = {};
  for (const vardlink::port_map::Entry& e : map.entries) {
    Require(e.port >= vardlink::port_map::kFirstPort && e.port <= vardlink::port_map::kLastPort);
    Require(!seen[e.port]);
    seen[e.port] = true;
    Require(!e.device.empty() && e.device.find('\n') == std::string::npos);
    Require(e.line >= 1 && e.line <= lines);
  }
  for (const vardlink::port_map::Problem& p : map.problems) {
    Require(p.line >= 1 && p.line <= lines);
    Require(p.Text().rfind("ports:" + std::to_string(p.line) + ": ", 0) == 0);
  }
  const std::string message = vardlink::port_map::ProblemsMessage(map.problems);
  size_t breaks = 0;
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    Require(byte == '\n' || (byte >= 0x20 && byte != 0x7F));
    breaks += c == '\n';
  }
  Require(breaks <= vardlink::port_map::kProblemsShown + 1);
  return 0;
}
