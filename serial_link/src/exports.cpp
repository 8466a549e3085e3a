// SPDX-License-Identifier: MIT
// The library's exported calls: each checks its arguments and calls the
// library's own function. Nothing inside the library calls these names.
#include <type_traits>

#include "block_exchange.h"
#include "checksum.h"
#include "journal.h"
#include "messages.h"
#include "port_core.h"
#include "station_call.h"
#include "trace.h"
#include "vardlink.h"

using namespace vardlink;

namespace {

// The result of GetFlowBill when no record can be fetched.
constexpr int32_t kNoRecord = -1;

// Runs `body`; with the trace on, records the call and its result around it.
template <typename Body>
auto Traced(const char* name, std::initializer_list<trace::Arg> args, Body&& body)
    -> decltype(body()) {
  using Result = decltype(body());
  if (!trace::On()) [[likely]]
    return body();
  trace::Call(name, args);
  if constexpr (std::is_void_v<Result>) {
    body();
    trace::ReturnVoid(name);
  } else {
    const Result result = body();
    trace::Return(name, static_cast<long long>(result));
    return result;
  }
}

trace::Arg Pointer(const char* name, const void* p) {
  return {name, p ? 1 : 0, true};
}

}  // namespace

extern "C" {

int32_t OpenCom232(int32_t port) {
  return Traced("OpenCom232", {{"port", port}}, [&] { return OpenPort(port); });
}

int32_t SetupCom232(int32_t baud_rate, int32_t data_bits, int32_t stop_bits, int32_t parity,
                    int32_t read_timeout_ms) {
  return Traced(
      "SetupCom232",
      {{"baud_rate", baud_rate},
       {"data_bits", data_bits},
       {"stop_bits", stop_bits},
       {"parity", parity},
       {"read_timeout_ms", read_timeout_ms}},
      [&] { return SetupPort(baud_rate, data_bits, stop_bits, parity, read_timeout_ms); });
}

void CloseCom232(void) {
  Traced("CloseCom232", {}, [] { ClosePort(); });
}

int32_t EmptyCom232(void) {
  return Traced("EmptyCom232", {}, [] { return PurgeReceived(); });
}

bool RS485(void) {
  return Traced("RS485", {}, [] { return InRs485Mode(); });
}

bool SendByte(int32_t value) {
  return Traced("SendByte", {{"value", value}}, [&] { return WriteByte(value); });
}

void SendString(const uint8_t* data, int32_t count) {
  Traced("SendString", {Pointer("data", data), {"count", count}}, [&] {
    if (!data && count > 0) return;  // null with no count is an empty string
    WriteBytes(data, count);
  });
}

int16_t ReadByte(void) {
  return Traced("ReadByte", {}, [] { return ReadOneByte(); });
}

int32_t SendStream(const uint8_t* data, uint8_t length) {
  return Traced("SendStream", {Pointer("data", data), {"length", length}}, [&] {
    if (!data) return int32_t{0};
    return SendBlock(data, length);
  });
}

int32_t ReadStream(uint8_t* buffer) {
  return Traced("ReadStream", {Pointer("buffer", buffer)}, [&] {
    if (!buffer) return int32_t{0};
    return ReceiveBlock(buffer);
  });
}

int32_t GetFlowBill(uint8_t* record) {
  return Traced("GetFlowBill", {Pointer("record", record)}, [&] {
    if (!record) return kNoRecord;
    return NextJournalRecord(record);
  });
}

int32_t RS485_CallECR(int32_t address) {
  return Traced("RS485_CallECR", {{"address", address}}, [&] { return CallStation(address); });
}

int32_t RS485_CloseECR(void) {
  return Traced("RS485_CloseECR", {}, [] { return ReleaseStation(); });
}

uint8_t CalcChecksum(const uint8_t* frame, int32_t length) {
  return Traced("CalcChecksum", {Pointer("frame", frame), {"length", length}}, [&] {
    if (!frame && length > kChecksumPayloadStart) return uint8_t{0};
    return FrameChecksum(frame, length);
  });
}

// The presenter is in place before the trace starts, so that a trace file
// that cannot be opened is reported through it.
void VardlinkSetMessagePresenter(VardlinkPresenter presenter) {
  SetHostPresenter(presenter);
  Traced("VardlinkSetMessagePresenter", {Pointer("presenter", reinterpret_cast<void*>(presenter))},
         [] {});
}

}  // extern "C"
