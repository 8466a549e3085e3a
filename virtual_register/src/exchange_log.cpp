// SPDX-License-Identifier: MIT
#include "exchange_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

namespace vregister {
namespace {

std::string TimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms.count()));
  return text;
}

// A field never holds the separator or a line break (a path might).
std::string Field(std::string text) {
  for (char& c : text)
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  return text;
}

FILE* OpenForWriting(const std::string& path, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) error = path + ": " + std::strerror(errno);
  return file;
}

}  // namespace

std::string HexBytes(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", b);
    if (!text.empty()) text += ' ';
    text += digits;
  }
  return text;
}

bool ExchangeLog::Open(const std::string& path, std::string& error) {
  if (path.empty()) return true;
  if (path == "-") {
    file_ = stdout;
    return true;
  }
  file_ = OpenForWriting(path, error);
  owned_ = true;
  return file_ != nullptr;
}

ExchangeLog::~ExchangeLog() {
  if (owned_ && file_) std::fclose(file_);
}

void ExchangeLog::Entry(const std::string& name, const std::string& detail,
                        const std::vector<uint8_t>& bytes) {
  if (!file_) return;
  std::fprintf(file_, "%s\t%s\t%s\t%s\n", TimeStamp().c_str(), Field(name).c_str(),
               Field(detail).c_str(), HexBytes(bytes).c_str());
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
  std::fprintf(file_, "%s\n", HexBytes(block).c_str());
  std::fflush(file_);
}

}  // namespace vregister
