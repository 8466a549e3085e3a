// SPDX-License-Identifier: MIT
#include "exchange_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "log_line.h"

namespace vregister {
namespace {

// Writes the two output files of a run: the log of exchanges and the hex lines of received blocks.
// Both classes open through one helper that empties an existing file, and both flush after every
// line so that a reader can follow along. Without a path they keep a null file, and adding to them
// does nothing.
FILE* OpenForWriting(const std::string& path, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) error = path + ": " + std::strerror(errno);
  return file;
}

}  // namespace

bool ExchangeLog::Open(const std::string& path, std::string& error) {
  if (path.empty()) return true;
  if (path == "-") {
    file_ = stdout;
    return true;
  }
  file_ = OpenForWriting(path, error);
  // Standard output, taken above, stays unowned so that the destructor does not close it.
  owned_ = true;
  return file_ != nullptr;
}

ExchangeLog::~ExchangeLog() {
  if (owned_ && file_) std::fclose(file_);
}

void ExchangeLog::Entry(const std::string& name, const std::string& detail,
                        const std::vector<uint8_t>& bytes) {
  if (!file_) return;
  const std::string line = log_line::Format(std::chrono::system_clock::now(), name, detail, bytes);
  std::fprintf(file_, "%s\n", line.c_str());
  std::fflush(file_);
}

bool ReceivedFile::Open(const std::string& path, std::string& error) {
  if (path.empty()) return true;
  file_ = OpenForWriting(path, error);
  return file_ != nullptr;
}

ReceivedFile::~ReceivedFile() {
  if (file_) std::fclose(file_);
}

void ReceivedFile::Add(const std::vector<uint8_t>& block) {
  if (!file_) return;
  std::fprintf(file_, "%s\n", log_line::HexBytes(block).c_str());
  std::fflush(file_);
}

}  // namespace vregister
