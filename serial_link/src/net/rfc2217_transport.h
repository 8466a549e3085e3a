// SPDX-License-Identifier: MIT
// rfc2217://HOST:PORT: Telnet COM Port Control over the socket line. Each
// set-up sends its settings together and waits (kAnswerTimeout) for the
// server to answer every one with the value asked; a missing or different
// answer is a refused set-up. An RTS request is sent and not awaited.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "rfc2217.h"
#include "socket_line.h"
#include "transport.h"

namespace vardlink::net {

// The bound on each wait for a server's answer (Telnet, COM-PORT settings).
inline constexpr std::chrono::milliseconds kAnswerTimeout{1000};

class Rfc2217Transport final : public posix::Transport {
 public:
  // Takes the connected socket `fd`; Start then negotiates on it.
  explicit Rfc2217Transport(int fd) : line_(fd, &telnet_) {}

  // Greets the server and waits for it to agree: 0, or the errno
  // (EPROTONOSUPPORT when it is no COM-PORT server).
  int Start();

  int Descriptor() const override { return line_.Descriptor(); }
  int GetLineSettings(LineSettings& s) override;
  int SetLineSettings(const LineSettings& s) override;
  posix::Attempt TryReadOne(uint8_t& byte) override;
  posix::Attempt TryWrite(const uint8_t* data, uint32_t count, uint32_t& written) override;
  int PurgeReceive() override;
  void WaitSent() override;
  void Close() override;

  const SocketLine& Line() const { return line_; }

 private:
  // The Telnet decoder between the socket and the data; during a purge it
  // also discards the data that left the server before the purge did.
  struct Telnet final : ReceiveFilter {
    size_t Absorb(const uint8_t* in, size_t count, Bytes& data, Bytes& replies) override;
    size_t RepliesPerByte() const override { return rfc2217::kRepliesPerByte; }

    rfc2217::Decoder decoder;
    bool purging = false;
  };

  // How many of `data`'s bytes `sent` encoded bytes carry. When the send
  // split a doubled 0xFF, that byte counts and its second half is queued.
  uint32_t SourceCount(const uint8_t* data, size_t sent);

  Telnet telnet_;  // before line_, which holds it
  SocketLine line_;
  LineSettings settings_ = kInitialSettings;
  Bytes encoded_;
};

}  // namespace vardlink::net
