// SPDX-License-Identifier: MIT
#include "cash_register.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "protocol.h"

namespace vregister {
namespace {

namespace protocol = vardlink::protocol;

// Longest pause between the bytes of one frame from the host.
constexpr int kByteWaitMs = 1000;
// How often an idle register looks whether the host has closed its port.
constexpr int kIdleTickMs = 200;
constexpr uint8_t kEndOfJournal[] = {0x00, 0x00};
// The host's reply wait takes this many stray bytes and still finds the
// answer after them.
constexpr int kNoiseBytes = protocol::kReplyReads - 1;
constexpr uint8_t kNoiseByte = 0x55;
// The low five bits of a record's first byte; the wrong-type fault clears them, so that 0x23, for
// example, is sent as 0x20.
constexpr uint8_t kTypeMask = 0x1F;
constexpr uint8_t kNotMarker = 'G';

// Gives the two's complement of the sum, so that length, data and check byte together add up to 0
// modulo 256. For 02 10 20 the sum is 0x32 and the check byte 0xCE.
uint8_t CheckByte(const Bytes& length_and_data) {
  uint8_t sum = 0;
  for (uint8_t b : length_and_data) sum = static_cast<uint8_t>(sum + b);
  return static_cast<uint8_t>(-sum);
}

std::string Hex2(int value) {
  const char* digits = "0123456789ABCDEF";
  return std::string("0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

}  // namespace

CashRegister::CashRegister(SerialEnd& line, const Options& options, std::vector<Bytes> journal,
                           ExchangeLog& log, ReceivedFile& received, int stop_fd)
    : line_(line),
      options_(options),
      journal_(std::move(journal)),
      log_(log),
      received_(received),
      stop_fd_(stop_fd),
      faults_left_(options.fault_count) {}

// Returns true after a requested stop and false when the line itself is gone. Each pass takes one
// byte that can start an exchange, and the handler then reads the rest of that exchange through
// Next.
bool CashRegister::Run() {
  for (;;) {
    const int value = Next(-1);
    if (value == kStop) return !gone_;
    // HostLeft has already logged this and cleared the selection, so the register just waits for
    // the next host.
    if (value == kHostLeft) continue;
    // With an address set, the register answers nothing but a station call until it has been
    // selected.
    if (options_.address && !selected_ && value != protocol::kStx) {
      Unexpected(value, "from host, station not called");
      continue;
    }
    switch (value) {
      case protocol::kSoh:
        ReceiveBlock();
        break;
      case protocol::kStx:
        StationCall();
        break;
      case protocol::kEot:
        Release();
        break;
      default:
        Unexpected(value, "from host");
    }
    if (stopped_) return !gone_;
  }
}

// Returns a byte as 0 to 255, or one of the codes kStop, kHostLeft and kTimeout, which callers
// tell apart by their negative sign. A negative `wait_ms` waits without limit and so never gives
// kTimeout.
int CashRegister::Next(int wait_ms) {
  if (stopped_) return kStop;
  // Set by Send when a write found the host gone. It is reported once, ahead of the queued bytes,
  // so that the running exchange ends.
  if (std::exchange(host_left_, false)) return kHostLeft;
  if (!pending_.empty()) {
    const uint8_t value = pending_.front();
    pending_.pop_front();
    return value;
  }
  int waited = 0;
  for (;;) {
    const int slice = wait_ms < 0 ? kIdleTickMs : wait_ms - waited;
    pollfd fds[3] = {
        {line_.Fd(), POLLIN, 0}, {stop_fd_, POLLIN, 0}, {line_.HostWatchFd(), POLLIN, 0}};
    const int n = poll(fds, 3, slice);
    if (n < 0 && errno == EINTR) continue;
    // Looked at before the line, so a host that keeps sending cannot hold up a stop.
    if (n < 0 || fds[1].revents) {
      stopped_ = true;
      return kStop;
    }
    // Before the line is read: what the next host sends comes after the
    // last one's close.
    if (fds[2].revents) {
      if (HostLeft()) return kHostLeft;
      continue;
    }
    if (fds[0].revents & POLLIN) {
      uint8_t buffer[512];
      const ssize_t got = read(line_.Fd(), buffer, sizeof buffer);
      if (got > 0) {
        // The first byte is returned and the others are queued for later calls. The queue is known
        // to be empty here, since poll is reached only then.
        pending_.insert(pending_.end(), buffer + 1, buffer + got);
        return buffer[0];
      }
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    }
    // End of file, a read error (EIO: an adapter pulled out) or a hang-up.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
      log_.Entry("line gone", line_.Path(), {});
      stopped_ = gone_ = true;
      return kStop;
    }
    if (n == 0) {
      // An idle wait never times out; each quiet 200 ms is used to look for a host that has gone.
      if (wait_ms < 0) {
        line_.ReleaseIfHostGone();
        continue;
      }
      waited += slice;
      if (waited >= wait_ms) return kTimeout;
    }
  }
}

// Asking uses up one of the faults, so call this only where the fault is then carried out. A count
// of 2 gives true twice and then false; a negative count never runs out.
bool CashRegister::FaultNow(Fault fault) {
  if (options_.fault != fault || faults_left_ == 0) return false;
  if (faults_left_ > 0) --faults_left_;
  return true;
}

bool CashRegister::HostLeft() {
  if (!line_.TakeHostLeft()) return false;
  log_.Entry("host left", line_.Path() + ", what it did not read is discarded", {});
  // The next host has to call the station again before it is answered.
  selected_ = false;
  return true;
}

// Reports no result. A failure is kept in `stopped_` or `host_left_`, later sends do nothing, and
// the next call of Next tells the caller.
void CashRegister::Send(const Bytes& bytes) {
  if (stopped_ || host_left_) return;
  switch (line_.Write(bytes.data(), bytes.size(), stop_fd_)) {
    case SerialEnd::WriteResult::kWritten:
      break;
    case SerialEnd::WriteResult::kStopped:
      stopped_ = true;
      break;
    case SerialEnd::WriteResult::kHostLeft:
      host_left_ = HostLeft();
      break;
    case SerialEnd::WriteResult::kGone:
      log_.Entry("line gone", "writing to " + line_.Path(), bytes);
      stopped_ = gone_ = true;
      break;
  }
}

void CashRegister::Answer(const Bytes& bytes, const std::string& name, const std::string& detail) {
  if (FaultNow(Fault::kNoise)) {
    const Bytes noise(kNoiseBytes, kNoiseByte);
    log_.Entry("noise", "to host, fault noise", noise);
    Send(noise);
  }
  // Logged before sending, so the entry is there even if the write then fails or is skipped.
  log_.Entry(name, detail, bytes);
  Send(bytes);
}

void CashRegister::ReceiveBlock() {
  log_.Entry("SOH", "from host", {protocol::kSoh});
  if (FaultNow(Fault::kNoAck)) {
    log_.Entry("no answer", "fault no-ack", {});
    return;
  }
  if (FaultNow(Fault::kNakSoh)) {
    Answer({protocol::kNak}, "NAK", "to host, fault nak-soh");
    return;
  }
  Answer({protocol::kAck}, "ACK", "to host");

  Bytes frame;
  const int length = Next(kByteWaitMs);
  // Only a timeout is logged here, since a departed host or a lost line has its own entry already.
  if (length < 0) {
    if (length == kTimeout) log_.Entry("incomplete block", "from host, no length byte", {});
    return;
  }
  frame.push_back(static_cast<uint8_t>(length));
  // Reads one byte more than `length`, for the check byte. A length of 3 gives a frame of 5 bytes:
  // length, three data bytes and check.
  for (int i = 0; i <= length; ++i) {
    const int value = Next(kByteWaitMs);
    if (value < 0) {
      if (value == kTimeout)
        log_.Entry("incomplete block",
                   "from host, " + std::to_string(frame.size()) + " of " +
                       std::to_string(length + 2) + " frame bytes",
                   frame);
      return;
    }
    frame.push_back(static_cast<uint8_t>(value));
  }
  const Bytes data(frame.begin() + 1, frame.end() - 1);
  const char* fault = nullptr;
  // The length is judged only after the whole frame has been read; otherwise the remaining bytes
  // would be taken for the start of new exchanges.
  if (length == 0 || length > protocol::kMaxReceiveLength)
    fault = "from host, length out of range";
  else if (CheckByte(Bytes(frame.begin(), frame.end() - 1)) != frame.back())
    fault = "from host, wrong check byte";
  if (fault) {
    log_.Entry("bad block", fault, frame);
    Answer({protocol::kNak}, "NAK", "to host");
    return;
  }
  const bool request = data == Bytes{protocol::kJournalMarker, 0x00, 0x00};
  log_.Entry("block",
             request ? "from host, journal request"
                     : "from host, " + std::to_string(data.size()) + " data bytes",
             frame);
  // Comes before the data is stored, so a block that the host repeats after this NAK is not added
  // twice.
  if (FaultNow(Fault::kNakFrame)) {
    Answer({protocol::kNak}, "NAK", "to host, fault nak-frame");
    return;
  }
  if (!request) received_.Add(data);
  Answer({protocol::kAck}, "ACK", "to host");
  // The journal starts only after the request has been acknowledged, as the host reads that answer
  // first.
  if (request) OfferJournal();
}

void CashRegister::OfferJournal() {
  const std::string of = " of " + std::to_string(journal_.size());
  for (size_t i = 0; i < journal_.size() && !stopped_; ++i) {
    const Bytes& record = journal_[i];
    Bytes block(record.size() + 1);
    block[0] = protocol::kJournalMarker;
    std::copy(record.begin(), record.end(), block.begin() + 1);
    std::string detail =
        "to host, type " + std::to_string(RecordType(record)) + ", " + std::to_string(i + 1) + of;
    if (FaultNow(Fault::kNotRecord)) {
      block[0] = kNotMarker;
      detail += ", fault not-record";
    } else if (FaultNow(Fault::kWrongType)) {
      // Offer computes length and check byte from the altered block, so the frame itself stays
      // valid and only its content is wrong. The same holds for the other two faults here.
      block[1] = static_cast<uint8_t>(block[1] & ~kTypeMask);
      detail += ", fault wrong-type";
    } else if (FaultNow(Fault::kWrongLength)) {
      block.push_back(0x00);
      detail += ", fault wrong-length";
    }
    if (!Offer(std::move(block), "record", detail)) return;
  }
  // An empty journal gets this block too, as the loop then has nothing to send.
  if (!stopped_)
    Offer(Bytes(std::begin(kEndOfJournal), std::end(kEndOfJournal)), "end of journal", "to host");
}

// Returns true only when the host has acknowledged the block; anything else makes OfferJournal
// give up the remaining records. Both waits for the host are without limit.
bool CashRegister::Offer(Bytes block, const std::string& name, const std::string& detail) {
  Answer({protocol::kSoh}, "SOH", "to host, offering a block");
  const int reply = Next(-1);
  if (reply < 0) return false;
  if (reply != protocol::kAck) {
    log_.Entry("offer not taken", "from host, no ACK to SOH", {static_cast<uint8_t>(reply)});
    // The byte may start a new exchange, so it goes back for Run to handle.
    PushBack(reply);
    return false;
  }
  log_.Entry("ACK", "from host", {protocol::kAck});

  Bytes frame(block.size() + 1);
  frame[0] = static_cast<uint8_t>(block.size());
  std::copy(block.begin(), block.end(), frame.begin() + 1);
  // The check byte is computed while the frame holds just length and data. The end of the journal,
  // 00 00, becomes 02 00 00 FE.
  frame.push_back(CheckByte(frame));
  std::string frame_detail = detail;
  if (FaultNow(Fault::kBadCheck)) {
    ++frame.back();
    frame_detail += ", fault bad-check";
  } else if (FaultNow(Fault::kStall)) {
    // The length byte still announces the full block, but only half of it follows and no check
    // byte. A block of 9 bytes sends 5 of its 11 frame bytes, and the host waits for the rest.
    frame.resize(1 + block.size() / 2);
    frame_detail += ", fault stall";
  }
  log_.Entry(name, frame_detail, frame);
  Send(frame);

  const int answer = Next(-1);
  if (answer < 0) return false;
  if (answer == protocol::kAck) {
    log_.Entry("ACK", "from host", {protocol::kAck});
    return true;
  }
  if (answer == protocol::kNak) {
    log_.Entry("NAK", "from host, block refused", {protocol::kNak});
  } else {
    log_.Entry("block not taken", "from host, no ACK to the block", {static_cast<uint8_t>(answer)});
    PushBack(answer);
  }
  return false;
}

void CashRegister::StationCall() {
  Bytes frame{protocol::kStx};
  while (frame.size() < size_t{protocol::kCallFrameSize}) {
    const int value = Next(kByteWaitMs);
    if (value == kStop || value == kHostLeft) return;
    if (value == kTimeout) break;
    // The frame already holds STX, so its size less one is the index of the expected call letter.
    // Once the letters are through, the next byte is taken as the address, whatever its value.
    const size_t at = frame.size() - 1;
    if (at < protocol::kCallLetters.size() && value != protocol::kCallLetters[at]) {
      PushBack(value);  // perhaps the start of the next exchange
      break;
    }
    frame.push_back(static_cast<uint8_t>(value));
  }
  if (frame.size() != size_t{protocol::kCallFrameSize}) {
    log_.Entry("unexpected", "from host, not a station call", frame);
    return;
  }
  const uint8_t address = frame.back();
  const std::string called = "from host, address " + Hex2(address);
  if (!options_.address) {
    log_.Entry("station call", called + ", not answered: no --address", frame);
    return;
  }
  // A call for another address also ends an earlier selection of this station.
  selected_ = address == *options_.address;
  if (!selected_) {
    log_.Entry("station call", called + ", another station: silent", frame);
    return;
  }
  log_.Entry("station call", called + ", this station", frame);
  if (FaultNow(Fault::kNoAck)) {
    log_.Entry("no answer", "fault no-ack", {});
    return;
  }
  Answer({protocol::kAck}, "ACK", "to host");
}

void CashRegister::Release() {
  if (!options_.address) {
    log_.Entry("release", "from host, not answered: no --address", {protocol::kEot});
    return;
  }
  log_.Entry("release", "from host", {protocol::kEot});
  // Cleared before the fault is tried, so the station is released even when its answer is held
  // back.
  selected_ = false;
  if (FaultNow(Fault::kNoAck)) {
    log_.Entry("no answer", "fault no-ack", {});
    return;
  }
  Answer({protocol::kEot}, "EOT", "to host");
}

// Takes only bytes that are already queued and never waits for more, so a run of stray bytes makes
// one log entry of at most 64 bytes.
void CashRegister::Unexpected(int first, const std::string& why) {
  Bytes bytes{static_cast<uint8_t>(first)};
  // Whatever follows at once, up to the next byte that starts an exchange.
  while (bytes.size() < 64 && !pending_.empty()) {
    const uint8_t next = pending_.front();
    if (next == protocol::kSoh || next == protocol::kStx || next == protocol::kEot) break;
    bytes.push_back(next);
    pending_.pop_front();
  }
  log_.Entry("unexpected", why, bytes);
}

}  // namespace vregister
