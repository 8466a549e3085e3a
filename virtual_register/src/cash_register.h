// SPDX-License-Identifier: MIT
// The cash register's side of the block protocol: the SOH/ACK/NAK handshake
// and frames both ways, the journal transfer and the RS-485 station call,
// with the faults the options ask for.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "exchange_log.h"
#include "journal_file.h"
#include "options.h"
#include "serial_end.h"

namespace vregister {

class CashRegister {
 public:
  CashRegister(SerialEnd& line, const Options& options, std::vector<Bytes> journal,
               ExchangeLog& log, ReceivedFile& received, int stop_fd);

  // Serves the host until `stop_fd` becomes readable (true) or the line is
  // gone (false).
  bool Run();

 private:
  static constexpr int kStop = -2;
  static constexpr int kTimeout = -1;
  static constexpr int kHostLeft = -3;

  // The next byte from the host, kTimeout after `wait_ms` (-1 for no limit),
  // kStop, or kHostLeft when the host closed the line: the exchange under way
  // is over.
  int Next(int wait_ms);
  // Whether a host closed the line; logs it, and what was sent to it and
  // not read is discarded.
  bool HostLeft();
  void PushBack(int value) { pending_.push_front(static_cast<uint8_t>(value)); }
  // Whether the fault is to happen now; counts it when it does.
  bool FaultNow(Fault fault);
  // Sends an answer, after stray bytes under the noise fault.
  void Answer(const Bytes& bytes, const std::string& name, const std::string& detail);
  void Send(const Bytes& bytes);

  void ReceiveBlock();
  void OfferJournal();
  bool Offer(Bytes block, const std::string& name, const std::string& detail);
  void StationCall();
  void Release();
  void Unexpected(int first, const std::string& why);

  SerialEnd& line_;
  const Options& options_;
  std::vector<Bytes> journal_;
  ExchangeLog& log_;
  ReceivedFile& received_;
  int stop_fd_;
  long faults_left_;
  bool selected_ = false;
  bool stopped_ = false;
  bool gone_ = false;
  bool host_left_ = false;  // noticed while writing, not yet reported by Next()
  std::deque<uint8_t> pending_;
};

}  // namespace vregister
