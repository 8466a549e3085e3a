// SPDX-License-Identifier: MIT
// One line per exchange, flushed as it happens, in the virtual display's
// monitor format (log_line.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vregister {

class ExchangeLog {
 public:
  // "-" is standard output; "" logs nothing.
  bool Open(const std::string& path, std::string& error);
  ~ExchangeLog();

  void Entry(const std::string& name, const std::string& detail, const std::vector<uint8_t>& bytes);

 private:
  FILE* file_ = nullptr;
  bool owned_ = false;
};

// Appends each block the host sent as one hex line, flushed.
class ReceivedFile {
 public:
  bool Open(const std::string& path, std::string& error);
  ~ReceivedFile();
  void Add(const std::vector<uint8_t>& block);

 private:
  FILE* file_ = nullptr;
};

}  // namespace vregister
