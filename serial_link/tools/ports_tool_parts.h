// SPDX-License-Identifier: MIT
// What the parts of vardlink-ports share: the device list
// (ports_devices.cpp), the map edit (ports_map_edit.cpp) and the command
// line (ports_tool.cpp).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "ports_tool.h"

namespace vardlink::ports_tool {

enum class Format { kTable, kTsv, kJson };

// The list in `format` on `io.out`; below the table, the group hints on
// `io.err`.
void PrintDevices(const std::vector<Device>& devices, Format format, const Streams& io);

// `path` with every link resolved; "" when it does not lead anywhere.
std::string RealPath(const std::string& path);

// "set COMn DEVICE" and "unset COMn"; each returns the exit code.
int Set(const std::string& port_name, const std::string& device_arg, const Roots& roots,
        const port_map::Locations& locations, const port_map::Getenv& getenv, const Streams& io);
int Unset(const std::string& port_name, const port_map::Locations& locations,
          const port_map::Getenv& getenv, const Streams& io);

// "vardlink-ports: WHAT" on `err`; returns 1.
int Fail(std::ostream& err, const std::string& what);
// The same with the pointer to --help; returns 2.
int Usage(std::ostream& err, const std::string& what);

}  // namespace vardlink::ports_tool
