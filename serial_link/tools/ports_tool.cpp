// SPDX-License-Identifier: MIT
#include "ports_tool.h"

#include <dirent.h>
#include <fcntl.h>
#include <getopt.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>

#include "device_access.h"
#include "net_url.h"
#include "posix_files.h"
#include "printable_text.h"
#include "project_version.h"

namespace vardlink::ports_tool {
namespace {

using port_map::Origin;

constexpr char kUsage[] =
    "Usage: vardlink-ports [list] [--json | --tsv]\n"
    "       vardlink-ports set COMn DEVICE\n"
    "       vardlink-ports unset COMn\n"
    "       vardlink-ports -h | --help | -V | --version\n"
    "\n"
    "Lists the serial devices present and the COM ports (COM1 to COM16) that map to\n"
    "them, and edits your port map. COMn is found in this order: the variable\n"
    "VARDLINK_COMn, your map $XDG_CONFIG_HOME/vardlink/ports (default\n"
    "~/.config/vardlink/ports), the system map, else /dev/ttyS(n-1).\n"
    "\n"
    "  list      the devices, one a line (the default)\n"
    "  --json    the list as a JSON array\n"
    "  --tsv     the list as tab-separated fields, without padding\n"
    "  set       maps COMn to DEVICE in your map (the stable by-id name when\n"
    "            there is one); DEVICE may be rfc2217://HOST:PORT or socket://HOST:PORT\n"
    "  unset     removes COMn from your map\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 usage error.\n";

// A sysfs attribute holds at most a page.
constexpr size_t kMaxAttributeBytes = 4096;

// A sysfs attribute's text without its line end; "" when it cannot be read.
std::string ReadAttribute(const std::string& path) {
  std::string text = posix::ReadSmallFile(path, kMaxAttributeBytes).text;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string RealPath(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return "";
  std::string result = resolved;
  std::free(resolved);
  return result;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
    device.driver = BaseName(RealPath(dir + "/driver"));
    if (device.driver != "port" && device.driver != "ctrl") break;
  }
  for (std::string dir = device_dir; dir.size() > top.size() && dir.rfind(top, 0) == 0;
       dir = dir.substr(0, dir.rfind('/'))) {
    const std::string vendor = ReadAttribute(dir + "/idVendor");
    const std::string product_id = ReadAttribute(dir + "/idProduct");
    if (vendor.empty() || product_id.empty()) continue;
    device.usb_id = vendor + ":" + product_id;
    const std::string maker = ReadAttribute(dir + "/manufacturer");
    const std::string product = ReadAttribute(dir + "/product");
    device.product = maker.empty() ? product : product.empty() ? maker : maker + " " + product;
    return;
  }
}

void AddAccess(Device& device) {
  const port_map::Access access = port_map::CheckAccess(device.path);
  device.present = access.exists;
  device.may_open = access.may_open;
  device.group = access.group;
}

// A serial port driver lists placeholders for UARTs that are not fitted;
// their "type" is 0 (unknown).
bool PlaceholderPort(const Roots& roots, const std::string& name) {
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
  std::vector<size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
  }
  for (const auto& row : rows) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      if (i + 1 == row.size()) break;
      line += tsv ? std::string("\t") : std::string(widths[i] - row[i].size() + 2, ' ');
    }
    out << line << '\n';
  }
}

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
  out << (devices.empty() ? "]\n" : "\n]\n");
}

// Group hints below the table, for the person at the terminal.
void PrintAdvice(const std::vector<Device>& devices, std::ostream& err) {
  std::vector<std::string> given;
  for (const Device& d : devices) {
    if (!d.present || d.may_open) continue;
    const std::string advice = port_map::GroupAdvice(port_map::CheckAccess(d.path));
    if (advice.empty() || std::find(given.begin(), given.end(), advice) != given.end()) continue;
    given.push_back(advice);
    err << text::Printable(d.path) << ": " << advice << '\n';
  }
}

