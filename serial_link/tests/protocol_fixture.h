// SPDX-License-Identifier: MIT
// Shared pieces of the block exchange, journal and station call tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fake_platform.h"
#include "port_state.h"
#include "pty_peer.h"
#include "scripted_register.h"
#include "vardlink.h"

namespace vardlink::test {

inline const Bytes kSoh = {0x01};
inline const Bytes kAck = {0x06};
inline const Bytes kNak = {0x15};
// The journal request 'F' 00 00 as a frame.
inline const Bytes kRequestFrame = {0x03, 0x46, 0x00, 0x00, 0xB7};
// The shortest end-of-journal block.
inline const Bytes kEndFrame = {0x02, 0x00, 0x00, 0xFE};

// Length byte, data, and the byte that brings the sum to 0.
inline Bytes Frame(const Bytes& data) {
  Bytes frame{static_cast<uint8_t>(data.size())};
  uint8_t sum = frame[0];
  for (uint8_t b : data) sum = static_cast<uint8_t>(sum + b);
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(static_cast<uint8_t>(-sum));
  return frame;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A caller's buffer of `size` bytes, pre-filled, followed by guard bytes that
// the library must never touch.
class GuardedBuffer {
 public:
  static constexpr uint8_t kFill = 0xEE;
  static constexpr size_t kGuard = 64;

  explicit GuardedBuffer(size_t size) : size_(size), bytes_(size + kGuard, kFill) {}
  uint8_t* data() { return bytes_.data(); }
  Bytes Head(size_t n) const { return Bytes(bytes_.begin(), bytes_.begin() + n); }
  bool Untouched() const { return Head(size_) == Bytes(size_, kFill); }
  bool GuardIntact() const {
    return Bytes(bytes_.begin() + size_, bytes_.end()) == Bytes(kGuard, kFill);
  }

 private:
  size_t size_;
  Bytes bytes_;
};

// COM1 on a pseudo-terminal, opened and set up with a short read time-out;
// the register plays on the other end.
class RegisterLineTest : public ::testing::Test {
 protected:
  static constexpr int32_t kReadTimeoutMs = 50;

  void SetUp() override {
    ResetStateForTesting();
    ASSERT_NE(OpenCom232(0), -1);
    ASSERT_EQ(SetupCom232(9600, 8, 1, 0, kReadTimeoutMs), 1);
  }
  void TearDown() override {
    CloseCom232();
    ResetStateForTesting();
  }

  // The transcript was played to its end and the library sent nothing more
  // than `afterwards`.
  static void ExpectPlayed(const RegisterReport& report, const Bytes& afterwards = {}) {
    EXPECT_TRUE(report.completed) << report.failure << "\nreceived: " << Hex(report.received);
    EXPECT_EQ(Hex(report.afterwards), Hex(afterwards));
  }

  PtyPeer line_;
  ScriptedRegister register_{line_};
};

// The recording fake with COM1 open on it.
class FakeLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(OpenCom232(0), -1); }

  size_t Reads() const { return platform_.fake.CallsNamed("ReadOne").size(); }
  size_t Writes() const { return platform_.fake.CallsNamed("Write").size(); }

  InstalledFake platform_;
};

}  // namespace vardlink::test
