// SPDX-License-Identifier: MIT
// The display's command interpreter: bytes in, display state and monitor
// entries out. A command split across reads parses as if it came whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "display_state.h"
#include "monitor_entry.h"

namespace vdisplay {

class Interpreter {
 public:
  using Clock = std::chrono::system_clock;

  // Longest run of text bytes in one monitor entry.
  static constexpr size_t kMaxTextEntry = 40;

  Interpreter() = default;

  // Applies the bytes; returns the monitor entries that they completed. A run
  // of text is shown at once but its entry waits for the run's end.
  std::vector<MonitorEntry> Feed(std::span<const uint8_t> data,
                                 Clock::time_point now = Clock::now());

  // Ends what is still open after the line went quiet: a run of text becomes
  // its entry; the bytes of an unfinished command are logged, not applied.
  std::vector<MonitorEntry> Flush();

  // Moves running messages on and refreshes the clock.
  void Tick(Clock::time_point now = Clock::now());

  bool HasOpenInput() const { return !pending_.empty() || !text_.empty(); }
  const DisplayState& State() const { return state_; }

 private:
  void FeedByte(uint8_t b, Clock::time_point now);
  void TakeText(uint8_t b, Clock::time_point now);
  void EndText();
  void RunPending(Clock::time_point now);

  DisplayState state_;
  std::vector<uint8_t> pending_;
  Clock::time_point pending_since_;
  std::vector<uint8_t> text_;
  Clock::time_point text_since_;
  std::vector<MonitorEntry> out_;
};

}  // namespace vdisplay
