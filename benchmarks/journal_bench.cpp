// SPDX-License-Identifier: MIT
// A journal of 10,000 records fetched from a fast scripted cash register:
// GetFlowBill beside a minimal loop that runs the same exchange with bare
// system calls on the same line.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "bench_line.h"
#include "journal.h"
#include "paired_timing.h"
#include "protocol.h"
#include "vardlink.h"

namespace bench {
namespace {

using namespace std::chrono;
using Bytes = std::vector<uint8_t>;

using vardlink::protocol::kAck;
using vardlink::protocol::kNak;
using vardlink::protocol::kSoh;

constexpr int kRecords = 10000;
constexpr int kReadTimeoutMs = 1000;

Bytes Frame(const Bytes& block) {
  Bytes frame;
  frame.reserve(block.size() + 2);
  frame.push_back(static_cast<uint8_t>(block.size()));
  uint8_t sum = frame[0];
  for (uint8_t b : block) {
    frame.push_back(b);
    sum = static_cast<uint8_t>(sum + b);
  }
  frame.push_back(static_cast<uint8_t>(-sum));
  return frame;
}

// 'F', the type byte, then the record's other bytes.
Bytes Block(uint8_t type, size_t block_length, uint8_t second = 0x11) {
  Bytes block(block_length, 0x5A);
  block[0] = vardlink::protocol::kJournalMarker;
  block[1] = type;
  if (block_length > 2) block[2] = second;
  return block;
}

// A mix of record lengths, 3 to 93 bytes of block.
const std::vector<Bytes>& RecordFrames() {
  static const std::vector<Bytes> frames = {Frame(Block(2, 13)), Frame(Block(6, 3)),
                                            Frame(Block(17, 33)), Frame(Block(18, 44)),
                                            Frame(Block(7, 93, 0x0F))};
  return frames;
}

// ---- the line, byte by byte, for the register and the reference loop -----

// One byte within `timeout_ms`, or -1.
int ReadOneByte(int fd, int timeout_ms) {
  uint8_t byte;
  for (;;) {
    if (read(fd, &byte, 1) == 1) return byte;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0 || (p.revents & POLLIN) == 0) return -1;
  }
}

void WriteByte(int fd, uint8_t byte) {
  WriteAll(fd, &byte, 1);
}

// The register: takes the request, offers kRecords records and the end
// block, each after its SOH was acknowledged.
void PlayRegister(int fd) {
  const auto expect = [fd](size_t n) {
    uint8_t got[8];
    while (n > 0) {
      const ssize_t r = read(fd, got, std::min(n, sizeof got));
      if (r > 0) {
        n -= static_cast<size_t>(r);
        continue;
      }
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) throw std::runtime_error("register: library silent");
    }
  };
  const auto offer = [&](const Bytes& frame) {
    WriteByte(fd, kSoh);
    expect(1);
    WriteAll(fd, frame.data(), frame.size());
    expect(1);
  };
  expect(1);
  WriteByte(fd, kAck);
  expect(5);
  WriteByte(fd, kAck);
  const auto& frames = RecordFrames();
  for (int i = 0; i < kRecords; ++i) offer(frames[i % frames.size()]);
  offer(Frame({0x00, 0x00}));
}

// ---- the reference loop: the PC side of the same exchange ---------------

int AwaitReply(int fd, uint8_t first, uint8_t second) {
  int value = -1;
  for (int i = 0; i < vardlink::protocol::kReplyReads; ++i) {
    value = ReadOneByte(fd, kReadTimeoutMs);
    if (value == first || value == second) break;
  }
  return value;
}

// One block into `block`; its data length, or 0.
int ReceiveBlock(int fd, uint8_t* block) {
  if (AwaitReply(fd, kSoh, kNak) != kSoh) return 0;
  tcflush(fd, TCIFLUSH);
  WriteByte(fd, kAck);
  const int length = ReadOneByte(fd, kReadTimeoutMs);
  if (length < 1 || length > vardlink::protocol::kMaxReceiveLength) return 0;
  uint8_t sum = static_cast<uint8_t>(length);
  for (int i = 0; i <= length; ++i) {
    const int value = ReadOneByte(fd, kReadTimeoutMs);
    if (value < 0) {
      WriteByte(fd, kNak);
      return 0;
    }
    block[i] = static_cast<uint8_t>(value);
    sum = static_cast<uint8_t>(sum + value);
  }
  if (sum != 0) return 0;
  WriteByte(fd, kAck);
  return length;
}

