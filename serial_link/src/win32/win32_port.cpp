// SPDX-License-Identifier: MIT
// Win32 backend: COM devices through the serial communications API. Runs on
// Windows XP SP3 and later: no call newer than that
// (tests/wine/windows_xp_api.txt lists what it may import). No thread runtime
// (no std::mutex, no function-local statics with guards; see
// win32_runtime.cpp): the backend is a constant-initialised object at
// namespace scope.
//
// I/O is overlapped, each call waiting for its own completion, so that to
// the port logic it is synchronous; a purge or EndWaits from another thread
// can then end a read or write that waits (PurgeComm alone does not end a
// read under Wine, and CancelIoEx is not on XP: the waiting thread cancels
// its own call).
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "backend.h"
#include "table_lookup.h"

namespace vardlink {
namespace {

// Recommended to the driver right after the open, both ways.
constexpr DWORD kQueueBytes = 1024;
// A WriteFile returns within this time with what the driver took; the port
// logic goes on with the rest. No multiplier: the bound holds at any speed.
constexpr DWORD kWriteTotalMultiplierMs = 0;
constexpr DWORD kWriteTotalConstantMs = 1000;
// WaitSent polls the driver's output queue at this interval, and gives up
// this long after the time the queue needs at the port's speed.
constexpr DWORD kOutputPollMs = 1;
constexpr DWORD kOutputGraceMs = 1000;

struct ParityValue {
  Parity parity;
  BYTE native;
};
constexpr ParityValue kParityValues[] = {{Parity::kNone, NOPARITY},
                                         {Parity::kOdd, ODDPARITY},
                                         {Parity::kEven, EVENPARITY},
                                         {Parity::kMark, MARKPARITY},
                                         {Parity::kSpace, SPACEPARITY}};

struct StopBitsValue {
  StopBits stop_bits;
  BYTE native;
  DWORD half_bits;  // on the line, in half bits
};
constexpr StopBitsValue kStopBitsValues[] = {{StopBits::kOne, ONESTOPBIT, 2},
                                             {StopBits::kOneAndHalf, ONE5STOPBITS, 3},
                                             {StopBits::kTwo, TWOSTOPBITS, 4}};

BYTE NativeParity(Parity parity) {
  const ParityValue* v = FindBy(kParityValues, &ParityValue::parity, parity);
  return v ? v->native : BYTE{NOPARITY};
}

Parity ParityOf(BYTE native) {
  const ParityValue* v = FindBy(kParityValues, &ParityValue::native, native);
  return v ? v->parity : Parity::kNone;
}

const StopBitsValue& StopBitsFor(StopBits stop_bits) {
  const StopBitsValue* v = FindBy(kStopBitsValues, &StopBitsValue::stop_bits, stop_bits);
  return v ? *v : kStopBitsValues[0];
}

StopBits StopBitsOf(BYTE native) {
  const StopBitsValue* v = FindBy(kStopBitsValues, &StopBitsValue::native, native);
  return v ? v->stop_bits : StopBits::kOne;
}

// Turns off what would swallow, alter or stall bytes and may have been left
// on by another program: software and hardware flow control, DSR
// sensitivity, null stripping, the error character and abort-on-error.
void MakeClean(DCB& dcb) {
  dcb.fBinary = TRUE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fNull = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fAbortOnError = FALSE;
}

// The time one character takes on the line, rounded up to whole milliseconds.
DWORD CharacterMs(const DCB& dcb) {
  if (dcb.BaudRate == 0) return 1;
  const DWORD parity_bits = dcb.Parity == NOPARITY ? 0 : 1;
  // Start bit, data bits, parity bit and stop bits, in half bits.
  const uint64_t half_bits = 2 * (1 + uint64_t{dcb.ByteSize} + parity_bits) +
                             StopBitsFor(StopBitsOf(dcb.StopBits)).half_bits;
  return static_cast<DWORD>((half_bits * 1000 + 2 * uint64_t{dcb.BaudRate} - 1) /
                            (2 * uint64_t{dcb.BaudRate}));
}

// Kernel handles are 32-bit values, also in 64-bit processes, and are
// sign-extended when widened: INVALID_HANDLE_VALUE is -1 either way.
Handle FromNative(HANDLE h) {
  return static_cast<Handle>(reinterpret_cast<intptr_t>(h));
}

// How one overlapped call ended.
struct Completion {
  bool ok = false;
  DWORD done = 0;
  ErrorCode error = 0;         // when not ok: the system's code
  DWORD woke = WAIT_OBJECT_0;  // which of the wait's events ended it, or WAIT_TIMEOUT
};

// Waits for the overlapped call that `started` (its result) began on `h`:
// until it finishes (events[0], its own event), another of `events` is
// signalled or `wait_ms` passes; in the last two cases the call is cancelled
// first. A call that finished meanwhile keeps its result.
Completion Finish(HANDLE h, BOOL started, OVERLAPPED& overlapped, const HANDLE* events,
                  DWORD event_count, DWORD wait_ms) {
  Completion c;
  if (started) {
    c.ok = GetOverlappedResult(h, &overlapped, &c.done, FALSE) != 0;
  } else {
    c.error = GetLastError();
    if (c.error != ERROR_IO_PENDING) return c;
    c.woke = WaitForMultipleObjects(event_count, events, FALSE, wait_ms);
    if (c.woke != WAIT_OBJECT_0) CancelIo(h);
    c.ok = GetOverlappedResult(h, &overlapped, &c.done, TRUE) != 0;
  }
  c.error = c.ok ? 0 : GetLastError();
  if (!c.ok) c.done = 0;
  return c;
}

// One open COM port: the handle, the DCB as last read or written, the
// time-outs last applied and the events of its I/O.
class Win32Port final : public Port {
 public:
  // Takes `handle` and the events, all open.
  Win32Port(HANDLE handle, HANDLE read_done, HANDLE write_done, HANDLE read_cancel,
            HANDLE waits_ended)
      : handle_(handle),
        read_done_(read_done),
        write_done_(write_done),
        read_cancel_(read_cancel),
        waits_ended_(waits_ended) {}

