// SPDX-License-Identifier: MIT
// Loads vardlink.dll by name at run time and calls every export through a
// thunk that does what a caller in another language does: it pushes the
// arguments (32-bit) or loads them into registers (64-bit), fills the return
// register with garbage, calls, and measures how many argument bytes the
// export removed from the stack. On 32-bit x86 each export must remove its
// own (__stdcall); elsewhere none. Bool results must fill the whole 32-bit
// return register with 0 or 1. Along the way it exchanges all 256 byte
// values with the peer on COM1 (it sends 0..255 and expects 255..0) and
// prints how long a 1000 ms read time-out waited.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "vardlink.h"

// uintptr_t ProbeCall(void* function, const uintptr_t* arguments, int count, intptr_t* popped)
extern "C" uintptr_t ProbeCall(void* function, const uintptr_t* arguments, int count,
                               intptr_t* popped) __asm__("vardlink_probe_call");

#if defined(__i386__)
constexpr bool kCalleeRemovesArguments = true;
// cdecl: pushes `count` arguments last to first, remembers esp in ebx
// (callee-saved) and compares it after the call.
__asm__(R"(
  .intel_syntax noprefix
  .text
  .globl vardlink_probe_call
vardlink_probe_call:
  push ebp
  mov ebp, esp
  push ebx
  push esi
  push edi
  mov esi, [ebp + 12]
  mov ecx, [ebp + 16]
  lea edi, [esi + ecx * 4]
1:
  cmp edi, esi
  je 2f
  sub edi, 4
  push dword ptr [edi]
  jmp 1b
2:
  mov ebx, esp
  mov eax, 0xDEADBEEF
  call dword ptr [ebp + 8]
  mov ecx, esp
  sub ecx, ebx
  mov edx, [ebp + 20]
  mov [edx], ecx
  lea esp, [ebp - 12]
  pop edi
  pop esi
  pop ebx
  pop ebp
  ret
  .att_syntax
)");
#elif defined(__x86_64__)
constexpr bool kCalleeRemovesArguments = false;
// Microsoft x64: four arguments in rcx, rdx, r8, r9, the fifth on the stack
// above the 32-byte shadow space; rsp remembered in rbx (callee-saved).
__asm__(R"(
  .intel_syntax noprefix
  .text
  .globl vardlink_probe_call
vardlink_probe_call:
  push rbx
  push rsi
  push rdi
  sub rsp, 48
  mov r11, rcx
  mov rsi, rdx
  mov rdi, r9
  mov r10, [rsi + 32]
  mov [rsp + 32], r10
  mov rcx, [rsi]
  mov rdx, [rsi + 8]
  mov r8, [rsi + 16]
  mov r9, [rsi + 24]
  mov rbx, rsp
  movabs rax, 0xDEADBEEFDEADBEEF
  call r11
  mov rcx, rsp
  sub rcx, rbx
  mov [rdi], rcx
  add rsp, 48
  pop rdi
  pop rsi
  pop rbx
  ret
  .att_syntax
)");
#else
#error "the probe knows the calling conventions of x86 and x86-64 only"
#endif

namespace {

constexpr int32_t kCom1 = 0;
constexpr int32_t kCom1Rs485 = 16;
constexpr int32_t kUnopenablePort = 1;  // COM2: a directory, see wine_run.py
constexpr int kMaxArguments = 5;

// The parameter count of an export, from its declaration in the header.
template <typename F>
struct Arity;
template <typename R, typename... A>
struct Arity<R VARDLINK_CALL(A...)> {
  static constexpr int kValue = sizeof...(A);
};

int failures = 0;
int messages = 0;

void VARDLINK_CALL CountMessage(const char*, const char*) {
  ++messages;
}

template <typename T>
uintptr_t Word(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uintptr_t>(value);
  } else {
    return static_cast<uintptr_t>(value);
  }
}

struct Export {
  HMODULE dll;

  // Calls the export `name` of the header's type F with `arguments`; returns
  // the whole return register.
  template <typename F, typename... A>
  uintptr_t Call(const char* name, F*, A... arguments) {
    static_assert(sizeof...(A) == Arity<F>::kValue, "the header's parameter count");
    static_assert(sizeof...(A) <= kMaxArguments);
    void* function = reinterpret_cast<void*>(GetProcAddress(dll, name));
    if (!function) {
      std::fprintf(stderr, "vardlink.dll does not export %s\n", name);
      ++failures;
      return 0;
    }
    const uintptr_t words[kMaxArguments] = {Word(arguments)...};
    intptr_t popped = -1;
    const uintptr_t result = ProbeCall(function, words, sizeof...(A), &popped);
    const intptr_t expected = kCalleeRemovesArguments ? 4 * intptr_t{sizeof...(A)} : 0;
    if (popped != expected) {
      std::fprintf(stderr, "%s removed %ld bytes of arguments from the stack, expected %ld\n", name,
                   static_cast<long>(popped), static_cast<long>(expected));
      ++failures;
    }
    return result;
  }
};

