// SPDX-License-Identifier: MIT
// A pseudo-terminal pair standing in for a serial line. The library opens the
// terminal end as COM<n> through VARDLINK_COM<n>; the test drives the master
// end as the device on the other side of the cable.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vardlink::test {

class PtyPeer {
 public:
  // Opens the pair and sets VARDLINK_COM<com_number> to the terminal path.
  explicit PtyPeer(int com_number = 1);
  // Closes both ends and unsets the variable.
  ~PtyPeer();
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& TerminalPath() const { return terminal_path_; }
  int MasterFd() const { return master_fd_; }
  int ComNumber() const { return com_number_; }

  // Sends bytes to the library's side; fails the test when they do not go
  // out within a second.
  void Write(const std::vector<uint8_t>& bytes);
  // What arrives within `wait`, up to `max` bytes.
  std::vector<uint8_t> Read(size_t max, std::chrono::milliseconds wait);
  // Reads until `n` bytes have arrived or `limit` has passed.
  std::vector<uint8_t> ReadExactly(size_t n, std::chrono::milliseconds limit);
  // Everything that arrives until the line has been quiet for `quiet`.
  std::vector<uint8_t> ReadUntilQuiet(std::chrono::milliseconds quiet);
  // The terminal end's settings as the library left them.
  termios TerminalSettings() const;
  // The terminal end's speed, including speeds set through termios2.
  uint32_t TerminalSpeed() const;
  // Whether another open of the terminal end can take an exclusive flock
  // within `limit`: the library holds one while it has the port open. (The
  // master end cannot tell, as this peer keeps the terminal end open.)
  bool WaitTerminalFree(std::chrono::milliseconds limit) const;

  // Closes the master end: the line vanishes as an unplugged adapter does.
  void Hangup();

 private:
  std::vector<uint8_t> ReadUntil(size_t max, std::chrono::milliseconds wait);

  int com_number_;
  int master_fd_ = -1;
  // Held open (never locked) so that the master end sees no hang-up while
  // the library has the terminal closed.
  int terminal_fd_ = -1;
  std::string terminal_path_;
  std::string variable_;
};

// Whether another open file description could lock the device now.
bool FreeToLock(const std::string& path);

}  // namespace vardlink::test