bool RecordFits(const uint8_t* block, int n) {
  if (block[0] != vardlink::protocol::kJournalMarker) return false;
  const int type = block[1] & 0x1F;
  if (type == 0 || type > vardlink::protocol::kJournalTypeCount) return false;
  if (type == 7 && n == (block[2] & 0x0F) * 6 + 3) return true;
  return n == vardlink::protocol::JournalRecordLength[type - 1] + 1;
}

// Requests the journal and takes records until the end block; the count.
int ReferenceFetch(int fd) {
  const Bytes request = Frame({vardlink::protocol::kJournalMarker, 0x00, 0x00});
  WriteByte(fd, kSoh);
  if (AwaitReply(fd, kAck, kNak) != kAck) return -1;
  tcflush(fd, TCIFLUSH);
  WriteAll(fd, request.data(), request.size());
  if (AwaitReply(fd, kAck, kNak) != kAck) return -1;
  int records = 0;
  uint8_t block[256];
  uint8_t record[92];
  for (;;) {
    const int n = ReceiveBlock(fd, block);
    if (n <= 0) return -1;
    if (block[0] == 0 && block[1] == 0) return records;
    if (!RecordFits(block, n)) return -1;
    std::copy(block + 1, block + n, record);
    benchmark::DoNotOptimize(record);
    ++records;
  }
}

int LibraryFetch() {
  uint8_t record[VARDLINK_RECORD_BUFFER_SIZE];
  int records = 0;
  for (;;) {
    const int32_t n = GetFlowBill(record);
    benchmark::DoNotOptimize(record);
    if (n == 0) return records;
    if (n < 0) return -1;
    ++records;
  }
}

// A fetch against the register played on the line's other end: its time,
// with its CPU time added to `cpu`; `ok` stays true while every fetch
// brought every record.
template <typename Fetch>
duration<double> TimeFetch(int master_fd, Fetch fetch, duration<double>& cpu, bool& ok) {
  bool played = true;
  std::thread peer([master_fd, &played] {
    try {
      PlayRegister(master_fd);
    } catch (const std::exception&) {
      played = false;
    }
  });
  const auto cpu_start = ThreadCpuTime();
  const auto start = Clock::now();
  const int records = fetch();
  const duration<double> wall = Clock::now() - start;
  cpu += ThreadCpuTime() - cpu_start;
  peer.join();
  ok = ok && played && records == kRecords;
  return wall;
}

void BM_JournalFetch(benchmark::State& state) {
  BenchLine line;
  const int32_t fd = OpenCom232(0);
  if (fd < 3 || SetupCom232(115200, 8, 1, 0, kReadTimeoutMs) != 1) {
    state.SkipWithError("cannot open COM1 on a pseudo-terminal");
    return;
  }
  duration<double> library_cpu{0}, reference_cpu{0};
  bool ok = true;
  RunPairedBatches(
      state, kRecords, NoPreparation,
      [&] { return TimeFetch(line.MasterFd(), LibraryFetch, library_cpu, ok); },
      [&] {
        return TimeFetch(
            line.MasterFd(), [fd] { return ReferenceFetch(fd); }, reference_cpu, ok);
      });
  CloseCom232();
  if (!ok) state.SkipWithError("a fetch did not bring every record");
  const double records = static_cast<double>(state.iterations()) * kRecords;
  state.counters["library_cpu_us"] = library_cpu.count() / records * 1e6;
  state.counters["reference_cpu_us"] = reference_cpu.count() / records * 1e6;
  state.counters["cpu_ratio"] = library_cpu / reference_cpu;
}
BENCHMARK(BM_JournalFetch)->Iterations(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bench
