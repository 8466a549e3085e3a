// SPDX-License-Identifier: MIT
// Win32 system services: Sleep, the thread's last error, the system's error
// texts, GB2312 through code page 936 and MessageBoxW. Windows XP SP3 API
// only, no thread runtime (see win32_port.cpp): a constant-initialised
// object at namespace scope.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#include <string>

#include "system.h"

namespace vardlink {
namespace {

constexpr UINT kGb2312CodePage = 936;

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

class Win32System final : public System {
 public:
  constexpr Win32System() = default;

  void Sleep(uint32_t ms) override { ::Sleep(ms); }
  uint32_t Milliseconds() override { return GetTickCount(); }

  uint32_t LastError() override { return GetLastError(); }
  void SetLastError(uint32_t code) override { ::SetLastError(code); }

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
};

// Constant-initialised: no guard on first use, which would take a thread
// runtime and clear the caller's last error before SetupCom232 reads it.
constinit Win32System native_system;

}  // namespace

System& NativeSystem() {
  return native_system;
}

}  // namespace vardlink
