// SPDX-License-Identifier: MIT
// The command line of vardlink-register.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vregister {

enum class Fault {
  kNone,
  kNoAck,        // SOH from the host goes unanswered
  kNakSoh,       // SOH from the host is answered NAK
  kNakFrame,     // the host's frame is answered NAK
  kBadCheck,     // blocks to the host carry a wrong check byte
  kNotRecord,    // a record block that does not begin with 'F'
  kWrongType,    // a record block with type 0
  kWrongLength,  // a record block one byte longer than its type allows
  kStall,        // silence in the middle of a block to the host
  kNoise,        // extra bytes before every answer
};

struct FaultName {
  Fault fault;
  const char* name;
  const char* help;
};

// Every fault option, in the order --help lists them.
inline constexpr FaultName kFaultNames[] = {
    {Fault::kNoAck, "no-ack", "leave SOH, station call and release unanswered"},
    {Fault::kNakSoh, "nak-soh", "answer the host's SOH with NAK"},
    {Fault::kNakFrame, "nak-frame", "answer the host's frame with NAK"},
    {Fault::kBadCheck, "bad-check", "send blocks with a wrong check byte"},
    {Fault::kNotRecord, "not-record", "send records that do not begin with 'F'"},
    {Fault::kWrongType, "wrong-type", "send records with record type 0"},
    {Fault::kWrongLength, "wrong-length", "send records one byte too long for their type"},
    {Fault::kStall, "stall", "stop sending in the middle of a block"},
    {Fault::kNoise, "noise", "send 9 stray bytes before every answer"},
};

struct Options {
  std::string link;                // --link PATH
  std::string device;              // --device PATH
  uint32_t baud = 9600;            // --baud N, with --device
  std::string journal;             // --journal FILE
  std::string received;            // --received FILE
  std::string log;                 // --log FILE, "-" for standard output
  std::optional<uint8_t> address;  // --address N
  Fault fault = Fault::kNone;      // --fault NAME
  long fault_count = -1;           // --fault-count N; -1 for always
  bool background = false;         // --background
  std::string pid_file;            // --pid-file FILE
  bool help = false;
  bool version = false;
};

const char* FaultLabel(Fault fault);

// The options, or nothing with the reason in `error` (one line, naming the
// option).
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

std::string UsageText();

}  // namespace vregister
