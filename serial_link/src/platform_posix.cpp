// SPDX-License-Identifier: MIT
// The platform layer on POSIX: one open port per process, a terminal device or
// a network connection behind posix::Transport. The handle is the transport's
// descriptor; this backend keeps the read time-out and does all the waiting
// (poll() against a monotonic deadline).
#include <iconv.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "device_access.h"
#include "platform.h"
#include "posix_port_name.h"
#include "posix_transport.h"

namespace vardlink {
namespace {

using Clock = std::chrono::steady_clock;
using posix::Progress;

thread_local uint32_t last_error = 0;

// Records `error` as the last error (and errno) and returns `result`.
template <typename T>
T FailWith(int error, T result) {
  last_error = static_cast<uint32_t>(error);
  errno = error;
  return result;
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 60000 ? 60000 : static_cast<int>(left);
}

// The wait for one byte under Win32-style time-outs: the MAXDWORD pattern
// waits `constant` ms for the first byte; otherwise multiplier + constant.
// Zero returns at once with what is waiting.
uint32_t ReadWaitMs(const Timeouts& t) {
  if (t.read_interval == kMaxDword && t.read_total_multiplier == kMaxDword) {
    return t.read_total_constant;
  }
  const uint64_t total = uint64_t{t.read_total_multiplier} + t.read_total_constant;
  return total > kMaxDword ? kMaxDword : static_cast<uint32_t>(total);
}

// Waits for `events` until `deadline`. 1 when ready, 0 on time-out, -1 with
// errno set when the line is gone.
int WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, MillisecondsLeft(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) {
      if (Clock::now() >= deadline) return 0;
      continue;  // a wait longer than one poll() allows
    }
    if (p.revents & POLLNVAL) return FailWith(EBADF, -1);
    if (p.revents & events) return 1;
    return FailWith(EIO, -1);  // POLLHUP or POLLERR alone: the device is gone
  }
}

std::string Convert(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 4 + 4, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  const size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return text;
  out.resize(out.size() - out_left);
  return out;
}

class PosixPlatform final : public Platform {
 public:
  Handle Open(int port_number) override {
    CloseTransport();
    std::string context;
    transport_ = posix::OpenTransport(posix::PortName(port_number), context);
    if (!transport_) {
      failed_open_ = {errno, context};
      return FailWith(errno, kInvalidHandle);
    }
    failed_open_ = {};
    timeouts_ = Timeouts{};
    return transport_->Descriptor();
  }

  bool SetQueueSizes(Handle h, uint32_t, uint32_t) override { return Known(h); }

  bool GetTimeouts(Handle h, Timeouts& t) override {
    if (!Known(h)) return false;
    t = timeouts_;
    return true;
  }

  bool SetTimeouts(Handle h, const Timeouts& t) override {
    if (!Known(h)) return false;
    timeouts_ = t;
    return true;
  }

  bool GetLineSettings(Handle h, LineSettings& s) override {
    if (!Known(h)) return false;
    if (!transport_->GetLineSettings(s)) return FailWith(errno, false);
    return true;
  }

  bool SetLineSettings(Handle h, const LineSettings& s) override {
    if (!Known(h)) return false;
    if (!transport_->SetLineSettings(s)) return FailWith(errno, false);
    return true;
  }

  bool Write(Handle h, const uint8_t* data, uint32_t count, uint32_t& written) override {
    written = 0;
    if (!Known(h)) return false;
    std::optional<Clock::time_point> deadline;  // taken only when the queue is full
    for (;;) {
      const Progress progress = transport_->TryWrite(data, count, written);
      if (progress == Progress::kDone) return true;
      if (progress == Progress::kFailed) return FailWith(errno, false);
      // The queue is full: wait for room, then report what went.
      if (!deadline) deadline = Clock::now() + std::chrono::milliseconds(kWriteWaitMs);
      const int ready = WaitFor(h, POLLOUT, *deadline);
      if (ready < 0) return FailWith(errno, false);
      if (ready == 0) return true;
    }
  }

  bool ReadOne(Handle h, uint8_t& byte, uint32_t& got) override {
    got = 0;
    if (!Known(h)) return false;
    std::optional<Clock::time_point> deadline;  // taken only when no byte is waiting
    for (;;) {
      const Progress progress = transport_->TryReadOne(byte);
      if (progress == Progress::kDone) {
        got = 1;
        return true;
      }
      if (progress == Progress::kFailed) return FailWith(errno, false);
      if (!deadline) deadline = Clock::now() + std::chrono::milliseconds(ReadWaitMs(timeouts_));
      const int ready = WaitFor(h, POLLIN, *deadline);
      if (ready < 0) return FailWith(errno, false);
      if (ready == 0) return true;
    }
  }

  void ClearErrors(Handle) override {}  // line errors are not latched on POSIX

  bool PurgeReceive(Handle h) override {
    if (!Known(h)) return false;
    if (!transport_->PurgeReceive()) return FailWith(errno, false);
    return true;
  }

  void Close(Handle h) override {
    if (Known(h)) CloseTransport();
  }

  void WaitSent(Handle h) override {
    if (Known(h)) transport_->WaitSent();
  }

  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  uint32_t LastError() override { return last_error; }

  // The system's text; after a failed open, prefixed with what failed when
  // the transport named it, and for a refused device the group to join.
  std::string ErrorText(uint32_t code) override {
    char buffer[256];
    const std::string text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    if (failed_open_.context.empty() || static_cast<int>(code) != failed_open_.error) return text;
    return port_map::OpenErrorText(failed_open_.context, failed_open_.error, text);
  }

  std::string FromGb2312(const std::string& gb2312) override {
    return Convert("UTF-8", "GB2312", gb2312);
  }

  void ShowMessage(const std::string& title, const std::string& text) override {
    const std::string line = title + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }

 private:
  // How long one write call waits for room in a full queue before it reports
  // that nothing was accepted; the caller then tries again.
  static constexpr int kWriteWaitMs = 1000;

  struct FailedOpen {
    int error = 0;
    std::string context;
  };

  bool Known(Handle h) {
    if (transport_ && h == transport_->Descriptor()) return true;
    return FailWith(EBADF, false);
  }

  void CloseTransport() {
    if (!transport_) return;
    transport_->Close();
    transport_.reset();
  }

  std::unique_ptr<posix::Transport> transport_;
  Timeouts timeouts_;
  FailedOpen failed_open_;
};

}  // namespace

Platform& NativePlatform() {
  static PosixPlatform platform;
  return platform;
}

}  // namespace vardlink
