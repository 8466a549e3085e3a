// SPDX-License-Identifier: MIT
#include "fake_platform.h"

#include <algorithm>

#include "port_state.h"
#include "vardlink.h"

namespace vardlink::test {

// A port of the fake: its calls go to the fake's record and script.
class RecordingPort final : public Port {
 public:
  // The port keeps no state of its own, so the fake must outlive it.
  explicit RecordingPort(RecordingPlatform& fake) : fake_(fake) {}
  // Destroying the port is what records "Close"; there is no separate close operation.
  ~RecordingPort() override { fake_.Record("Close", {}); }
  RecordingPort(const RecordingPort&) = delete;
  RecordingPort& operator=(const RecordingPort&) = delete;

  Handle Id() const override { return fake_.open_handle; }
  PortDevice Device() const override { return fake_.device; }

  ErrorCode GetLineSettings(LineSettings& s) override {
    fake_.Record("GetLineSettings", {});
    // On failure the caller's record is left as it was.
    if (!fake_.get_settings_ok) return fake_.settings_error;
    s = fake_.current_settings;
    return 0;
  }

  ErrorCode SetLineSettings(const LineSettings& s) override {
    // Recorded before the outcome is decided, so a test also sees settings that were refused.
    fake_.Record("SetLineSettings", {}).settings = s;
    if (!fake_.set_settings_ok) return fake_.settings_error;
    fake_.current_settings = s;
    // The callback gets the stored record by reference, so a change it makes is what
    // GetLineSettings returns next.
    if (fake_.on_set_settings) fake_.on_set_settings(fake_.current_settings);
    return 0;
  }

  void SetReadTimeout(uint32_t ms) override {
    fake_.Record("SetReadTimeout", {ms});
    fake_.read_timeout_ms = ms;
  }

  Transfer ReadOne(uint8_t& byte) override {
    if (fake_.record_reads) fake_.Record("ReadOne", {});
    // A scripted failure comes first and leaves the queued peer bytes in place.
    if (fake_.read_fails) return {0, 5};
    // The callback may queue bytes, so the queue is tested again below; only a read that still
    // finds nothing counts as idle.
    if (fake_.peer_bytes.empty() && fake_.on_idle_read) fake_.on_idle_read();
    if (fake_.peer_bytes.empty()) {
      ++fake_.idle_reads;
      return {};
    }
    byte = fake_.peer_bytes.front();
    fake_.peer_bytes.pop_front();
    return {1, 0};
  }

  Transfer Write(const uint8_t* data, uint32_t count) override {
    // This reference points into the calls vector and is good only until the next Record, so it is
    // not used after the on_write callback.
    Call& call = fake_.Record("Write", {count, 0});
    call.bytes.assign(data, data + count);
    // Without a scripted step the whole count is accepted.
    WriteStep step{count};
    if (!fake_.writes.empty()) {
      step = fake_.writes.front();
      fake_.writes.pop_front();
    }
    if (step.fail) {
      call.args[1] = -1;
      return {0, step.error};
    }
    // For a step accepting 3 of 9 bytes, args become 9 and 3, bytes keeps all nine and Sent
    // returns the first three. A step of 20 would be capped at 9.
    const uint32_t written = std::min(step.accept, count);
    call.args[1] = written;
    if (fake_.on_write) fake_.on_write(std::vector<uint8_t>(data, data + written));
    return {written, 0};
  }

  ErrorCode PurgeReceived() override {
    fake_.Record("PurgeReceived", {});
    // A failed purge is still recorded but drops nothing.
    if (!fake_.purge_ok) return 6;
    if (fake_.purge_discards) fake_.peer_bytes.clear();
    return 0;
  }

  void WaitSent() override { fake_.Record("WaitSent", {}); }
  void EndWaits() override { fake_.Record("EndWaits", {}); }

