// SPDX-License-Identifier: MIT
#include "socket_line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace vardlink::net {
namespace {

using posix::Attempt;
using posix::Clock;
using posix::Progress;

// Moves bytes between a non-blocking socket and two buffers: received data, and protocol bytes
// that must go out ahead of data. Receive fills the first, passing bytes through the filter when
// there is one, and the filter may add replies to the second. TakeByte and AwaitUntil both send
// the queue before they receive, so replies go out whether the port is being read or is waiting
// for an answer. A writer calls ReadyToWrite before Send, which bypasses the queue. An error
// recorded by Fail is returned by later receives, enqueues and write checks.
constexpr size_t kReceiveChunk = 16384;
constexpr std::chrono::milliseconds kSendDrainTimeout{1000};

// "over 64 KiB" for a cap of 65536 bytes.
std::string Kib(size_t cap) {
  return "over " + std::to_string(cap / 1024) + " KiB";
}

}  // namespace

SocketLine::SocketLine(int fd, ReceiveFilter* filter) : fd_(fd), filter_(filter) {
  received_.reserve(kReceiveChunk);
}

SocketLine::~SocketLine() {
  Close();
}

Attempt SocketLine::Fail(int error) {
  failure_ = error;
  return {Progress::kFailed, error};
}

void SocketLine::NotePeak() {
  peak_.received = std::max(peak_.received, received_.size());
  peak_.queued = std::max(peak_.queued, queued_.size());
}

Attempt SocketLine::Receive(size_t limit, size_t* got) {
  if (failure_ != 0) return Fail(failure_);
  // Must come before the limits below, which count the size of received_ as bytes still held.
  if (read_position_ > 0) {  // what was read makes room
    received_.erase(received_.begin(), received_.begin() + static_cast<ptrdiff_t>(read_position_));
    read_position_ = 0;
  }
  // The filter never makes more data than it takes, nor more replies than
  // RepliesPerByte() for each byte: a receive of `limit` bytes keeps both caps.
  limit = std::min({limit, kReceiveChunk, kReceiveCap - received_.size()});
  if (const size_t per_byte = filter_ ? filter_->RepliesPerByte() : 0; per_byte > 0)
    limit = std::min(limit, (kQueueCap - queued_.size()) / per_byte);
  // A zero limit must not reach recv: its result of 0 would look like a connection closed by the
  // server.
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
      const auto count = static_cast<size_t>(n);
      if (got) *got = count;
      if (!filter_) {
        received_.insert(received_.end(), chunk, chunk + count);
      } else {
        // The filter may stop early, so it is called until the whole chunk is used. The result can
        // be kDone with no data added, when the chunk held only protocol bytes.
        for (size_t used = 0; used < count;)
          used += filter_->Absorb(chunk + used, count - used, received_, queued_);
      }
      NotePeak();
      return {};
    }
    if (n == 0) return Fail(ECONNRESET);  // closed by the server
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {Progress::kWouldBlock};
    return Fail(errno);
  }
}

// All or nothing: bytes that would pass the cap are not queued in part, and the line ends.
int SocketLine::Enqueue(const Bytes& bytes) {
  if (failure_ != 0) return failure_;
  if (queued_.size() + bytes.size() > kQueueCap) {
    overflow_ = Kib(kQueueCap) + " of requests that the server does not read";
    return Fail(EPROTO).error;
  }
  queued_.insert(queued_.end(), bytes.begin(), bytes.end());
  NotePeak();
  return 0;
}

