// SPDX-License-Identifier: MIT
// The eight port operations, over the platform layer.
#include "port_core.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>

#include "messages.h"
#include "platform.h"
#include "port_state.h"
#include "table_lookup.h"
#include "trace.h"
#include "vardlink.h"

namespace vardlink {
namespace {

constexpr uint32_t kQueueSize = 1024;
constexpr uint32_t kRs485PauseMs = 15;
constexpr int32_t kPortIndexMask = 0x0F;
constexpr int32_t kRs485Threshold = 16;

struct ParityCode {
  int32_t code;
  Parity parity;
};
// Code 1 is even and 2 is odd; every other code is mark.
constexpr ParityCode kParityCodes[] = {{0, Parity::kNone}, {1, Parity::kEven}, {2, Parity::kOdd}};
constexpr Parity kOtherParity = Parity::kMark;

struct StopBitCode {
  int32_t code;
  StopBits stop_bits;
};
constexpr StopBitCode kStopBitCodes[] = {{1, StopBits::kOne}, {2, StopBits::kTwo}};

Parity ParityFor(int32_t code) {
  const ParityCode* entry = FindBy(kParityCodes, &ParityCode::code, code);
  return entry ? entry->parity : kOtherParity;
}

const StopBits* StopBitsFor(int32_t code) {
  const StopBitCode* entry = FindBy(kStopBitCodes, &StopBitCode::code, code);
  return entry ? &entry->stop_bits : nullptr;
}

// The COM number of the open port, and whether a write has found it gone
// since it was opened: that is shown once per open, not once per write.
int open_port_number = 0;
std::atomic<bool> gone_shown = false;

// Whether the line runs what was asked: a driver may substitute what it cannot
// do (Linux keeps the old speed) and still report success.
bool RunsAsAsked(const LineSettings& asked, const LineSettings& in_force) {
  return asked.baud_rate == in_force.baud_rate && asked.byte_size == in_force.byte_size &&
         asked.parity == in_force.parity && asked.stop_bits == in_force.stop_bits;
}

bool PortOpen() {
  return ComHandle != kInvalidHandle;
}

// After a failed write on `handle`: the first since the open tells the
// operator, unless the port was closed meanwhile.
void ReportGone(Handle handle) {
  Platform& platform = ActivePlatform();
  const uint32_t code = platform.LastError();
  if (ComHandle != handle || gone_shown.exchange(true)) return;
  ShowPortGone(open_port_number, platform.DeviceOf(handle), code);
}

void TraceWrite(bool ok, const uint8_t* data, uint32_t written) {
  if (written > 0) trace::Written(data, written);
  if (!ok) trace::Line("tx", "failed: " + ActivePlatform().ErrorText(ActivePlatform().LastError()));
}

// What the open found COM<n> to be: the problems of the maps for the
// operator, the device for the trace.
void ReportLookup(const PortLookup& lookup) {
  if (!lookup.problems.empty()) ShowError(lookup.problems);
  if (lookup.device.empty() || !trace::On()) return;
  trace::Line("port", "COM" + std::to_string(open_port_number) + " = " + lookup.device + " (" +
                          lookup.origin + ")");
}

void PauseBeforeWrite() {
  if (RS485Mode) ActivePlatform().Sleep(kRs485PauseMs);
}

// The pause starts once the bytes have left the port.
void PauseAfterWrite() {
  if (!RS485Mode) return;
  ActivePlatform().WaitSent(ComHandle);
  ActivePlatform().Sleep(kRs485PauseMs);
}

// Negated last error, never positive.
int32_t NegatedLastError() {
  const uint32_t code = ActivePlatform().LastError();
  return -static_cast<int32_t>(std::min<uint32_t>(code, INT32_MAX));
}

void ApplyReadTimeout(int32_t read_timeout_ms) {
  Platform& platform = ActivePlatform();
  Timeouts timeouts;
  platform.GetTimeouts(ComHandle, timeouts);
  timeouts.read_interval = kMaxDword;
  timeouts.read_total_multiplier = kMaxDword;
  // A negative time-out is no wait at all, as 0 is (never 49.7 days).
  timeouts.read_total_constant = static_cast<uint32_t>(std::max(read_timeout_ms, int32_t{0}));
  platform.SetTimeouts(ComHandle, timeouts);
}

}  // namespace

void ClosePort() {
  const Handle handle = ComHandle.exchange(kInvalidHandle);
  if (handle != kInvalidHandle) ActivePlatform().Close(handle);
}

int32_t OpenPort(int32_t port) {
  ClosePort();
  const int32_t index = port & kPortIndexMask;
  RS485Mode = port >= kRs485Threshold ? 1 : 0;

  Platform& platform = ActivePlatform();
  open_port_number = index + 1;
  gone_shown = false;
  ComHandle = platform.Open(open_port_number);
  // Taken before any message can change it.
  const uint32_t open_error = PortOpen() ? 0 : platform.LastError();
  ReportLookup(platform.LastLookup());
  if (!PortOpen()) {
    ShowSystemError(open_error);
    return kInvalidHandle;
  }
  platform.SetQueueSizes(ComHandle, kQueueSize, kQueueSize);
  return ComHandle;
}

int32_t SetupPort(int32_t baud_rate, int32_t data_bits, int32_t stop_bits, int32_t parity,
                  int32_t read_timeout_ms) {
  if (!PortOpen()) return NegatedLastError();
  ApplyReadTimeout(read_timeout_ms);

  Platform& platform = ActivePlatform();
  LineSettings settings;
  if (!platform.GetLineSettings(ComHandle, settings)) {
    ShowFixedError(gb2312::kPortOccupied);
    return 0;
  }
  settings.baud_rate = static_cast<uint32_t>(baud_rate);
  settings.byte_size = static_cast<uint8_t>(data_bits);
  settings.parity = ParityFor(parity);

  const StopBits* stop = StopBitsFor(stop_bits);
  if (!stop) {
    ShowFixedError(gb2312::kStopBitError);
    ClosePort();
    return 0;
  }
  settings.stop_bits = *stop;
  if (RS485Mode) settings.rts_enable = true;

  LineSettings in_force;
  if (!platform.SetLineSettings(ComHandle, settings) ||
      !platform.GetLineSettings(ComHandle, in_force) || !RunsAsAsked(settings, in_force)) {
    ClosePort();
    return 0;
  }
  return 1;
}

int32_t PurgeReceived() {
  return ActivePlatform().PurgeReceive(ComHandle) ? 1 : 0;
}

bool InRs485Mode() {
  return RS485Mode != 0;
}

bool WriteByte(int32_t value) {
  const Handle handle = ComHandle;
  if (handle == kInvalidHandle) return false;
  PauseBeforeWrite();
  const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
  uint32_t written = 0;
  bool ok = true;
  while (ok && written == 0) {
    ok = ActivePlatform().Write(handle, &byte, 1, written);
    if (trace::On()) [[unlikely]]
      TraceWrite(ok, &byte, written);
  }
  if (!ok) [[unlikely]]
    ReportGone(handle);
  PauseAfterWrite();
  return ok;
}

void WriteBytes(const uint8_t* data, int32_t count) {
  const Handle handle = ComHandle;
  if (handle == kInvalidHandle) return;
  PauseBeforeWrite();
  uint32_t total = 0;
  if (data)
    total = count < 0 ? static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(data)))
                      : static_cast<uint32_t>(count);
  uint32_t offset = 0;
  do {
    uint32_t written = 0;
    const bool ok = ActivePlatform().Write(handle, data + offset, total - offset, written);
    written = std::min(written, total - offset);
    if (trace::On()) [[unlikely]]
      TraceWrite(ok, data + offset, written);
    if (!ok) [[unlikely]] {
      ReportGone(handle);
      break;
    }
    offset += written;
  } while (offset < total);
  PauseAfterWrite();
}

int16_t ReadOneByte() {
  const Handle handle = ComHandle;  // a close from another thread may clear it
  if (handle == kInvalidHandle) return -1;
  Platform& platform = ActivePlatform();
  platform.ClearErrors(handle);
  uint8_t byte = 0;
  uint32_t got = 0;
  const bool ok = platform.ReadOne(handle, byte, got);
  if (trace::On()) [[unlikely]]
    trace::ReadByte(ok && got ? &byte : nullptr);
  if (!ok || got == 0) return -1;
  return byte;
}

}  // namespace vardlink
