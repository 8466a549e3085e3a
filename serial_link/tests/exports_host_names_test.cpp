// SPDX-License-Identifier: MIT
// A host program that defines every exported name itself, each doing the
// wrong thing, loads the shared library and calls it: the library's own
// exchanges must still use the library's code, not the host's.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "pty_peer.h"
#include "scripted_register.h"
#include "vardlink.h"

// The host's functions of the library's names: wrong bytes, nothing sent.
extern "C" {
int32_t OpenCom232(int32_t) {
  return -1;
}
int32_t SetupCom232(int32_t, int32_t, int32_t, int32_t, int32_t) {
  return 0;
}
void CloseCom232(void) {}
int32_t EmptyCom232(void) {
  return 0;
}
bool RS485(void) {
  return true;
}
bool SendByte(int32_t) {
  return true;
}
void SendString(const uint8_t*, int32_t) {}
int16_t ReadByte(void) {
  return 0x5A;
}
int32_t SendStream(const uint8_t*, uint8_t) {
  return 0;
}
int32_t ReadStream(uint8_t*) {
  return 0;
}
int32_t GetFlowBill(uint8_t*) {
  return -1;
}
int32_t RS485_CallECR(int32_t) {
  return 0;
}
int32_t RS485_CloseECR(void) {
  return 0;
}
uint8_t CalcChecksum(const uint8_t*, int32_t) {
  return 0;
}
void VardlinkSetMessagePresenter(VardlinkPresenter) {}
}

namespace vardlink::test {
namespace {

// The library's exports, looked up in the library itself.
class LoadedLibrary {
 public:
  LoadedLibrary() : handle_(dlopen(VARDLINK_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedLibrary() {
    if (handle_) dlclose(handle_);
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool Loaded() const { return handle_ != nullptr; }
  template <typename F>
  F* Get(const char* name) {
    return reinterpret_cast<F*>(dlsym(handle_, name));
  }

 private:
  void* handle_;
};

const Bytes kAck = {0x06};
const Bytes kSoh = {0x01};
const Bytes kRequestFrame = {0x03, 0x46, 0x00, 0x00, 0xB7};
// A type-5 record 'F' 05 + 5 bytes, as a frame.
const Bytes kRecordBlock = {0x07, 0x46, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05, 0x9F};

struct HostCase {
  const char* name;
  Bytes script_expect_answer[6];  // expect, answer, expect, answer, ...
  int32_t (*call)(LoadedLibrary&);
  int32_t result;
};

const HostCase kCases[] = {
    {"CloseEcr",
     {{0x04}, {0x04}},
     [](LoadedLibrary& lib) { return lib.Get<int32_t()>("RS485_CloseECR")(); },
     1},
    {"SendStream",
     {kSoh, kAck, {0x02, 0x41, 0x42, 0x7B}, kAck},
     [](LoadedLibrary& lib) {
       const uint8_t data[] = {0x41, 0x42};
       return lib.Get<int32_t(const uint8_t*, uint8_t)>("SendStream")(data, 2);
     },
     0x06},
    {"GetFlowBill",
     {kSoh, kAck, kRequestFrame, {0x06, 0x01}, kAck, kRecordBlock},
     [](LoadedLibrary& lib) {
       uint8_t record[VARDLINK_RECORD_BUFFER_SIZE] = {};
       const int32_t n = lib.Get<int32_t(uint8_t*)>("GetFlowBill")(record);
       return n == 6 && record[0] == 0x05 && record[5] == 0x05 ? n : -100 - n;
     },
     6},
};

void PrintTo(const HostCase& c, std::ostream* os) {
  *os << c.name;
}

class HostNames : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostNames, TheLibraryCallsItsOwnCode) {
  const HostCase& c = GetParam();
  LoadedLibrary lib;
  ASSERT_TRUE(lib.Loaded()) << dlerror();
  PtyPeer line(1);
  ASSERT_NE(lib.Get<int32_t(int32_t)>("OpenCom232")(0), -1);
  ASSERT_EQ(lib.Get<int32_t(int32_t, int32_t, int32_t, int32_t, int32_t)>("SetupCom232")(9600, 8, 1,
                                                                                         0, 200),
            1);
  ScriptedRegister cash_register(line);
  for (int i = 0; i < 6 && !c.script_expect_answer[i].empty(); i += 2) {
    cash_register.Expect(c.script_expect_answer[i]).Answer(c.script_expect_answer[i + 1]);
  }
  cash_register.Start();
  EXPECT_EQ(c.call(lib), c.result);
  const RegisterReport report = cash_register.Finish();
  EXPECT_TRUE(report.completed) << report.failure;
  lib.Get<void()>("CloseCom232")();
}

INSTANTIATE_TEST_SUITE_P(Exchanges, HostNames, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vardlink::test
