// SPDX-License-Identifier: MIT
#include "fake_platform.h"

#include <algorithm>

#include "port_state.h"
#include "vardlink.h"

namespace vardlink::test {

RecordingPlatform::RecordingPlatform() {
  current_settings.baud_rate = 9600;
  current_settings.byte_size = 8;
}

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

std::vector<Call> RecordingPlatform::CallsNamed(const std::string& name) const {
  std::vector<Call> found;
  std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
               [&](const Call& c) { return c.name == name; });
  return found;
}

std::vector<uint8_t> RecordingPlatform::Sent() const {
  std::vector<uint8_t> sent;
  for (const Call& c : calls) {
    // args of a Write: handle, count asked, count accepted (-1 on failure)
    if (c.name == "Write" && c.args[2] > 0)
      sent.insert(sent.end(), c.bytes.begin(), c.bytes.begin() + c.args[2]);
  }
  return sent;
}

uint32_t RecordingPlatform::TotalSleepMs() const {
  uint32_t total = 0;
  for (const Call& c : CallsNamed("Sleep")) total += static_cast<uint32_t>(c.args[0]);
  return total;
}

Handle RecordingPlatform::Open(int port_number) {
  Record("Open", {port_number});
  if (open_error != 0) {
    last_error = open_error;
    return kInvalidHandle;
  }
  return open_handle;
}

bool RecordingPlatform::SetQueueSizes(Handle h, uint32_t input, uint32_t output) {
  Record("SetQueueSizes", {h, input, output});
  return true;
}

bool RecordingPlatform::GetTimeouts(Handle h, Timeouts& t) {
  Record("GetTimeouts", {h});
  t = current_timeouts;
  return true;
}

bool RecordingPlatform::SetTimeouts(Handle h, const Timeouts& t) {
  Record("SetTimeouts", {h}).timeouts = t;
  current_timeouts = t;
  return true;
}

bool RecordingPlatform::GetLineSettings(Handle h, LineSettings& s) {
  Record("GetLineSettings", {h});
  if (!get_settings_ok) {
    last_error = settings_error;
    return false;
  }
  s = current_settings;
  return true;
}

bool RecordingPlatform::SetLineSettings(Handle h, const LineSettings& s) {
  Record("SetLineSettings", {h}).settings = s;
  if (!set_settings_ok) {
    last_error = settings_error;
    return false;
  }
  current_settings = s;
  if (on_set_settings) on_set_settings(current_settings);
  return true;
}

bool RecordingPlatform::Write(Handle h, const uint8_t* data, uint32_t count, uint32_t& written) {
  Call& call = Record("Write", {h, count, 0});
  call.bytes.assign(data, data + count);
  WriteStep step{count};
  if (!writes.empty()) {
    step = writes.front();
    writes.pop_front();
  }
  if (step.fail) {
    call.args[2] = -1;
    written = 0;
    last_error = step.error;
    return false;
  }
  written = std::min(step.accept, count);
  call.args[2] = written;
  if (on_write) on_write(std::vector<uint8_t>(data, data + written));
  return true;
}

bool RecordingPlatform::ReadOne(Handle h, uint8_t& byte, uint32_t& got) {
  if (record_reads) Record("ReadOne", {h});
  got = 0;
  if (read_fails) {
    last_error = 5;
    return false;
  }
  if (peer_bytes.empty() && on_idle_read) on_idle_read();
  if (peer_bytes.empty()) {
    ++idle_reads;
    return true;
  }
  byte = peer_bytes.front();
  peer_bytes.pop_front();
  got = 1;
  return true;
}

void RecordingPlatform::ClearErrors(Handle h) {
  if (record_reads) Record("ClearErrors", {h});
}

bool RecordingPlatform::PurgeReceive(Handle h) {
  Record("PurgeReceive", {h});
  if (h == kInvalidHandle || !purge_ok) {
    last_error = 6;
    return false;
  }
  if (purge_discards) peer_bytes.clear();
  return true;
}

void RecordingPlatform::Close(Handle h) {
  Record("Close", {h});
}

void RecordingPlatform::WaitSent(Handle h) {
  Record("WaitSent", {h});
}

void RecordingPlatform::Sleep(uint32_t ms) {
  Record("Sleep", {ms});
}

uint32_t RecordingPlatform::LastError() {
  return last_error;
}

std::string RecordingPlatform::ErrorText(uint32_t code) {
  Record("ErrorText", {code});
  const auto it = error_texts.find(code);
  return it == error_texts.end() ? std::string() : it->second;
}

std::string RecordingPlatform::FromGb2312(const std::string& gb2312) {
  return NativePlatform().FromGb2312(gb2312);
}

void RecordingPlatform::ShowMessage(const std::string& title, const std::string& text) {
  Call& call = Record("ShowMessage", {});
  call.title = title;
  call.text = text;
}

ScopedPlatform::ScopedPlatform(Platform& platform) : previous_(SetPlatform(&platform)) {
  ResetStateForTesting();
  VardlinkSetMessagePresenter(nullptr);
}

ScopedPlatform::~ScopedPlatform() {
  VardlinkSetMessagePresenter(nullptr);
  ResetStateForTesting();
  SetPlatform(previous_);
}

}  // namespace vardlink::test
