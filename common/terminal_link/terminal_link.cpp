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

// Call it straight after the failed call, because a later library call may overwrite errno.
std::string Failure(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// Empty when the path is missing or is no symbolic link. readlink adds no terminating null, so the
// string is built from the returned length.
std::optional<std::string> LinkTarget(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

// Whether a link's text, resolved from the link's directory, names a
// terminal in /dev/pts/ (which may be gone by now).
bool ResolvesToTerminal(const std::string& link_path, const std::string& target) {
  // For example, /tmp/disp with the text ../dev/pts/3 becomes /tmp/../dev/pts/3 and then
  // /dev/pts/3. Its parent is /dev/pts and its name is all digits, so it is accepted;
  // /dev/pts/ptmx fails the digit test.
  fs::path resolved = fs::path(target);
  if (resolved.is_relative()) resolved = fs::absolute(link_path).parent_path() / resolved;
  std::error_code ec;
  // The weak form accepts a path whose last parts do not exist, as with a link whose terminal has
  // closed.
  resolved = fs::weakly_canonical(resolved, ec);
  if (ec || resolved.parent_path() != "/dev/pts") return false;
  std::string name = resolved.filename();
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// Takes the lock file beside the link; -1 and why not when it is held.
int TakeLock(const std::string& link_path, std::string& error) {
  const std::string lock_path = TerminalLink::LockPathFor(link_path);
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Opened without O_TRUNC, because at this point the file may belong to a running holder whose
    // pid is read below for the message.
    int fd = open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      error = Failure("open " + lock_path);
      return -1;
    }
    // LOCK_NB makes a held lock fail at once instead of waiting for the other program to end. The
    // kernel drops the lock when its holder dies, so a leftover lock file alone blocks nobody.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      char pid[32] = {};
      [[maybe_unused]] ssize_t n = pread(fd, pid, sizeof pid - 1, 0);
      close(fd);
      error = link_path + " is the link of a program that is still running (pid " +
              std::string(pid, strcspn(pid, "\n")) + "); not replaced";
      return -1;
    }
    // A program that ended meanwhile may have removed the file we locked.
    struct stat held {
    }, named{};
    // Suppose this process opens the file, and the holder then unlinks it and exits. The flock
    // succeeds on a file without a name, while a third program can create and lock a new one.
    // Comparing inode and device with what the path names now detects this, and the loop tries
    // again.
    if (fstat(fd, &held) == 0 && stat(lock_path.c_str(), &named) == 0 &&
        held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
      std::string pid = std::to_string(getpid()) + "\n";
      // Emptied first, since a shorter pid would leave the tail of a longer one behind.
      if (ftruncate(fd, 0) != 0 || pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        error = Failure("write " + lock_path);
        close(fd);
        return -1;
      }
      // The descriptor stays open on purpose: closing it releases the lock.
      return fd;
    }
    close(fd);
  }
  error = lock_path + " keeps changing; not replaced";
  return -1;
}

// Puts the link at a free path; refuses to replace what appeared there.
bool PlaceNew(const std::string& link_path, const std::string& target, std::string& error) {
  // symlink fails with EEXIST on whatever occupies the path, even a dangling link, so no separate
  // check is needed.
  if (symlink(target.c_str(), link_path.c_str()) == 0) return true;
  error = errno == EEXIST ? link_path + " appeared while the link was being made; not replaced"
                          : Failure("symlink " + link_path);
  return false;
}

// Swaps the link in for the old one judged as `old`; anything else found
// at the path is swapped back and kept.
bool ReplaceOld(const std::string& link_path, const std::string& target, const struct stat& old,
                const std::string& old_target, std::string& error) {
  // Beside the link, because a rename cannot cross file systems; the pid keeps running programs
  // from sharing the name.
  const std::string temporary = link_path + ".new." + std::to_string(getpid());
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) {
    error = Failure("symlink " + temporary);
    return false;
  }
  // The exchange leaves the path occupied throughout and keeps the old entry under the temporary
  // name, where it can still be examined. A plain rename would destroy it unseen.
  if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, link_path.c_str(), RENAME_EXCHANGE) != 0) {
    error = Failure("replace " + link_path);
    unlink(temporary.c_str());
    return false;
  }
  struct stat swapped {};
  // The same inode number alone could be a new file in a freed inode.
  if (lstat(temporary.c_str(), &swapped) == 0 && S_ISLNK(swapped.st_mode) &&
      swapped.st_ino == old.st_ino && swapped.st_dev == old.st_dev &&
      LinkTarget(temporary) == old_target) {
    unlink(temporary.c_str());
    return true;
  }
  renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, link_path.c_str(), RENAME_EXCHANGE);
  unlink(temporary.c_str());
  error = link_path + " changed while the link was being made; not replaced";
  return false;
}

}  // namespace

TerminalLink::TerminalLink(std::string path, std::string target, int lock_fd)
    : path_(std::move(path)), target_(std::move(target)), lock_fd_(lock_fd) {}

std::unique_ptr<TerminalLink> TerminalLink::Create(const std::string& link_path,
                                                   const std::string& target, std::string& error,
                                                   const std::function<void()>& before_replace) {
  struct stat st {};
  // lstat looks at the link itself. stat would follow it and report a link to a closed terminal as
  // missing.
  bool exists = lstat(link_path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    error = Failure(link_path);
    return nullptr;
  }
  if (exists && !S_ISLNK(st.st_mode)) {
    error = link_path + " exists and is not a symbolic link; not replaced";
    return nullptr;
  }
  std::string old_target;
  if (exists) {
    std::optional<std::string> old = LinkTarget(link_path);
    if (old) old_target = *old;
    if (!old || !ResolvesToTerminal(link_path, *old)) {
      error = link_path + " is a symbolic link to something else than a terminal; not replaced";
      return nullptr;
    }
  }
  // Taken after the checks, so that a refused path gets no lock file beside it.
  int lock_fd = TakeLock(link_path, error);
  if (lock_fd < 0) return nullptr;
  if (before_replace) before_replace();
  // Uses the state recorded before the lock was taken; both functions notice if the path has
  // changed since then.
  bool placed = exists ? ReplaceOld(link_path, target, st, old_target, error)
                       : PlaceNew(link_path, target, error);
  if (!placed) {
    // Unlinked while the lock is still held, so the name removed is that of our own lock file. A
    // program that had already opened it finds the mismatch in TakeLock and retries.
    unlink(LockPathFor(link_path).c_str());
    close(lock_fd);
    return nullptr;
  }
  // The constructor is private, which rules out std::make_unique. From here the object owns the
  // locked descriptor.
  return std::unique_ptr<TerminalLink>(new TerminalLink(link_path, target, lock_fd));
}

TerminalLink::~TerminalLink() {
  // A link that is gone gives an empty optional, which equals no string, and one repointed by
  // somebody else differs from target_; both are left alone.
  if (LinkTarget(path_) == target_) unlink(path_.c_str());
  unlink(LockPathFor(path_).c_str());
  close(lock_fd_);
}

}  // namespace terminal_link
