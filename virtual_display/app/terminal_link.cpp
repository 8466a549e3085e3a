// SPDX-License-Identifier: MIT
#include "terminal_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace vdisplay {
namespace {

// Publishes a terminal under a chosen path by means of a symbolic link, and takes the link away
// again. TerminalLink::create asks refusal whether the path may be used, makes the link and hands
// it to the object whose destructor removes it. Both checks read the link through linkTarget,
// which gives nullopt when the path cannot be read as a link.
std::optional<std::string> linkTarget(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

// Empty when the path may be (re)placed; otherwise why not.
std::string refusal(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report a dangling link as ENOENT, as
  // if the path were free.
  if (lstat(path.c_str(), &st) != 0)
    return errno == ENOENT ? "" : path + ": " + std::strerror(errno);
  if (!S_ISLNK(st.st_mode)) return path + " exists and is not a symbolic link; not replaced";
  std::optional<std::string> target = linkTarget(path);
  // rfind from position 0 matches a prefix only: /dev/pts/7 passes, /tmp/dev/pts/7 does not.
  if (!target || target->rfind("/dev/pts/", 0) != 0)
    return path + " is a symbolic link to something else than a terminal; not replaced";
  return "";
}

}  // namespace

TerminalLink::TerminalLink(std::string path, std::string target)
    : path_(std::move(path)), target_(std::move(target)) {}

std::unique_ptr<TerminalLink> TerminalLink::create(const std::string& linkPath,
                                                   const std::string& target, std::string& error) {
  error = refusal(linkPath);
  if (!error.empty()) return nullptr;
  // Made under a temporary name and renamed into place, which replaces an
  // old link in one step.
  std::string temporary = linkPath + ".new." + std::to_string(getpid());
  // symlink fails on an existing name, so a leftover with the same process id has to go first.
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) {
    error = "symlink " + temporary + ": " + std::strerror(errno);
    return nullptr;
  }
  if (rename(temporary.c_str(), linkPath.c_str()) != 0) {
    // The message is built before unlink, which may change errno.
    error = "rename to " + linkPath + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return nullptr;
  }
  return std::unique_ptr<TerminalLink>(new TerminalLink(linkPath, target));
}

TerminalLink::~TerminalLink() {
  // An unreadable link gives nullopt, which equals no string, so nothing is removed then.
  if (linkTarget(path_) == target_) unlink(path_.c_str());
}

}  // namespace vdisplay