Attempt SocketLine::SendQueued() {
  size_t sent = 0;
  Attempt attempt;
  while (sent < queued_.size()) {
    const ssize_t n =
        send(fd_, queued_.data() + sent, queued_.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    attempt =
        errno == EAGAIN || errno == EWOULDBLOCK ? Attempt{Progress::kWouldBlock} : Fail(errno);
    break;
  }
  // Removes just what the socket took, also after a failed or blocked send, so the rest goes out
  // later without repeats.
  queued_.erase(queued_.begin(), queued_.begin() + static_cast<ptrdiff_t>(sent));
  return attempt;
}

int SocketLine::AwaitUntil(const std::function<bool()>& done, Clock::time_point deadline) {
  for (;;) {
    const Attempt sending = SendQueued();
    if (sending.progress == Progress::kFailed) return sending.error;
    // `done` is consulted only once the queue is out, so a wait cannot succeed while its own
    // request is still unsent.
    if (sending.progress == Progress::kDone && done()) return 0;
    // Every turn: a server that never lets the socket run dry must not
    // stretch the wait.
    if (Clock::now() >= deadline) return ETIMEDOUT;
    const Attempt receiving = Receive();
    if (receiving.progress == Progress::kFailed) return receiving.error;
    // Goes round again without polling: the bytes just received may have satisfied `done` or
    // queued replies to send.
    if (receiving.progress == Progress::kDone) continue;
    // POLLOUT is asked for only while something is queued; a socket with room is nearly always
    // writable, and the poll would return at once in a busy loop.
    const short events = queued_.empty() ? POLLIN : POLLIN | POLLOUT;
    // Ready, or hung up: the next turn finds out which.
    pollfd p{fd_, events, 0};
    const int ready = posix::PollUntil(&p, 1, deadline);
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
  }
}

void SocketLine::DiscardReceived() {
  received_.clear();
  read_position_ = 0;
}

int SocketLine::DrainSocket() {
  int waiting = 0;
  // The count is taken once, so a server that keeps sending cannot prolong the loop.
  if (ioctl(fd_, FIONREAD, &waiting) != 0) waiting = 0;
  for (auto left = static_cast<size_t>(std::max(waiting, 0)); left > 0;) {
    size_t got = 0;
    const Attempt attempt = Receive(left, &got);
    // Emptied after each receive, so draining does not run into kReceiveCap.
    DiscardReceived();
    if (attempt.progress != Progress::kDone) return attempt.error;
    left -= got;
  }
  return 0;
}

// Serves held bytes first, so data received before the connection failed can still be read; the
// error shows once the buffer is empty.
Attempt SocketLine::TakeByte(uint8_t& byte) {
  for (size_t taken = 0; read_position_ == received_.size();) {
    if (taken >= kReceiveCap) return {Progress::kWouldBlock};
    if (!queued_.empty()) {
      // A full socket is no reason to stop reading, so only a failure returns here.
      if (const Attempt sending = SendQueued(); sending.progress == Progress::kFailed)
        return sending;
    }
    size_t got = 0;
    if (const Attempt attempt = Receive(SIZE_MAX, &got); attempt.progress != Progress::kDone)
      return attempt;
    taken += got;
  }
  byte = received_[read_position_++];
  // Resets the buffer once it is read out, which spares Receive the erase.
  if (read_position_ == received_.size()) DiscardReceived();
  return {};
}

Attempt SocketLine::ReadyToWrite() {
  if (failure_ != 0) return Fail(failure_);
  return queued_.empty() ? Attempt{} : SendQueued();
}

Attempt SocketLine::Send(const uint8_t* data, size_t count, size_t& sent) {
  sent = 0;
  for (;;) {
    const ssize_t n = send(fd_, data, count, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n >= 0) {
      sent = static_cast<size_t>(n);
      return {};
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {Progress::kWouldBlock};
    return Fail(errno);
  }
}

void SocketLine::WaitSent() {
  const auto deadline = Clock::now() + kSendDrainTimeout;
  // The queue has its own send step, and both phases share one deadline, so the second gets only
  // the time the first left.
  AwaitUntil([this] { return queued_.empty(); }, deadline);
  // Then until the peer has taken every byte off the socket.
  int unsent = 0;
  // The kernel's count of unsent bytes is polled in short sleeps, and an ioctl error ends the
  // wait.
  while (ioctl(fd_, TIOCOUTQ, &unsent) == 0 && unsent > 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void SocketLine::Close() {
  if (fd_ < 0) return;
  // One attempt without waiting; what the socket does not take is dropped. A failed line is not
  // tried again.
  if (!queued_.empty() && failure_ == 0) SendQueued();
  close(fd_);
  // Makes a second Close, such as the destructor's after an explicit one, do nothing.
  fd_ = -1;
}

}  // namespace vardlink::net
