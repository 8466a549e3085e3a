// SPDX-License-Identifier: MIT
// The socket under a network port: a connected non-blocking TCP socket, the
// data bytes received and not yet read, and the bytes to send before any data
// (a protocol's replies and requests). What arrives goes through the port's
// ReceiveFilter on its way to the data. Both buffers are capped: a server
// that sends more than the reader or a wait for its answer takes, or does not
// read its replies, ends the line with EPROTO.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "poll_deadline.h"
#include "transport.h"

namespace vardlink::net {

using Bytes = std::vector<uint8_t>;

// The most data bytes held for the reader: what arrives while a wait for the
// server's answer goes on stays here until it is read.
inline constexpr size_t kReceiveCap = 64 * 1024;
// The most bytes queued for the server (replies, requests) beyond what the
// socket itself takes.
inline constexpr size_t kQueueCap = 64 * 1024;

// The line settings a network port reports before its first set-up.
inline constexpr LineSettings kInitialSettings{.baud_rate = 9600};

// Turns bytes from the socket into data bytes, for a protocol that sends
// more than data.
class ReceiveFilter {
 public:
  virtual ~ReceiveFilter() = default;
  // Takes bytes from `in`: data bytes go to `data`, replies for the server to
  // `replies`. Returns the count used, at least one: less than `count` stops
  // the receiving so that the caller can look. Adds at most one data byte
  // and RepliesPerByte() reply bytes for each byte it uses.
  virtual size_t Absorb(const uint8_t* in, size_t count, Bytes& data, Bytes& replies) = 0;
  virtual size_t RepliesPerByte() const = 0;
};

// Called by one thread at a time, as its transport is. A failure of the
// connection ends the line for good: every later call fails with the same
// error.
class SocketLine {
 public:
  // Takes `fd`; `filter` (null: the bytes as they are) outlives the line.
  SocketLine(int fd, ReceiveFilter* filter);
  ~SocketLine();
  SocketLine(const SocketLine&) = delete;
  SocketLine& operator=(const SocketLine&) = delete;

  int Descriptor() const { return fd_; }

  // One data byte without waiting. Bytes that carry no data are taken up to
  // kReceiveCap a call; then kWouldBlock hands the wait back to the caller,
  // whose deadline counts, however fast the server sends them.
  posix::Attempt TakeByte(uint8_t& byte);
  // Before a write: kDone once the queue is out on a standing connection.
  posix::Attempt ReadyToWrite();
  // One send of `count` bytes without waiting; `sent` gets the count taken.
  posix::Attempt Send(const uint8_t* data, size_t count, size_t& sent);
  // Queues `bytes` for the server: 0, or the error that ended the line
  // (EPROTO past kQueueCap).
  int Enqueue(const Bytes& bytes);
  // Sends what is queued; kWouldBlock while some is left.
  posix::Attempt SendQueued();
  // Sends the queue and then receives until `done()` or `deadline`, which is
  // looked at on every turn. 0, or the errno of a lost connection, a full
  // buffer (EPROTO) or ETIMEDOUT.
  int AwaitUntil(const std::function<bool()>& done, posix::Clock::time_point deadline);
  // Discards every data byte received so far.
  void DiscardReceived();
  // Receives and discards what the socket holds now (not what arrives
  // meanwhile): 0, or the error when the connection is gone.
  int DrainSocket();
  // Returns once the queue and the socket's own send buffer are out, or
  // after a bound.
  void WaitSent();
  // Sends what is queued if it can, and closes the socket.
  void Close();

  // The most bytes ever held for the reader and queued for the server.
  struct Held {
    size_t received = 0;
    size_t queued = 0;
  };
  Held Peak() const { return peak_; }
  // What overflowed, once the line has ended with EPROTO; else empty.
  const std::string& Overflow() const { return overflow_; }

 private:
  // One non-blocking receive of at most `limit` bytes through the filter
  // (`got` gets the count). kFailed when the server has closed or reset the
  // connection, or when the buffer or the queue has no room (EPROTO).
  posix::Attempt Receive(size_t limit = SIZE_MAX, size_t* got = nullptr);
  // Ends the line for good with `error`.
  posix::Attempt Fail(int error);
  void NotePeak();

  std::atomic<int> fd_;  // read by Descriptor() from any thread
  ReceiveFilter* const filter_;
  int failure_ = 0;  // the errno that ended the line
  Bytes received_;
  size_t read_position_ = 0;
  Bytes queued_;
  Held peak_;
  std::string overflow_;
};

}  // namespace vardlink::net