// The user map's lines, edited: COMn set to `device`, or removed when
// `device` is empty. Other lines and comments stay.
std::string EditedMap(const std::string& text, int port, const std::string& device, bool& found) {
  std::string out;
  found = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    const port_map::MapFile parsed = port_map::ParseMap("", line);
    const bool same = !parsed.entries.empty() && parsed.entries[0].port == port;
    if (!same) {
      out += line + "\n";
      continue;
    }
    if (!found && !device.empty()) out += "COM" + std::to_string(port) + " = " + device + "\n";
    found = true;
  }
  if (!found && !device.empty()) out += "COM" + std::to_string(port) + " = " + device + "\n";
  return out;
}

bool MakeDirectories(const std::string& dir) {
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// Replaces the file's contents so that a crash leaves either the old or the
// new file: a temporary file beside it, synced, renamed over it.
bool ReplaceFile(const std::string& path, const std::string& text, std::string& error) {
  const std::string dir = path.substr(0, path.rfind('/'));
  mode_t mode = 0644;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  std::string temp = path + ".XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    error = dir + ": " + std::strerror(errno);
    return false;
  }
  bool ok = fchmod(fd, mode) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  const int write_error = errno;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(ok ? errno : write_error);
    unlink(temp.c_str());
    return false;
  }
  const int dir_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
  return true;
}

// Held while a map is read, edited and replaced, so that two edits at once
// do not lose one: an exclusive flock on MAP.lock beside the map, which stays
// for the next edit.
class MapLock {
 public:
  explicit MapLock(const std::string& map_path) {
    const std::string path = map_path + ".lock";
    fd_ =
        open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0644);
    int result = -1;
    if (fd_ >= 0) {
      while ((result = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
      }
    }
    if (result != 0) error_ = path + ": " + std::strerror(errno);
  }
  ~MapLock() {
    if (fd_ >= 0) close(fd_);  // releases the lock
  }
  MapLock(const MapLock&) = delete;
  MapLock& operator=(const MapLock&) = delete;
  // "" once held.
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

int Fail(std::ostream& err, const std::string& what) {
  err << "vardlink-ports: " << text::Printable(what) << '\n';
  return 1;
}

int Usage(std::ostream& err, const std::string& what) {
  err << "vardlink-ports: " << text::Printable(what) << "\nTry 'vardlink-ports --help'.\n";
  return 2;
}

struct Edit {
  int port = 0;
  std::string device;  // "" to remove
};

int EditMap(const Edit& edit, const port_map::Locations& locations, const port_map::Getenv& getenv,
            const Streams& io) {
  if (locations.user_map.empty()) return Fail(io.err, "neither XDG_CONFIG_HOME nor HOME is set");
  const std::string name = "COM" + std::to_string(edit.port);
  if (edit.device.empty() &&
      posix::ReadSmallFile(locations.user_map, port_map::kMaxMapBytes).missing) {
    io.out << name << " is not in " << text::Printable(locations.user_map) << '\n';
    return 0;
  }
  const std::string dir = locations.user_map.substr(0, locations.user_map.rfind('/'));
  if (!MakeDirectories(dir)) return Fail(io.err, dir + ": " + std::strerror(errno));
  const MapLock lock(locations.user_map);
  if (!lock.Error().empty()) return Fail(io.err, lock.Error());
  // Through a symbolic link, the file it names is edited.
  std::string path = locations.user_map;
  const std::string real = RealPath(path);
  if (!real.empty()) path = real;
  // Read as the library reads it: a map that is not a regular file (a device,
  // a FIFO) or is too large is left alone.
  const posix::SmallFile map = posix::ReadSmallFile(path, port_map::kMaxMapBytes);
  if (!map.problem.empty()) return Fail(io.err, path + ": " + map.problem);
  bool found = false;
  const std::string edited = EditedMap(map.text, edit.port, edit.device, found);
  if (edit.device.empty() && !found) {
    io.out << name << " is not in " << text::Printable(locations.user_map) << '\n';
    return 0;
  }
  std::string error;
  if (!ReplaceFile(path, edited, error)) return Fail(io.err, error);
  if (edit.device.empty()) {
    io.out << name << " removed from " << text::Printable(locations.user_map) << '\n';
  } else {
    io.out << name << " = " << text::Printable(edit.device) << "  (in "
           << text::Printable(locations.user_map) << ")\n";
  }
  const std::string variable = port_map::VariableName(edit.port);
  const char* value = getenv(variable.c_str());
  if (value && *value) {
    io.err << "vardlink-ports: warning: " << variable << " is set (" << text::Printable(value)
           << ") and takes precedence over the map\n";
  }
  return 0;
}

int Set(const std::string& port_name, const std::string& device_arg, const Roots& roots,
        const port_map::Locations& locations, const port_map::Getenv& getenv, const Streams& io) {
  const std::optional<int> port = port_map::PortNumber(port_name);
  if (!port) return Usage(io.err, "'" + port_name + "' is not a port name (COM1 to COM16)");
  if (device_arg.empty() || device_arg.find_first_of("\n#") != std::string::npos ||
      device_arg.find_first_of(" \t") == 0) {
    return Usage(io.err, "'" + device_arg + "' is not a device");
  }
  std::string device = device_arg;
  if (std::string problem; posix::IsNetworkName(device) && !posix::ParseNetUrl(device, problem)) {
    return Usage(io.err, "'" + device + "': " + problem);
  }
  if (!posix::IsNetworkName(device)) {
    if (device[0] != '/') {
      // A bare name such as ttyUSB0 is a device under /dev, or a stable name
      // as the list's BY-ID column shows it.
      if (device.find('/') != std::string::npos) {
        return Usage(io.err, "'" + device + "': give the device's absolute path");
      }
      const std::string by_id = roots.dev + "/serial/by-id/" + device;
      struct stat st {};
      device = roots.dev + "/" + device;
      if (stat(device.c_str(), &st) != 0 && lstat(by_id.c_str(), &st) == 0) device = by_id;
    }
    struct stat st {};
    if (stat(device.c_str(), &st) != 0) {
      io.err << "vardlink-ports: warning: " << text::Printable(device) << " does not exist now\n";
    } else if (!S_ISCHR(st.st_mode)) {
      return Fail(io.err, device + ": not a character device");
    } else if (const std::string by_id = ByIdName(roots, device); !by_id.empty()) {
      device = by_id;
    }
  }
  return EditMap({*port, device}, locations, getenv, io);
}

}  // namespace

