// SPDX-License-Identifier: MIT
// A symbolic link that points another program at the display's terminal.
#pragma once

#include <memory>
#include <string>

namespace vdisplay {

class TerminalLink {
 public:
  // Creates linkPath -> target. An existing path is replaced only when it is
  // a symbolic link into /dev/pts/ (one left by an earlier run); anything
  // else is refused.
  static std::unique_ptr<TerminalLink> create(const std::string& linkPath,
                                              const std::string& target, std::string& error);

  // Removes the link if it still points at the target.
  ~TerminalLink();
  TerminalLink(const TerminalLink&) = delete;
  TerminalLink& operator=(const TerminalLink&) = delete;

  const std::string& path() const { return path_; }

 private:
  TerminalLink(std::string path, std::string target);

  std::string path_;
  std::string target_;
};

}  // namespace vdisplay
