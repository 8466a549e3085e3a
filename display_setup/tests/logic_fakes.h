// SPDX-License-Identifier: MIT
// Recording fakes of the library calls and of the main window, and helpers
// that spell the calls a test expects.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "serial_link_calls.h"
#include "window_view.h"

namespace skarnel::fakes {

inline std::string HexByte(uint8_t byte) {
  // Two digits and the terminating zero. The argument is a uint8_t, so "%02X" never needs more,
  // and 0x0A gives "0A".
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

inline std::string OpenCall(int32_t port) {
  return "OpenCom232(" + std::to_string(port) + ")";
}

// SetupCom232 with the fixed settings and the given baud rate.
inline std::string SetupCall(int32_t baud_rate) {
  // Has to match the text FakeLink::SetupCom232 builds, character for character, for instance
  // "SetupCom232(9600,8,1,0,1000)".
  return "SetupCom232(" + std::to_string(baud_rate) + ",8,1,0,1000)";
}

inline const std::string kCloseCall = "CloseCom232()";

inline std::string SendByteCall(uint8_t byte) {
  return "SendByte(" + HexByte(byte) + ")";
}

inline std::string SendStringCall(std::string_view bytes) {
  // The view carries its length, so a zero byte is spelled like the others. The bytes 1B 51 give
  // "SendString(1B 51)", an empty view "SendString()".
  std::string call = "SendString(";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) call += ' ';
    call += HexByte(static_cast<uint8_t>(bytes[i]));
  }
  return call + ")";
}

using Calls = std::vector<std::string>;

// One SendByte call per byte.
inline Calls SendByteCalls(const std::vector<uint8_t>& bytes) {
  Calls calls;
  for (const uint8_t byte : bytes) calls.push_back(SendByteCall(byte));
  return calls;
}

// Lets a test put single calls, written as {OpenCall(0)}, and whole byte runs in one expected
// list, in the order given.
inline Calls Join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Records every call as text. OpenCom232 and SetupCom232 return the queued
// results in order, then open_result and setup_result.
class FakeLink : public SerialLinkCalls {
 public:
  int32_t OpenCom232(int32_t port) override {
    // Recorded before the result is picked, so failed attempts show up in the list too.
    calls.push_back(OpenCall(port));
    const int32_t handle = Next(open_results, open_result);
    // Only -1 counts as a failed open; a handle of 0 would hold the port.
    holds_port_ = handle != -1;
    return handle;
  }
  int32_t SetupCom232(int32_t baud_rate, int32_t data_bits, int32_t stop_bits, int32_t parity,
                      int32_t read_timeout_ms) override {
    calls.push_back("SetupCom232(" + std::to_string(baud_rate) + "," + std::to_string(data_bits) +
                    "," + std::to_string(stop_bits) + "," + std::to_string(parity) + "," +
                    std::to_string(read_timeout_ms) + ")");
    return Next(setup_results, setup_result);
  }
  void CloseCom232() override {
    calls.push_back(kCloseCall);
    holds_port_ = false;
  }
  bool SendByte(int32_t value) override {
    // Keeps the low eight bits: 0x1FF would be recorded as FF.
    calls.push_back(SendByteCall(static_cast<uint8_t>(value)));
    // True from a successful open until the next close or failed open. The call is recorded either
    // way, which lets tests see writes made without a port.
    return holds_port_;
  }
  void SendString(const uint8_t* data, int32_t count) override {
    // A negative count is taken as 0; converted directly to size_t it would become a huge length.
    const std::size_t size = count > 0 ? static_cast<std::size_t>(count) : 0;
    calls.push_back(SendStringCall({reinterpret_cast<const char*>(data), size}));
  }

  Calls calls;
  std::deque<int32_t> open_results;
  std::deque<int32_t> setup_results;
  // With empty queues both calls succeed. Tests set this to -1 to make each open fail.
  int32_t open_result = 7;
  int32_t setup_result = 1;

 private:
  // Takes queued values first, then repeats the fallback. With -1 and 3 queued and a fallback of
  // 7, four calls return -1, 3, 7 and 7.
  static int32_t Next(std::deque<int32_t>& queue, int32_t otherwise) {
    if (queue.empty()) return otherwise;
    const int32_t value = queue.front();
    queue.pop_front();
    return value;
  }
  bool holds_port_ = false;
};

// The window's controls as plain values, with the start values of the form.
class FakeWindow : public MainWindowView {
 public:
  int PortIndex() const override { return port_index; }
  std::string BaudText() const override { return baud_text; }
  void SetOpenCaption(const std::string& caption) override { open_caption = caption; }
  int OpenTag() const override { return open_tag; }
  void SetOpenTag(int tag) override { open_tag = tag; }
  void SetStatusPanel0(const std::string& text) override { status_panel0 = text; }

  int LineCount() const override { return static_cast<int>(memo.size()); }
  std::string Line(int index) const override {
    lines_read.push_back(index);
    // at() throws std::out_of_range for a line that doesn't exist, so a wrong index shows up as a
    // test failure. The index has been noted by then.
    return memo.at(static_cast<std::size_t>(index));
  }

  int CharTypeIndex() const override { return char_type; }
  bool SkipEnterChecked() const override { return skip_enter; }
  int CharsIndex() const override { return chars; }
  void SetCharsEnabled(bool enabled) override { chars_enabled = enabled; }

  int port_index = 0;
  std::string baud_text = "9600";
  std::string open_caption = "Open COM";
  int open_tag = 0;
  std::string status_panel0;
  std::vector<std::string> memo{"TALVEN Quenvale Zelm", "[1B5143]roll at line2 ![0D]"};
  // Mutable because Line() is const in the interface but still has to note each index read.
  mutable std::vector<int> lines_read;
  int char_type = 0;  // "Normal"
  bool skip_enter = true;
  int chars = 3;  // "all"
  bool chars_enabled = false;
};

}  // namespace skarnel::fakes
