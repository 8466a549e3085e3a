// SPDX-License-Identifier: MIT
// A TCP connection to a serial-port server as the POSIX backend's transport.
// Bytes from the socket land in the transport's own buffer, from which
// TryReadOne hands them out one at a time; bytes it must send besides the
// data (Telnet replies, requests) wait in a queue that goes out first. Both
// are capped: a server that sends more than the reader or a wait for its
// answer takes, or does not read its replies, ends the line with EPROTO.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "net_url.h"
#include "transport.h"

namespace vardlink::net {

using posix::Progress;
using posix::Transport;

using NetClock = std::chrono::steady_clock;

// The bound on one connect, over every address the host name has.
inline constexpr std::chrono::milliseconds kConnectTimeout{5000};
// The bound on each wait for a server's answer (Telnet, COM-PORT settings).
inline constexpr std::chrono::milliseconds kAnswerTimeout{1000};
// The most data bytes held for the reader: what arrives while a wait for the
// server's answer goes on stays here until it is read.
inline constexpr size_t kReceiveCap = 64 * 1024;
// The most bytes queued for the server (replies, requests) beyond what the
// socket itself takes.
inline constexpr size_t kQueueCap = 64 * 1024;

// A connected, non-blocking TCP socket at descriptor 3 or above, or -1 with
// errno set (ETIMEDOUT after `timeout`).
int ConnectTcp(const NetUrl& url, std::chrono::milliseconds timeout, std::string& lookup_problem);

// socket://: the bytes as they are; the line settings are the server's.
class SocketTransport : public Transport {
 public:
  explicit SocketTransport(int fd);
  ~SocketTransport() override;
  SocketTransport(const SocketTransport&) = delete;
  SocketTransport& operator=(const SocketTransport&) = delete;

  int Descriptor() const override { return fd_; }
  bool GetLineSettings(LineSettings& s) override;
  // Accepts any settings and keeps the server's.
  bool SetLineSettings(const LineSettings& s) override;
  Progress TryReadOne(uint8_t& byte) override;
  Progress TryWrite(const uint8_t* data, uint32_t count, uint32_t& written) override;
  bool PurgeReceive() override;
  void WaitSent() override;
  void Close() override;

  // The most bytes ever held for the reader and queued for the server.
  struct Held {
    size_t received = 0;
    size_t queued = 0;
  };
  Held Peak() const { return peak_; }
  // What overflowed, once the line has ended with EPROTO; else empty.
  const std::string& Overflow() const { return overflow_; }

 protected:
  // Turns `count` bytes from the socket into data bytes in `received_`; a
  // protocol also queues its replies in `queued_`. Returns the count used:
  // less than `count` stops the reading so the caller can look.
  virtual size_t Absorb(const uint8_t* in, size_t count);
  // The most reply bytes that Absorb queues for each byte it takes.
  virtual size_t RepliesPerByte() const { return 0; }

  // One non-blocking receive of at most `limit` bytes into the buffer (`got`
  // gets the count). kFailed (errno set) when the server has closed or reset
  // the connection, or when the buffer or the queue has no room (EPROTO).
  Progress Receive(size_t limit = SIZE_MAX, size_t* got = nullptr);
  // Queues `bytes` for the server; fails the line (EPROTO) past kQueueCap.
  bool Enqueue(const std::vector<uint8_t>& bytes);
  // Ends the line for good with `error`; kFailed with errno set.
  Progress Fail(int error);
  // Sends what is queued; kWouldBlock while some is left.
  Progress SendQueued();
  // Before a write: kDone once the queue is out on a standing connection.
  Progress ReadyToWrite();
  // Sends the queue and then receives until `done()` or `deadline`, which is
  // looked at on every turn. False with errno set on a lost connection, a
  // full buffer (EPROTO) or ETIMEDOUT.
  bool AwaitUntil(const std::function<bool()>& done, NetClock::time_point deadline);
  // Discards every data byte received so far.
  void DiscardReceived();
  // Receives and discards what the socket holds now (not what arrives
  // meanwhile); false when it is gone.
  bool DrainSocket();

  std::mutex mutex_;
  std::atomic<int> fd_;  // read unlocked by Descriptor()
  int failure_ = 0;      // the errno that ended the line
  std::vector<uint8_t> received_;
  size_t read_position_ = 0;
  std::vector<uint8_t> queued_;
  LineSettings settings_;

 private:
  void NotePeak();

  Held peak_;
  std::string overflow_;
};

// rfc2217:// (net_rfc2217.cpp): negotiates with the server on the open
// connection `fd`; null with errno set when it does not agree in time, and
// for EPROTO `overflow` says what overflowed.
std::unique_ptr<Transport> StartRfc2217(int fd, std::string& overflow);

}  // namespace vardlink::net
