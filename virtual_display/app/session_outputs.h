// SPDX-License-Identifier: MIT
// What the display writes for scripts: the log of monitor entries and the
// face's text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "display_state.h"
#include "monitor_entry.h"

namespace vdisplay {

// One line per entry (FormatEntry); "-" is standard output. Lines are
// gathered and written in large pieces: when kFlushBytes have gathered, on
// Flush() (the session calls it when the line goes quiet) and at the end.
class EntryLog {
 public:
  static constexpr size_t kFlushBytes = 64 * 1024;

  static std::unique_ptr<EntryLog> Open(const std::string& path, std::string& error);
  ~EntryLog();
  EntryLog(const EntryLog&) = delete;
  EntryLog& operator=(const EntryLog&) = delete;

  void Write(const std::vector<MonitorEntry>& entries);
  // Writes what has gathered. A failed write is reported once on standard
  // error.
  void Flush();

 private:
  EntryLog(int fd, bool owned, std::string path);

  int fd_;
  bool owned_;
  std::string path_;
  std::string pending_;
  bool failed_ = false;
};

// The face's rows as the display shows them, one a line.
std::string FaceText(const DisplayState& state);

// Rewrites its file (a temporary file renamed into place) whenever the
// face's text changes, so that a reader never sees half a face.
class FaceFile {
 public:
  explicit FaceFile(std::string path) : path_(std::move(path)) {}
  // False and a message when the file cannot be written.
  bool Update(const DisplayState& state, std::string& error);
  // As above; a failure is reported once on standard error.
  void Update(const DisplayState& state);

 private:
  std::string path_;
  std::string written_;
  bool has_written_ = false;
  bool failed_ = false;
};

}  // namespace vdisplay
