// SPDX-License-Identifier: MIT
// The library's exported calls: each checks its arguments and calls the
// library's own function. Nothing inside the library calls these names.
#include <string>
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

// A bool result with the whole return register 0 or 1, so that callers that
// read it as a 32-bit BOOL get it right too: the value comes back from a call
// that returns a full int, which the compiler cannot see through.
#if defined(_MSC_VER)
#define VARDLINK_OPAQUE __declspec(noinline)
#elif defined(__clang__)
#define VARDLINK_OPAQUE __attribute__((noinline))
#else
#define VARDLINK_OPAQUE __attribute__((noinline, noipa))
#endif
VARDLINK_OPAQUE int32_t WholeRegister(bool value) {
  return value ? 1 : 0;
}

// Starts the trace, showing why it could not open; whether it is on.
bool StartTrace() {
  const std::string problem = trace::Start();
  if (!problem.empty()) ShowError(problem);
  return trace::On();
}

// Runs `body`; the first call starts the trace. With the trace on, records
// the call and its result around it.
template <typename Body>
auto Traced(const char* name, std::initializer_list<trace::Arg> args, Body&& body)
    -> decltype(body()) {
  using Result = decltype(body());
  const trace::State tracing = trace::state.load(std::memory_order_acquire);
  if (tracing == trace::State::kOff) [[likely]]
    return body();
  if (tracing == trace::State::kUndecided && !StartTrace()) return body();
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

int32_t VARDLINK_CALL OpenCom232(int32_t port) {
  return Traced("OpenCom232", {{"port", port}}, [&] { return OpenPort(port); });
}

int32_t VARDLINK_CALL SetupCom232(int32_t baud_rate, int32_t data_bits, int32_t stop_bits,
                                  int32_t parity, int32_t read_timeout_ms) {
  return Traced(
      "SetupCom232",
      {{"baud_rate", baud_rate},
       {"data_bits", data_bits},
       {"stop_bits", stop_bits},
       {"parity", parity},
       {"read_timeout_ms", read_timeout_ms}},
      [&] { return SetupPort(baud_rate, data_bits, stop_bits, parity, read_timeout_ms); });
}

void VARDLINK_CALL CloseCom232(void) {
  Traced("CloseCom232", {}, [] { ClosePort(); });
}

int32_t VARDLINK_CALL EmptyCom232(void) {
  return Traced("EmptyCom232", {}, [] { return PurgeReceived(); });
}

bool VARDLINK_CALL RS485(void) {
  return WholeRegister(Traced("RS485", {}, [] { return InRs485Mode(); }));
}

bool VARDLINK_CALL SendByte(int32_t value) {
  return WholeRegister(Traced("SendByte", {{"value", value}}, [&] { return WriteByte(value); }));
}

void VARDLINK_CALL SendString(const uint8_t* data, int32_t count) {
  Traced("SendString", {Pointer("data", data), {"count", count}}, [&] {
    if (!data && count > 0) return;  // null with no count is an empty string
    WriteBytes(data, count);
  });
}

int16_t VARDLINK_CALL ReadByte(void) {
  return Traced("ReadByte", {}, [] { return ReadOneByte(); });
}

int32_t VARDLINK_CALL SendStream(const uint8_t* data, uint8_t length) {
  return Traced("SendStream", {Pointer("data", data), {"length", length}}, [&] {
    if (!data) return int32_t{0};
    return SendBlock(data, length);
  });
}

int32_t VARDLINK_CALL ReadStream(uint8_t* buffer) {
  return Traced("ReadStream", {Pointer("buffer", buffer)}, [&] {
    if (!buffer) return int32_t{0};
    return ReceiveBlock(buffer);
  });
}

int32_t VARDLINK_CALL GetFlowBill(uint8_t* record) {
  return Traced("GetFlowBill", {Pointer("record", record)}, [&] {
    if (!record) return kNoRecord;
    return NextJournalRecord(record);
  });
}

int32_t VARDLINK_CALL RS485_CallECR(int32_t address) {
  return Traced("RS485_CallECR", {{"address", address}}, [&] { return CallStation(address); });
}

int32_t VARDLINK_CALL RS485_CloseECR(void) {
  return Traced("RS485_CloseECR", {}, [] { return ReleaseStation(); });
}

uint8_t VARDLINK_CALL CalcChecksum(const uint8_t* frame, int32_t length) {
  return Traced("CalcChecksum", {Pointer("frame", frame), {"length", length}}, [&] {
    if (!frame && length > kChecksumPayloadStart) return uint8_t{0};
    return FrameChecksum(frame, length);
  });
}

// The presenter is in place before the trace starts, so that a trace file
// that cannot be opened is reported through it.
void VARDLINK_CALL VardlinkSetMessagePresenter(VardlinkPresenter presenter) {
  SetHostPresenter(presenter);
  Traced("VardlinkSetMessagePresenter", {Pointer("presenter", reinterpret_cast<void*>(presenter))},
         [] {});
}

}  // extern "C"
