// SPDX-License-Identifier: MIT
// The eight port operations, over the port object a backend opens.
#include "port_core.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <string>

#include "backend.h"
#include "messages.h"
#include "port_state.h"
#include "system.h"
#include "table_lookup.h"
#include "trace.h"
#include "vardlink.h"

namespace vardlink {
namespace {

constexpr uint32_t kRs485PauseMs = 15;
constexpr int32_t kPortIndexMask = 0x0F;
constexpr int32_t kRs485Threshold = 16;
// A close waits this long at most for calls in other threads to leave the
// port it ended, polling at 1 ms.
constexpr uint32_t kCallersGoneMs = 5000;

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

// The open port, and how many calls are inside it. A close takes the port
// out first, so that no new call finds it, and ends the waits of the calls
// inside; the port is destroyed once the last of them has left. No message
// is shown while a call is inside: a host's presenter may close the port.
std::atomic<Port*> open_port = nullptr;
std::atomic<int> port_callers = 0;
// A closed port that a call still used at the close; the last call out
// destroys it.
std::atomic<Port*> retired_port = nullptr;

// The open port for the length of one operation; null when none is open.
class PortInUse {
 public:
  PortInUse() {
    port_callers.fetch_add(1);
    port_ = open_port.load();
  }
  ~PortInUse() {
    if (port_callers.fetch_sub(1) == 1) delete retired_port.exchange(nullptr);
  }
  PortInUse(const PortInUse&) = delete;
  PortInUse& operator=(const PortInUse&) = delete;

  explicit operator bool() const { return port_ != nullptr; }
  Port* operator->() const { return port_; }

 private:
  Port* port_;
};

// The COM number of the open port, which open it is, and whether a write has
// found it gone since: that is shown once per open, not once per write.
int open_port_number = 0;
std::atomic<uint32_t> open_count = 0;
std::atomic<bool> gone_shown = false;

// Keeps a failure's code as the thread's last error, as the system would.
void NoteFailure(ErrorCode code) {
  if (code != 0) ActiveSystem().SetLastError(code);
}

// A write that failed: what the operator is told once the write has left
// the port.
struct FailedWrite {
  ErrorCode code = 0;
  uint32_t open = 0;  // open_count at the write
  PortDevice device;

