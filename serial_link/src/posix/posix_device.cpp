// SPDX-License-Identifier: MIT
// A terminal device as the POSIX backend's transport: opened non-blocking,
// held exclusively, raw from the first byte on. Its termios record lives here,
// from one GetLineSettings to the next SetLineSettings.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "posix_device.h"
#include "posix_files.h"
#include "posix_session.h"
#include "posix_speed.h"
#include "table_lookup.h"

namespace vardlink::posix {
namespace {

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
  return FindBy(kStandardSpeeds, &SpeedEntry::baud, baud);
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

// Byte size, parity and stop bits into `t`; false when not representable.
bool Encode(const LineSettings& s, termios& t) {
  const SizeEntry* size = FindBy(kByteSizes, &SizeEntry::bits, s.byte_size);
  const ParityEntry* parity = FindBy(kParities, &ParityEntry::parity, s.parity);
  if (!size || !parity || s.stop_bits == StopBits::kOneAndHalf || s.baud_rate == 0) return false;
  t.c_cflag = (t.c_cflag & ~(CSIZE | kParityMask | CSTOPB)) | size->flag | parity->flags;
  if (s.stop_bits == StopBits::kTwo) t.c_cflag |= CSTOPB;
  return true;
}

// The bits of c_cflag that a pseudo-terminal overrides (it keeps 8 bits and no
// parity whatever is asked).
constexpr tcflag_t kPtyOverriddenBits = CSIZE | kParityMask;

// Whether the terminal kept everything asked for except the bits a
// pseudo-terminal overrides.
bool SameButOverriddenBits(const termios& asked, const termios& kept) {
  return asked.c_iflag == kept.c_iflag && asked.c_oflag == kept.c_oflag &&
         asked.c_lflag == kept.c_lflag &&
         (asked.c_cflag & ~kPtyOverriddenBits) == (kept.c_cflag & ~kPtyOverriddenBits) &&
         std::memcmp(asked.c_cc, kept.c_cc, sizeof asked.c_cc) == 0 &&
         cfgetispeed(&asked) == cfgetispeed(&kept) && cfgetospeed(&asked) == cfgetospeed(&kept);
}

// Unix98 pseudo-terminal slaves have majors 136 to 143 on Linux.
bool IsPseudoTerminal(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  return major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
}

// tcsetattr, except that on a pseudo-terminal EINVAL is no refusal when the
// terminal kept all but the bits it overrides: glibc reports it when only
// those differ from what was asked. `t` gets what the terminal kept. 0, or
// the errno.
int ApplySettings(int fd, bool pseudo_terminal, termios& t) {
  if (tcsetattr(fd, TCSANOW, &t) == 0) return 0;
  if (errno != EINVAL || !pseudo_terminal) return errno;
  termios kept{};
  if (tcgetattr(fd, &kept) != 0 || !SameButOverriddenBits(t, kept)) return EINVAL;
  t = kept;
  return 0;
}

class DeviceTransport final : public Transport {
 public:
  DeviceTransport(int fd, const termios& t)
      : fd_(fd), pseudo_terminal_(IsPseudoTerminal(fd)), termios_(t) {}
  ~DeviceTransport() override { Close(); }
  DeviceTransport(const DeviceTransport&) = delete;
  DeviceTransport& operator=(const DeviceTransport&) = delete;

  int Descriptor() const override { return fd_; }

  int GetLineSettings(LineSettings& s) override {
    if (tcgetattr(fd_, &termios_) != 0) return errno;
    uint32_t baud = 0;
    if (!ReadSpeed(fd_, baud)) return errno;
    s.baud_rate = baud;
    const SizeEntry* size = FindBy(kByteSizes, &SizeEntry::flag, termios_.c_cflag & CSIZE);
    s.byte_size = size ? size->bits : 8;
    const ParityEntry* parity =
        FindBy(kParities, &ParityEntry::flags, termios_.c_cflag & kParityMask);
    s.parity = parity ? parity->parity : Parity::kNone;
    s.stop_bits = (termios_.c_cflag & CSTOPB) ? StopBits::kTwo : StopBits::kOne;
    s.rts_enable = false;
    if (pty_asked_) {  // no wire: the bits it forced stand as asked
      s.byte_size = pty_asked_->byte_size;
      s.parity = pty_asked_->parity;
    }
    return 0;
  }

  int SetLineSettings(const LineSettings& s) override {
    termios t = termios_;
    if (!Encode(s, t)) return EINVAL;
    const SpeedEntry* standard = FindSpeed(s.baud_rate);
    if (standard) {
      t.c_cflag &= ~CIBAUD;  // input speed follows the output speed
      if (cfsetspeed(&t, standard->code) != 0) return errno;
    }
    if (const int error = ApplySettings(fd_, pseudo_terminal_, t); error != 0) return error;
    termios_ = t;
    if (pseudo_terminal_) pty_asked_ = s;
    if (!standard && !SetArbitrarySpeed(fd_, s.baud_rate)) return errno;
    if (s.rts_enable) {
      const int rts = TIOCM_RTS;
      ioctl(fd_, TIOCMBIS, &rts);  // a pseudo-terminal has no RTS line: ignored
    }
    return 0;
  }

  Attempt TryReadOne(uint8_t& byte) override {
    for (;;) {
      const ssize_t n = read(fd_, &byte, 1);
      if (n == 1) return {};
      if (n == 0) return {Progress::kFailed, EIO};  // hang-up
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return {Progress::kWouldBlock};
      return {Progress::kFailed, errno};
    }
  }

  Attempt TryWrite(const uint8_t* data, uint32_t count, uint32_t& written) override {
    written = 0;
    for (;;) {
      const ssize_t n = write(fd_, data, count);
      if (n >= 0) {
        written = static_cast<uint32_t>(n);
        return {};
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return {Progress::kWouldBlock};
      return {Progress::kFailed, errno};
    }
  }

  int PurgeReceive() override { return tcflush(fd_, TCIFLUSH) == 0 ? 0 : errno; }

  void WaitSent() override {
    while (tcdrain(fd_) != 0 && errno == EINTR) {
    }
  }

  void Close() override {
    if (fd_ < 0) return;
    // A pseudo-terminal keeps the exclusive flag after its terminal end is
    // closed, which would refuse the next open to anyone but root.
    ioctl(fd_, TIOCNXCL);
    close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  bool pseudo_terminal_;
  termios termios_;
  // On a pseudo-terminal, the last settings asked for: it forces 8 bits and
  // no parity whatever is asked.
  std::optional<LineSettings> pty_asked_;
};

// Makes `fd` an exclusively held raw terminal at 3 or above (`fd` gets its
// number): 0, or the errno, with `fd` closed.
int PrepareTerminal(int& fd, termios& t) {
  fd = AboveStandardStreams(fd);
  if (fd < 0) return errno;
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
  if (error != 0) close(fd);
  return error;
}

// Whether `fd` is a terminal that some session has as its controlling
// terminal.
bool InUseBySession(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && isatty(fd) && IsControllingTerminal(fd);
}

}  // namespace

OpenedTransport OpenDeviceTransport(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {nullptr, {errno, path}};
  // Refused before anything about the terminal changes.
  if (InUseBySession(fd)) {
    close(fd);
    return {nullptr, {EBUSY, path + " (the controlling terminal of a session)"}};
  }
  termios t{};
  if (const int error = PrepareTerminal(fd, t); error != 0) return {nullptr, {error, path}};
  return {std::make_unique<DeviceTransport>(fd, t), {}};
}

}  // namespace vardlink::posix
