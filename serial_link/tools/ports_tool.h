// SPDX-License-Identifier: MIT
// vardlink-ports: lists the serial devices present and the COM ports mapped
// to them, and edits the user's port map.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "port_map.h"

namespace vardlink::ports_tool {

// Where the system's device tree is: "/sys" and "/dev" outside tests.
struct Roots {
  std::string sys = "/sys";
  std::string dev = "/dev";
};

struct MappedPort {
  int port = 0;
  port_map::Origin origin = port_map::Origin::kDefault;
  std::string source;
};

struct Device {
  std::string path;      // /dev/ttyUSB0
  std::string by_id;     // /dev/serial/by-id/usb-... or ""
  std::string driver;    // ftdi_sio, or ""
  std::string usb_id;    // 0403:6001, or ""
  std::string product;   // the product text the device gives, or ""
  bool present = true;   // false for a mapped device that is not there
  bool network = false;  // an rfc2217:// or socket:// port: not checked
  bool may_open = false;
  std::string group;
  std::vector<MappedPort> ports;
};

// Every serial device present, then every other mapped device: present but
// not a serial device's node (a pseudo-terminal), absent, or a network port.
std::vector<Device> ListDevices(const Roots& roots, const port_map::PortMap& map);

// The stable name of `device` under DEV/serial/by-id, or "".
std::string ByIdName(const Roots& roots, const std::string& device);

struct Streams {
  std::ostream& out;
  std::ostream& err;
};

// Runs the program on its arguments (without the program name); returns the
// exit code: 0 done, 1 failed (one line on `err`), 2 usage error.
int Run(const std::vector<std::string>& args, const Roots& roots,
        const port_map::Locations& locations, const port_map::Getenv& getenv,
        const Streams& streams);

}  // namespace vardlink::ports_tool
