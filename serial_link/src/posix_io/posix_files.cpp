// SPDX-License-Identifier: MIT
#include "posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vardlink::posix {

int AboveStandardStreams(int fd) {
  if (fd >= 3) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  // close() may overwrite errno, and the caller needs the reason the copy failed.
  const int error = errno;
  close(fd);
  errno = error;
  return moved;
}

SmallFile ReadSmallFile(const std::string& path, size_t max_bytes) {
  SmallFile result;
  // The type is checked only after opening: O_NONBLOCK keeps a FIFO without a writer from blocking
  // here, and O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      result.missing = true;
    } else {
      result.problem = std::strerror(errno);
    }
    return result;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    result.problem = "not a regular file";
    return result;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.problem = std::strerror(errno);
      break;
    }
    if (n == 0) break;
    result.text.append(buffer, static_cast<size_t>(n));
    // Counts bytes actually read, so a file growing meanwhile is still stopped; exactly
    // `max_bytes` passes.
    if (result.text.size() > max_bytes) {
      result.problem = "larger than " + std::to_string(max_bytes) + " bytes";
      break;
    }
  }
  close(fd);
  // A failure midway leaves earlier chunks in `text`; cleared, so that a problem never comes with
  // partial content.
  if (!result.problem.empty()) result.text.clear();
  return result;
}

}  // namespace vardlink::posix
