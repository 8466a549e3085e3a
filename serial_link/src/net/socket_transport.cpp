// SPDX-License-Identifier: MIT
#include "socket_transport.h"

namespace vardlink::net {

using posix::Attempt;
using posix::Progress;

// Passes reads, writes and purges straight to the socket line with no protocol between. Settings
// are only stored and handed back, so setting them succeeds without contacting the server.
int SocketTransport::GetLineSettings(LineSettings& s) {
  s = settings_;
  return 0;
}

int SocketTransport::SetLineSettings(const LineSettings& s) {
  settings_ = s;
  return 0;
}

Attempt SocketTransport::TryReadOne(uint8_t& byte) {
  return line_.TakeByte(byte);
}

Attempt SocketTransport::TryWrite(const uint8_t* data, uint32_t count, uint32_t& written) {
  written = 0;
  if (const Attempt ready = line_.ReadyToWrite(); ready.progress != Progress::kDone) return ready;
  size_t sent = 0;
  const Attempt attempt = line_.Send(data, count, sent);
  written = static_cast<uint32_t>(sent);
  return attempt;
}

// There is no way to ask the server to purge, so this drops the bytes already held and then those
// waiting in the socket.
int SocketTransport::PurgeReceive() {
  line_.DiscardReceived();
  return line_.DrainSocket();
}

void SocketTransport::WaitSent() {
  line_.WaitSent();
}

void SocketTransport::Close() {
  line_.Close();
}

}  // namespace vardlink::net
