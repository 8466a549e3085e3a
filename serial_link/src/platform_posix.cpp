// SPDX-License-Identifier: MIT
// The platform layer on POSIX terminals. A handle is the file descriptor of
// the terminal, opened non-blocking; reads and writes wait in poll().
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include "platform.h"
#include "posix_speed.h"

namespace vardlink {
namespace {

using Clock = std::chrono::steady_clock;

thread_local uint32_t last_error = 0;

// Records errno as the last error and returns `result`.
template <typename T>
T FailWith(int error, T result) {
  last_error = static_cast<uint32_t>(error);
  errno = error;
  return result;
}

struct SpeedEntry {
  uint32_t baud;
  speed_t code;
};

constexpr SpeedEntry kStandardSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000}};

const SpeedEntry* FindSpeed(uint32_t baud) {
  for (const SpeedEntry& e : kStandardSpeeds) {
    if (e.baud == baud) return &e;
  }
  return nullptr;
}

struct SizeEntry {
  uint8_t bits;
  tcflag_t flag;
};

constexpr SizeEntry kByteSizes[] = {{5, CS5}, {6, CS6}, {7, CS7}, {8, CS8}};

struct ParityEntry {
  Parity parity;
  tcflag_t flags;
};

constexpr tcflag_t kParityMask = PARENB | PARODD | CMSPAR;
constexpr ParityEntry kParities[] = {{Parity::kNone, 0},
                                     {Parity::kOdd, PARENB | PARODD},
                                     {Parity::kEven, PARENB},
                                     {Parity::kMark, PARENB | PARODD | CMSPAR},
                                     {Parity::kSpace, PARENB | CMSPAR}};

std::string DevicePath(int port_number) {
  const std::string variable = "VARDLINK_COM" + std::to_string(port_number);
  const char* mapped = std::getenv(variable.c_str());
  if (mapped && *mapped) return mapped;
  return "/dev/ttyS" + std::to_string(port_number - 1);
}

// Raw line from the first byte on: no echo, no line editing, no translation,
// no software or hardware flow control, 8 bits, receiver on, modem lines
// ignored. The speed stays as the driver had it.
void MakeRaw(termios& t) {
  cfmakeraw(&t);
  t.c_iflag &= ~(IXOFF | IXANY);
  t.c_cflag &= ~CRTSCTS;
  t.c_cflag |= CREAD | CLOCAL;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
}

// Makes `fd` an exclusively held raw terminal at 3 or above; returns it, or
// -1 with errno set (the descriptor then closed).
int PrepareTerminal(int fd) {
  if (fd < 3) {
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int error = errno;
    close(fd);
    if (moved < 0) return FailWith(error, -1);
    fd = moved;
  }
  termios t{};
  int error = 0;
  if (tcgetattr(fd, &t) != 0) {
    error = errno;  // ENOTTY for anything that is not a terminal
  } else if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? EBUSY : errno;
  } else if (ioctl(fd, TIOCEXCL) != 0) {
    error = errno;
  } else {
    MakeRaw(t);
    if (tcsetattr(fd, TCSANOW, &t) != 0) error = errno;
  }
  if (error == 0) return fd;
  close(fd);
  return FailWith(error, -1);
}

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 60000 ? 60000 : static_cast<int>(left);
}

// The wait for one byte under Win32-style time-outs: the MAXDWORD pattern
// waits `constant` ms for the first byte; otherwise multiplier + constant.
// Zero returns at once with what is waiting.
uint32_t ReadWaitMs(const Timeouts& t) {
  if (t.read_interval == kMaxDword && t.read_total_multiplier == kMaxDword) {
    return t.read_total_constant;
  }
  const uint64_t total = uint64_t{t.read_total_multiplier} + t.read_total_constant;
  return total > kMaxDword ? kMaxDword : static_cast<uint32_t>(total);
}

// Waits for `events` until `deadline`. 1 when ready, 0 on time-out, -1 with
// errno set when the line is gone.
int WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, MillisecondsLeft(deadline));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) {
      if (Clock::now() >= deadline) return 0;
      continue;  // a wait longer than one poll() allows
    }
    if (p.revents & POLLNVAL) return FailWith(EBADF, -1);
    if (p.revents & events) return 1;
    return FailWith(EIO, -1);  // POLLHUP or POLLERR alone: the device is gone
  }
}

std::string Convert(const char* to, const char* from, const std::string& text) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out(text.size() * 4 + 4, '\0');
  char* in_ptr = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char* out_ptr = out.data();
  size_t out_left = out.size();
  const size_t result = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  if (result == static_cast<size_t>(-1)) return text;
  out.resize(out.size() - out_left);
  return out;
}

class PosixPlatform final : public Platform {
 public:
  Handle Open(int port_number) override {
    const std::string path = DevicePath(port_number);
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return FailWith(errno, kInvalidHandle);
    const int prepared = PrepareTerminal(fd);
    if (prepared < 0) return kInvalidHandle;
    timeouts_[prepared] = Timeouts{};
    return prepared;
  }

  bool SetQueueSizes(Handle h, uint32_t, uint32_t) override { return Known(h); }

  bool GetTimeouts(Handle h, Timeouts& t) override {
    if (!Known(h)) return false;
    t = timeouts_[h];
    return true;
  }

  bool SetTimeouts(Handle h, const Timeouts& t) override {
    if (!Known(h)) return false;
    timeouts_[h] = t;
    return true;
  }

