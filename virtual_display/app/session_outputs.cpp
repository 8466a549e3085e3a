// SPDX-License-Identifier: MIT
#include "session_outputs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace vdisplay {
namespace {

// Writes the entry log and the face's text to file descriptors. EntryLog gathers formatted lines
// in pending_ and empties it in large pieces, while FaceFile writes a whole new file and renames
// it over the old one. Both write through WriteAll(), which carries on after short or interrupted
// writes and leaves errno for the caller's message.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The caller owns the flag and nothing clears it, so each log or face file reports its first
// failure only.
void ReportOnce(bool& failed, const std::string& message) {
  if (failed) return;
  failed = true;
  std::fprintf(stderr, "skarnel-virtual-display: %s\n", message.c_str());
}

// A new file beside `path` for its next contents, created exclusively and
// never through a symbolic link planted under its name; -1 with errno set
// when none could be made.
int CreateTemporary(const std::string& path, std::string& temporary) {
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".new.%ld.%08llx", static_cast<long>(getpid()),
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
    temporary = path + suffix;
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Only a name already in use is worth another try; success and other errors return at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::unique_ptr<EntryLog> EntryLog::Open(const std::string& path, std::string& error) {
  // Standard output is not owned, so the destructor flushes it but leaves it open.
  if (path == "-") return std::unique_ptr<EntryLog>(new EntryLog(STDOUT_FILENO, false, path));
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = "log " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<EntryLog>(new EntryLog(fd, true, path));
}

EntryLog::EntryLog(int fd, bool owned, std::string path)
    : fd_(fd), owned_(owned), path_(std::move(path)) {
  // Room for the threshold and the entry that crosses it: 65,536 + 4,096 bytes.
  pending_.reserve(kFlushBytes + 4096);
}

EntryLog::~EntryLog() {
  Flush();
  if (owned_) close(fd_);
}

void EntryLog::Write(const std::vector<MonitorEntry>& entries) {
  for (const MonitorEntry& entry : entries) {
    pending_ += FormatEntry(entry);
    pending_ += '\n';
    if (pending_.size() >= kFlushBytes) Flush();
  }
}

void EntryLog::Flush() {
  if (pending_.empty()) return;
  if (!WriteAll(fd_, pending_.data(), pending_.size()))
    ReportOnce(failed_, "log " + path_ + ": " + std::strerror(errno));
  // Cleared after a failed write too, so the lines are lost but memory does not grow while the log
  // cannot be written.
  pending_.clear();
}

std::string FaceText(const DisplayState& state) {
  std::string out;
  for (int row = 0; row < state.screen.Rows(); ++row) out += state.LineText(row) + '\n';
  return out;
}

bool FaceFile::Update(const DisplayState& state, std::string& error) {
  std::string text = FaceText(state);
  // has_written_ tells a first, possibly empty, text from an unchanged one.
  if (has_written_ && text == written_) return true;
  std::string temporary;
  const int fd = CreateTemporary(path_, temporary);
  bool ok = fd >= 0 && WriteAll(fd, text.data(), text.size());
  // Some file systems report a write error only on close, so a failure here keeps the old file in
  // place.
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (ok && rename(temporary.c_str(), path_.c_str()) != 0) ok = false;
  if (!ok) {
    error = "face " + path_ + ": " + std::strerror(errno);
    // Comes after the message is built, since unlink() may change errno.
    if (fd >= 0) unlink(temporary.c_str());
    return false;
  }
  // Remembered only after the rename, so a failed update is tried again even with the same text.
  written_ = std::move(text);
  has_written_ = true;
  return true;
}

void FaceFile::Update(const DisplayState& state) {
  std::string error;
  if (!Update(state, error)) ReportOnce(failed_, error);
}

}  // namespace vdisplay
