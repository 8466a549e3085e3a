// SPDX-License-Identifier: MIT
// Descriptor and file chores shared by the POSIX backend, the port map and
// vardlink-ports.
#pragma once

#include <cstddef>
#include <string>

namespace vardlink::posix {

// Moves `fd` to 3 or above, close-on-exec (the handle is the descriptor, and
// a port must never take the place of a standard stream): `fd` itself when it
// is there already, else a copy, with `fd` closed. -1 with errno set when no
// copy could be made.
int AboveStandardStreams(int fd);

// The bytes of a small regular file, read without waiting: `missing` when
// there is no such file; otherwise a `problem` ("not a regular file", the
// system's text for a failed read, "larger than MAX bytes") or the whole
// `text`.
struct SmallFile {
  bool missing = false;
  std::string problem;
  std::string text;
};
SmallFile ReadSmallFile(const std::string& path, size_t max_bytes);

}  // namespace vardlink::posix
