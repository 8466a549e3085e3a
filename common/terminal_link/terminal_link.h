// SPDX-License-Identifier: MIT
// A symbolic link that points another program at a stand-in's terminal:
// shared by the virtual display and the virtual cash register.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace terminal_link {

class TerminalLink {
 public:
  // Creates link_path -> target and holds the lock file "link_path.lock" while
  // it exists. An existing path is replaced only when it is a symbolic link
  // that resolves to a terminal in /dev/pts/ (one left by an earlier run) and
  // no running program holds its lock; anything else is refused. The old
  // link is swapped out in one step, and whatever appears at the path in the
  // meantime is kept. before_replace runs between the check and the swap (for
  // tests).
  static std::unique_ptr<TerminalLink> Create(const std::string& link_path,
                                              const std::string& target, std::string& error,
                                              const std::function<void()>& before_replace = {});

  // Removes the link if it still points at the target, and the lock file.
  ~TerminalLink();
  TerminalLink(const TerminalLink&) = delete;
  TerminalLink& operator=(const TerminalLink&) = delete;

  const std::string& Path() const { return path_; }

  // The lock file beside a link.
  static std::string LockPathFor(const std::string& link_path) { return link_path + ".lock"; }

 private:
  TerminalLink(std::string path, std::string target, int lock_fd);

  std::string path_;
  std::string target_;
  int lock_fd_;
};

}  // namespace terminal_link
