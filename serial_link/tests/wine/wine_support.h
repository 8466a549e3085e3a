// SPDX-License-Identifier: MIT
// Shared by the tests that run under Wine. wine_run.py maps the COM ports of
// the Wine prefix before the program starts:
//   COM1, COM10, COM16  the pseudo-terminal whose master end the peer drives
//   COM5                a path that does not exist: Wine then opens a device
//                       that has no serial functions
//   every other port    a directory, which cannot be opened as a device
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "vardlink.h"

namespace wine_test {

// OpenCom232 arguments (port index = COM number - 1).
inline constexpr int32_t kCom1 = 0;
inline constexpr int32_t kCom10 = 9;
inline constexpr int32_t kCom16 = 15;
inline constexpr int32_t kUnopenablePort = 1;  // COM2
// What a failed open of it shows under the system's text.
inline constexpr char kInUseAdvice[] =
    "COM2 is in use by another program: close that program, or pick another port.";
inline constexpr int32_t kNotASerialPort = 4;  // COM5

using Bytes = std::vector<uint8_t>;

struct Message {
  std::string title, text;  // UTF-8
};

// Installs a presenter that records the library's messages, so that no box
// is shown; restores the default and closes the port afterwards.
class PortTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static const std::vector<Message>& Messages();
  // The text of the only message shown, checking its title.
  static std::string OnlyMessage();
};

bool RunningUnderWine();

// The system's text for an error code, in UTF-8 and without the line break.
std::string SystemText(DWORD code);

// Reads up to `count` bytes with ReadByte, stopping at the first -1.
Bytes ReadBytes(size_t count);

// Reads up to and including '\n' (at most 200 bytes).
std::string ReadLine();

template <typename F>
double Milliseconds(F&& action) {
  const auto start = std::chrono::steady_clock::now();
  action();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace wine_test
