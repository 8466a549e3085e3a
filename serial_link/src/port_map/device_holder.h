// SPDX-License-Identifier: MIT
// Which process keeps a device from being opened, as far as the system tells:
// looked up only after an open has failed with EBUSY.
#pragma once

#include <optional>
#include <string>

namespace vardlink::port_map {

struct Holder {
  int pid = 0;
  std::string program;  // the process's command name (/proc/PID/comm)
};

// Where FindHolder looks; tests point it at a tree of their own.
struct HolderSources {
  std::string proc = "/proc";
  std::string lock_dir = "/var/lock";
};

// The process that holds `path`: the holder of its flock (PROC/locks), else
// the process named in a UUCP lock file LOCK_DIR/LCK..NAME, else a process
// that has it open (PROC/*/fd, as far as we may look; this process comes
// last). Processes that no longer run are passed over. nullopt when none is
// seen.
std::optional<Holder> FindHolder(const std::string& path, const HolderSources& sources = {});

}  // namespace vardlink::port_map
