// SPDX-License-Identifier: MIT
// vardlink-ports' map edit: "set" and "unset" on the user's port map, read as
// the library reads it, replaced whole under a lock.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>

#include "net_url.h"
#include "ports_tool_parts.h"
#include "posix_files.h"
#include "printable_text.h"

namespace vardlink::ports_tool {
namespace {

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

}  // namespace

int Set(const std::string& port_name, const std::string& device_arg, const Roots& roots,
        const port_map::Locations& locations, const port_map::Getenv& getenv, const Streams& io) {
  const std::optional<int> port = port_map::PortNumber(port_name);
  if (!port) return Usage(io.err, "'" + port_name + "' is not a port name (COM1 to COM16)");
  if (device_arg.empty() || device_arg.find_first_of("\n#") != std::string::npos ||
      device_arg.find_first_of(" \t") == 0) {
    return Usage(io.err, "'" + device_arg + "' is not a device");
  }
  std::string device = device_arg;
  if (std::string problem; net::IsNetworkName(device) && !net::ParseNetUrl(device, problem)) {
    return Usage(io.err, "'" + device + "': " + problem);
  }
  if (!net::IsNetworkName(device)) {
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

int Unset(const std::string& port_name, const port_map::Locations& locations,
          const port_map::Getenv& getenv, const Streams& io) {
  const std::optional<int> port = port_map::PortNumber(port_name);
  if (!port) return Usage(io.err, "'" + port_name + "' is not a port name (COM1 to COM16)");
  return EditMap({*port, ""}, locations, getenv, io);
}

}  // namespace vardlink::ports_tool
