// SPDX-License-Identifier: MIT
#include "interpreter.h"

#include "command_effects.h"
#include "command_parser.h"
#include "control_bytes.h"

#include <utility>

namespace vdisplay {

// Turns incoming bytes into display changes and monitor entries. Printable bytes go to the screen
// at once and gather in text_ for one entry; a control byte opens a command in pending_, which
// grows until the parser calls it complete. Entries collect in out_, and Feed and Flush hand them
// over and leave it empty.
std::vector<MonitorEntry> Interpreter::Feed(std::span<const uint8_t> data, Clock::time_point now) {
  for (uint8_t b : data) FeedByte(b, now);
  return std::exchange(out_, {});
}

std::vector<MonitorEntry> Interpreter::Flush() {
  EndText();
  if (!pending_.empty()) {
    out_.push_back({pending_since_, "Incomplete command", "not applied", pending_, false});
    pending_.clear();
  }
  return std::exchange(out_, {});
}

void Interpreter::Tick(Clock::time_point now) {
  state_.screen.Tick(HoursMinutes(now));
}

void Interpreter::FeedByte(uint8_t b, Clock::time_point now) {
  if (pending_.empty() && bytes::IsPrintable(b)) return TakeText(b, now);
  // The text is closed before the command runs, so entries keep their order and the text is quoted
  // in the page it arrived under.
  EndText();
  if (pending_.empty()) pending_since_ = now;
  pending_.push_back(b);
  RunPending(now);
}

void Interpreter::TakeText(uint8_t b, Clock::time_point now) {
  if (text_.empty()) text_since_ = now;
  text_.push_back(b);
  state_.screen.Put({b, static_cast<uint8_t>(state_.settings.code_page)});
  if (text_.size() == kMaxTextEntry) EndText();
}

void Interpreter::EndText() {
  if (text_.empty()) return;
  out_.push_back({text_since_, "Text", Quoted(state_, text_), text_, true});
  text_.clear();
}

// Runs every complete command at the front of pending_; bytes that a command
// does not take are fed again.
void Interpreter::RunPending(Clock::time_point now) {
  Parsed parsed = ParseCommand(pending_);
  if (!parsed.complete) return;
  std::vector<uint8_t> command(pending_.begin(), pending_.begin() + parsed.length);
  std::vector<uint8_t> rest(pending_.begin() + parsed.length, pending_.end());
  // Emptied before the rest is fed, because FeedByte treats a printable byte as text only when
  // nothing is pending.
  pending_.clear();
  Description d = ApplyCommand(state_, parsed, command, now);
  out_.push_back({pending_since_, d.name, d.detail, std::move(command), d.recognised});
  for (uint8_t b : rest) FeedByte(b, now);
}

}  // namespace vdisplay
