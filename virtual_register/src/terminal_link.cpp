// SPDX-License-Identifier: MIT
#include "terminal_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

namespace vregister {
namespace {

namespace fs = std::filesystem;

// Keeps a symbolic link to the terminal for as long as the object lives. Create looks at what
// occupies the path, gives way to anything but an old terminal link, and puts the new link in
// place by a rename. The destructor reads the link again and removes it only if it still holds
// this object's target.
std::optional<std::string> LinkText(const std::string& path) {
  char buffer[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
  if (n < 0) return std::nullopt;
  return std::string(buffer, static_cast<size_t>(n));
}

// Whether the link's text, resolved from the link's folder, names a
// terminal /dev/pts/N (which may be gone by now).
bool ResolvesToTerminal(const std::string& link_path, const std::string& text) {
  fs::path resolved(text);
  // A relative text counts from the link's own folder: "../dev/pts/3" in /tmp/tty leads to
  // /dev/pts/3.
  if (resolved.is_relative()) resolved = fs::absolute(link_path).parent_path() / resolved;
  std::error_code ec;
  // The weak form accepts a path whose last parts do not exist, so a link left behind by a closed
  // terminal is still recognised.
  resolved = fs::weakly_canonical(resolved, ec);
  if (ec || resolved.parent_path() != "/dev/pts") return false;
  const std::string name = resolved.filename();
  // Digits only, so /dev/pts/ptmx does not pass as a terminal.
  return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

TerminalLink::TerminalLink(std::string path, std::string target)
    : path_(std::move(path)), target_(std::move(target)) {}

std::unique_ptr<TerminalLink> TerminalLink::Create(const std::string& link_path,
                                                   const std::string& target, std::string& error) {
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and report a dangling link as absent.
  if (lstat(link_path.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      error = link_path + " exists and is not a symbolic link; not replaced";
      return nullptr;
    }
    const std::optional<std::string> old = LinkText(link_path);
    if (!old || !ResolvesToTerminal(link_path, *old)) {
      error = link_path + " is a symbolic link to something else than a terminal; not replaced";
      return nullptr;
    }
  } else if (errno != ENOENT) {
    error = link_path + ": " + std::strerror(errno);
    return nullptr;
  }
  // Made under a temporary name and renamed over the old link in one step.
  const std::string temporary = link_path + ".new." + std::to_string(getpid());
  // Clears a leftover of the same name, which would make symlink fail. A missing file is no error
  // here.
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) {
    error = temporary + ": " + std::strerror(errno);
    return nullptr;
  }
  if (rename(temporary.c_str(), link_path.c_str()) != 0) {
    error = link_path + ": " + std::strerror(errno);
    unlink(temporary.c_str());
    return nullptr;
  }
  return std::unique_ptr<TerminalLink>(new TerminalLink(link_path, target));
}

TerminalLink::~TerminalLink() {
  // A later run may have put its own link at this path, and that one must stay. An unreadable link
  // gives no text and so never equals the target.
  if (LinkText(path_) == target_) unlink(path_.c_str());
}

}  // namespace vregister