 private:
  RecordingPlatform& fake_;
};

RecordingPlatform::RecordingPlatform() {
  current_settings.baud_rate = 9600;
  current_settings.byte_size = 8;
}

// The returned reference lets the caller fill in further fields. Adding another call may move the
// vector's storage and invalidate it.
Call& RecordingPlatform::Record(std::string name, std::vector<int64_t> args) {
  Call& call = calls.emplace_back();
  call.name = std::move(name);
  call.args = std::move(args);
  return call;
}

void RecordingPlatform::PeerSends(const std::vector<uint8_t>& bytes) {
  peer_bytes.insert(peer_bytes.end(), bytes.begin(), bytes.end());
}

std::vector<std::string> RecordingPlatform::Names() const {
  std::vector<std::string> names;
  for (const Call& c : calls) names.push_back(c.name);
  return names;
}

// Returns copies, which stay valid when calls is cleared or grows.
std::vector<Call> RecordingPlatform::CallsNamed(const std::string& name) const {
  std::vector<Call> found;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
               [&](const Call& c) { return c.name == name; });
  return found;
}

std::vector<uint8_t> RecordingPlatform::Sent() const {
  std::vector<uint8_t> sent;
  for (const Call& c : calls) {
    // args of a Write: count asked, count accepted (-1 on failure)
    if (c.name == "Write" && c.args[1] > 0)
      sent.insert(sent.end(), c.bytes.begin(), c.bytes.begin() + c.args[1]);
  }
  return sent;
}

uint32_t RecordingPlatform::TotalSleepMs() const {
  uint32_t total = 0;
  for (const Call& c : CallsNamed("Sleep")) total += static_cast<uint32_t>(c.args[0]);
  return total;
}

Opened RecordingPlatform::Open(int port_number) {
  Record("Open", {port_number});
  Opened opened;
  // Set before the failure check, so a failed Open reports its lookup too.
  opened.lookup = lookup;
  if (open_error != 0) {
    opened.failure = {open_error, open_failure_text, open_failure_advice};
    return opened;
  }
  opened.port = std::make_unique<RecordingPort>(*this);
  return opened;
}

// Only the fake clock moves, so waits measured with Milliseconds take no real time. Reading that
// clock leaves no entry in calls.
void RecordingPlatform::Sleep(uint32_t ms) {
  Record("Sleep", {ms});
  clock_ms += ms;
}

uint32_t RecordingPlatform::Milliseconds() {
  return clock_ms;
}

uint32_t RecordingPlatform::LastError() {
  return last_error;
}

void RecordingPlatform::SetLastError(uint32_t code) {
  last_error = code;
}

std::string RecordingPlatform::ErrorText(uint32_t code) {
  Record("ErrorText", {code});
  // Uses find because indexing the map would add an empty entry for an unknown code.
  const auto it = error_texts.find(code);
  return it == error_texts.end() ? std::string() : it->second;
}

std::string RecordingPlatform::FromGb2312(const std::string& gb2312) {
  return NativeSystem().FromGb2312(gb2312);
}

void RecordingPlatform::ShowMessage(const std::string& title, const std::string& text) {
  Call& call = Record("ShowMessage", {});
  call.title = title;
  call.text = text;
}

// The initializers install the new backend and system and keep the old ones, so the reset in the
// body already runs on the new pair.
ScopedPlatform::ScopedPlatform(Backend& backend, System& system)
    : previous_backend_(SetBackend(&backend)), previous_system_(SetSystem(&system)) {
  ResetStateForTesting();
  VardlinkSetMessagePresenter(nullptr);
}

// The reset comes before the old pair is put back. InstalledFake declares its guard after the
// fake, so the guard is destroyed first and the fake still exists here.
ScopedPlatform::~ScopedPlatform() {
  VardlinkSetMessagePresenter(nullptr);
  ResetStateForTesting();
  SetSystem(previous_system_);
  SetBackend(previous_backend_);
}

}  // namespace vardlink::test
