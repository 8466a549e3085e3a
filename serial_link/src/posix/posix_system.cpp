// SPDX-License-Identifier: MIT
// The system services on POSIX: sleep, the library's record of the thread's
// last error, strerror texts, GB2312 through iconv, messages on stderr.
#include "posix_system.h"

#include <iconv.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "system.h"

namespace vardlink {
namespace posix {

// The GNU strerror_r may return a fixed string and leave `buffer` untouched, so its return value
// is what gets copied out.
std::string SystemErrorText(int error) {
  char buffer[256];
  return strerror_r(error, buffer, sizeof buffer);
}

}  // namespace posix

namespace {

// One record per thread, 0 until that thread sets it.
thread_local uint32_t last_error = 0;

// Falls back to `text` unchanged when iconv has no such converter or stops at an invalid or
// cut-off sequence, so a caller gets no error signal.
std::string Convert(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  // Room for the worst case: a two-byte GB2312 character gets 2 * 4 + 4 = 12 bytes and needs 3 in
  // UTF-8.
  std::string out(text.size() * 4 + 4, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  const size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return text;
  // Drops the unused tail: with 12 bytes of room and 9 left over, 3 remain.
  out.resize(out.size() - out_left);
  return out;
}

class PosixSystem final : public System {
 public:
  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  uint32_t Milliseconds() override {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Wraps to 0 after 2^32 ms, about 49.7 days, so only unsigned differences between two readings
    // mean anything.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }
  uint32_t LastError() override { return last_error; }
  void SetLastError(uint32_t code) override { last_error = code; }
  std::string ErrorText(uint32_t code) override {
    return posix::SystemErrorText(static_cast<int>(code));
  }
  std::string FromGb2312(const std::string& gb2312) override {
    return Convert("UTF-8", "GB2312", gb2312);
  }
  void ShowMessage(const std::string& title, const std::string& text) override {
    // Built whole so that a single fwrite keeps messages from several threads apart.
    const std::string line = title + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
};

PosixSystem native_system;

}  // namespace

System& NativeSystem() {
  return native_system;
}

}  // namespace vardlink
