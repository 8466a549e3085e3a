// SPDX-License-Identifier: MIT
// A symbolic link that points the host at the register's terminal.
#pragma once

#include <memory>
#include <string>

namespace vregister {

class TerminalLink {
 public:
  // Makes link_path -> target. An existing path is replaced only when it is
  // a symbolic link that resolves into /dev/pts/ (left by an earlier run),
  // and then in one step, so the path never goes missing; anything else is
  // refused with the reason in `error`.
  static std::unique_ptr<TerminalLink> Create(const std::string& link_path,
                                              const std::string& target, std::string& error);
  // Removes the link if it still points at the target.
  ~TerminalLink();
  TerminalLink(const TerminalLink&) = delete;
  TerminalLink& operator=(const TerminalLink&) = delete;

 private:
  TerminalLink(std::string path, std::string target);

  std::string path_;
  std::string target_;
};

}  // namespace vregister
