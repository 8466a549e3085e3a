// SPDX-License-Identifier: MIT
#include "terminal_link.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

namespace terminal_link {
namespace {

namespace fs = std::filesystem;

std::string failure(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

std::optional<std::string> linkTarget(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

// Whether a link's text, resolved from the link's directory, names a
// terminal in /dev/pts/ (which may be gone by now).
bool resolvesToTerminal(const std::string& linkPath, const std::string& target) {
  fs::path resolved = fs::path(target);
  if (resolved.is_relative()) resolved = fs::absolute(linkPath).parent_path() / resolved;
  std::error_code ec;
  resolved = fs::weakly_canonical(resolved, ec);
  if (ec || resolved.parent_path() != "/dev/pts") return false;
  std::string name = resolved.filename();
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// Takes the lock file beside the link; -1 and why not when it is held.
int takeLock(const std::string& linkPath, std::string& error) {
  const std::string lockPath = TerminalLink::LockPathFor(linkPath);
  for (int attempt = 0; attempt < 5; ++attempt) {
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      error = failure("open " + lockPath);
      return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      char pid[32] = {};
      [[maybe_unused]] ssize_t n = pread(fd, pid, sizeof pid - 1, 0);
      close(fd);
      error = linkPath + " is the link of a program that is still running (pid " +
              std::string(pid, strcspn(pid, "\n")) + "); not replaced";
      return -1;
    }
    // A program that ended meanwhile may have removed the file we locked.
    struct stat held {
    }, named{};
    if (fstat(fd, &held) == 0 && stat(lockPath.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      std::string pid = std::to_string(getpid()) + "\n";
      if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        error = failure("write " + lockPath);
        close(fd);
        return -1;
      }
      return fd;
    }
    close(fd);
  }
  error = lockPath + " keeps changing; not replaced";
  return -1;
}

// Puts the link at a free path; refuses to replace what appeared there.
bool placeNew(const std::string& linkPath, const std::string& target, std::string& error) {
  if (symlink(target.c_str(), linkPath.c_str()) == 0) return true;
  error = errno == EEXIST ? linkPath + " appeared while the link was being made; not replaced"
                          : failure("symlink " + linkPath);
  return false;
}

// Swaps the link in for the old one judged as `old`; anything else found
// at the path is swapped back and kept.
bool replaceOld(const std::string& linkPath, const std::string& target, const struct stat& old,
                const std::string& oldTarget, std::string& error) {
  const std::string temporary = linkPath + ".new." + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) {
    error = failure("symlink " + temporary);
    return false;
  }
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, linkPath.c_str(), RENAME_EXCHANGE) != 0) {
    error = failure("replace " + linkPath);
    unlink(temporary.c_str());
    return false;
  }
  struct stat swapped {};
  // The same inode number alone could be a new file in a freed inode.
  if (lstat(temporary.c_str(), &swapped) == 0 && S_ISLNK(swapped.st_mode) &&
      swapped.st_ino == old.st_ino && swapped.st_dev == old.st_dev &&
      linkTarget(temporary) == oldTarget) {
    unlink(temporary.c_str());
    return true;
  }
  renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, linkPath.c_str(), RENAME_EXCHANGE);
  unlink(temporary.c_str());
  error = linkPath + " changed while the link was being made; not replaced";
  return false;
}

}  // namespace

TerminalLink::TerminalLink(std::string path, std::string target, int lockFd)
    : path_(std::move(path)), target_(std::move(target)), lockFd_(lockFd) {}

std::unique_ptr<TerminalLink> TerminalLink::Create(const std::string& linkPath,
                                                   const std::string& target, std::string& error,
                                                   const std::function<void()>& beforeReplace) {
  struct stat st {};
  bool exists = lstat(linkPath.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    error = failure(linkPath);
    return nullptr;
  }
  if (exists && !S_ISLNK(st.st_mode)) {
    error = linkPath + " exists and is not a symbolic link; not replaced";
    return nullptr;
  }
  std::string oldTarget;
  if (exists) {
    std::optional<std::string> old = linkTarget(linkPath);
    if (old) oldTarget = *old;
    if (!old || !resolvesToTerminal(linkPath, *old)) {
      error = linkPath + " is a symbolic link to something else than a terminal; not replaced";
      return nullptr;
    }
  }
  int lockFd = takeLock(linkPath, error);
  if (lockFd < 0) return nullptr;
  if (beforeReplace) beforeReplace();
  bool placed = exists ? replaceOld(linkPath, target, st, oldTarget, error)
                       : placeNew(linkPath, target, error);
  if (!placed) {
    unlink(LockPathFor(linkPath).c_str());
    close(lockFd);
    return nullptr;
  }
  return std::unique_ptr<TerminalLink>(new TerminalLink(linkPath, target, lockFd));
}

TerminalLink::~TerminalLink() {
  if (linkTarget(path_) == target_) unlink(path_.c_str());
  unlink(LockPathFor(path_).c_str());
  close(lockFd_);
}

}  // namespace terminal_link
