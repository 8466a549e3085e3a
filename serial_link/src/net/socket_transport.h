// SPDX-License-Identifier: MIT
// socket://HOST:PORT: raw TCP to a serial-port server, the bytes as they are.
// The line settings are the server's, out of reach: what was asked stands as
// the port's.
#pragma once

#include <cstdint>

#include "socket_line.h"
#include "transport.h"

namespace vardlink::net {

class SocketTransport final : public posix::Transport {
 public:
  // Takes the connected socket `fd`.
  explicit SocketTransport(int fd) : line_(fd, nullptr) {}

  int Descriptor() const override { return line_.Descriptor(); }
  int GetLineSettings(LineSettings& s) override;
  // Accepts any settings and keeps the server's.
  int SetLineSettings(const LineSettings& s) override;
  posix::Attempt TryReadOne(uint8_t& byte) override;
  posix::Attempt TryWrite(const uint8_t* data, uint32_t count, uint32_t& written) override;
  int PurgeReceive() override;
  void WaitSent() override;
  void Close() override;

  const SocketLine& Line() const { return line_; }

 private:
  SocketLine line_;
  LineSettings settings_ = kInitialSettings;
};

}  // namespace vardlink::net
