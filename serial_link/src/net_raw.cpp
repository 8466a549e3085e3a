// SPDX-License-Identifier: MIT
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "net_socket.h"

namespace vardlink::posix {
namespace {

// Carries a serial port's bytes over a connected TCP socket, with reads and writes that never
// block. Incoming bytes pass from Receive through Absorb into received_, which TryReadOne empties
// before it asks the socket for more. Outgoing data goes straight to the socket, but only once
// queued_ is out. The locking methods share mutex_, which is not recursive, so the helpers they
// call leave locking to them. Nothing here clears failed_ once a connection is lost.
constexpr size_t kReceiveChunk = 16384;
constexpr std::chrono::milliseconds kSendDrainTimeout{1000};

// Rounds up, so 0.4 ms left gives 1 and poll() does not spin on a zero wait just before the
// deadline.
int MillisecondsLeft(NetClock::time_point deadline) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - NetClock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(left);
}

// Waits for `events` on `fd` until `deadline`: 1 ready, 0 time-out, -1 error.
int PollUntil(int fd, short events, NetClock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, MillisecondsLeft(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    // poll() may end slightly early; 1 then sends the caller round its loop again, which is
    // harmless.
    if (n == 0) return NetClock::now() >= deadline ? 0 : 1;
    return 1;  // ready, or hung up: the next call finds out which
  }
}

}  // namespace

// Takes over `fd`, which Close() closes. With no line to query, 9600 baud is reported until
// SetLineSettings replaces it.
SocketTransport::SocketTransport(int fd) : fd_(fd) {
  settings_.baud_rate = 9600;
  received_.reserve(kReceiveChunk);
}

SocketTransport::~SocketTransport() {
  Close();
}

bool SocketTransport::GetLineSettings(LineSettings& s) {
  std::lock_guard lock(mutex_);
  s = settings_;
  return true;
}

// The server's line is out of reach: what was asked stands as the port's.
bool SocketTransport::SetLineSettings(const LineSettings& s) {
  std::lock_guard lock(mutex_);
  settings_ = s;
  return true;
}

size_t SocketTransport::Absorb(const uint8_t* in, size_t count) {
  received_.insert(received_.end(), in, in + count);
  return count;
}

Progress SocketTransport::Receive() {
  if (failed_) {
    errno = ECONNRESET;
    return Progress::kFailed;
  }
  uint8_t chunk[kReceiveChunk];
  for (;;) {
    const ssize_t n = recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      size_t used = 0;
      // An override of Absorb may stop early and is called again with the rest, so it must use at
      // least one byte per call.
      while (used < static_cast<size_t>(n))
        used += Absorb(chunk + used, static_cast<size_t>(n) - used);
      return Progress::kDone;
    }
    // recv() sets no errno at end of stream, so one is supplied before falling through to the
    // failure below.
    if (n == 0) errno = ECONNRESET;  // closed by the server
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::kWouldBlock;
    failed_ = true;
    return Progress::kFailed;
  }
}

Progress SocketTransport::SendQueued() {
  size_t sent = 0;
  Progress progress = Progress::kDone;
  while (sent < queued_.size()) {
    const ssize_t n =
        send(fd_, queued_.data() + sent, queued_.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      progress = Progress::kWouldBlock;
    } else {
      failed_ = true;
      progress = Progress::kFailed;
    }
    break;
  }
  // Drops just what the socket took, even after an error: with 10 bytes queued and 4 sent, the
  // last 6 stay for the next call.
  queued_.erase(queued_.begin(), queued_.begin() + static_cast<ptrdiff_t>(sent));
  return progress;
}

bool SocketTransport::AwaitUntil(const std::function<bool()>& done, NetClock::time_point deadline) {
  for (;;) {
    const Progress sending = SendQueued();
    if (sending == Progress::kFailed) return false;
    // `done` is asked only when the queue is empty, so a request has left before its answer is
    // looked for.
    if (sending == Progress::kDone && done()) return true;
    const Progress receiving = Receive();
    if (receiving == Progress::kFailed) return false;
    if (receiving == Progress::kDone) continue;
    // POLLOUT is asked for only with bytes queued; an idle socket is nearly always writable and
    // would end every wait at once.
    const short events = queued_.empty() ? POLLIN : POLLIN | POLLOUT;
    const int ready = PollUntil(fd_, events, deadline);
    if (ready < 0) return false;
    if (ready == 0) {
      errno = ETIMEDOUT;
      return false;
    }
  }
}

void SocketTransport::DiscardReceived() {
  received_.clear();
  read_position_ = 0;
}

bool SocketTransport::DrainSocket() {
  for (;;) {
    const Progress p = Receive();
    DiscardReceived();
    if (p == Progress::kWouldBlock) return true;
    if (p == Progress::kFailed) return false;
  }
}

Progress SocketTransport::TryReadOne(uint8_t& byte) {
  std::lock_guard lock(mutex_);
  for (;;) {
    if (read_position_ < received_.size()) {
      byte = received_[read_position_++];
      // Rewinding after the last byte keeps the buffer from growing without end.
      if (read_position_ == received_.size()) DiscardReceived();
      return Progress::kDone;
    }
    if (!queued_.empty() && SendQueued() == Progress::kFailed) return Progress::kFailed;
    const Progress p = Receive();
    // After kDone the loop looks again, since an override of Absorb may have produced no data
    // bytes.
    if (p != Progress::kDone) return p;
  }
}

Progress SocketTransport::ReadyToWrite() {
  if (failed_) {
    errno = ECONNRESET;
    return Progress::kFailed;
  }
  return queued_.empty() ? Progress::kDone : SendQueued();
}

Progress SocketTransport::TryWrite(const uint8_t* data, uint32_t count, uint32_t& written) {
  std::lock_guard lock(mutex_);
  written = 0;
  if (const Progress p = ReadyToWrite(); p != Progress::kDone) return p;
  for (;;) {
    // May take fewer than `count` bytes; `written` tells the caller where to go on. MSG_NOSIGNAL
    // turns a broken connection into an error instead of a SIGPIPE.
    const ssize_t n = send(fd_, data, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      written = static_cast<uint32_t>(n);
      return Progress::kDone;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Progress::kWouldBlock;
    failed_ = true;
    return Progress::kFailed;
  }
}

bool SocketTransport::PurgeReceive() {
  std::lock_guard lock(mutex_);
  DiscardReceived();
  return DrainSocket();
}

void SocketTransport::WaitSent() {
  std::lock_guard lock(mutex_);
  // One deadline covers both stages: if the queue takes 300 ms, 700 ms remain for the socket.
  const auto deadline = NetClock::now() + kSendDrainTimeout;
  AwaitUntil([this] { return queued_.empty(); }, deadline);
  // Then until the peer has taken every byte off the socket.
  int unsent = 0;
  while (ioctl(fd_, TIOCOUTQ, &unsent) == 0 && unsent > 0 && NetClock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void SocketTransport::Close() {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return;
  // A single attempt that does not wait; what the socket refuses now is dropped.
  if (!queued_.empty() && !failed_) SendQueued();
  close(fd_);
  // Makes a second Close(), such as the destructor's, return early instead of closing a reused
  // descriptor number.
  fd_ = -1;
}

}  // namespace vardlink::posix
