// SPDX-License-Identifier: MIT
#include "posix_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <string>

namespace vardlink::posix {
namespace {

// Fields after the command name up to tty_nr: state, ppid, pgrp, session.
constexpr int kFieldsBeforeTtyNr = 4;
// Enough of a stat line to hold tty_nr: the command name is at most 15 bytes.
constexpr size_t kStatPrefix = 256;

std::string_view SkipSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// The start of a stat line of `pid` under `proc_root`, or "" when it is gone.
std::string ReadStatPrefix(const std::string& proc_root, const char* pid) {
  const std::string path = proc_root + "/" + pid + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(kStatPrefix, '\0');
  const ssize_t n = read(fd, text.data(), text.size());
  close(fd);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

}  // namespace

std::optional<unsigned long> TtyNrField(std::string_view stat_line) {
  const size_t name_end = stat_line.rfind(')');
  if (name_end == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat_line.substr(name_end + 1);
  for (int i = 0; i < kFieldsBeforeTtyNr; ++i) {
    rest = SkipSpaces(rest);
    const size_t end = rest.find(' ');
    if (end == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(end);
  }
  rest = SkipSpaces(rest);
  long value = 0;  // printed as a signed int
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || end == rest.data()) return std::nullopt;
  return static_cast<unsigned long>(static_cast<unsigned int>(value));
}

unsigned long TtyNrEncoding(dev_t device) {
  const unsigned long major_number = major(device);
  const unsigned long minor_number = minor(device);
  return (minor_number & 0xFFu) | (major_number << 8) | ((minor_number & ~0xFFul) << 12);
}

bool IsControllingTerminal(dev_t device, const char* proc_root) {
  const unsigned long wanted = TtyNrEncoding(device);
  if (wanted == 0) return false;  // tty_nr 0 means no controlling terminal
  DIR* processes = opendir(proc_root);
  if (!processes) return false;
  bool found = false;
  while (!found) {
    const dirent* entry = readdir(processes);
    if (!entry) break;
    if (!std::isdigit(static_cast<unsigned char>(entry->d_name[0]))) continue;
    found = TtyNrField(ReadStatPrefix(proc_root, entry->d_name)) == wanted;
  }
  closedir(processes);
  return found;
}

}  // namespace vardlink::posix
