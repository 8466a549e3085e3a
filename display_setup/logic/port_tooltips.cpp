// SPDX-License-Identifier: MIT
#include "port_tooltips.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "port_map.h"
#endif

namespace skarnel {

// Words the port box's hints: PortToolTips resolves each port through a map loaded once per call,
// tests its device and passes the result here. A device containing "://" returns before `present`
// is read.
std::string PortToolTip(int port_number, const PortTarget& target) {
  std::string text =
      "COM" + std::to_string(port_number) + ": " + target.device + " (" + target.origin + "), ";
  if (target.device.find("://") != std::string::npos) return text + "network port";
  return text + (target.present ? "present" : "not present");
}

std::vector<std::string> PortToolTips(int count) {
  std::vector<std::string> tips;
#ifndef _WIN32
  const vardlink::port_map::PortMap map = vardlink::port_map::PortMap::Load();
  for (int n = 1; n <= count && n <= vardlink::port_map::kLastPort; ++n) {
    const vardlink::port_map::Resolution r = map.Resolve(n);
    struct stat st {};
    // stat follows symbolic links, so a link to a character device counts as present; a regular
    // file does not.
    const bool present = stat(r.device.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    tips.push_back(PortToolTip(n, {r.device, vardlink::port_map::OriginName(r.origin), present}));
  }
#else
  (void)count;
#endif
  return tips;
}

}  // namespace skarnel
