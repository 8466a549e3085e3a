// SPDX-License-Identifier: MIT
#include "wine_support.h"

namespace wine_test {
namespace {

// Keeps the library's messages in one list for the whole process and reads the port for the tests.
// The fixture clears the list before it installs the presenter, so a test sees none of an earlier
// test's messages, and it closes the port while the presenter is still in place.
std::vector<Message> recorded;

void VARDLINK_CALL Record(const char* title, const char* text) {
  recorded.push_back({title, text});
}

std::string ToUtf8(const wchar_t* wide, int length) {
  // The first call only measures. With an explicit length the size counts no terminator, so no
  // stray NUL ends the string.
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size > 0 ? size : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace

void PortTest::SetUp() {
  recorded.clear();
  VardlinkSetMessagePresenter(Record);
}

void PortTest::TearDown() {
  CloseCom232();
  VardlinkSetMessagePresenter(nullptr);
}

const std::vector<Message>& PortTest::Messages() {
  return recorded;
}

std::string PortTest::OnlyMessage() {
  // The count is in the text, so a failed comparison shows, say, "2 messages".
  if (recorded.size() != 1) return std::to_string(recorded.size()) + " messages";
  EXPECT_EQ(recorded[0].title, "Error");
  return recorded[0].text;
}

bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  // Wine's ntdll exports this function and that of Windows does not.
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

std::string SystemText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string utf8 = length ? ToUtf8(text, static_cast<int>(length)) : std::string();
  // FormatMessageW allocated this buffer; after a failure the pointer is still null, which
  // LocalFree accepts.
  LocalFree(text);
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' '))
    utf8.pop_back();
  return utf8;
}

Bytes ReadBytes(size_t count) {
  Bytes bytes;
  while (bytes.size() < count) {
    const int16_t value = ReadByte();
    // Sixteen bits keep the byte 0xFF (255) apart from a negative result.
    if (value < 0) break;
    bytes.push_back(static_cast<uint8_t>(value));
  }
  return bytes;
}

std::string ReadLine() {
  std::string line;
  while (line.size() < 200 && (line.empty() || line.back() != '\n')) {
    const int16_t value = ReadByte();
    if (value < 0) break;
    line.push_back(static_cast<char>(value));
  }
  return line;
}

}  // namespace wine_test
