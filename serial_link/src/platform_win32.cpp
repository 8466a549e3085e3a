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

#include <cstdio>
#include <cstring>
#include <string>

#include "platform.h"

namespace vardlink {
namespace {

static_assert(sizeof(DCB) <= sizeof(LineSettings::native), "DCB must fit the native record");

constexpr UINT kGb2312CodePage = 936;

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

  bool SetTimeouts(Handle h, const Timeouts& t) override {
    COMMTIMEOUTS native{};
    native.ReadIntervalTimeout = t.read_interval;
    native.ReadTotalTimeoutMultiplier = t.read_total_multiplier;
    native.ReadTotalTimeoutConstant = t.read_total_constant;
    native.WriteTotalTimeoutMultiplier = t.write_total_multiplier;
    native.WriteTotalTimeoutConstant = t.write_total_constant;
    return SetCommTimeouts(ToNative(h), &native) != 0;
  }

  bool GetLineSettings(Handle h, LineSettings& s) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(ToNative(h), &dcb)) return false;
    s.baud_rate = dcb.BaudRate;
    s.byte_size = dcb.ByteSize;
    s.parity = static_cast<Parity>(dcb.Parity);
    s.stop_bits = static_cast<StopBits>(dcb.StopBits);
    s.rts_enable = dcb.fRtsControl == RTS_CONTROL_ENABLE;
    std::memcpy(s.native, &dcb, sizeof dcb);
    return true;
  }

  // Writes back the record that GetLineSettings read, with the five fields
  // the logic owns replaced; every other field and flag stays as read.
  bool SetLineSettings(Handle h, const LineSettings& s) override {
    DCB dcb;
    std::memcpy(&dcb, s.native, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = s.baud_rate;
    dcb.ByteSize = s.byte_size;
    dcb.Parity = static_cast<BYTE>(s.parity);
    dcb.StopBits = static_cast<BYTE>(s.stop_bits);
    if (s.rts_enable) {
      dcb.fRtsControl = RTS_CONTROL_ENABLE;
    } else if (dcb.fRtsControl == RTS_CONTROL_ENABLE) {
      dcb.fRtsControl = RTS_CONTROL_DISABLE;
    }
    return SetCommState(ToNative(h), &dcb) != 0;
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

  // A synchronous WriteFile returns once the driver has taken the bytes;
  // nothing more is waited for. FlushFileBuffers is no substitute: Wine maps
  // it to discarding the unsent output.
  void WaitSent(Handle) override {}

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
};

}  // namespace

Platform& NativePlatform() {
  static Win32Platform platform;
  return platform;
}

}  // namespace vardlink
