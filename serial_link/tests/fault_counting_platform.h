// SPDX-License-Identifier: MIT
// The native backend with every read and write on its ports counted: how
// many calls a library call made, how each ended, and how many bytes
// crossed. Install it with ScopedPlatform (fake_platform.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "backend.h"
#include "fake_platform.h"
#include "system.h"

namespace vardlink::test {

struct IoCounts {
  uint32_t reads = 0;          // ReadOne calls
  uint32_t bytes_read = 0;     // reads that brought a byte
  uint32_t read_timeouts = 0;  // reads that waited out the time-out
  uint32_t read_failures = 0;  // reads the port reported failed
  uint32_t writes = 0;         // Write calls
  uint32_t bytes_written = 0;  // bytes the driver accepted
  uint32_t write_failures = 0;
  bool last_write_failed = false;
};

// A native port, its reads and writes counted into `counts`.
class CountingPort final : public Port {
 public:
  CountingPort(std::unique_ptr<Port> native, IoCounts& counts)
      : native_(std::move(native)), counts_(counts) {}

  Handle Id() const override { return native_->Id(); }
  PortDevice Device() const override { return native_->Device(); }
  ErrorCode GetLineSettings(LineSettings& s) override { return native_->GetLineSettings(s); }
  ErrorCode SetLineSettings(const LineSettings& s) override { return native_->SetLineSettings(s); }
  void SetReadTimeout(uint32_t ms) override { native_->SetReadTimeout(ms); }

  Transfer ReadOne(uint8_t& byte) override {
    const Transfer transfer = native_->ReadOne(byte);
    ++counts_.reads;
    if (transfer.error) ++counts_.read_failures;
    if (!transfer.error && transfer.count == 1) ++counts_.bytes_read;
    if (!transfer.error && transfer.count == 0) ++counts_.read_timeouts;
    return transfer;
  }

  Transfer Write(const uint8_t* data, uint32_t count) override {
    const Transfer transfer = native_->Write(data, count);
    ++counts_.writes;
    counts_.last_write_failed = transfer.error != 0;
    if (transfer.error) ++counts_.write_failures;
    counts_.bytes_written += transfer.count;
    return transfer;
  }

  ErrorCode PurgeReceived() override { return native_->PurgeReceived(); }
  void WaitSent() override { native_->WaitSent(); }
  void EndWaits() override { native_->EndWaits(); }

 private:
  std::unique_ptr<Port> native_;
  IoCounts& counts_;
};

class CountingPlatform final : public Backend {
 public:
  IoCounts counts;
  void Reset() { counts = IoCounts{}; }

  Opened Open(int port_number) override {
    Opened opened = NativeBackend().Open(port_number);
    if (opened.port) opened.port = std::make_unique<CountingPort>(std::move(opened.port), counts);
    return opened;
  }
};

}  // namespace vardlink::test
