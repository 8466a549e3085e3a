// SPDX-License-Identifier: MIT
// vardlink-ports' device list: the serial devices sysfs and DEV/serial/by-id
// show, the mapped ones beside them, and the list as a table, TSV or JSON.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "device_access.h"
#include "net_url.h"
#include "ports_tool_parts.h"
#include "posix_files.h"
#include "printable_text.h"

namespace vardlink::ports_tool {
namespace {

using port_map::Origin;

// A sysfs attribute holds at most a page.
constexpr size_t kMaxAttributeBytes = 4096;

// A sysfs attribute's text without its line end; "" when it cannot be read.
std::string ReadAttribute(const std::string& path) {
  std::string text = posix::ReadSmallFile(path, kMaxAttributeBytes).text;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// A name without a slash comes back whole, so the "" of a path that did not resolve stays "".
std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Sorted because readdir promises no order. A directory that cannot be opened gives no names, so a
// system without by-id links is not an error.
std::vector<std::string> DirectoryNames(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = opendir(path.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The character device a path leads to (following links); 0 when none.
dev_t CharDevice(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return 0;
  return st.st_rdev;
}

bool SameDevice(const std::string& a, const std::string& b) {
  const dev_t da = CharDevice(a);
  // Device numbers decide as soon as `a` exists, so a tty node and its by-id link count as one
  // device.
  if (da != 0) return da == CharDevice(b);
  return a == b;  // absent devices and network ports compare by name
}

// Driver and USB identity of a tty, from its sysfs device and its parents.
void DescribeFromSysfs(const Roots& roots, const std::string& name, Device& device) {
  const std::string device_dir = RealPath(roots.sys + "/class/tty/" + name + "/device");
  if (device_dir.empty()) return;
  const std::string top = RealPath(roots.sys);
  // Newer kernels put the serial core's "port" and "ctrl" devices between
  // the tty and the device whose driver serves it.
  for (std::string dir = device_dir; dir.size() > top.size(); dir = dir.substr(0, dir.rfind('/'))) {
    // Only "port" and "ctrl" send the walk up a level. A directory without a driver link gives ""
    // and ends it with the field empty.
    device.driver = BaseName(RealPath(dir + "/driver"));
    if (device.driver != "port" && device.driver != "ctrl") break;
  }
  // The USB identity sits on a parent, so the walk starts again from the tty's device: from
  // 1-2/1-2:1.0/ttyUSB0 it climbs to 1-2. It stops at the top of sysfs, and a device that is not
  // on USB keeps both fields empty.
  for (std::string dir = device_dir; dir.size() > top.size() && dir.rfind(top, 0) == 0;
       dir = dir.substr(0, dir.rfind('/'))) {
    const std::string vendor = ReadAttribute(dir + "/idVendor");
    const std::string product_id = ReadAttribute(dir + "/idProduct");
    // Both ids must be in the same directory; `continue` still runs the loop's step up to the
    // parent.
    if (vendor.empty() || product_id.empty()) continue;
    device.usb_id = vendor + ":" + product_id;
    const std::string maker = ReadAttribute(dir + "/manufacturer");
    const std::string product = ReadAttribute(dir + "/product");
    device.product = maker.empty() ? product : product.empty() ? maker : maker + " " + product;
    return;
  }
}

// Works from device.path, which must be set before the call.
void AddAccess(Device& device) {
  const port_map::Access access = port_map::CheckAccess(device.path);
  device.present = access.exists;
  device.may_open = access.may_open;
  device.group = access.group;
}

// A serial port driver lists placeholders for UARTs that are not fitted;
// their "type" is 0 (unknown).
bool PlaceholderPort(const Roots& roots, const std::string& name) {
  // An attribute that cannot be read gives "", not "0", so a tty without a "type" file stays in
  // the list.
  return ReadAttribute(roots.sys + "/class/tty/" + name + "/type") == "0";
}

// A JSON string of `text`, escaped; what is not UTF-8 becomes U+FFFD.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  text::ForEachCodePoint(text, [&](uint32_t c) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (text::IsControl(c)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      text::AppendUtf8(out, c);
    }
  });
  return out + "\"";
}

// A field of the table: printable, "-" when empty.
std::string Or(const std::string& text, const char* empty) {
  return text.empty() ? empty : text::Printable(text);
}

std::string OpenField(const Device& d) {
  // Tested first, because ListDevices also clears `present` for a network port, which would then
  // read "absent".
  if (d.network) return "network";
  if (!d.present) return "absent";
  return d.may_open ? "yes" : "no";
}

std::string PortsField(const Device& d) {
  std::string text;
  for (const MappedPort& p : d.ports) {
    if (!text.empty()) text += ",";
    text += "COM" + std::to_string(p.port);
  }
  return Or(text, "-");
}

// Goes through the ports in the same order as PortsField, so the second origin belongs to the
// second COM name.
std::string OriginsField(const Device& d) {
  std::string text;
  for (const MappedPort& p : d.ports) {
    if (!text.empty()) text += ",";
    text += port_map::OriginName(p.origin);
  }
  return Or(text, "-");
}

std::vector<std::vector<std::string>> Rows(const std::vector<Device>& devices) {
  std::vector<std::vector<std::string>> rows = {
      {"DEVICE", "BY-ID", "DRIVER", "USB-ID", "PRODUCT", "OPEN", "GROUP", "COM", "FROM"}};
  for (const Device& d : devices) {
    rows.push_back({Or(d.path, "-"), Or(BaseName(d.by_id), "-"), Or(d.driver, "-"),
                    Or(d.usb_id, "-"), Or(d.product, "-"), OpenField(d), Or(d.group, "-"),
                    PortsField(d), OriginsField(d)});
  }
  return rows;
}

void PrintTable(const std::vector<Device>& devices, bool tsv, std::ostream& out) {
  const auto rows = Rows(devices);
  // The heading row is there even without devices, so rows[0] exists. Every row has the same nine
  // fields, which keeps the index into `widths` in range.
  std::vector<size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Leaves before the padding, so no line ends in blanks.
      if (i + 1 == row.size()) break;
      // The gap is what the field lacks to the column's width plus two: 4 characters in a column
      // of 6 get 4 blanks.
      line += tsv ? std::string("\t") : std::string(widths[i] - row[i].size() + 2, ' ');
    }
    out << line << '\n';
  }
}

