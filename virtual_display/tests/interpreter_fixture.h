// SPDX-License-Identifier: MIT
// Feeds an interpreter and describes what it logged.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interpreter.h"
#include "test_bytes.h"

namespace vdisplay::test {

// "name" or "name: detail", as the monitor shows them.
inline std::string Describe(const MonitorEntry& e) {
  return e.detail.empty() ? e.name : e.name + ": " + e.detail;
}

inline std::string DescribeAll(const std::vector<MonitorEntry>& entries) {
  std::string out;
  for (const MonitorEntry& e : entries) out += (out.empty() ? "" : " | ") + Describe(e);
  return out;
}

class InterpreterTest : public ::testing::Test {
 protected:
  // Feeds the bytes and ends open input, as the line going quiet would.
  std::vector<MonitorEntry> Run(const std::vector<uint8_t>& bytes) {
    std::vector<MonitorEntry> entries = interpreter_.Feed(bytes);
    std::vector<MonitorEntry> rest = interpreter_.Flush();
    entries.insert(entries.end(), rest.begin(), rest.end());
    return entries;
  }
  std::string Line(int row) const { return interpreter_.State().LineText(row); }
  const DisplayState& State() const { return interpreter_.State(); }

  // Text padded to the default width.
  static std::string Padded(const std::string& s, size_t width = 20) {
    return s + std::string(width > s.size() ? width - s.size() : 0, ' ');
  }

  Interpreter interpreter_;
};

}  // namespace vdisplay::test
