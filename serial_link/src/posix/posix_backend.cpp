// SPDX-License-Identifier: MIT
// The POSIX backend: a port is a terminal device or a network connection
// behind posix::Transport. The port object keeps the read time-out and does
// all the waiting (poll() against a monotonic deadline); a purge or the end
// of the port from another thread ends a wait through an eventfd polled
// beside the port's descriptor.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>

#include "backend.h"
#include "device_access.h"
#include "net_url.h"
#include "network_transport.h"
#include "poll_deadline.h"
#include "posix_device.h"
#include "posix_port_name.h"
#include "posix_system.h"
#include "transport.h"

namespace vardlink {
namespace {

using posix::Attempt;
using posix::Clock;
using posix::Progress;

// How long one write call waits for room in a full queue before it reports
// that nothing was accepted; the caller then tries again.
constexpr std::chrono::milliseconds kWriteWait{1000};

enum class Wait : uint8_t { kReady, kTimedOut, kWoken, kGone };

// The errno of the call that just failed, as an error code.
ErrorCode LastErrno() {
  return static_cast<ErrorCode>(errno);
}

// Waits for `events` on `fd` until `deadline`, or until `wake_fd` is
// signalled (then drained). kGone with `error` set when the line is gone.
Wait WaitFor(int fd, short events, Clock::time_point deadline, int wake_fd, ErrorCode& error) {
  pollfd p[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
  const int n = posix::PollUntil(p, 2, deadline);
  if (n < 0) {
    error = LastErrno();
    return Wait::kGone;
  }
  if (n == 0) return Wait::kTimedOut;
  if (p[1].revents & POLLIN) {
    eventfd_t count = 0;
    eventfd_read(wake_fd, &count);
    return Wait::kWoken;
  }
  if (p[0].revents & events) return Wait::kReady;
  // POLLNVAL: no descriptor; POLLHUP or POLLERR alone: the device is gone.
  error = (p[0].revents & POLLNVAL) ? EBADF : EIO;
  return Wait::kGone;
}

// One open port. Every call holds mutex_; a wait releases it, so that a
// purge or EndWaits from another thread can come in: they bump generation_
// and wake the waiter, which then ends.
class PosixPort final : public Port {
 public:
  PosixPort(std::unique_ptr<posix::Transport> transport, int wake_fd, PortDevice device)
      : transport_(std::move(transport)), wake_fd_(wake_fd), device_(std::move(device)) {}
  ~PosixPort() override {
    transport_->Close();
    close(wake_fd_);
  }
  PosixPort(const PosixPort&) = delete;
  PosixPort& operator=(const PosixPort&) = delete;

  Handle Id() const override { return transport_->Descriptor(); }
  PortDevice Device() const override { return device_; }

  ErrorCode GetLineSettings(LineSettings& s) override {
    std::lock_guard lock(mutex_);
    if (ended_) return EBADF;
    return static_cast<ErrorCode>(transport_->GetLineSettings(s));
  }

  ErrorCode SetLineSettings(const LineSettings& s) override {
    std::lock_guard lock(mutex_);
    if (ended_) return EBADF;
    return static_cast<ErrorCode>(transport_->SetLineSettings(s));
  }

  void SetReadTimeout(uint32_t ms) override {
    std::lock_guard lock(mutex_);
    read_timeout_ = std::chrono::milliseconds(ms);
  }

  Transfer ReadOne(uint8_t& byte) override {
    std::unique_lock lock(mutex_);
    const uint64_t generation = generation_;
    std::optional<Clock::time_point> deadline;  // taken only when no byte is waiting
    while (!ended_) {
      const Attempt attempt = transport_->TryReadOne(byte);
      if (attempt.progress == Progress::kDone) return {1, 0};
      if (attempt.progress == Progress::kFailed) return {0, static_cast<ErrorCode>(attempt.error)};
      if (!deadline) {
        deadline = Clock::now() + read_timeout_;
      } else if (Clock::now() >= *deadline) {
        break;  // readable every time (a network port's commands) but no data byte
      }
      ErrorCode error = 0;
      const Wait wait = WaitUnlocked(lock, POLLIN, *deadline, error);
      if (generation != generation_) break;  // purged or ended meanwhile: no byte
      if (wait == Wait::kGone) return {0, error};
      if (wait == Wait::kTimedOut) break;
    }
    return {};
  }

  Transfer Write(const uint8_t* data, uint32_t count) override {
    std::unique_lock lock(mutex_);
    std::optional<Clock::time_point> deadline;  // taken only when the queue is full
    while (!ended_) {
      uint32_t written = 0;
      const Attempt attempt = transport_->TryWrite(data, count, written);
      if (attempt.progress == Progress::kDone) return {written, 0};
      if (attempt.progress == Progress::kFailed) return {0, static_cast<ErrorCode>(attempt.error)};
      // The queue is full: wait for room, then report what went.
      if (!deadline) {
        deadline = Clock::now() + kWriteWait;
      } else if (Clock::now() >= *deadline) {
        return {};  // ready every time, and never taking: the deadline still counts
      }
      ErrorCode error = 0;
      const Wait wait = WaitUnlocked(lock, POLLOUT, *deadline, error);
      if (ended_) break;
      if (wait == Wait::kGone) return {0, error};
      if (wait == Wait::kTimedOut) return {};
    }
    return {0, EBADF};  // the port was ended
  }

  ErrorCode PurgeReceived() override {
    std::lock_guard lock(mutex_);
    if (ended_) return EBADF;
    if (const int error = transport_->PurgeReceive()) return static_cast<ErrorCode>(error);
    WakeWaiters();
    return 0;
  }

  void WaitSent() override {
    std::lock_guard lock(mutex_);
    if (!ended_) transport_->WaitSent();
  }

  void EndWaits() override {
    std::lock_guard lock(mutex_);
    ended_ = true;
    WakeWaiters();
  }

 private:
  // Waits on the transport with mutex_ released.
  Wait WaitUnlocked(std::unique_lock<std::mutex>& lock, short events, Clock::time_point deadline,
                    ErrorCode& error) {
    const int fd = transport_->Descriptor();
    ++waiters_;
    lock.unlock();
    const Wait wait = WaitFor(fd, events, deadline, wake_fd_, error);
    lock.lock();
    --waiters_;
    return wait;
  }

  // Ends every wait under way (the waiters see a new generation).
  void WakeWaiters() {
    ++generation_;
    if (waiters_ > 0) eventfd_write(wake_fd_, 1);
  }

  std::mutex mutex_;
  const std::unique_ptr<posix::Transport> transport_;
  const int wake_fd_;
  const PortDevice device_;
  std::chrono::milliseconds read_timeout_{0};
  int waiters_ = 0;
  uint64_t generation_ = 0;
  bool ended_ = false;
};

// Opens the port named `name`: a device path, or rfc2217://HOST:PORT or
// socket://HOST:PORT.
posix::OpenedTransport OpenTransport(const std::string& name) {
  if (net::IsNetworkName(name)) return net::OpenNetworkTransport(name);
  return posix::OpenDeviceTransport(name);
}

class PosixBackend final : public Backend {
 public:
  Opened Open(int port_number) override {
    Opened opened;
    const port_map::Resolution port = posix::PortName(port_number, opened.lookup.problems);
    opened.lookup.device = port.device;
    opened.lookup.origin = port_map::OriginName(port.origin);
    if (!port.source.empty()) opened.lookup.origin += " " + port.source;

    const int wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd < 0) {
      opened.failure.code = LastErrno();
      return opened;
    }
    posix::OpenedTransport transport = OpenTransport(port.device);
    if (!transport.transport) {
      close(wake_fd);
      const posix::OpenFailure& failure = transport.failure;
      opened.failure.code = static_cast<ErrorCode>(failure.error);
      // The system's text, and when the transport named what failed, the
      // device and what helps.
      if (!failure.context.empty()) {
        opened.failure.text = port_map::OpenErrorText(port, failure.context, failure.error,
                                                      posix::SystemErrorText(failure.error));
      }
      return opened;
    }
    opened.port =
        std::make_unique<PosixPort>(std::move(transport.transport), wake_fd,
                                    PortDevice{port.device, net::IsNetworkName(port.device)});
    return opened;
  }
};

// Constant-initialised: no guard on first use.
PosixBackend native_backend;

}  // namespace

Backend& NativeBackend() {
  return native_backend;
}

}  // namespace vardlink