  ~Win32Port() override {
    CloseHandle(handle_);
    // A read that never returned still waits on the events: they stay.
    if (readers_.load() == 0) {
      for (HANDLE event : {read_done_, write_done_, read_cancel_, waits_ended_}) {
        CloseHandle(event);
      }
    }
  }

  Win32Port(const Win32Port&) = delete;
  Win32Port& operator=(const Win32Port&) = delete;

  Handle Id() const override { return FromNative(handle_); }
  PortDevice Device() const override { return {}; }

  // Until the first set-up, a read takes what is waiting and does not wait:
  // the driver's own time-outs may wait for ever.
  bool SetNoWaitTimeouts() {
    read_wait_ms_ = 0;
    return ApplyTimeouts(MAXDWORD, 0, 0);
  }

  ErrorCode GetLineSettings(LineSettings& s) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle_, &dcb)) return GetLastError();
    dcb_ = dcb;
    s.baud_rate = dcb.BaudRate;
    s.byte_size = dcb.ByteSize;
    s.parity = ParityOf(dcb.Parity);
    s.stop_bits = StopBitsOf(dcb.StopBits);
    s.rts_enable = dcb.fRtsControl == RTS_CONTROL_ENABLE;
    return 0;
  }

  // Writes back the DCB that GetLineSettings read, with the fields the logic
  // owns replaced and a clean line; every other field stays as read.
  ErrorCode SetLineSettings(const LineSettings& s) override {
    DCB dcb = dcb_;
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = s.baud_rate;
    dcb.ByteSize = s.byte_size;
    dcb.Parity = NativeParity(s.parity);
    dcb.StopBits = StopBitsFor(s.stop_bits).native;
    if (s.rts_enable) {
      dcb.fRtsControl = RTS_CONTROL_ENABLE;
    } else if (dcb.fRtsControl == RTS_CONTROL_ENABLE) {
      dcb.fRtsControl = RTS_CONTROL_DISABLE;
    }
    MakeClean(dcb);
    if (!SetCommState(handle_, &dcb)) return GetLastError();
    dcb_ = dcb;
    return 0;
  }

  // A read returns at once with a waiting byte, else waits up to `ms` for
  // the first one. The write time-outs are always the fixed ones above, so
  // that no write can wait for ever.
  // The record in force is read first, then replaced whole.
  void SetReadTimeout(uint32_t ms) override {
    COMMTIMEOUTS in_force{};
    GetCommTimeouts(handle_, &in_force);
    read_wait_ms_ = ms;  // MAXDWORD is INFINITE
    ApplyTimeouts(MAXDWORD, MAXDWORD, ms);
  }

  // Clears the line's error condition, then waits for the byte, for the read
  // time-out, or for a purge or EndWaits from another thread. The library
  // ends the wait itself at the time-out: Wine does not end an overlapped
  // read under these time-outs, Windows' driver ends it at the same time. A
  // read that the library ends is cancelled and gives no byte, and no
  // failure; a byte that came meanwhile is still returned.
  Transfer ReadOne(uint8_t& byte) override {
    if (ended_.load()) return {};
    DWORD errors = 0;
    COMSTAT status{};
    ClearCommError(handle_, &errors, &status);
    ResetEvent(read_cancel_);
    readers_.fetch_add(1);
    OVERLAPPED overlapped{};
    overlapped.hEvent = read_done_;
    DWORD done = 0;
    const BOOL started = ReadFile(handle_, &byte, 1, &done, &overlapped);
    const HANDLE events[] = {read_done_, read_cancel_, waits_ended_};
    const Completion c = Finish(handle_, started, overlapped, events, 3, read_wait_ms_);
    readers_.fetch_sub(1);
    if (!c.ok && c.woke != WAIT_OBJECT_0 && c.error == ERROR_OPERATION_ABORTED) return {};
    return {c.done, c.error};
  }

  // A write that EndWaits ended fails.
  Transfer Write(const uint8_t* data, uint32_t count) override {
    if (ended_.load()) return {0, ERROR_OPERATION_ABORTED};
    OVERLAPPED overlapped{};
    overlapped.hEvent = write_done_;
    DWORD done = 0;
    const BOOL started = WriteFile(handle_, data, count, &done, &overlapped);
    const HANDLE events[] = {write_done_, waits_ended_};
    const Completion c = Finish(handle_, started, overlapped, events, 2, INFINITE);
    return {c.done, c.error};
  }

  ErrorCode PurgeReceived() override {
    if (!PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR)) return GetLastError();
    EndWaitingRead();
    return 0;
  }

  // The bytes have left once the driver's output queue is empty and one
  // more character time has passed (the last one leaving the UART).
  // EndWaits ends the wait.
  void WaitSent() override {
    if (ended_.load()) return;
    const DWORD character_ms = CharacterMs(dcb_);
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_, &errors, &status)) return;
    // Elapsed times by unsigned difference: right across the wrap of
    // GetTickCount every 49.7 days.
    const uint64_t budget = uint64_t{status.cbOutQue} * character_ms + kOutputGraceMs;
    const DWORD start = GetTickCount();
    while (status.cbOutQue > 0 && DWORD{GetTickCount() - start} < budget) {
      if (WaitForSingleObject(waits_ended_, kOutputPollMs) == WAIT_OBJECT_0) return;
      if (!ClearCommError(handle_, &errors, &status)) return;
    }
    WaitForSingleObject(waits_ended_, character_ms);
  }

  void EndWaits() override {
    ended_.store(true);
    SetEvent(waits_ended_);
    EndWaitingRead();
  }

 private:
  bool ApplyTimeouts(DWORD interval, DWORD multiplier, DWORD constant) {
    timeouts_.ReadIntervalTimeout = interval;
    timeouts_.ReadTotalTimeoutMultiplier = multiplier;
    timeouts_.ReadTotalTimeoutConstant = constant;
    timeouts_.WriteTotalTimeoutMultiplier = kWriteTotalMultiplierMs;
    timeouts_.WriteTotalTimeoutConstant = kWriteTotalConstantMs;
    return SetCommTimeouts(handle_, &timeouts_) != 0;
  }

  // A reader that has reset read_cancel_ before it counts itself sees the
  // signal; one that has not counted itself yet has no read to end.
  void EndWaitingRead() {
    if (readers_.load() > 0) SetEvent(read_cancel_);
  }

  const HANDLE handle_;
  const HANDLE read_done_;
  const HANDLE write_done_;
  const HANDLE read_cancel_;
  const HANDLE waits_ended_;  // set by EndWaits, never reset
  DCB dcb_{};
  COMMTIMEOUTS timeouts_{};
  DWORD read_wait_ms_ = 0;
  std::atomic<int> readers_{0};
  std::atomic<bool> ended_{false};
};

