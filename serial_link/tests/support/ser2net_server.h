// SPDX-License-Identifier: MIT
// A real serial-port server (Debian's ser2net) serving a pseudo-terminal on a
// free loopback port, with its own configuration file, for the tests of
// network ports.
#pragma once

#include <cstdint>
#include <string>

namespace vardlink::test {

class Ser2netServer {
 public:
  enum class Mode { kRfc2217, kRaw };

  // The ser2net program, or "" when it is not installed.
  static std::string Program();

  // Starts serving `device`; fails the test (throws) when it does not come up.
  Ser2netServer(const std::string& device, Mode mode);
  // Stops the server and removes its files.
  ~Ser2netServer();
  Ser2netServer(const Ser2netServer&) = delete;
  Ser2netServer& operator=(const Ser2netServer&) = delete;

  uint16_t Port() const { return port_; }
  // rfc2217://127.0.0.1:PORT or socket://127.0.0.1:PORT.
  std::string Url() const;
  // Stops the server (SIGTERM) and waits for it: its connections close.
  void Stop();

 private:
  Mode mode_;
  uint16_t port_ = 0;
  int pid_ = -1;
  std::string directory_;
};

// A loopback port that nothing listens on (for a refused connection).
uint16_t UnusedLoopbackPort();

}  // namespace vardlink::test
