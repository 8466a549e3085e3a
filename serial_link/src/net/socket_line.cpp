// SPDX-License-Identifier: MIT
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "socket_line.h"
#include "poll_deadline.h"

namespace vardlink::net {
namespace {

constexpr size_t kReceiveChunk = 16384;
constexpr std::chrono::milliseconds kSendDrainTimeout{1000};

// "over 64 KiB" for a cap of 65536 bytes.
std::string Kib(size_t cap) {
  return "over " + std::to_string(cap / 1024) + " KiB";
}

}  // namespace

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

Progress SocketTransport::Fail(int error) {
  failure_ = error;
  errno = error;
  return Progress::kFailed;
}

void SocketTransport::NotePeak() {
  peak_.received = std::max(peak_.received, received_.size());
  peak_.queued = std::max(peak_.queued, queued_.size());
}

Progress SocketTransport::Receive(size_t limit, size_t* got) {
  if (failure_ != 0) return Fail(failure_);
  if (read_position_ > 0) {  // what was read makes room
    received_.erase(received_.begin(), received_.begin() + static_cast<ptrdiff_t>(read_position_));
    read_position_ = 0;
  }
  // Absorb never makes more data than it takes, nor more replies than
  // RepliesPerByte() for each byte: a receive of `limit` bytes keeps both caps.
  limit = std::min({limit, kReceiveChunk, kReceiveCap - received_.size()});
  if (const size_t per_byte = RepliesPerByte(); per_byte > 0)
    limit = std::min(limit, (kQueueCap - queued_.size()) / per_byte);
  if (limit == 0) {
    overflow_ = received_.size() >= kReceiveCap
                    ? Kib(kReceiveCap) + " received while waiting for the server's answer"
                    : Kib(kQueueCap) + " of replies that the server does not read";
    return Fail(EPROTO);
  }
  uint8_t chunk[kReceiveChunk];
  for (;;) {
    const ssize_t n = recv(fd_, chunk, limit, MSG_DONTWAIT);
    if (n > 0) {
      if (got) *got = static_cast<size_t>(n);
      size_t used = 0;
      while (used < static_cast<size_t>(n))
        used += Absorb(chunk + used, static_cast<size_t>(n) - used);
      NotePeak();
      return Progress::kDone;
    }
    if (n == 0) return Fail(ECONNRESET);  // closed by the server
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Progress::kWouldBlock;
    return Fail(errno);
  }
}

bool SocketTransport::Enqueue(const std::vector<uint8_t>& bytes) {
  if (failure_ != 0) {
    Fail(failure_);
    return false;
  }
  if (queued_.size() + bytes.size() > kQueueCap) {
    overflow_ = Kib(kQueueCap) + " of requests that the server does not read";
    Fail(EPROTO);
    return false;
  }
  queued_.insert(queued_.end(), bytes.begin(), bytes.end());
  NotePeak();
  return true;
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
    progress = errno == EAGAIN || errno == EWOULDBLOCK ? Progress::kWouldBlock : Fail(errno);
    break;
  }
  queued_.erase(queued_.begin(), queued_.begin() + static_cast<ptrdiff_t>(sent));
  return progress;
}

bool SocketTransport::AwaitUntil(const std::function<bool()>& done, NetClock::time_point deadline) {
  for (;;) {
    const Progress sending = SendQueued();
    if (sending == Progress::kFailed) return false;
    if (sending == Progress::kDone && done()) return true;
    // Every turn: a server that never lets the socket run dry must not
    // stretch the wait.
    if (NetClock::now() >= deadline) {
      errno = ETIMEDOUT;
      return false;
    }
    const Progress receiving = Receive();
    if (receiving == Progress::kFailed) return false;
    if (receiving == Progress::kDone) continue;
    const short events = queued_.empty() ? POLLIN : POLLIN | POLLOUT;
    // Ready, or hung up: the next turn finds out which.
    pollfd p{fd_, events, 0};
    const int ready = posix::PollUntil(&p, 1, deadline);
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
  int waiting = 0;
  if (ioctl(fd_, FIONREAD, &waiting) != 0) waiting = 0;
  for (auto left = static_cast<size_t>(std::max(waiting, 0)); left > 0;) {
    size_t got = 0;
    const Progress p = Receive(left, &got);
    DiscardReceived();
    if (p == Progress::kWouldBlock) return true;
    if (p == Progress::kFailed) return false;
    left -= got;
  }
  return true;
}

Progress SocketTransport::TryReadOne(uint8_t& byte) {
  std::lock_guard lock(mutex_);
  // Bytes that carry no data (a protocol's commands) are taken up to
  // kReceiveCap a call; then the wait goes back to the caller, whose deadline
  // counts, however fast the server sends them.
  for (size_t taken = 0; read_position_ == received_.size();) {
    if (taken >= kReceiveCap) return Progress::kWouldBlock;
    if (!queued_.empty() && SendQueued() == Progress::kFailed) return Progress::kFailed;
    size_t got = 0;
    if (const Progress p = Receive(SIZE_MAX, &got); p != Progress::kDone) return p;
    taken += got;
  }
  byte = received_[read_position_++];
  if (read_position_ == received_.size()) DiscardReceived();
  return Progress::kDone;
}

Progress SocketTransport::ReadyToWrite() {
  if (failure_ != 0) return Fail(failure_);
  return queued_.empty() ? Progress::kDone : SendQueued();
}

Progress SocketTransport::TryWrite(const uint8_t* data, uint32_t count, uint32_t& written) {
  std::lock_guard lock(mutex_);
  written = 0;
  if (const Progress p = ReadyToWrite(); p != Progress::kDone) return p;
  for (;;) {
    const ssize_t n = send(fd_, data, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      written = static_cast<uint32_t>(n);
      return Progress::kDone;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Progress::kWouldBlock;
    return Fail(errno);
  }
}

bool SocketTransport::PurgeReceive() {
  std::lock_guard lock(mutex_);
  DiscardReceived();
  return DrainSocket();
}

void SocketTransport::WaitSent() {
  std::lock_guard lock(mutex_);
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
  if (!queued_.empty() && failure_ == 0) SendQueued();
  close(fd_);
  fd_ = -1;
}

}  // namespace vardlink::net