// What helps when COM<port_number> did not open with `code`: the errors a
// technician meets, the port missing or held by another program.
std::string OpenAdvice(int port_number, ErrorCode code) {
  const std::string com = "COM" + std::to_string(port_number);
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "There is no " + com +
             " on this computer now: Device Manager lists the ports present under \"Ports (COM & "
             "LPT)\". Plug the adapter in, or pick one of those.";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return com + " is in use by another program: close that program, or pick another port.";
    default:
      return {};
  }
}

class Win32Backend final : public Backend {
 public:
  constexpr Win32Backend() = default;

  Opened Open(int port_number) override {
    char path[16];
    std::snprintf(path, sizeof path, "\\\\.\\COM%d", port_number);
    const HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const ErrorCode code = GetLastError();
      Opened opened = Failed(code);
      opened.failure.advice = OpenAdvice(port_number, code);
      return opened;
    }
    HANDLE events[4] = {};
    for (HANDLE& event : events) {
      event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      if (!event) {
        const ErrorCode code = GetLastError();
        for (HANDLE made : events) {
          if (made) CloseHandle(made);
        }
        CloseHandle(h);
        return Failed(code);
      }
    }
    std::unique_ptr<Win32Port> port(new (std::nothrow)
                                        Win32Port(h, events[0], events[1], events[2], events[3]));
    if (!port) {
      for (HANDLE event : events) CloseHandle(event);
      CloseHandle(h);
      return Failed(ERROR_NOT_ENOUGH_MEMORY);
    }
    SetupComm(h, kQueueBytes, kQueueBytes);
    port->SetNoWaitTimeouts();
    return Opened{std::move(port), {}, {}};
  }

 private:
  static Opened Failed(ErrorCode code) { return Opened{nullptr, Failure{code, "", ""}, {}}; }
};

// Constant-initialised: no guard on first use, which would take a thread
// runtime and clear the caller's last error before SetupCom232 reads it.
constinit Win32Backend native_backend;

}  // namespace

Backend& NativeBackend() {
  return native_backend;
}

}  // namespace vardlink
