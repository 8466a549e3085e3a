// SPDX-License-Identifier: MIT
#include "device_access.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "printable_text.h"

namespace vardlink::port_map {

// Turns a failed open into text the user can act on: OpenErrorText asks for advice only on EACCES,
// and GroupAdvice judges the facts CheckAccess gathers about the node.
Access CheckAccess(const std::string& path) {
  Access access;
  struct stat st {};
  // A path that cannot be examined keeps the defaults, so exists stays false and no advice
  // follows.
  if (stat(path.c_str(), &st) != 0) return access;
  access.exists = true;
  access.may_open = ::access(path.c_str(), R_OK | W_OK) == 0;
  // Both bits are required: mode 0640 lets the group only read, so joining it would not help.
  access.group_may_open = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    access.group = found->gr_name;
  } else {
    // A failed lookup or a group without an entry is shown by its number.
    access.group = std::to_string(st.st_gid);
  }
  return access;
}

std::string GroupAdvice(const Access& access) {
  if (!access.exists || access.may_open || !access.group_may_open || access.group.empty() ||
      access.group == "root") {
    return "";
  }
  return "The device belongs to group " + access.group + ": join it with \"sudo usermod -aG " +
         access.group + " $USER\", then log in again.";
}

std::string OpenErrorText(const std::string& device, int error, const std::string& system_text) {
  std::string text = text::Printable(device) + ": " + system_text;
  if (error == EACCES) {
    const std::string advice = GroupAdvice(CheckAccess(device));
    if (!advice.empty()) text += "\n" + advice;
  }
  return text;
}

}  // namespace vardlink::port_map
