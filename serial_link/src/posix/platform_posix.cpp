// SPDX-License-Identifier: MIT
// The platform layer on POSIX: one open port per process, a terminal device or
// a network connection behind posix::Transport. The handle is the transport's
// descriptor; this backend keeps the read time-out and does all the waiting
// (poll() against a monotonic deadline). A purge or close from another thread
// ends a wait through an eventfd polled beside the port's descriptor.
#include <iconv.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "device_access.h"
#include "net_url.h"
#include "network_transport.h"
#include "platform.h"
#include "poll_deadline.h"
#include "posix_device.h"
#include "posix_port_name.h"
#include "transport.h"

namespace vardlink {
namespace {

using posix::Attempt;
using posix::Clock;
using posix::Progress;

thread_local uint32_t last_error = 0;

// Records `error` as the last error (and errno) and returns `result`.
template <typename T>
T FailWith(int error, T result) {
  last_error = static_cast<uint32_t>(error);
  errno = error;
  return result;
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

enum class Wait : uint8_t { kReady, kTimedOut, kWoken, kGone };

// Waits for `events` on `fd` until `deadline`, or until `wake_fd` is
// signalled (then drained). kGone with errno set when the line is gone.
Wait WaitFor(int fd, short events, Clock::time_point deadline, int wake_fd) {
  pollfd p[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
  const int n = posix::PollUntil(p, 2, deadline);
  if (n < 0) return Wait::kGone;
  if (n == 0) return Wait::kTimedOut;
  if (p[1].revents & POLLIN) {
    eventfd_t count = 0;
    eventfd_read(wake_fd, &count);
    return Wait::kWoken;
  }
  if (p[0].revents & POLLNVAL) return FailWith(EBADF, Wait::kGone);
  if (p[0].revents & events) return Wait::kReady;
  return FailWith(EIO, Wait::kGone);  // POLLHUP or POLLERR alone: the device is gone
}

// Opens the port named `name`: a device path, or rfc2217://HOST:PORT or
// socket://HOST:PORT.
posix::OpenedTransport OpenTransport(const std::string& name) {
  if (net::IsNetworkName(name)) return net::OpenNetworkTransport(name);
  return posix::OpenDeviceTransport(name);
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

// One thread at a time uses the port, except that PurgeReceive and Close may
// come from another thread while a read or write waits: every call holds
// mutex_, a wait releases it, and a purge or close bumps generation_ and wakes
// the waiter, which then ends. Close closes the descriptor only once no wait
// is left, so no waiter can take a byte from the next port.
class PosixPlatform final : public Platform {
 public:
  PosixPlatform() : wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~PosixPlatform() override {
    if (wake_fd_ >= 0) close(wake_fd_);
  }
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  Handle Open(int port_number) override {
    std::unique_lock lock(mutex_);
    CloseTransport(lock);
    const port_map::Resolution port = posix::PortName(port_number, lookup_.problems);
    lookup_.device = port.device;
    lookup_.origin = port_map::OriginName(port.origin);
    if (!port.source.empty()) lookup_.origin += " " + port.source;
    posix::OpenedTransport opened = OpenTransport(port.device);
    transport_ = std::move(opened.transport);
    if (!transport_) {
      failed_open_ = {opened.failure.error, opened.failure.context, port};
      return FailWith(opened.failure.error, kInvalidHandle);
    }
    failed_open_ = {};
    timeouts_ = Timeouts{};
    return transport_->Descriptor();
  }

  bool SetQueueSizes(Handle h, uint32_t, uint32_t) override {
    std::lock_guard lock(mutex_);
    return Known(h);
  }

  bool GetTimeouts(Handle h, Timeouts& t) override {
    std::lock_guard lock(mutex_);
    if (!Known(h)) return false;
    t = timeouts_;
    return true;
  }

  bool SetTimeouts(Handle h, const Timeouts& t) override {
    std::lock_guard lock(mutex_);
    if (!Known(h)) return false;
    timeouts_ = t;
    return true;
  }

  bool GetLineSettings(Handle h, LineSettings& s) override {
    std::lock_guard lock(mutex_);
    if (!Known(h)) return false;
    if (const int error = transport_->GetLineSettings(s); error != 0) return FailWith(error, false);
    return true;
  }

  bool SetLineSettings(Handle h, const LineSettings& s) override {
    std::lock_guard lock(mutex_);
    if (!Known(h)) return false;
    if (const int error = transport_->SetLineSettings(s); error != 0) return FailWith(error, false);
    return true;
  }

  bool Write(Handle h, const uint8_t* data, uint32_t count, uint32_t& written) override {
    written = 0;
    std::unique_lock lock(mutex_);
    if (!Known(h)) return false;
    const uint64_t generation = generation_;
    std::optional<Clock::time_point> deadline;  // taken only when the queue is full
    for (;;) {
      const Attempt attempt = transport_->TryWrite(data, count, written);
      if (attempt.progress == Progress::kDone) return true;
      if (attempt.progress == Progress::kFailed) return FailWith(attempt.error, false);
      // The queue is full: wait for room, then report what went.
      if (!deadline) {
        deadline = Clock::now() + std::chrono::milliseconds(kWriteWaitMs);
      } else if (Clock::now() >= *deadline) {
        return true;  // ready every time, and never taking: the deadline still counts
      }
      const Wait wait = WaitUnlocked(lock, POLLOUT, *deadline);
      if (generation != generation_) return FailWith(EBADF, false);  // closed meanwhile
      if (wait == Wait::kGone) return FailWith(errno, false);
      if (wait == Wait::kTimedOut) return true;
    }
  }

  bool ReadOne(Handle h, uint8_t& byte, uint32_t& got) override {
    got = 0;
    std::unique_lock lock(mutex_);
    if (!Known(h)) return false;
    const uint64_t generation = generation_;
    std::optional<Clock::time_point> deadline;  // taken only when no byte is waiting
    for (;;) {
      const Attempt attempt = transport_->TryReadOne(byte);
      if (attempt.progress == Progress::kDone) {
        got = 1;
        return true;
      }
      if (attempt.progress == Progress::kFailed) return FailWith(attempt.error, false);
      if (!deadline) {
        deadline = Clock::now() + std::chrono::milliseconds(ReadWaitMs(timeouts_));
      } else if (Clock::now() >= *deadline) {
        return true;  // readable every time (a network port's commands) but no data byte
      }
      const Wait wait = WaitUnlocked(lock, POLLIN, *deadline);
      if (generation != generation_) return true;  // purged or closed meanwhile: no byte
      if (wait == Wait::kGone) return FailWith(errno, false);
      if (wait == Wait::kTimedOut) return true;
    }
  }

  void ClearErrors(Handle) override {}  // line errors are not latched on POSIX

  bool PurgeReceive(Handle h) override {
    std::lock_guard lock(mutex_);
    if (!Known(h)) return false;
    if (const int error = transport_->PurgeReceive(); error != 0) return FailWith(error, false);
    EndWaits();
    return true;
  }

  void Close(Handle h) override {
    std::unique_lock lock(mutex_);
    if (Known(h)) CloseTransport(lock);
  }

  void WaitSent(Handle h) override {
    std::lock_guard lock(mutex_);
    if (Known(h)) transport_->WaitSent();
  }

  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  uint32_t LastError() override { return last_error; }

  // The system's text; after a failed open, prefixed with what failed when
  // the transport named it, and for a refused device the group to join.
  std::string ErrorText(uint32_t code) override {
    std::lock_guard lock(mutex_);
    char buffer[256];
    const std::string text = strerror_r(static_cast<int>(code), buffer, sizeof buffer);
    if (failed_open_.context.empty() || static_cast<int>(code) != failed_open_.error) return text;
    return port_map::OpenErrorText(failed_open_.port, failed_open_.context, failed_open_.error,
                                   text);
  }

  std::string FromGb2312(const std::string& gb2312) override {
    return Convert("UTF-8", "GB2312", gb2312);
  }

  void ShowMessage(const std::string& title, const std::string& text) override {
    const std::string line = title + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }

  PortDevice DeviceOf(Handle h) override {
    std::lock_guard lock(mutex_);
    if (!Known(h)) return {};
    return {lookup_.device, net::IsNetworkName(lookup_.device)};
  }

  PortLookup LastLookup() override {
    std::lock_guard lock(mutex_);
    return lookup_;
  }

 private:
  // How long one write call waits for room in a full queue before it reports
  // that nothing was accepted; the caller then tries again.
  static constexpr int kWriteWaitMs = 1000;

  struct FailedOpen {
    int error = 0;
    std::string context;
    port_map::Resolution port;
  };

  bool Known(Handle h) {
    if (transport_ && h == transport_->Descriptor()) return true;
    return FailWith(EBADF, false);
  }

  // Waits on the open transport with mutex_ released.
  Wait WaitUnlocked(std::unique_lock<std::mutex>& lock, short events, Clock::time_point deadline) {
    const int fd = transport_->Descriptor();
    ++waiters_;
    lock.unlock();
    const Wait wait = WaitFor(fd, events, deadline, wake_fd_);
    const int error = errno;
    lock.lock();
    if (--waiters_ == 0) no_waiters_.notify_all();
    errno = error;
    return wait;
  }

  // Ends every wait under way (the waiters see a new generation).
  void EndWaits() {
    ++generation_;
    if (waiters_ > 0) eventfd_write(wake_fd_, 1);
  }

  void CloseTransport(std::unique_lock<std::mutex>& lock) {
    if (!transport_) return;
    EndWaits();
    no_waiters_.wait(lock, [this] { return waiters_ == 0; });
    transport_->Close();
    transport_.reset();
  }

  std::mutex mutex_;
  std::condition_variable no_waiters_;
  int waiters_ = 0;
  uint64_t generation_ = 0;
  const int wake_fd_;
  std::unique_ptr<posix::Transport> transport_;
  Timeouts timeouts_;
  FailedOpen failed_open_;
  PortLookup lookup_;  // of the last Open
};

}  // namespace

Platform& NativePlatform() {
  static PosixPlatform platform;
  return platform;
}

}  // namespace vardlink
