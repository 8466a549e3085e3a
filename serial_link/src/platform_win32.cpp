// SPDX-License-Identifier: MIT
// Win32 backend: COM devices through the serial communications API,
// synchronous (not overlapped) I/O, system error texts and MessageBoxW.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform.h"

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
  for (const ParityValue& v : kParityValues) {
    if (v.parity == parity) return v.native;
  }
  return NOPARITY;
}

Parity ParityOf(BYTE native) {
  for (const ParityValue& v : kParityValues) {
    if (v.native == native) return v.parity;
  }
  return Parity::kNone;
}

const StopBitsValue& StopBitsFor(StopBits stop_bits) {
  for (const StopBitsValue& v : kStopBitsValues) {
    if (v.stop_bits == stop_bits) return v;
  }
  return kStopBitsValues[0];
}

StopBits StopBitsOf(BYTE native) {
  for (const StopBitsValue& v : kStopBitsValues) {
    if (v.native == native) return v.stop_bits;
  }
  return StopBits::kOne;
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

// One port per process: the backend keeps the port's DCB (as last read or
// written) and the time-outs it last applied.
class Win32Platform final : public Platform {
 public:
  Handle Open(int port_number) override {
    char path[16];
    std::snprintf(path, sizeof path, "\\\\.\\COM%d", port_number);
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? kInvalidHandle : FromNative(h);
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
    DWORD done = 0;
    const BOOL ok = WriteFile(ToNative(h), data, count, &done, nullptr);
    written = done;
    return ok != 0;
  }

  bool ReadOne(Handle h, uint8_t& byte, uint32_t& got) override {
    DWORD done = 0;
    const BOOL ok = ReadFile(ToNative(h), &byte, 1, &done, nullptr);
    got = done;
    return ok != 0;
  }

  void ClearErrors(Handle h) override {
    DWORD errors = 0;
    COMSTAT status{};
    ClearCommError(ToNative(h), &errors, &status);
  }

  bool PurgeReceive(Handle h) override {
    return PurgeComm(ToNative(h), PURGE_RXABORT | PURGE_RXCLEAR) != 0;
  }

  void Close(Handle h) override { CloseHandle(ToNative(h)); }

  // The bytes have left once the driver's output queue is empty and one
  // more character time has passed (the last one leaving the UART).
  void WaitSent(Handle h) override {
    const DWORD character_ms = CharacterMs(dcb_);
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(ToNative(h), &errors, &status)) return;
    const ULONGLONG deadline =
        GetTickCount64() + uint64_t{status.cbOutQue} * character_ms + kOutputGraceMs;
    while (status.cbOutQue > 0 && GetTickCount64() < deadline) {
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
    MessageBoxW(nullptr, wide_text.c_str(), wide_title.c_str(), MB_ICONERROR | MB_OK);
  }

 private:
  DCB dcb_{};
  COMMTIMEOUTS timeouts_{};
};

}  // namespace

Platform& NativePlatform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace vardlink
