// SPDX-License-Identifier: MIT
#include "scripted_register.h"

#include <cstdio>

namespace vardlink::test {

// Builds a transcript through chained calls and plays it on a PtyPeer from its own thread. Play
// takes the steps in order, gathers what arrives and stops at the first Expect that does not
// match. The steps must be complete before Start, because Play reads them without a lock; the
// report needs none either, as Finish joins the thread before touching it.
std::string Hex(const Bytes& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", b);
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text.empty() ? "(nothing)" : text;
}

ScriptedRegister::ScriptedRegister(PtyPeer& line, std::chrono::milliseconds step_limit)
    : line_(line), step_limit_(step_limit) {}

ScriptedRegister::~ScriptedRegister() {
  // Destroying a std::thread that is still joinable ends the program, so a test that leaves early
  // without Finish must be waited for here.
  if (player_.joinable()) player_.join();
}

ScriptedRegister& ScriptedRegister::Expect(Bytes bytes) {
  steps_.push_back(Step{Step::Kind::kExpect, std::move(bytes)});
  return *this;
}

ScriptedRegister& ScriptedRegister::Answer(Bytes bytes) {
  steps_.push_back(Step{Step::Kind::kAnswer, std::move(bytes)});
  return *this;
}

ScriptedRegister& ScriptedRegister::Pause(std::chrono::milliseconds pause) {
  steps_.push_back(Step{Step::Kind::kPause, {}, pause});
  return *this;
}

ScriptedRegister& ScriptedRegister::Repeat(int count, const Bytes& expected, const Bytes& answer) {
  for (int i = 0; i < count; ++i) Expect(expected).Answer(answer);
  return *this;
}

void ScriptedRegister::Start() {
  player_ = std::thread([this] { Play(); });
}

void ScriptedRegister::Play() {
  for (size_t i = 0; i < steps_.size(); ++i) {
    const Step& step = steps_[i];
    switch (step.kind) {
      case Step::Kind::kAnswer:
        line_.Write(step.bytes);
        break;
      case Step::Kind::kPause:
        std::this_thread::sleep_for(step.pause);
        break;
      case Step::Kind::kExpect: {
        const Bytes got = line_.ReadExactly(step.bytes.size(), step_limit_);
        report_.received.insert(report_.received.end(), got.begin(), got.end());
        // A timeout shows up here too, as a shorter read than expected. Returning early leaves
        // completed false.
        if (got != step.bytes) {
          report_.failure =
              "step " + std::to_string(i) + ": expected " + Hex(step.bytes) + ", got " + Hex(got);
          return;
        }
        break;
      }
    }
  }
  report_.completed = true;
}

RegisterReport ScriptedRegister::Finish() {
  if (player_.joinable()) player_.join();
  // Reading after the join keeps this call from taking bytes meant for Play. After a failed step,
  // bytes that arrive later end up here.
  report_.afterwards = line_.Read(4096, std::chrono::milliseconds(50));
  return report_;
}

}  // namespace vardlink::test
