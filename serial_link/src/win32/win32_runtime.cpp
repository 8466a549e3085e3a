// SPDX-License-Identifier: MIT
// What the statically linked C++ runtime of the MinGW build would otherwise
// leave behind when a host unloads vardlink.dll, so that a host may load and
// unload it any number of times:
//
// - Thread-local variables (the runtime's exception state is one). GCC's
//   own emulation takes a TLS index per load and never frees it: a host
//   that loads the DLL some thousand times runs out of indexes and aborts.
//   The definitions below take the index when a thread first needs one and
//   free it, with every thread's blocks, when the DLL is unloaded.
// - The runtime's emergency pool for exceptions, allocated at load; freed
//   at unload.
// - The runtime's few mutexes and its one-time set-up: the thread runtime
//   that would serve them takes a TLS index and events it never frees, and
//   calls that Windows XP lacks. Spin locks serve.
//
// Nothing else happens at load or unload: a port left open stays open.
// The library's own code takes no thread runtime (no std::mutex, no
// thread-safe statics), so none is linked; check_imports.py checks it.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <pthread.h>

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __freeres() noexcept;  // libstdc++: frees the emergency pool
}
#endif

namespace {

// GCC's layout of one emulated thread-local variable.
using Word = uintptr_t;
struct EmutlsObject {
  Word size;
  Word align;
  union {
    Word index;  // 1-based, 0 until the variable is first used
    void* pointer;
  } loc;
  void* initial;  // the initial bytes, or null for zeros
};

// Per thread: the blocks of the variables, by index - 1.
struct ThreadBlocks {
  Word count;
  void* block[1];
};

DWORD tls_index = TLS_OUT_OF_INDEXES;
Word variables = 0;
volatile LONG lock_taken = 0;
constexpr intptr_t kMutexTaken = 1;

// A spin lock for the first use of a variable: rare, and needs no set-up.
class Lock {
 public:
  Lock() {
    while (InterlockedCompareExchange(&lock_taken, 1, 0) != 0) Sleep(0);
  }
  ~Lock() { InterlockedExchange(&lock_taken, 0); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// Keeps the calling thread's last error across a scope: TlsGetValue clears
// it, and a thread-local variable read between a failing call and the
// GetLastError after it must not.
class KeepLastError {
 public:
  KeepLastError() : code_(GetLastError()) {}
  ~KeepLastError() { SetLastError(code_); }
  KeepLastError(const KeepLastError&) = delete;
  KeepLastError& operator=(const KeepLastError&) = delete;

 private:
  DWORD code_;
};

void* Allocate(size_t bytes) {
  return HeapAlloc(GetProcessHeap(), 0, bytes);
}

void Release(void* p) {
  if (p) HeapFree(GetProcessHeap(), 0, p);
}

// A block of `size` bytes aligned to `align`, with the raw allocation kept
// just before it.
void* AllocateAligned(size_t size, size_t align) {
  if (align < sizeof(void*)) align = sizeof(void*);
  char* raw = static_cast<char*>(Allocate(size + align + sizeof(void*)));
  if (!raw) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
  char* block = reinterpret_cast<char*>((start + align - 1) & ~(uintptr_t{align} - 1));
  reinterpret_cast<void**>(block)[-1] = raw;
  return block;
}

void ReleaseAligned(void* block) {
  if (block) Release(static_cast<void**>(block)[-1]);
}

// Frees the calling thread's blocks.
void ReleaseThread() {
  if (tls_index == TLS_OUT_OF_INDEXES) return;
  auto* blocks = static_cast<ThreadBlocks*>(TlsGetValue(tls_index));
  if (!blocks) return;
  for (Word i = 0; i < blocks->count; ++i) ReleaseAligned(blocks->block[i]);
  Release(blocks);
  TlsSetValue(tls_index, nullptr);
}

}  // namespace

extern "C" {

// The variable's block for the calling thread, made on first use from the
// initial bytes; the thread's last error stays as it was. A failed
// allocation ends the process, as the runtime's own emulation does.
void* __emutls_get_address(EmutlsObject* object) {
  const KeepLastError keep;
  Word index = __atomic_load_n(&object->loc.index, __ATOMIC_ACQUIRE);
  if (index == 0) {
    Lock lock;
    if (tls_index == TLS_OUT_OF_INDEXES) {
      tls_index = TlsAlloc();
      if (tls_index == TLS_OUT_OF_INDEXES) abort();
    }
    index = object->loc.index;
    if (index == 0) {
      index = ++variables;
      __atomic_store_n(&object->loc.index, index, __ATOMIC_RELEASE);
    }
  }
  auto* blocks = static_cast<ThreadBlocks*>(TlsGetValue(tls_index));
  if (!blocks || blocks->count < index) {
    const Word count = index + 8;
    auto* grown =
        static_cast<ThreadBlocks*>(Allocate(offsetof(ThreadBlocks, block) + count * sizeof(void*)));
    if (!grown) abort();
    grown->count = count;
    for (Word i = 0; i < count; ++i) {
      grown->block[i] = blocks && i < blocks->count ? blocks->block[i] : nullptr;
    }
    Release(blocks);
    blocks = grown;
    TlsSetValue(tls_index, blocks);
  }
  void*& block = blocks->block[index - 1];
  if (!block) {
    block = AllocateAligned(object->size, object->align);
    if (!block) abort();
    if (object->initial) {
      std::memcpy(block, object->initial, object->size);
    } else {
      std::memset(block, 0, object->size);
    }
  }
  return block;
}

// GCC calls this for a variable with common linkage: the largest size and
// alignment win.
void __emutls_register_common(EmutlsObject* object, Word size, Word align, void* initial) {
  if (object->size < size) {
    object->size = size;
    object->initial = nullptr;
  }
  if (object->align < align) object->align = align;
  if (initial && size == object->size) object->initial = initial;
}

// The runtime's mutexes: the emergency pool's, taken while an exception is
// thrown, and on 32-bit x86 the unwinder's table of frames, taken at load
// and unload. Free is the static initialiser's value.
int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t*) {
  *mutex = PTHREAD_MUTEX_INITIALIZER;
  return 0;
}

int pthread_mutex_destroy(pthread_mutex_t*) {
  return 0;
}

int pthread_mutex_lock(pthread_mutex_t* mutex) {
  pthread_mutex_t free = PTHREAD_MUTEX_INITIALIZER;
  while (!__atomic_compare_exchange_n(mutex, &free, pthread_mutex_t{kMutexTaken}, false,
                                      __ATOMIC_ACQUIRE, __ATOMIC_RELAXED)) {
    free = PTHREAD_MUTEX_INITIALIZER;
    Sleep(0);
  }
  return 0;
}

int pthread_mutex_unlock(pthread_mutex_t* mutex) {
  __atomic_store_n(mutex, pthread_mutex_t{PTHREAD_MUTEX_INITIALIZER}, __ATOMIC_RELEASE);
  return 0;
}

// The unwinder's one-time set-up on 32-bit x86: 0 not run, 1 running, 2 done.
int pthread_once(pthread_once_t* once, void (*function)(void)) {
  long state = 0;
  if (__atomic_compare_exchange_n(once, &state, 1L, false, __ATOMIC_ACQUIRE, __ATOMIC_ACQUIRE)) {
    function();
    __atomic_store_n(once, 2L, __ATOMIC_RELEASE);
    return 0;
  }
  while (__atomic_load_n(once, __ATOMIC_ACQUIRE) != 2) Sleep(0);
  return 0;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_THREAD_DETACH) ReleaseThread();
  // At process exit (reserved non-null) the system takes everything back.
  if (reason == DLL_PROCESS_DETACH && !reserved) {
    ReleaseThread();
    if (tls_index != TLS_OUT_OF_INDEXES) TlsFree(tls_index);
    tls_index = TLS_OUT_OF_INDEXES;
#if defined(__GLIBCXX__)
    __gnu_cxx::__freeres();
#endif
  }
  return TRUE;
}

}  // extern "C"
