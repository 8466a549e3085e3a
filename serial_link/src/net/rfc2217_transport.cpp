// SPDX-License-Identifier: MIT
#include "rfc2217_transport.h"

#include <cerrno>
#include <cstring>

#include "table_lookup.h"

namespace vardlink::net {
namespace {

using posix::Attempt;
using posix::Clock;
using posix::Progress;
using rfc2217::Command;

// Data bytes encoded per send; bounds the scratch buffer.
constexpr uint32_t kWriteChunk = 16384;

struct ParityCode {
  Parity parity;
  uint8_t code;
};

constexpr ParityCode kParityCodes[] = {{Parity::kNone, rfc2217::kParityNone},
                                       {Parity::kOdd, rfc2217::kParityOdd},
                                       {Parity::kEven, rfc2217::kParityEven},
                                       {Parity::kMark, rfc2217::kParityMark},
                                       {Parity::kSpace, rfc2217::kParitySpace}};

struct StopCode {
  StopBits stop_bits;
  uint8_t code;
};

constexpr StopCode kStopCodes[] = {{StopBits::kOne, rfc2217::kStopOne},
                                   {StopBits::kOneAndHalf, rfc2217::kStopOneAndHalf},
                                   {StopBits::kTwo, rfc2217::kStopTwo}};

// `value` serves twice: as what is sent and as what the server must answer.
struct Request {
  Command command;
  uint32_t value;
};

}  // namespace

// Feed stops right after each sub-negotiation, so clearing here drops exactly the data up to the
// purge answer. Bytes behind it in the same chunk come with the next call, when `purging` is
// already false, and are kept.
size_t Rfc2217Transport::Telnet::Absorb(const uint8_t* in, size_t count, Bytes& data,
                                        Bytes& replies) {
  const size_t used = decoder.Feed(in, count, data, replies);
  if (purging) {
    data.clear();
    if (decoder.Answer(Command::kPurgeData)) purging = false;
  }
  return used;
}

int Rfc2217Transport::Start() {
  Bytes greeting;
  telnet_.decoder.AppendGreeting(greeting);
  // Only queues the greeting; AwaitUntil does the sending.
  if (const int error = line_.Enqueue(greeting); error != 0) return error;
  // Ends on agreement or refusal, so a server that says no does not cost the full timeout. A
  // server that stays silent is treated like one that refuses.
  const int error =
      line_.AwaitUntil([this] { return telnet_.decoder.Negotiated() || telnet_.decoder.Refused(); },
                       Clock::now() + kAnswerTimeout);
  if (error == 0 && telnet_.decoder.Negotiated()) return 0;
  if (error == 0 || error == ETIMEDOUT) return EPROTONOSUPPORT;  // not a COM-PORT server
  return error;
}

int Rfc2217Transport::GetLineSettings(LineSettings& s) {
  s = settings_;
  return 0;
}

// Unsupported values are rejected before anything is sent. The requests then go out together, and
// settings_ changes only after each one has been answered with the value asked.
int Rfc2217Transport::SetLineSettings(const LineSettings& s) {
  const ParityCode* parity = FindBy(kParityCodes, &ParityCode::parity, s.parity);
  const StopCode* stop = FindBy(kStopCodes, &StopCode::stop_bits, s.stop_bits);
  // A speed of 0 would only ask for the current one.
  if (!parity || !stop || s.baud_rate == 0) return EINVAL;
  const Request requests[] = {{Command::kSetBaudRate, s.baud_rate},
                              {Command::kSetDataSize, s.byte_size},
                              {Command::kSetParity, parity->code},
                              {Command::kSetStopSize, stop->code},
                              {Command::kSetControl, rfc2217::kControlNoFlow}};
  Bytes out;
  for (const Request& r : requests) {
    // Without this, an answer left from an earlier set-up would satisfy the wait below before the
    // server has seen the new request.
    telnet_.decoder.ClearAnswer(r.command);
    rfc2217::AppendRequest(r.command, r.value, out);
  }
  if (const int error = line_.Enqueue(out); error != 0) return error;
  const int error = line_.AwaitUntil(
      [&] {
        for (const Request& r : requests) {
          if (!telnet_.decoder.Answer(r.command)) return false;
        }
        return true;
      },
      Clock::now() + kAnswerTimeout);
  if (error != 0) return error;
  for (const Request& r : requests) {
    // A server may answer with the value it kept: asked for 115200 and answering 9600, it fails
    // the set-up here.
    if (*telnet_.decoder.Answer(r.command) != r.value)
      return EINVAL;  // the server could not set it
  }
  settings_ = s;
  // Sent only after the flow control answer has arrived, because both requests use SET-CONTROL.
  if (s.rts_enable) {
    Bytes rts;
    rfc2217::AppendRequest(Command::kSetControl, rfc2217::kControlRtsOn, rts);
    if (const int queued = line_.Enqueue(rts); queued != 0) return queued;
    // No wait follows to flush the queue, so it is sent here. If the socket is full, the request
    // stays queued and a later read, write or wait sends it.
    if (const Attempt sent = line_.SendQueued(); sent.progress == Progress::kFailed)
      return sent.error;
  }
  return 0;
}

Attempt Rfc2217Transport::TryReadOne(uint8_t& byte) {
  return line_.TakeByte(byte);
}

Attempt Rfc2217Transport::TryWrite(const uint8_t* data, uint32_t count, uint32_t& written) {
  written = 0;
  // Queued bytes go first: they may hold the second half of a 0xFF that the previous write split,
  // and data sent before it would break the stream.
  if (const Attempt ready = line_.ReadyToWrite(); ready.progress != Progress::kDone) return ready;
  if (count > kWriteChunk) count = kWriteChunk;
  if (count == 0) return {};  // nothing to send (data may be null)
  const uint8_t* out = data;
  size_t out_size = count;
  // Data without 0xFF is sent straight from the caller's buffer; only otherwise is an encoded copy
  // made, at most twice the chunk's size.
  if (std::memchr(data, rfc2217::kIac, count)) {
    encoded_.clear();
    rfc2217::AppendData(data, count, encoded_);
    out = encoded_.data();
    out_size = encoded_.size();
  }
  size_t sent = 0;
  const Attempt attempt = line_.Send(out, out_size, sent);
  if (attempt.progress == Progress::kDone)
    written = out == data ? static_cast<uint32_t>(sent) : SourceCount(data, sent);
  return attempt;
}

// Walks the source, adding each byte's encoded size until `sent` is covered. For {1, 255, 2},
// encoded as 1 255 255 2, with `sent` at 2: the 1 brings the total to 1, the 255 brings it to 3,
// past 2, so its second half is queued and the result is 2.
uint32_t Rfc2217Transport::SourceCount(const uint8_t* data, size_t sent) {
  size_t encoded = 0;
  uint32_t i = 0;
  while (encoded < sent) {
    const size_t size = data[i] == rfc2217::kIac ? 2 : 1;
    // The queue is empty here (ReadyToWrite): one byte always fits.
    if (encoded + size > sent) line_.Enqueue({rfc2217::kIac});
    encoded += size;
    ++i;
  }
  return i;
}

int Rfc2217Transport::PurgeReceive() {
  // An old purge answer would otherwise end the discarding at the first bytes absorbed.
  telnet_.decoder.ClearAnswer(Command::kPurgeData);
  Bytes request;
  rfc2217::AppendRequest(Command::kPurgeData, rfc2217::kPurgeReceive, request);
  if (const int error = line_.Enqueue(request); error != 0) return error;
  // What arrives before the answer left the server before its purge: it is
  // discarded as it comes, so that none of it is held.
  telnet_.purging = true;
  line_.DiscardReceived();
  const int error =
      line_.AwaitUntil([this] { return !telnet_.purging; }, Clock::now() + kAnswerTimeout);
  // Also reset when the wait failed or timed out; left set, it would make Absorb throw away the
  // data of later reads.
  telnet_.purging = false;
  if (error != ETIMEDOUT) return error;
  return line_.DrainSocket();  // no answer: at least nothing that has arrived stays
}

void Rfc2217Transport::WaitSent() {
  line_.WaitSent();
}

void Rfc2217Transport::Close() {
  line_.Close();
}

}  // namespace vardlink::net