// Unlike the table, this gives the whole by-id path, and "" rather than "-" for an empty field.
void PrintJson(const std::vector<Device>& devices, std::ostream& out) {
  out << "[";
  for (size_t i = 0; i < devices.size(); ++i) {
    const Device& d = devices[i];
    out << (i ? ",\n " : "\n ") << "{\"device\": " << JsonString(d.path)
        << ", \"by_id\": " << JsonString(d.by_id) << ", \"driver\": " << JsonString(d.driver)
        << ", \"usb_id\": " << JsonString(d.usb_id) << ", \"product\": " << JsonString(d.product)
        << ", \"network\": " << (d.network ? "true" : "false")
        << ", \"present\": " << (d.present ? "true" : "false")
        << ", \"may_open\": " << (d.may_open ? "true" : "false")
        << ", \"group\": " << JsonString(d.group) << ", \"ports\": [";
    for (size_t j = 0; j < d.ports.size(); ++j) {
      const MappedPort& p = d.ports[j];
      out << (j ? ", " : "") << "{\"port\": \"COM" << p.port
          << "\", \"from\": " << JsonString(port_map::OriginName(p.origin))
          << ", \"source\": " << JsonString(p.source) << "}";
    }
    out << "]}";
  }
  // Without devices the output is "[]" on one line.
  out << (devices.empty() ? "]\n" : "\n]\n");
}

// Group hints below the table, for the person at the terminal.
void PrintAdvice(const std::vector<Device>& devices, std::ostream& err) {
  std::vector<std::string> given;
  for (const Device& d : devices) {
    // Absent devices and network ports are both not `present`, so neither gets a hint.
    if (!d.present || d.may_open) continue;
    const std::string advice = port_map::GroupAdvice(port_map::CheckAccess(d.path));
    // Equal advice is printed once, under the first device it applies to.
    if (advice.empty() || std::find(given.begin(), given.end(), advice) != given.end()) continue;
    given.push_back(advice);
    err << text::Printable(d.path) << ": " << advice << '\n';
  }
}

}  // namespace