  bool GetLineSettings(Handle h, LineSettings& s) override {
    termios t{};
    if (tcgetattr(h, &t) != 0) return FailWith(errno, false);
    uint32_t baud = 0;
    if (!posix::ReadSpeed(h, baud)) return FailWith(errno, false);
    s.baud_rate = baud;
    s.byte_size = 8;
    for (const SizeEntry& e : kByteSizes) {
      if ((t.c_cflag & CSIZE) == e.flag) s.byte_size = e.bits;
    }
    s.parity = Parity::kNone;
    for (const ParityEntry& e : kParities) {
      if ((t.c_cflag & kParityMask) == e.flags) s.parity = e.parity;
    }
    s.stop_bits = (t.c_cflag & CSTOPB) ? StopBits::kTwo : StopBits::kOne;
    s.rts_enable = false;
    static_assert(sizeof(termios) <= sizeof(s.native));
    std::memcpy(s.native, &t, sizeof t);
    return true;
  }

  bool SetLineSettings(Handle h, const LineSettings& s) override {
    termios t{};
    std::memcpy(&t, s.native, sizeof t);
    if (!Encode(s, t)) return FailWith(EINVAL, false);
    const SpeedEntry* standard = FindSpeed(s.baud_rate);
    if (standard) {
      t.c_cflag &= ~CIBAUD;  // input speed follows the output speed
      if (cfsetspeed(&t, standard->code) != 0) return FailWith(errno, false);
    }
    if (tcsetattr(h, TCSANOW, &t) != 0) return FailWith(errno, false);
    if (!standard && !posix::SetArbitrarySpeed(h, s.baud_rate)) return FailWith(errno, false);
    if (s.rts_enable) {
      const int rts = TIOCM_RTS;
      ioctl(h, TIOCMBIS, &rts);  // a pseudo-terminal has no RTS line: ignored
    }
    return true;
  }

  bool Write(Handle h, const uint8_t* data, uint32_t count, uint32_t& written) override {
    written = 0;
    std::optional<Clock::time_point> deadline;  // taken only when the queue is full
    for (;;) {
      const ssize_t n = write(h, data, count);
      if (n >= 0) {
        written = static_cast<uint32_t>(n);
        return true;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return FailWith(errno, false);
      // The driver's queue is full: wait for room, then report what went.
      if (!deadline) deadline = Clock::now() + std::chrono::milliseconds(kWriteWaitMs);
      const int ready = WaitFor(h, POLLOUT, *deadline);
      if (ready < 0) return FailWith(errno, false);
      if (ready == 0) return true;
    }
  }

  bool ReadOne(Handle h, uint8_t& byte, uint32_t& got) override {
    got = 0;
    const auto timeouts = timeouts_.find(h);
    if (timeouts == timeouts_.end()) return FailWith(EBADF, false);
    std::optional<Clock::time_point> deadline;  // taken only when no byte is waiting
    for (;;) {
      const ssize_t n = read(h, &byte, 1);
      if (n == 1) {
        got = 1;
        return true;
      }
      if (n == 0) return FailWith(EIO, false);  // hang-up
      if (errno == EINTR) continue;
      if (errno != EAGAIN) return FailWith(errno, false);
      if (!deadline)
        deadline = Clock::now() + std::chrono::milliseconds(ReadWaitMs(timeouts->second));
      const int ready = WaitFor(h, POLLIN, *deadline);
      if (ready < 0) return FailWith(errno, false);
      if (ready == 0) return true;
    }
  }

  void ClearErrors(Handle) override {}  // line errors are not latched on POSIX

  bool PurgeReceive(Handle h) override {
    if (tcflush(h, TCIFLUSH) != 0) return FailWith(errno, false);
    return true;
  }

  void Close(Handle h) override {
    timeouts_.erase(h);
    // A pseudo-terminal keeps the exclusive flag after its terminal end is
    // closed, which would refuse the next open to anyone but root.
    ioctl(h, TIOCNXCL);
    close(h);
  }

  void WaitSent(Handle h) override {
    while (tcdrain(h) != 0 && errno == EINTR) {
    }
  }

  void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  uint32_t LastError() override { return last_error; }

  std::string ErrorText(uint32_t code) override {
    char buffer[256];
    return strerror_r(static_cast<int>(code), buffer, sizeof buffer);
  }

  std::string FromGb2312(const std::string& gb2312) override {
    return Convert("UTF-8", "GB2312", gb2312);
  }

  void ShowMessage(const std::string& title, const std::string& text) override {
    const std::string line = title + ": " + text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }

 private:
  // How long one write call waits for room in a full queue before it reports
  // that nothing was accepted; the caller then tries again.
  static constexpr int kWriteWaitMs = 1000;

  bool Known(Handle h) {
    if (timeouts_.count(h)) return true;
    return FailWith(EBADF, false);
  }

  // Byte size, parity and stop bits into `t`; false when not representable.
  static bool Encode(const LineSettings& s, termios& t) {
    const SizeEntry* size = nullptr;
    for (const SizeEntry& e : kByteSizes) {
      if (e.bits == s.byte_size) size = &e;
    }
    const ParityEntry* parity = nullptr;
    for (const ParityEntry& e : kParities) {
      if (e.parity == s.parity) parity = &e;
    }
    if (!size || !parity || s.stop_bits == StopBits::kOneAndHalf || s.baud_rate == 0) return false;
    t.c_cflag = (t.c_cflag & ~(CSIZE | kParityMask | CSTOPB)) | size->flag | parity->flags;
    if (s.stop_bits == StopBits::kTwo) t.c_cflag |= CSTOPB;
    return true;
  }

  std::map<Handle, Timeouts> timeouts_;
};

}  // namespace

Platform& NativePlatform() {
  static PosixPlatform platform;
  return platform;
}

}  // namespace vardlink
