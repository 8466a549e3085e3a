// SPDX-License-Identifier: MIT
#include "device_access.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "device_holder.h"
#include "net_url.h"
#include "printable_text.h"

namespace vardlink::port_map {

// A path that stat() cannot follow, whatever the error, gives the default Access, with both
// permissions false and no group; GroupAdvice then stays silent.
Access CheckAccess(const std::string& path) {
  Access access;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return access;
  access.exists = true;
  // The leading :: is needed because the local variable `access` hides the system call of that
  // name.
  access.may_open = ::access(path.c_str(), R_OK | W_OK) == 0;
  // Both bits must be set: mode 0660 passes, 0640 does not.
  access.group_may_open = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  // getgrgid_r also returns 0 when the group has no entry, leaving `found` null, so both are
  // tested. The name points into `buffer` and is copied before that goes away.
  if (getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    access.group = found->gr_name;
  } else {
    access.group = std::to_string(st.st_gid);
  }
  return access;
}

std::string GroupAdvice(const Access& access) {
  // Advice is given only where membership would change the outcome: the process is refused now,
  // but the node's mode admits its group. Joining root is never suggested.
  if (!access.exists || access.may_open || !access.group_may_open || access.group.empty() ||
      access.group == "root") {
    return "";
  }
  return "The device belongs to group " + access.group + ": join it with \"sudo usermod -aG " +
         access.group + " $USER\", then log in again.";
}

namespace {

// Errors of an open that mean the device (or server) is not where COMn points.
bool NotThere(int error) {
  return error == ENOENT || error == ENODEV || error == ENXIO || error == EIO ||
         error == ECONNREFUSED;
}

std::string BusyAdvice(const std::string& device) {
  // The lookup can come back empty, and then the sentence names no process.
  const std::optional<Holder> holder = FindHolder(device);
  const std::string who = holder ? holder->program + " (pid " + std::to_string(holder->pid) + ")"
                                 : std::string("Another program");
  return who + " has it open: close that program, or pick another port.";
}

// "COM3 is /dev/ttyUSB0 as the user map /home/ana/.config/vardlink/ports
// says. Run ..."
std::string MappingAdvice(const Resolution& port) {
  const std::string com = "COM" + std::to_string(port.port);
  std::string text = com + " is " + text::Printable(port.device);
  switch (port.origin) {
    case Origin::kVariable:
      text += " as the variable " + port.source + " says";
      break;
    case Origin::kUserMap:
    case Origin::kSystemMap:
      text += " as the " + std::string(OriginName(port.origin)) + " " + port.source + " says";
      break;
    case Origin::kDefault:
      text += " by default, as no variable or port map names it";
      break;
  }
  text += ". Run \"vardlink-ports\" to see the serial devices present, and ";
  // A variable outranks both maps in PortMap::Resolve, so a new map entry would have no effect
  // while it is set; the advice is to change the variable itself.
  if (port.origin == Origin::kVariable) return text + "set " + port.source + " to one.";
  return text + "\"vardlink-ports set " + com + " DEVICE\" to map one.";
}

}  // namespace

std::string OpenErrorText(const Resolution& port, const std::string& what, int error,
                          const std::string& system_text) {
  std::string text = text::Printable(what) + ": " + system_text;
  // `what` is the plain device unless the open said more about it.
  const bool device = !net::IsNetworkName(port.device) && what == port.device;
  std::string advice;
  // Group and holder advice inspect a local node, so they need `device`; mapping advice also
  // serves network names, but needs a port number other than 0.
  if (error == EACCES && device) {
    advice = GroupAdvice(CheckAccess(port.device));
  } else if (error == EBUSY && device) {
    advice = BusyAdvice(port.device);
  } else if (NotThere(error) && port.port != 0) {
    advice = MappingAdvice(port);
  }
  if (!advice.empty()) text += "\n" + advice;
  return text;
}

}  // namespace vardlink::port_map
