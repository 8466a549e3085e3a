// SPDX-License-Identifier: MIT
// A recording fake of the platform layer: every call is recorded with its
// arguments, and every result the port logic depends on can be scripted.
// Install it with ScopedPlatform for the length of a test.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform.h"

namespace vardlink::test {

struct Call {
  std::string name;            // the operation: "Open", "Write", "ReadOne", ...
  std::vector<int64_t> args;   // integer arguments in order, the handle first
  std::vector<uint8_t> bytes;  // Write: the bytes asked for
  Timeouts timeouts{};         // SetTimeouts: the record passed
  LineSettings settings{};     // SetLineSettings: the record passed
  std::string title, text;     // ShowMessage
};

// One scripted Write result. Unscripted writes accept everything.
struct WriteStep {
  uint32_t accept = 0;  // bytes accepted (capped at the count asked for)
  bool fail = false;    // report a failure instead, with `error` as last error
  uint32_t error = 5;   // EIO
};

class RecordingPlatform : public Platform {
 public:
  RecordingPlatform();

  // ---- script ----
  Handle open_handle = 7;          // what a successful Open returns
  uint32_t open_error = 0;         // when nonzero, Open fails with this error
  std::deque<WriteStep> writes;    // consumed one per Write call
  std::deque<uint8_t> peer_bytes;  // what the peer has sent, for ReadOne
  bool read_fails = false;         // ReadOne reports failure
  bool purge_discards = true;      // PurgeReceive drops peer_bytes, as a port does
  bool purge_ok = true;
  bool get_settings_ok = true;
  bool set_settings_ok = true;
  uint32_t settings_error = 87;                 // last error after a settings failure
  LineSettings current_settings{};              // what GetLineSettings returns
  Timeouts current_timeouts{};                  // what GetTimeouts returns; SetTimeouts replaces it
  uint32_t last_error = 0;                      // what LastError returns
  std::map<uint32_t, std::string> error_texts;  // ErrorText; unknown codes get "" back

  // Called after each accepted SetLineSettings with what is then in force: a
  // driver that substitutes what it cannot run changes it.
  std::function<void(LineSettings& in_force)> on_set_settings;
  // Called after each Write with the bytes accepted: the peer's reaction.
  std::function<void(const std::vector<uint8_t>& accepted)> on_write;
  // Called when ReadOne finds no peer byte waiting (a read time-out), before
  // it gives up; it may queue bytes.
  std::function<void()> on_idle_read;
  // Record ReadOne calls (off for long fuzz runs).
  bool record_reads = true;

  // Queues bytes that the peer sends.
  void PeerSends(const std::vector<uint8_t>& bytes);

  // ---- record ----
  std::vector<Call> calls;
  std::vector<std::string> Names() const;  // names of all calls, in order
  std::vector<Call> CallsNamed(const std::string& name) const;
  std::vector<uint8_t> Sent() const;  // every byte accepted, in order
  uint32_t TotalSleepMs() const;
  uint32_t idle_reads = 0;  // ReadOne calls that found nothing

  // ---- Platform ----
  Handle Open(int port_number) override;
  bool SetQueueSizes(Handle h, uint32_t input, uint32_t output) override;
  bool GetTimeouts(Handle h, Timeouts& t) override;
  bool SetTimeouts(Handle h, const Timeouts& t) override;
  bool GetLineSettings(Handle h, LineSettings& s) override;
  bool SetLineSettings(Handle h, const LineSettings& s) override;
  bool Write(Handle h, const uint8_t* data, uint32_t count, uint32_t& written) override;
  bool ReadOne(Handle h, uint8_t& byte, uint32_t& got) override;
  void ClearErrors(Handle h) override;
  bool PurgeReceive(Handle h) override;
  void Close(Handle h) override;
  void WaitSent(Handle h) override;
  void Sleep(uint32_t ms) override;
  uint32_t LastError() override;
  std::string ErrorText(uint32_t code) override;
  std::string FromGb2312(const std::string& gb2312) override;  // the native conversion
  void ShowMessage(const std::string& title, const std::string& text) override;

 private:
  Call& Record(std::string name, std::vector<int64_t> args);
};

// Installs a platform for its lifetime, with the library's state and message
// presenter back at their load-time values on entry and on exit.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform& platform);
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform* previous_;
};

// A recording fake, installed for the lifetime of the object.
struct InstalledFake {
  RecordingPlatform fake;
  ScopedPlatform guard{fake};
};

}  // namespace vardlink::test