std::string RealPath(const std::string& path) {
  // With a null buffer realpath allocates the result, which must be freed here. A path that does
  // not resolve gives "", which callers test for.
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return "";
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::string ByIdName(const Roots& roots, const std::string& device) {
  const std::string dir = roots.dev + "/serial/by-id";
  // A path already under by-id is returned as it is, whether or not it leads to a device.
  if (device.rfind(dir + "/", 0) == 0) return device;
  const dev_t wanted = CharDevice(device);
  // Needed because a dangling link also gives 0: without this return, an absent device would match
  // the first such link.
  if (wanted == 0) return "";
  // The names are sorted, so of two links to one device the same one is chosen each time.
  for (const std::string& name : DirectoryNames(dir)) {
    if (CharDevice(dir + "/" + name) == wanted) return dir + "/" + name;
  }
  return "";
}

// Works in three passes: the ttys in sysfs, the by-id links to other devices, then the COM ports.
// The order matters, because each later pass looks for its device among those already listed and
// appends only what it does not find.
std::vector<Device> ListDevices(const Roots& roots, const port_map::PortMap& map) {
  std::vector<Device> devices;
  for (const std::string& name : DirectoryNames(roots.sys + "/class/tty")) {
    struct stat st {};
    // Ttys without hardware behind them, such as virtual consoles, have no "device" entry.
    if (lstat((roots.sys + "/class/tty/" + name + "/device").c_str(), &st) != 0) continue;
    if (PlaceholderPort(roots, name)) continue;
    Device device;
    device.path = roots.dev + "/" + name;
    DescribeFromSysfs(roots, name, device);
    AddAccess(device);
    // sysfs can name a tty that has no node under DEV; it is left out here and can still come back
    // through a mapping.
    if (device.present) devices.push_back(device);
  }
  // Stable names whose device sysfs did not list.
  const std::string by_id_dir = roots.dev + "/serial/by-id";
  for (const std::string& name : DirectoryNames(by_id_dir)) {
    const std::string link = by_id_dir + "/" + name;
    const bool known = std::any_of(devices.begin(), devices.end(),
                                   [&](const Device& d) { return SameDevice(d.path, link); });
    // A link that leads to no character device is skipped.
    if (known || CharDevice(link) == 0) continue;
    Device device;
    device.path = RealPath(link);
    AddAccess(device);
    devices.push_back(device);
  }
  // Runs before the port pass, so the entries added there get no by-id name.
  for (Device& d : devices) d.by_id = ByIdName(roots, d.path);

  for (int port = port_map::kFirstPort; port <= port_map::kLastPort; ++port) {
    const port_map::Resolution r = map.Resolve(port);
    const MappedPort mapped{port, r.origin, r.source};
    // Ports that lead to the same device gather in one entry. This also holds for an entry
    // appended below: a second port with the same network name finds it by name.
    auto it = std::find_if(devices.begin(), devices.end(),
                           [&](const Device& d) { return SameDevice(d.path, r.device); });
    if (it != devices.end()) {
      // A default mapping to an unlisted device is dropped; otherwise every unused default port
      // would appear as an absent device.
      it->ports.push_back(mapped);
    } else if (r.origin != Origin::kDefault) {
      // A device that sysfs does not list (a pseudo-terminal), an absent
      // one, or a network port.
      Device other;
      other.path = r.device;
      other.network = net::IsNetworkName(r.device);
      // A network name is not a path, so there is no node whose access could be checked.
      if (other.network) {
        other.present = false;
      } else {
        AddAccess(other);
      }
      other.ports.push_back(mapped);
      devices.push_back(other);
    }
  }
  return devices;
}

void PrintDevices(const std::vector<Device>& devices, Format format, const Streams& io) {
  if (format == Format::kJson) {
    PrintJson(devices, io.out);
    return;
  }
  PrintTable(devices, format == Format::kTsv, io.out);
  // The hints go to the error stream and only with the table, so the output for programs comes
  // without them.
  if (format == Format::kTable) PrintAdvice(devices, io.err);
}

}  // namespace vardlink::ports_tool
