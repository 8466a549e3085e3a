// SPDX-License-Identifier: MIT
// A TCP connection to a serial-port server as the POSIX backend's transport.
// Bytes from the socket land in the transport's own buffer, from which
// TryReadOne hands them out one at a time; bytes it must send besides the
// data (Telnet replies, requests) wait in a queue that goes out first.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "net_url.h"
#include "posix_transport.h"

namespace vardlink::posix {

using NetClock = std::chrono::steady_clock;

// The bound on one connect, over every address the host name has.
inline constexpr std::chrono::milliseconds kConnectTimeout{5000};
// The bound on each wait for a server's answer (Telnet, COM-PORT settings).
inline constexpr std::chrono::milliseconds kAnswerTimeout{1000};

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

 protected:
  // Turns `count` bytes from the socket into data bytes in `received_`; a
  // protocol also queues its replies in `queued_`. Returns the count used:
  // less than `count` stops the reading so the caller can look.
  virtual size_t Absorb(const uint8_t* in, size_t count);

  // One non-blocking receive into the buffer. kFailed (errno set) when the
  // server has closed or reset the connection.
  Progress Receive();
  // Sends what is queued; kWouldBlock while some is left.
  Progress SendQueued();
  // Before a write: kDone once the queue is out on a standing connection.
  Progress ReadyToWrite();
  // Sends the queue and then receives until `done()` or `deadline`. False
  // with errno set on a lost connection or ETIMEDOUT.
  bool AwaitUntil(const std::function<bool()>& done, NetClock::time_point deadline);
  // Discards every data byte received so far.
  void DiscardReceived();
  // Receives and discards until the socket is empty; false when it is gone.
  bool DrainSocket();

  std::mutex mutex_;
  std::atomic<int> fd_;  // read unlocked by Descriptor()
  bool failed_ = false;
  std::vector<uint8_t> received_;
  size_t read_position_ = 0;
  std::vector<uint8_t> queued_;
  LineSettings settings_;
};

// rfc2217:// (net_rfc2217.cpp): negotiates with the server on the open
// connection `fd`; null with errno set when it does not agree in time.
std::unique_ptr<Transport> StartRfc2217(int fd);

}  // namespace vardlink::posix
