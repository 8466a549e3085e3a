// SPDX-License-Identifier: MIT
// Win32 backend: COM devices through the serial communications API, system
// error texts and MessageBoxW. Runs on Windows XP SP3 and later: no call
// newer than that (tests/wine/windows_xp_api.txt lists what it may import).
//
// I/O is overlapped, each call waiting for its own completion, so that to
// the port logic it is synchronous; a close or a purge from another thread
// can then end a read that waits (PurgeComm alone does not end it under
// Wine, and CancelIoEx is not on XP: the reader cancels its own read).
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
#include <string>

#include "platform.h"
#include "table_lookup.h"

namespace vardlink {
namespace {

constexpr UINT kGb2312CodePage = 936;

// A WriteFile returns within this time with what the driver took; the port
// logic goes on with the rest. No multiplier: the bound holds at any speed.
constexpr DWORD kWriteTotalMultiplierMs = 0;
constexpr DWORD kWriteTotalConstantMs = 1000;
// WaitSent polls the driver's output queue at this interval, and gives up
// this long after the time the queue needs at the port's speed.
constexpr DWORD kOutputPollMs = 1;
constexpr DWORD kOutputGraceMs = 1000;
// A close waits this long at most for a read that it ended to return.
constexpr DWORD kReaderGoneMs = 5000;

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
HANDLE ToNative(Handle h) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h));
}
Handle FromNative(HANDLE h) {
  return static_cast<Handle>(reinterpret_cast<intptr_t>(h));
}

std::wstring Widen(UINT code_page, const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide_size = MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (wide_size <= 0) return {};
  std::wstring wide(static_cast<size_t>(wide_size), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), wide_size);
  return wide;
}

std::string ToUtf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int utf8_size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (utf8_size <= 0) return {};
  std::string utf8(static_cast<size_t>(utf8_size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), utf8_size, nullptr, nullptr);
  return utf8;
}

