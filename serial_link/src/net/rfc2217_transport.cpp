// SPDX-License-Identifier: MIT
// rfc2217://: Telnet COM Port Control over the socket transport. Each set-up
// sends its settings together and waits (kAnswerTimeout) for the server to
// answer every one with the value asked; a missing or different answer is a
// refused set-up. An RTS request is sent and not awaited.
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "socket_line.h"
#include "rfc2217.h"
#include "table_lookup.h"

namespace vardlink::net {
namespace {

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

struct Request {
  Command command;
  uint32_t value;
};

class Rfc2217Transport final : public SocketTransport {
 public:
  using SocketTransport::SocketTransport;

  // Greets the server and waits for it to agree.
  bool Start() {
    std::lock_guard lock(mutex_);
    rfc2217::Bytes greeting;
    decoder_.AppendGreeting(greeting);
    if (!Enqueue(greeting)) return false;
    const bool agreed = AwaitUntil([this] { return decoder_.Negotiated() || decoder_.Refused(); },
                                   NetClock::now() + kAnswerTimeout);
    if (agreed && decoder_.Negotiated()) return true;
    if (agreed || errno == ETIMEDOUT) errno = EPROTONOSUPPORT;  // not a COM-PORT server
    return false;
  }

  bool SetLineSettings(const LineSettings& s) override {
    std::lock_guard lock(mutex_);
    const ParityCode* parity = FindBy(kParityCodes, &ParityCode::parity, s.parity);
    const StopCode* stop = FindBy(kStopCodes, &StopCode::stop_bits, s.stop_bits);
    // A speed of 0 would only ask for the current one.
    if (!parity || !stop || s.baud_rate == 0) {
      errno = EINVAL;
      return false;
    }
    const Request requests[] = {{Command::kSetBaudRate, s.baud_rate},
                                {Command::kSetDataSize, s.byte_size},
                                {Command::kSetParity, parity->code},
                                {Command::kSetStopSize, stop->code},
                                {Command::kSetControl, rfc2217::kControlNoFlow}};
    rfc2217::Bytes out;
    for (const Request& r : requests) {
      decoder_.ClearAnswer(r.command);
      rfc2217::AppendRequest(r.command, r.value, out);
    }
    if (!Enqueue(out)) return false;
    const bool answered = AwaitUntil(
        [&] {
          for (const Request& r : requests) {
            if (!decoder_.Answer(r.command)) return false;
          }
          return true;
        },
        NetClock::now() + kAnswerTimeout);
    if (!answered) return false;
    for (const Request& r : requests) {
      if (*decoder_.Answer(r.command) != r.value) {
        errno = EINVAL;  // the server could not set it
        return false;
      }
    }
    settings_ = s;
    if (s.rts_enable) {
      rfc2217::Bytes rts;
      rfc2217::AppendRequest(Command::kSetControl, rfc2217::kControlRtsOn, rts);
      if (!Enqueue(rts) || SendQueued() == Progress::kFailed) return false;
    }
    return true;
  }

  Progress TryWrite(const uint8_t* data, uint32_t count, uint32_t& written) override {
    std::lock_guard lock(mutex_);
    written = 0;
    if (const Progress p = ReadyToWrite(); p != Progress::kDone) return p;
    if (count > kWriteChunk) count = kWriteChunk;
    if (count == 0) return Progress::kDone;  // nothing to send (data may be null)
    const uint8_t* out = data;
    size_t out_size = count;
    if (std::memchr(data, rfc2217::kIac, count)) {
      encoded_.clear();
      rfc2217::AppendData(data, count, encoded_);
      out = encoded_.data();
      out_size = encoded_.size();
    }
    ssize_t n;
    do {
      n = send(fd_, out, out_size, MSG_DONTWAIT | MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return Progress::kWouldBlock;
      return Fail(errno);
    }
    written = out == data ? static_cast<uint32_t>(n) : SourceCount(data, static_cast<size_t>(n));
    return Progress::kDone;
  }

  bool PurgeReceive() override {
    std::lock_guard lock(mutex_);
    decoder_.ClearAnswer(Command::kPurgeData);
    rfc2217::Bytes request;
    rfc2217::AppendRequest(Command::kPurgeData, rfc2217::kPurgeReceive, request);
    if (!Enqueue(request)) return false;
    // What arrives before the answer left the server before its purge: it is
    // discarded as it comes, so that none of it is held.
    purging_ = true;
    DiscardReceived();
    const bool answered =
        AwaitUntil([this] { return !purging_; }, NetClock::now() + kAnswerTimeout);
    purging_ = false;
    if (answered) return true;
    if (errno != ETIMEDOUT) return false;
    return DrainSocket();  // no answer: at least nothing that has arrived stays
  }

 protected:
  size_t Absorb(const uint8_t* in, size_t count) override {
    const size_t used = decoder_.Feed(in, count, received_, queued_);
    if (purging_) {
      DiscardReceived();
      if (decoder_.Answer(Command::kPurgeData)) purging_ = false;
    }
    return used;
  }
  size_t RepliesPerByte() const override { return rfc2217::kRepliesPerByte; }

 private:
  // How many of `data`'s bytes `sent` encoded bytes carry. When the send
  // split a doubled 0xFF, that byte counts and its second half is queued.
  uint32_t SourceCount(const uint8_t* data, size_t sent) {
    size_t encoded = 0;
    uint32_t i = 0;
    while (encoded < sent) {
      const size_t size = data[i] == rfc2217::kIac ? 2 : 1;
      if (encoded + size > sent) queued_.push_back(rfc2217::kIac);
      encoded += size;
      ++i;
    }
    return i;
  }

  rfc2217::Decoder decoder_;
  std::vector<uint8_t> encoded_;
  bool purging_ = false;
};

}  // namespace

std::unique_ptr<Transport> StartRfc2217(int fd, std::string& overflow) {
  auto transport = std::make_unique<Rfc2217Transport>(fd);
  if (!transport->Start()) {
    const int error = errno;
    overflow = transport->Overflow();
    transport->Close();
    errno = error;
    return nullptr;
  }
  return transport;
}

}  // namespace vardlink::net
