// SPDX-License-Identifier: MIT
// A recording fake of the platform: the backend, the ports it opens and the
// system services. Every call is recorded with its arguments, and every
// result the port logic depends on can be scripted. Install it with
// ScopedPlatform for the length of a test.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend.h"
#include "system.h"

namespace vardlink::test {

struct Call {
  std::string name;            // the operation: "Open", "Write", "ReadOne", ...
  std::vector<int64_t> args;   // integer arguments in order
  std::vector<uint8_t> bytes;  // Write: the bytes asked for
  LineSettings settings{};     // SetLineSettings: the record passed
  std::string title, text;     // ShowMessage
};

// One scripted Write result. Unscripted writes accept everything.
struct WriteStep {
  uint32_t accept = 0;  // bytes accepted (capped at the count asked for)
  bool fail = false;    // report a failure instead, with `error` as last error
  uint32_t error = 5;   // EIO
};

class RecordingPlatform : public Backend, public System {
 public:
  RecordingPlatform();

  // ---- script ----
  Handle open_handle = 7;           // the Id of the ports Open makes
  uint32_t open_error = 0;          // when nonzero, Open fails with this error
  std::string open_failure_text;    // and with this text for the operator
  std::string open_failure_advice;  // and this line on what helps
  PortLookup lookup;                // what Open reports it found
  PortDevice device;                // the Device of the ports Open makes
  std::deque<WriteStep> writes;     // consumed one per Write call
  std::deque<uint8_t> peer_bytes;   // what the peer has sent, for ReadOne
  bool read_fails = false;          // ReadOne reports failure
  bool purge_discards = true;       // PurgeReceived drops peer_bytes, as a port does
  bool purge_ok = true;
  bool get_settings_ok = true;
  bool set_settings_ok = true;
  uint32_t settings_error = 87;                 // the error of a settings failure
  LineSettings current_settings{};              // what GetLineSettings returns
  uint32_t read_timeout_ms = 0;                 // the last SetReadTimeout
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
  uint32_t clock_ms = 0;    // Milliseconds: the sum of all sleeps

  // ---- Backend ----
  Opened Open(int port_number) override;

  // ---- System ----
  void Sleep(uint32_t ms) override;
  uint32_t Milliseconds() override;  // advanced by Sleep alone
  uint32_t LastError() override;
  void SetLastError(uint32_t code) override;
  std::string ErrorText(uint32_t code) override;
  std::string FromGb2312(const std::string& gb2312) override;  // the native conversion
  void ShowMessage(const std::string& title, const std::string& text) override;

 private:
  friend class RecordingPort;
  Call& Record(std::string name, std::vector<int64_t> args);
};

// Installs a backend and system services for its lifetime, with the
// library's state and message presenter back at their load-time values on
// entry and on exit.
class ScopedPlatform {
 public:
  ScopedPlatform(Backend& backend, System& system);
  explicit ScopedPlatform(RecordingPlatform& fake) : ScopedPlatform(fake, fake) {}
  ~ScopedPlatform();
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Backend* previous_backend_;
  System* previous_system_;
};

// A recording fake, installed for the lifetime of the object.
struct InstalledFake {
  RecordingPlatform fake;
  ScopedPlatform guard{fake};
};

}  // namespace vardlink::test