// The system's text for `code` in the ANSI code page, or "" when it has none.
std::string SystemText(DWORD code, DWORD language) {
  char* text = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length =
      FormatMessageA(flags, nullptr, code, language, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result = length > 0 && text ? std::string(text, length) : std::string();
  if (text) LocalFree(text);
  return result;
}

void TrimLineEnd(std::string& text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
}

// Keeps the last error of the calling thread across a scope.
class KeepLastError {
 public:
  KeepLastError() : code_(GetLastError()) {}
  ~KeepLastError() { SetLastError(code_); }
  KeepLastError(const KeepLastError&) = delete;
  KeepLastError& operator=(const KeepLastError&) = delete;

 private:
  DWORD code_;
};

// How long a one-byte read waits under `t` when no byte is waiting.
DWORD ReadWaitMs(const Timeouts& t) {
  if (t.read_interval != kMaxDword) return INFINITE;
  if (t.read_total_multiplier == kMaxDword) {
    return t.read_total_constant == kMaxDword ? INFINITE : t.read_total_constant;
  }
  const uint64_t total = uint64_t{t.read_total_multiplier} + t.read_total_constant;
  return total >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(total);
}

// Waits for an overlapped call that `started` (its result) to finish.
bool Finish(HANDLE h, BOOL started, OVERLAPPED& overlapped, DWORD& done) {
  if (started) return GetOverlappedResult(h, &overlapped, &done, FALSE) != 0;
  if (GetLastError() != ERROR_IO_PENDING) return false;
  return GetOverlappedResult(h, &overlapped, &done, TRUE) != 0;
}

// One port per process: the backend keeps the port's DCB (as last read or
// written), the time-outs it last applied and the events of its I/O.
class Win32Platform final : public Platform {
 public:
  Handle Open(int port_number) override {
    char path[16];
    std::snprintf(path, sizeof path, "\\\\.\\COM%d", port_number);
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return kInvalidHandle;
    read_done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    write_done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    read_cancel_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!read_done_ || !write_done_ || !read_cancel_) {
      KeepLastError keep;
      CloseEvents();
      CloseHandle(h);
      return kInvalidHandle;
    }
    // Until the first set-up, a read takes what is waiting and does not
    // wait: the driver's own time-outs may wait for ever.
    Timeouts no_wait;
    no_wait.read_interval = kMaxDword;
    SetTimeouts(FromNative(h), no_wait);
    return FromNative(h);
  }

  bool SetQueueSizes(Handle h, uint32_t input, uint32_t output) override {
    return SetupComm(ToNative(h), input, output) != 0;
  }

  bool GetTimeouts(Handle h, Timeouts& t) override {
    COMMTIMEOUTS native{};
    if (!GetCommTimeouts(ToNative(h), &native)) return false;
    t.read_interval = native.ReadIntervalTimeout;
    t.read_total_multiplier = native.ReadTotalTimeoutMultiplier;
    t.read_total_constant = native.ReadTotalTimeoutConstant;
    t.write_total_multiplier = native.WriteTotalTimeoutMultiplier;
    t.write_total_constant = native.WriteTotalTimeoutConstant;
    return true;
  }

  // The read time-outs as the logic asks; the write time-outs are always the
  // fixed ones above, so that no write can wait for ever.
  bool SetTimeouts(Handle h, const Timeouts& t) override {
    timeouts_.ReadIntervalTimeout = t.read_interval;
    timeouts_.ReadTotalTimeoutMultiplier = t.read_total_multiplier;
    timeouts_.ReadTotalTimeoutConstant = t.read_total_constant;
    timeouts_.WriteTotalTimeoutMultiplier = kWriteTotalMultiplierMs;
    timeouts_.WriteTotalTimeoutConstant = kWriteTotalConstantMs;
    read_wait_ms_ = ReadWaitMs(t);
    return SetCommTimeouts(ToNative(h), &timeouts_) != 0;
  }

  bool GetLineSettings(Handle h, LineSettings& s) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(ToNative(h), &dcb)) return false;
    dcb_ = dcb;
    s.baud_rate = dcb.BaudRate;
    s.byte_size = dcb.ByteSize;
    s.parity = ParityOf(dcb.Parity);
    s.stop_bits = StopBitsOf(dcb.StopBits);
    s.rts_enable = dcb.fRtsControl == RTS_CONTROL_ENABLE;
    return true;
  }

  // Writes back the DCB that GetLineSettings read, with the fields the logic
  // owns replaced and a clean line; every other field stays as read.
  bool SetLineSettings(Handle h, const LineSettings& s) override {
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
    if (!SetCommState(ToNative(h), &dcb)) return false;
    dcb_ = dcb;
    return true;
  }

  bool Write(Handle h, const uint8_t* data, uint32_t count, uint32_t& written) override {
    OVERLAPPED overlapped{};
    overlapped.hEvent = write_done_;
    DWORD done = 0;
    const bool ok = Finish(ToNative(h), WriteFile(ToNative(h), data, count, &done, &overlapped),
                           overlapped, done);
    written = ok ? done : 0;
    return ok;
  }

  // Waits for the byte, for the read time-out in force, or for a close or
  // purge from another thread, which signals read_cancel_. The library ends
  // the wait itself at the time-out: Wine does not end an overlapped read
  // under these time-outs, Windows' driver ends it at the same time. A read
  // that the library ends is cancelled; a byte that came meanwhile is still
  // returned.
  bool ReadOne(Handle h, uint8_t& byte, uint32_t& got) override {
    got = 0;
    HANDLE native = ToNative(h);
    ResetEvent(read_cancel_);
    readers_.fetch_add(1);
    OVERLAPPED overlapped{};
    overlapped.hEvent = read_done_;
    DWORD done = 0;
    bool ok = ReadFile(native, &byte, 1, &done, &overlapped) != 0;
    if (ok) {
      GetOverlappedResult(native, &overlapped, &done, FALSE);
    } else if (GetLastError() == ERROR_IO_PENDING) {
      HANDLE events[] = {read_done_, read_cancel_};
      const DWORD woke = WaitForMultipleObjects(2, events, FALSE, read_wait_ms_);
      if (woke != WAIT_OBJECT_0) CancelIo(native);
      ok = GetOverlappedResult(native, &overlapped, &done, TRUE) != 0;
      // Time-out: no byte, and no failure.
      if (!ok && woke == WAIT_TIMEOUT && GetLastError() == ERROR_OPERATION_ABORTED) {
        ok = true;
        done = 0;
      }
    }
    got = ok ? done : 0;
    readers_.fetch_sub(1);
    return ok;
  }

  void ClearErrors(Handle h) override {
    DWORD errors = 0;
    COMSTAT status{};
    ClearCommError(ToNative(h), &errors, &status);
  }

  bool PurgeReceive(Handle h) override {
    const bool ok = PurgeComm(ToNative(h), PURGE_RXABORT | PURGE_RXCLEAR) != 0;
    if (ok) EndWaitingRead();
    return ok;
  }

  // Ends a read that waits in another thread and lets it return before the
  // handle and the events go.
  void Close(Handle h) override {
    EndWaitingRead();
    const DWORD start = GetTickCount();
    while (readers_.load() > 0 && GetTickCount() - start < kReaderGoneMs) ::Sleep(1);
    CloseHandle(ToNative(h));
    // A read that never returned still waits on the events: they stay.
    if (readers_.load() == 0) CloseEvents();
  }

  // The bytes have left once the driver's output queue is empty and one
  // more character time has passed (the last one leaving the UART).
  void WaitSent(Handle h) override {
    const DWORD character_ms = CharacterMs(dcb_);
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(ToNative(h), &errors, &status)) return;
    // Elapsed times by unsigned difference: right across the wrap of
    // GetTickCount every 49.7 days.
    const uint64_t budget = uint64_t{status.cbOutQue} * character_ms + kOutputGraceMs;
    const DWORD start = GetTickCount();
    while (status.cbOutQue > 0 && DWORD{GetTickCount() - start} < budget) {
      ::Sleep(kOutputPollMs);
      if (!ClearCommError(ToNative(h), &errors, &status)) return;
    }
    ::Sleep(character_ms);
  }

  void Sleep(uint32_t ms) override { ::Sleep(ms); }

  uint32_t LastError() override { return GetLastError(); }

  // The user's language first, then whatever language the system has a text in.
  std::string ErrorText(uint32_t code) override {
    std::string ansi = SystemText(code, LANG_USER_DEFAULT);
    if (ansi.empty()) ansi = SystemText(code, 0);
    std::string utf8 = ToUtf8(Widen(CP_ACP, ansi));
    TrimLineEnd(utf8);
    return utf8;
  }

  std::string FromGb2312(const std::string& gb2312) override {
    return ToUtf8(Widen(kGb2312CodePage, gb2312));
  }

  void ShowMessage(const std::string& title, const std::string& text) override {
    const std::wstring wide_title = Widen(CP_UTF8, title);
    const std::wstring wide_text = Widen(CP_UTF8, text);
    if (MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(), MB_ICONERROR | MB_OK)) return;
    // No box could be shown (no desktop): the text goes where a developer
    // looks, standard error and the debugger. A host without a desktop
    // installs a presenter instead (docs/windows.md).
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::fflush(stderr);
    OutputDebugStringW((wide_title + L": " + wide_text + L"\n").c_str());
  }

 private:
  // A reader that has reset read_cancel_ before it counts itself sees the
  // signal; one that has not counted itself yet has no read to end.
  void EndWaitingRead() {
    if (readers_.load() > 0 && read_cancel_) SetEvent(read_cancel_);
  }

  void CloseEvents() {
    for (HANDLE* event : {&read_done_, &write_done_, &read_cancel_}) {
      if (*event) CloseHandle(*event);
      *event = nullptr;
    }
  }

  DCB dcb_{};
  COMMTIMEOUTS timeouts_{};
  HANDLE read_done_ = nullptr;
  HANDLE write_done_ = nullptr;
  HANDLE read_cancel_ = nullptr;
  DWORD read_wait_ms_ = INFINITE;
  std::atomic<int> readers_{0};
};

// Constant-initialised: no guard on first use, which would take a thread
// runtime and clear the caller's last error before SetupCom232 reads it.
Win32Platform native_platform;

}  // namespace

Platform& NativePlatform() {
  return native_platform;
}

}  // namespace vardlink