// The type comes from the header; decltype does not refer to the import.
#define CALL(name, ...) \
  probe.Call(#name, static_cast<decltype(&name)>(nullptr) __VA_OPT__(, ) __VA_ARGS__)

void Expect(bool ok, const char* what, uintptr_t got) {
  if (ok) return;
  std::fprintf(stderr, "%s: got 0x%llx\n", what, static_cast<unsigned long long>(got));
  ++failures;
}

// A bool result read as a 32-bit BOOL, as Delphi's LongBool and .NET's
// default marshalling read it.
void ExpectBool(uintptr_t got, bool expected, const char* what) {
  Expect(static_cast<uint32_t>(got) == (expected ? 1u : 0u), what, got);
}

void Probe(Export& probe) {
  CALL(VardlinkSetMessagePresenter, &CountMessage);

  // All 256 byte values both ways.
  Expect(static_cast<int32_t>(CALL(OpenCom232, kCom1)) > 0, "OpenCom232(COM1)", 0);
  Expect(static_cast<int32_t>(CALL(SetupCom232, 9600, 8, 1, 0, 1000)) == 1, "SetupCom232", 0);
  uint8_t all[256];
  for (int i = 0; i < 256; ++i) all[i] = static_cast<uint8_t>(i);
  CALL(SendString, all, 256);
  int wrong = 0;
  for (int expected = 255; expected >= 0; --expected) {
    const int16_t got = static_cast<int16_t>(CALL(ReadByte));
    if (got != expected && wrong++ < 10) {
      std::fprintf(stderr, "byte %d from the peer: expected %d, got %d\n", 255 - expected, expected,
                   got);
    }
  }
  if (wrong) ++failures;
  std::printf("256 byte values exchanged both ways: %s\n", wrong ? "FAILED" : "ok");

  // The peer has gone quiet: a read waits out the time-out.
  const auto start = std::chrono::steady_clock::now();
  const int16_t none = static_cast<int16_t>(CALL(ReadByte));
  const double waited =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  Expect(none == -1, "ReadByte after the exchange", static_cast<uintptr_t>(none));
  std::printf("read time-out 1000 ms: waited %.1f ms\n", waited);

  ExpectBool(CALL(RS485), false, "RS485() on COM1");
  Expect(CALL(EmptyCom232) != 0, "EmptyCom232", 0);
  Expect(static_cast<int32_t>(CALL(SetupCom232, 9600, 8, 1, 0, 20)) == 1, "SetupCom232", 0);
  ExpectBool(CALL(SendByte, 0x41), true, "SendByte with the port open");
  const uint8_t block[] = {0x46, 0x00, 0x00};
  CALL(SendStream, block, uint8_t{sizeof block});
  uint8_t buffer[VARDLINK_STREAM_BUFFER_SIZE] = {};
  CALL(ReadStream, buffer);
  uint8_t record[VARDLINK_RECORD_BUFFER_SIZE] = {};
  CALL(GetFlowBill, record);
  CALL(RS485_CallECR, 0x34);
  CALL(RS485_CloseECR);
  const uint8_t frame[] = {0x10, 0x02, 0x41, 0x10, 0x03};  // check byte 0x41 ^ ETX
  Expect(static_cast<uint8_t>(CALL(CalcChecksum, frame, int32_t{sizeof frame})) == 0x42,
         "CalcChecksum", 0);
  CALL(CloseCom232);
  ExpectBool(CALL(SendByte, 0x41), false, "SendByte with no port");

  Expect(static_cast<int32_t>(CALL(OpenCom232, kCom1Rs485)) > 0, "OpenCom232(COM1, RS-485)", 0);
  ExpectBool(CALL(RS485), true, "RS485() in RS-485 mode");
  CALL(CloseCom232);

  // The presenter is called (as __stdcall on 32-bit x86) instead of a box.
  Expect(static_cast<int32_t>(CALL(OpenCom232, kUnopenablePort)) == -1, "OpenCom232(COM2)", 0);
  Expect(messages == 1, "messages shown for a failed open", static_cast<uintptr_t>(messages));
  CALL(VardlinkSetMessagePresenter, static_cast<VardlinkPresenter>(nullptr));
}

}  // namespace

int main() {
  HMODULE dll = LoadLibraryA("vardlink.dll");
  if (!dll) {
    std::fprintf(stderr, "vardlink.dll not loaded (error %lu)\n", GetLastError());
    return 1;
  }
  Export probe{dll};
  Probe(probe);
  FreeLibrary(dll);
  std::printf(failures ? "probe FAILED\n" : "every export called, stack balanced after each\n");
  return failures ? 1 : 0;
}
