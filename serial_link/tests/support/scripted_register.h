// SPDX-License-Identifier: MIT
// A cash register that plays a transcript on the master end of a PtyPeer:
// expect these bytes from the library, answer with those. It runs in its own
// thread while the test calls the library, waits a bounded time at every
// step, and reports what it saw.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "pty_peer.h"

namespace vardlink::test {

using Bytes = std::vector<uint8_t>;

// "01 06 15" for messages.
std::string Hex(const Bytes& bytes);

struct RegisterReport {
  bool completed = false;  // every step went as scripted
  std::string failure;     // the first step that did not, with what came
  Bytes received;          // every byte the library sent while the script ran
  Bytes afterwards;        // what the library sent after the last step
};

class ScriptedRegister {
 public:
  // `step_limit` bounds the wait of every Expect step.
  explicit ScriptedRegister(PtyPeer& line,
                            std::chrono::milliseconds step_limit = std::chrono::seconds(3));
  ~ScriptedRegister();
  ScriptedRegister(const ScriptedRegister&) = delete;
  ScriptedRegister& operator=(const ScriptedRegister&) = delete;

  // The library must send exactly these bytes next.
  ScriptedRegister& Expect(Bytes bytes);
  // The register sends these bytes.
  ScriptedRegister& Answer(Bytes bytes);
  // The register lets this much time pass before its next step.
  ScriptedRegister& Pause(std::chrono::milliseconds pause);
  // `count` times: expect `expected`, answer `answer`.
  ScriptedRegister& Repeat(int count, const Bytes& expected, const Bytes& answer);

  // Plays the transcript in a thread.
  void Start();
  // Waits for the transcript to end (bounded by its steps), then collects
  // what else the library has sent. Call after the library call returned.
  RegisterReport Finish();

 private:
  struct Step {
    enum class Kind { kExpect, kAnswer, kPause } kind;
    Bytes bytes;
    std::chrono::milliseconds pause{0};
  };

  void Play();

  PtyPeer& line_;
  std::chrono::milliseconds step_limit_;
  std::vector<Step> steps_;
  std::thread player_;
  RegisterReport report_;
};

}  // namespace vardlink::test
