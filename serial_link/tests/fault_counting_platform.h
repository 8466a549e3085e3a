// SPDX-License-Identifier: MIT
// The native platform layer with every read and write counted: how many
// calls a library call made, how each ended, and how many bytes crossed.
// Install it with ScopedPlatform (fake_platform.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"

namespace vardlink::test {

struct IoCounts {
  uint32_t reads = 0;          // ReadOne calls
  uint32_t bytes_read = 0;     // reads that brought a byte
  uint32_t read_timeouts = 0;  // reads that waited out the time-out
  uint32_t read_failures = 0;  // reads the platform reported failed
  uint32_t writes = 0;         // Write calls
  uint32_t bytes_written = 0;  // bytes the driver accepted
  uint32_t write_failures = 0;
  bool last_write_failed = false;
};

class CountingPlatform final : public Platform {
 public:
  IoCounts counts;
  void Reset() { counts = IoCounts{}; }

  Handle Open(int port_number) override { return native_.Open(port_number); }
  bool SetQueueSizes(Handle h, uint32_t input, uint32_t output) override {
    return native_.SetQueueSizes(h, input, output);
  }
  bool GetTimeouts(Handle h, Timeouts& t) override { return native_.GetTimeouts(h, t); }
  bool SetTimeouts(Handle h, const Timeouts& t) override { return native_.SetTimeouts(h, t); }
  bool GetLineSettings(Handle h, LineSettings& s) override { return native_.GetLineSettings(h, s); }
  bool SetLineSettings(Handle h, const LineSettings& s) override {
    return native_.SetLineSettings(h, s);
  }

  bool Write(Handle h, const uint8_t* data, uint32_t count, uint32_t& written) override {
    const bool ok = native_.Write(h, data, count, written);
    ++counts.writes;
    counts.last_write_failed = !ok;
    if (ok) counts.bytes_written += written;
    if (!ok) ++counts.write_failures;
    return ok;
  }

  bool ReadOne(Handle h, uint8_t& byte, uint32_t& got) override {
    const bool ok = native_.ReadOne(h, byte, got);
    ++counts.reads;
    if (!ok) ++counts.read_failures;
    if (ok && got == 1) ++counts.bytes_read;
    if (ok && got == 0) ++counts.read_timeouts;
    return ok;
  }

  void ClearErrors(Handle h) override { native_.ClearErrors(h); }
  bool PurgeReceive(Handle h) override { return native_.PurgeReceive(h); }
  void Close(Handle h) override { native_.Close(h); }
  void WaitSent(Handle h) override { native_.WaitSent(h); }
  void Sleep(uint32_t ms) override { native_.Sleep(ms); }
  uint32_t LastError() override { return native_.LastError(); }
  std::string ErrorText(uint32_t code) override { return native_.ErrorText(code); }
  std::string FromGb2312(const std::string& gb2312) override { return native_.FromGb2312(gb2312); }
  PortDevice DeviceOf(Handle h) override { return native_.DeviceOf(h); }
  PortLookup LastLookup() override { return native_.LastLookup(); }
  void ShowMessage(const std::string& title, const std::string& text) override {
    native_.ShowMessage(title, text);
  }

 private:
  Platform& native_ = NativePlatform();
};

}  // namespace vardlink::test