std::string ByIdName(const Roots& roots, const std::string& device) {
  const std::string dir = roots.dev + "/serial/by-id";
  if (device.rfind(dir + "/", 0) == 0) return device;
  const dev_t wanted = CharDevice(device);
  if (wanted == 0) return "";
  for (const std::string& name : DirectoryNames(dir)) {
    if (CharDevice(dir + "/" + name) == wanted) return dir + "/" + name;
  }
  return "";
}

std::vector<Device> ListDevices(const Roots& roots, const port_map::PortMap& map) {
  std::vector<Device> devices;
  for (const std::string& name : DirectoryNames(roots.sys + "/class/tty")) {
    struct stat st {};
    if (lstat((roots.sys + "/class/tty/" + name + "/device").c_str(), &st) != 0) continue;
    if (PlaceholderPort(roots, name)) continue;
    Device device;
    device.path = roots.dev + "/" + name;
    DescribeFromSysfs(roots, name, device);
    AddAccess(device);
    if (device.present) devices.push_back(device);
  }
  // Stable names whose device sysfs did not list.
  const std::string by_id_dir = roots.dev + "/serial/by-id";
  for (const std::string& name : DirectoryNames(by_id_dir)) {
    const std::string link = by_id_dir + "/" + name;
    const bool known = std::any_of(devices.begin(), devices.end(),
                                   [&](const Device& d) { return SameDevice(d.path, link); });
    if (known || CharDevice(link) == 0) continue;
    Device device;
    device.path = RealPath(link);
    AddAccess(device);
    devices.push_back(device);
  }
  for (Device& d : devices) d.by_id = ByIdName(roots, d.path);

  for (int port = port_map::kFirstPort; port <= port_map::kLastPort; ++port) {
    const port_map::Resolution r = map.Resolve(port);
    const MappedPort mapped{port, r.origin, r.source};
    auto it = std::find_if(devices.begin(), devices.end(),
                           [&](const Device& d) { return SameDevice(d.path, r.device); });
    if (it != devices.end()) {
      it->ports.push_back(mapped);
    } else if (r.origin != Origin::kDefault) {
      // A device that sysfs does not list (a pseudo-terminal), an absent
      // one, or a network port.
      Device other;
      other.path = r.device;
      other.network = posix::IsNetworkName(r.device);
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

int Run(const std::vector<std::string>& args, const Roots& roots,
        const port_map::Locations& locations, const port_map::Getenv& getenv, const Streams& io) {
  enum class Format { kTable, kTsv, kJson } format = Format::kTable;
  enum : int { kJson = 256, kTsv };
  static const option kOptions[] = {{"help", no_argument, nullptr, 'h'},
                                    {"version", no_argument, nullptr, 'V'},
                                    {"json", no_argument, nullptr, kJson},
                                    {"tsv", no_argument, nullptr, kTsv},
                                    {nullptr, 0, nullptr, 0}};
  std::vector<std::string> argv_text = {"vardlink-ports"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv_text.size());
  optind = 0;  // a fresh scan on every call
  opterr = 0;  // the messages are ours
  for (;;) {
    const int c = getopt_long(argc, argv.data(), "hV", kOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'h':
        io.out << kUsage;
        return io.out.good() ? 0 : Fail(io.err, "cannot write the help");
      case 'V':
        io.out << "vardlink-ports " << SKARNEL_VERSION << '\n';
        return io.out.good() ? 0 : Fail(io.err, "cannot write the version");
      case kJson:
        format = Format::kJson;
        break;
      case kTsv:
        format = Format::kTsv;
        break;
      default: {
        // optopt: the unknown short option, the long option given a value,
        // or 0 for an unknown long option (which getopt_long has passed).
        if (optopt == 'h' || optopt == 'V' || optopt >= kJson) {
          const std::string given = argv[optind - 1];
          return Usage(io.err, "option '" + given.substr(0, given.find('=')) + "' takes no value");
        }
        if (optopt != 0) {
          return Usage(io.err, std::string("unknown option '-") + static_cast<char>(optopt) + "'");
        }
        const std::string given = argv[optind - 1];
        return Usage(io.err, "unknown option '" + given.substr(0, given.find('=')) + "'");
      }
    }
  }
  // getopt_long has moved the words after the options.
  const std::vector<std::string> words(argv.begin() + optind, argv.begin() + argc);
  const std::string command = words.empty() ? "list" : words[0];
  if (command == "list") {
    if (words.size() > 1) return Usage(io.err, "'list' takes no arguments");
    const port_map::PortMap map(locations, getenv);
    for (const port_map::Problem& p : map.Problems()) {
      io.err << "vardlink-ports: warning: " << p.Text() << '\n';
    }
    const std::vector<Device> devices = ListDevices(roots, map);
    if (format == Format::kJson) {
      PrintJson(devices, io.out);
    } else {
      PrintTable(devices, format == Format::kTsv, io.out);
      if (format == Format::kTable) PrintAdvice(devices, io.err);
    }
    return io.out.good() ? 0 : Fail(io.err, "cannot write the list");
  }
  if (command == "set") {
    if (words.size() != 3) return Usage(io.err, "'set' takes COMn and DEVICE");
    return Set(words[1], words[2], roots, locations, getenv, io);
  }
  if (command == "unset") {
    if (words.size() != 2) return Usage(io.err, "'unset' takes COMn");
    const std::optional<int> port = port_map::PortNumber(words[1]);
    if (!port) return Usage(io.err, "'" + words[1] + "' is not a port name (COM1 to COM16)");
    return EditMap({*port, ""}, locations, getenv, io);
  }
  return Usage(io.err, "unknown command '" + command + "'");
}

}  // namespace vardlink::ports_tool
