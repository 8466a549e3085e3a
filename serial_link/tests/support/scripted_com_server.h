// SPDX-License-Identifier: MIT
// A Telnet COM-PORT server on the loopback that follows a script, for the
// tests of rfc2217:// ports: it greets, answers requests as its policy says,
// and to stand in for a misbehaving server it can send a pattern over and
// over and stop reading.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vardlink::test {

class ScriptedComServer {
 public:
  using Bytes = std::vector<uint8_t>;
  // The answer to request `command` (1 for SET-BAUDRATE and so on) with
  // `value`; nothing for none.
  using Policy = std::function<std::optional<uint32_t>(uint8_t command, uint32_t value)>;

  struct Script {
    Bytes greeting{};
    Policy policy{};  // empty: answers nothing
    // Sent over and over, once `answers_first` requests have been answered,
    // until the client goes.
    Bytes stream{};
    size_t answers_first = 0;
    // False: nothing the client sends is read once the stream has begun.
    bool reads_while_streaming = true;
  };

  // Agrees to binary both ways and to COM Port Control.
  static Bytes AgreeingGreeting();
  // Answers every request with the value asked.
  static std::optional<uint32_t> Echo(uint8_t command, uint32_t value);

  // Listens on a free loopback port and serves one connection by `script`.
  explicit ScriptedComServer(Script script);
  ~ScriptedComServer();
  ScriptedComServer(const ScriptedComServer&) = delete;
  ScriptedComServer& operator=(const ScriptedComServer&) = delete;

  uint16_t Port() const { return port_; }
  // 127.0.0.1:PORT, as the library names the server.
  std::string Endpoint() const;
  // rfc2217://127.0.0.1:PORT.
  std::string Url() const;
  // The data bytes received so far (Telnet commands taken out).
  Bytes Received() const;

 private:
  void Serve();
  void Take(int fd, const uint8_t* in, size_t count);
  void Answer(int fd);
  // Sends the next piece of the stream; false when the client has gone.
  bool SendStream(int fd);

  enum class State : uint8_t { kData, kIac, kOption, kSub, kSubIac };

  Script script_;
  int listener_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  State state_ = State::kData;
  Bytes sub_;
  size_t answered_ = 0;
  Bytes repeated_;  // the stream, repeated to fill one send
  size_t stream_at_ = 0;
  mutable std::mutex mutex_;
  Bytes received_;
  std::thread thread_;
};

}  // namespace vardlink::test
