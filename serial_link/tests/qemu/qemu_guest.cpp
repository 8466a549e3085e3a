// SPDX-License-Identifier: MIT
// The guest side of the QEMU tests: runs inside the guest as its init's
// program and drives the library on the guest's real drivers, one command a
// line from the console, one result line ("= ...") for each, after a mark in
// QEMU's trace.
//
//   open N                  OpenCom232(N)
//   setup B D S P T         SetupCom232(B, D, S, P, T)
//   rx N                    N bytes through ReadByte, expected 0, 1, ... 255, 0, ...
//   tx N                    the same N bytes through one SendString
//   read                    one ReadByte
//   byte V                  SendByte(V)
//   lines-down              drops DTR and RTS on the open port
//   close                   CloseCom232()
//   sh COMMAND              runs COMMAND; its output, then its exit status
//   quit                    powers the guest off
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/reboot.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "vardlink.h"

namespace {

std::vector<uint8_t> Pattern(int count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  return bytes;
}

// The scratch register of the guest's first UART (COM1 at 0x3F8), which
// nothing else touches: a write to it is a mark in QEMU's trace of the UART
// registers, after everything the step before it programmed.
constexpr unsigned short kMarkPort = 0x3F8 + 7;
unsigned mark = 0;

// Every result line follows its mark and leaves the console before the next
// command is read.
void Result(const std::string& line) {
  outb(static_cast<unsigned char>(++mark & 0xFF), kMarkPort);
  std::cout << "= " << line << std::endl;
  tcdrain(STDOUT_FILENO);
}

std::string Receive(int count) {
  for (int i = 0; i < count; ++i) {
    const int16_t got = ReadByte();
    const int want = i & 0xFF;
    if (got != want) {
      std::ostringstream out;
      out << "rx " << count << " bad: byte " << i << " is " << got << ", not " << want;
      // What is left of the run would only spoil the next step.
      while (ReadByte() >= 0) {
      }
      return out.str();
    }
  }
  return "rx " + std::to_string(count) + " ok";
}

int32_t handle = -1;

std::string Run(const std::string& line) {
  std::istringstream in(line);
  std::string command;
  in >> command;
  if (command == "open") {
    int32_t port = 0;
    in >> port;
    handle = OpenCom232(port);
    return "open " + std::to_string(port) + " -> " + (handle == -1 ? "-1" : "a handle");
  }
  if (command == "setup") {
    int32_t b = 0, d = 0, s = 0, p = 0, t = 0;
    in >> b >> d >> s >> p >> t;
    std::ostringstream out;
    out << "setup " << b << " " << d << " " << s << " " << p << " " << t << " -> "
        << SetupCom232(b, d, s, p, t);
    return out.str();
  }
  if (command == "rx") {
    int count = 0;
    in >> count;
    return Receive(count);
  }
  if (command == "tx") {
    int count = 0;
    in >> count;
    const std::vector<uint8_t> bytes = Pattern(count);
    SendString(bytes.data(), count);
    return "tx " + std::to_string(count) + " sent";
  }
  if (command == "read") return "read -> " + std::to_string(ReadByte());
  if (command == "byte") {
    int32_t value = 0;
    in >> value;
    return "byte " + std::to_string(value) + " -> " + (SendByte(value) ? "1" : "0");
  }
  if (command == "lines-down") {
    const int lines = TIOCM_DTR | TIOCM_RTS;
    return std::string("lines-down -> ") + (ioctl(handle, TIOCMBIC, &lines) == 0 ? "0" : "-1");
  }
  if (command == "close") {
    CloseCom232();
    return "close";
  }
  if (command == "sh") {
    std::string rest;
    std::getline(in, rest);
    std::fflush(stdout);
    const int status = std::system(rest.c_str());
    return "sh -> " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return "unknown command: " + line;
}

}  // namespace

int main() {
  if (ioperm(kMarkPort, 1, 1) != 0) {
    std::perror("ioperm");
    return 1;
  }
  Result("ready");
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    if (line == "quit") break;
    Result(Run(line));
  }
  sync();
  reboot(RB_POWER_OFF);
  return 0;
}
