// SPDX-License-Identifier: MIT
#include "pty_pair.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pty_pair {
namespace {

std::string Failure(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

std::string TerminalName(int master_fd) {
  char name[128];
  if (ptsname_r(master_fd, name, sizeof name) != 0) return {};
  return name;
}

std::optional<PtyPair> OpenPtyPair(bool nonblocking_master, int terminal_flags,
                                   std::string& error) {
  PtyPair pair;
  pair.master_fd =
      posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | (nonblocking_master ? O_NONBLOCK : 0));
  if (pair.master_fd < 0) {
    error = Failure("posix_openpt");
    return std::nullopt;
  }
  if (grantpt(pair.master_fd) != 0 || unlockpt(pair.master_fd) != 0) {
    error = Failure("grantpt/unlockpt");
    ClosePtyPair(pair);
    return std::nullopt;
  }
  pair.terminal_path = TerminalName(pair.master_fd);
  if (pair.terminal_path.empty()) {
    error = Failure("ptsname_r");
    ClosePtyPair(pair);
    return std::nullopt;
  }
  pair.terminal_fd =
      open(pair.terminal_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | terminal_flags);
  if (pair.terminal_fd < 0) {
    error = Failure("open " + pair.terminal_path);
    ClosePtyPair(pair);
    return std::nullopt;
  }
  return pair;
}

void ClosePtyPair(PtyPair& pair) {
  if (pair.terminal_fd >= 0) close(pair.terminal_fd);
  if (pair.master_fd >= 0) close(pair.master_fd);
  pair.terminal_fd = -1;
  pair.master_fd = -1;
}

bool SetRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace pty_pair
