// SPDX-License-Identifier: MIT
#include "interpreter.h"

#include "command_effects.h"
#include "command_parser.h"
#include "control_bytes.h"

#include <utility>

namespace vdisplay {

std::vector<MonitorEntry> Interpreter::feed(std::span<const uint8_t> data, Clock::time_point now) {
  for (uint8_t b : data) feedByte(b, now);
  return std::exchange(out_, {});
}

std::vector<MonitorEntry> Interpreter::flush() {
  endText();
  if (!pending_.empty()) {
    out_.push_back({pendingSince_, "Incomplete command", "not applied", pending_, false});
    pending_.clear();
  }
  return std::exchange(out_, {});
}

void Interpreter::tick(Clock::time_point now) {
  state_.screen.tick(hoursMinutes(now));
}

void Interpreter::feedByte(uint8_t b, Clock::time_point now) {
  if (pending_.empty() && bytes::isPrintable(b)) return takeText(b, now);
  endText();
  if (pending_.empty()) pendingSince_ = now;
  pending_.push_back(b);
  runPending(now);
}

void Interpreter::takeText(uint8_t b, Clock::time_point now) {
  if (text_.empty()) textSince_ = now;
  text_.push_back(b);
  state_.screen.put({b, static_cast<uint8_t>(state_.settings.codePage)});
  if (text_.size() == kMaxTextEntry) endText();
}

void Interpreter::endText() {
  if (text_.empty()) return;
  out_.push_back({textSince_, "Text", quoted(state_, text_), text_, true});
  text_.clear();
}

// Runs every complete command at the front of pending_; bytes that a command
// does not take are fed again.
void Interpreter::runPending(Clock::time_point now) {
  Parsed parsed = parseCommand(pending_);
  if (!parsed.complete) return;
  std::vector<uint8_t> command(pending_.begin(), pending_.begin() + parsed.length);
  std::vector<uint8_t> rest(pending_.begin() + parsed.length, pending_.end());
  pending_.clear();
  Description d = applyCommand(state_, parsed, command, now);
  out_.push_back({pendingSince_, d.name, d.detail, std::move(command), d.recognised});
  for (uint8_t b : rest) feedByte(b, now);
}

}  // namespace vdisplay