  void Note(const PortInUse& port, ErrorCode error) {
    code = error;
    open = open_count.load();
    device = port->Device();
    NoteFailure(error);
  }
  // The first since the open tells the operator, unless the port was closed
  // meanwhile.
  void Report() const {
    if (code == 0 || open_port.load() == nullptr || open != open_count.load()) return;
    if (!gone_shown.exchange(true)) ShowPortGone(open_port_number, device, code);
  }
};

// Whether the line runs what was asked: a driver may substitute what it cannot
// do (Linux keeps the old speed) and still report success.
bool RunsAsAsked(const LineSettings& asked, const LineSettings& in_force) {
  return asked.baud_rate == in_force.baud_rate && asked.byte_size == in_force.byte_size &&
         asked.parity == in_force.parity && asked.stop_bits == in_force.stop_bits;
}

void TraceWrite(const Transfer& transfer, const uint8_t* data) {
  if (transfer.count > 0) trace::Written(data, transfer.count);
  if (transfer.error) trace::Line("tx", "failed: " + ActiveSystem().ErrorText(transfer.error));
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
  if (RS485Mode) ActiveSystem().Sleep(kRs485PauseMs);
}

// The pause starts once the bytes have left the port.
void PauseAfterWrite(const PortInUse& port) {
  if (!RS485Mode) return;
  port->WaitSent();
  ActiveSystem().Sleep(kRs485PauseMs);
}

// Negated last error, never positive.
int32_t NegatedLastError() {
  const uint32_t code = ActiveSystem().LastError();
  return -static_cast<int32_t>(std::min<uint32_t>(code, INT32_MAX));
}

// Sets the line as asked: false when it could not, or runs something else.
bool ApplyLine(const PortInUse& port, const LineSettings& settings) {
  LineSettings in_force;
  ErrorCode error = port->SetLineSettings(settings);
  if (!error) error = port->GetLineSettings(in_force);
  NoteFailure(error);
  return !error && RunsAsAsked(settings, in_force);
}

// SendString's writes: from the first unsent byte on until all are taken.
void WriteAll(const PortInUse& port, const uint8_t* data, int32_t count, FailedWrite& failed) {
  PauseBeforeWrite();
  uint32_t total = 0;
  if (data)
    total = count < 0 ? static_cast<uint32_t>(std::strlen(reinterpret_cast<const char*>(data)))
                      : static_cast<uint32_t>(count);
  uint32_t offset = 0;
  do {
    Transfer transfer = port->Write(data + offset, total - offset);
    transfer.count = std::min(transfer.count, total - offset);
    if (trace::On()) [[unlikely]]
      TraceWrite(transfer, data + offset);
    if (transfer.error) [[unlikely]] {
      failed.Note(port, transfer.error);
      break;
    }
    offset += transfer.count;
  } while (offset < total);
  PauseAfterWrite(port);
}

}  // namespace

void ClosePort() {
  Port* port = open_port.exchange(nullptr);
  if (!port) return;
  ComHandle = kInvalidHandle;
  port->EndWaits();
  // The calls inside return at once now.
  System& system = ActiveSystem();
  const uint32_t start = system.Milliseconds();
  while (port_callers.load() > 0 && system.Milliseconds() - start < kCallersGoneMs) system.Sleep(1);
  if (port_callers.load() == 0) {
    delete port;
    return;
  }
  // Still in use: the last call out destroys it. A call that never returns
  // keeps an earlier one, which then stays.
  retired_port.store(port);
  if (port_callers.load() == 0) delete retired_port.exchange(nullptr);
}

int32_t OpenPort(int32_t port) {
  ClosePort();
  const int32_t index = port & kPortIndexMask;
  RS485Mode = port >= kRs485Threshold ? 1 : 0;

  open_port_number = index + 1;
  open_count.fetch_add(1);
  gone_shown = false;
  Opened opened = ActiveBackend().Open(open_port_number);
  ReportLookup(opened.lookup);
  if (!opened.port) {
    ShowFailure(opened.failure);
    NoteFailure(opened.failure.code);
    return kInvalidHandle;
  }
  ComHandle = opened.port->Id();
  open_port.store(opened.port.release());
  return ComHandle;
}

int32_t SetupPort(int32_t baud_rate, int32_t data_bits, int32_t stop_bits, int32_t parity,
                  int32_t read_timeout_ms) {
  const StopBits* stop = StopBitsFor(stop_bits);
  bool readable = true;
  {
    PortInUse port;
    if (!port) return NegatedLastError();
    // A negative time-out is no wait at all, as 0 is (never 49.7 days).
    port->SetReadTimeout(static_cast<uint32_t>(std::max(read_timeout_ms, int32_t{0})));

    LineSettings settings;
    if (const ErrorCode error = port->GetLineSettings(settings)) {
      NoteFailure(error);
      readable = false;
    } else if (stop) {
      settings.baud_rate = static_cast<uint32_t>(baud_rate);
      settings.byte_size = static_cast<uint8_t>(data_bits);
      settings.parity = ParityFor(parity);
      settings.stop_bits = *stop;
      if (RS485Mode) settings.rts_enable = true;
      if (ApplyLine(port, settings)) return 1;
    }
  }
  // The port stays open when its settings could not be read.
  if (!readable) {
    ShowFixedError(gb2312::kPortOccupied);
    return 0;
  }
  if (!stop) ShowFixedError(gb2312::kStopBitError);
  ClosePort();
  return 0;
}

int32_t PurgeReceived() {
  PortInUse port;
  if (!port) return 0;
  const ErrorCode error = port->PurgeReceived();
  NoteFailure(error);
  return error ? 0 : 1;
}

bool InRs485Mode() {
  return RS485Mode != 0;
}

bool WriteByte(int32_t value) {
  FailedWrite failed;
  {
    PortInUse port;
    if (!port) return false;
    PauseBeforeWrite();
    const uint8_t byte = static_cast<uint8_t>(value & 0xFF);
    Transfer transfer;
    do {
      transfer = port->Write(&byte, 1);
      if (trace::On()) [[unlikely]]
        TraceWrite(transfer, &byte);
    } while (!transfer.error && transfer.count == 0);
    if (transfer.error) [[unlikely]]
      failed.Note(port, transfer.error);
    PauseAfterWrite(port);
  }
  failed.Report();
  return failed.code == 0;
}

void WriteBytes(const uint8_t* data, int32_t count) {
  FailedWrite failed;
  {
    PortInUse port;
    if (!port) return;
    WriteAll(port, data, count, failed);
  }
  failed.Report();
}

int16_t ReadOneByte() {
  PortInUse port;  // a close from another thread ends the read
  if (!port) return -1;
  uint8_t byte = 0;
  const Transfer transfer = port->ReadOne(byte);
  NoteFailure(transfer.error);
  const bool got = !transfer.error && transfer.count == 1;
  if (trace::On()) [[unlikely]]
    trace::ReadByte(got ? &byte : nullptr);
  return got ? byte : -1;
}

void DropPortForTesting() {
  delete open_port.exchange(nullptr);
  delete retired_port.exchange(nullptr);
}

}  // namespace vardlink
