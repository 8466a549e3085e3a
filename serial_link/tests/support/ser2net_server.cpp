// SPDX-License-Identifier: MIT
#include "ser2net_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vardlink::test {
namespace {

using Clock = std::chrono::steady_clock;

// Runs an installed ser2net as a child process for the lifetime of the object. The constructor
// makes a private directory, puts the device into raw mode, picks a port, writes the configuration
// and forks, then waits until the kernel's socket table shows the port listening. Stop ends the
// child and reaps it; the destructor calls it before removing the files.
constexpr const char* kProgramPlaces[] = {"/usr/sbin/ser2net", "/usr/bin/ser2net",
                                          "/usr/local/sbin/ser2net", "/usr/local/bin/ser2net"};

// Whether something listens on 127.0.0.1:`port`, from the kernel's table, so
// that no probing connection reaches the server.
bool Listening(uint16_t port) {
  std::ifstream table("/proc/net/tcp");
  char wanted[32];
  std::snprintf(wanted, sizeof wanted, "0100007F:%04X", port);
  std::string line;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    // State 0A is TCP's listening state; without this test, a connection using the same local port
    // would match as well.
    if (local == wanted && state == "0A") return true;
  }
  return false;
}

std::string Configuration(const std::string& device, Ser2netServer::Mode mode, uint16_t port) {
  const std::string protocol = mode == Ser2netServer::Mode::kRfc2217 ? "telnet(rfc2217)," : "";
  return "connection: &line\n"
         "  accepter: " +
         protocol + "tcp,127.0.0.1," + std::to_string(port) +
         "\n"
         "  connector: serialdev," +
         device +
         ",9600n81,local\n"
         "  options:\n"
         "    kickolduser: true\n"
         "    chardelay: false\n";
}

// ser2net puts the line into raw mode when a client connects, a little after
// the connect returns: make it raw before, so that bytes the test sends
// meanwhile do not meet a terminal's line editing.
void MakeRaw(const std::string& device) {
  const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(device + ": " + std::strerror(errno));
  termios t{};
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    // The settings belong to the terminal and not to this descriptor, so they stay in force after
    // the close while the pair is held open.
    tcsetattr(fd, TCSANOW, &t);
  }
  close(fd);
}

}  // namespace

std::string Ser2netServer::Program() {
  for (const char* place : kProgramPlaces) {
    if (access(place, X_OK) == 0) return place;
  }
  return "";
}

uint16_t UnusedLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  // Binding to port zero makes the kernel choose a free port. The socket never listens, and
  // closing it leaves the number for the caller to use.
  if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
    throw std::runtime_error(std::string("no free loopback port: ") + std::strerror(errno));
  }
  close(s);
  return ntohs(a.sin_port);
}

Ser2netServer::Ser2netServer(const std::string& device, Mode mode) : mode_(mode) {
  const std::string program = Program();
  if (program.empty()) throw std::runtime_error("ser2net is not installed");
  char pattern[] = "/tmp/ser2net-test-XXXXXX";
  // mkdtemp replaces the X characters in place, which is why the pattern is a writable array.
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  directory_ = pattern;
  MakeRaw(device);
  port_ = UnusedLoopbackPort();
  const std::string config = directory_ + "/ser2net.yaml";
  // The temporary stream is destroyed at the end of this statement, so the file is written out and
  // closed before the child starts.
  std::ofstream(config) << Configuration(device, mode, port_);
  const std::string log = directory_ + "/ser2net.log";
  const std::string pid_file = directory_ + "/ser2net.pid";

  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out >= 0) {
      // Standard output and error both go to the log, whose text ends up in the exception when the
      // start fails.
      dup2(out, 1);
      dup2(out, 2);
    }
    execl(program.c_str(), program.c_str(), "-n", "-u", "-c", config.c_str(), "-P",
          pid_file.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied from
    // the test program, and the parent sees the child end.
    _exit(127);
  }
  const auto limit = Clock::now() + std::chrono::seconds(5);
  while (!Listening(port_)) {
    int status = 0;
    // WNOHANG lets a child that dies at once be reported straight away, not after the full five
    // seconds.
    if (waitpid(pid_, &status, WNOHANG) == pid_ || Clock::now() > limit) {
      pid_ = -1;
      std::ifstream in(log);
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      throw std::runtime_error("ser2net did not start: " + text);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Ser2netServer::~Ser2netServer() {
  // The server must be gone first, so that it no longer uses these files; rmdir succeeds only on
  // an empty directory.
  Stop();
  for (const char* name : {"/ser2net.yaml", "/ser2net.log", "/ser2net.pid"}) {
    unlink((directory_ + name).c_str());
  }
  rmdir(directory_.c_str());
}

std::string Ser2netServer::Url() const {
  return (mode_ == Mode::kRfc2217 ? "rfc2217://127.0.0.1:" : "socket://127.0.0.1:") +
         std::to_string(port_);
}

void Ser2netServer::Stop() {
  // Makes repeated calls harmless, and matters beyond that: kill with -1 would signal every
  // process this user may signal.
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // A signal can interrupt the wait, so it is retried until the child has been reaped.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

}  // namespace vardlink::test
