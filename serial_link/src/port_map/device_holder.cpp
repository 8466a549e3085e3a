// SPDX-License-Identifier: MIT
#include "device_holder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace vardlink::port_map {
namespace {

// /proc/locks of a busy machine is long; nothing beyond this is read.
constexpr size_t kMaxLocksBytes = 1 << 20;
// The most descriptor links read over all processes, to keep a scan of a
// machine with very many open files short.
constexpr size_t kMaxFdLinks = 1 << 17;

std::string ReadText(const std::string& path, size_t limit) {
  std::string text;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return text;
  char buffer[4096];
  while (text.size() < limit) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return text;
}

// A decimal process number, or 0.
int PidOf(std::string_view text) {
  long pid = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
    if (pid > INT_MAX) return 0;
  }
  return static_cast<int>(pid);
}

// The process `pid` with its name, if it still runs.
std::optional<Holder> Running(const HolderSources& sources, int pid) {
  if (pid <= 0) return std::nullopt;
  std::string name = ReadText(sources.proc + "/" + std::to_string(pid) + "/comm", 256);
  while (!name.empty() && name.back() == '\n') name.pop_back();
  if (name.empty()) return std::nullopt;
  return Holder{pid, name};
}

// The holder of an flock on the node `st`. A line of PROC/locks reads
// "7: FLOCK  ADVISORY  WRITE 4242 00:05:1107 0 EOF" (a waiter's has "->"
// after the number).
std::optional<Holder> FromLocks(const HolderSources& sources, const struct stat& st) {
  std::istringstream lines(ReadText(sources.proc + "/locks", kMaxLocksBytes));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string number, type, mode, access, node;
    int pid = 0;
    if (!(in >> number >> type >> mode >> access >> pid >> node) || type != "FLOCK") continue;
    unsigned node_major = 0, node_minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(node.c_str(), "%x:%x:%llu", &node_major, &node_minor, &inode) != 3) continue;
    if (node_major != major(st.st_dev) || node_minor != minor(st.st_dev) || inode != st.st_ino)
      continue;
    if (auto holder = Running(sources, pid)) return holder;
  }
  return std::nullopt;
}

// The process of a UUCP lock file: LCK..ttyUSB0 holding its pid in decimal.
std::optional<Holder> FromLockFile(const HolderSources& sources, const std::string& device) {
  const std::string name = device.substr(device.rfind('/') + 1);
  const std::string text = ReadText(sources.lock_dir + "/LCK.." + name, 64);
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const size_t end = text.find_first_not_of("0123456789", first);
  return Running(sources, PidOf(std::string_view(text).substr(first, end - first)));
}

// A process with a descriptor on `device`, another one than this first.
std::optional<Holder> FromOpenFiles(const HolderSources& sources, const std::string& device) {
  DIR* processes = opendir(sources.proc.c_str());
  if (!processes) return std::nullopt;
  const int self = getpid();
  bool self_has_it = false;
  std::optional<Holder> found;
  size_t links = 0;
  while (!found && links < kMaxFdLinks) {
    const dirent* process = readdir(processes);
    if (!process) break;
    const int pid = PidOf(process->d_name);
    if (pid <= 0 || (pid == self && self_has_it)) continue;
    const std::string fd_dir = sources.proc + "/" + process->d_name + "/fd";
    DIR* fds = opendir(fd_dir.c_str());
    if (!fds) continue;  // another user's process
    while (const dirent* fd = readdir(fds)) {
      if (fd->d_name[0] == '.') continue;
      if (++links > kMaxFdLinks) break;
      char target[PATH_MAX];
      const ssize_t n = readlink((fd_dir + "/" + fd->d_name).c_str(), target, sizeof target);
      if (n <= 0 || static_cast<size_t>(n) != device.size() ||
          device.compare(0, device.size(), target, static_cast<size_t>(n)) != 0)
        continue;
      if (pid == self) {
        self_has_it = true;
      } else {
        found = Running(sources, pid);
      }
      break;
    }
    closedir(fds);
  }
  closedir(processes);
  if (!found && self_has_it) found = Running(sources, self);
  return found;
}

}  // namespace

std::optional<Holder> FindHolder(const std::string& path, const HolderSources& sources) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  char* resolved = realpath(path.c_str(), nullptr);
  const std::string device = resolved ? resolved : path;
  std::free(resolved);
  if (auto holder = FromLocks(sources, st)) return holder;
  if (auto holder = FromLockFile(sources, device)) return holder;
  return FromOpenFiles(sources, device);
}

}  // namespace vardlink::port_map
