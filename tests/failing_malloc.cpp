// failing_malloc.cpp - an LD_PRELOAD library that makes one allocation of
// a program fail: the Nth call of malloc, calloc, realloc, posix_memalign,
// aligned_alloc or memalign returns null with errno ENOMEM.
//   QZNV_FAIL_ALLOC_AT=N     the call that fails, counting from 1
//   QZNV_FAIL_ALLOC_MODE     "once" (the default): only that call fails;
//                            "from": that call and every later one
//   QZNV_FAIL_ALLOC_MARK     a file created when a call was made to fail,
//                            so that a test knows whether N was reached
// The real functions are found with dlsym; while dlsym itself allocates,
// a small static arena serves it.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

using Malloc = void *(*)(size_t);
using Calloc = void *(*)(size_t, size_t);
using Realloc = void *(*)(void *, size_t);
using Free = void (*)(void *);
using Memalign = void *(*)(size_t, size_t);
using PosixMemalign = int (*)(void **, size_t, size_t);

Malloc realMalloc;
Calloc realCalloc;
Realloc realRealloc;
Free realFree;
Memalign realMemalign;
Memalign realAlignedAlloc;
PosixMemalign realPosixMemalign;

alignas(64) char arena[64 * 1024];
size_t arenaUsed;
bool resolving;

long failAt = -1;  // -1: never
bool failFrom;
long calls;
const char *mark;

bool inArena(void *p) { return p >= arena && p < arena + sizeof arena; }

void *arenaAlloc(size_t n) {
  n = (n + 63) & ~size_t{63};
  if (n > sizeof arena - arenaUsed) return nullptr;
  void *p = arena + arenaUsed;
  arenaUsed += n;
  return p;
}

void resolve() {
  if (realMalloc || resolving) return;
  resolving = true;
  realCalloc = reinterpret_cast<Calloc>(dlsym(RTLD_NEXT, "calloc"));
  realRealloc = reinterpret_cast<Realloc>(dlsym(RTLD_NEXT, "realloc"));
  realFree = reinterpret_cast<Free>(dlsym(RTLD_NEXT, "free"));
  realMemalign = reinterpret_cast<Memalign>(dlsym(RTLD_NEXT, "memalign"));
  realAlignedAlloc = reinterpret_cast<Memalign>(dlsym(RTLD_NEXT, "aligned_alloc"));
  realPosixMemalign = reinterpret_cast<PosixMemalign>(dlsym(RTLD_NEXT, "posix_memalign"));
  Malloc m = reinterpret_cast<Malloc>(dlsym(RTLD_NEXT, "malloc"));
  if (const char *at = getenv("QZNV_FAIL_ALLOC_AT")) failAt = strtol(at, nullptr, 10);
  if (const char *mode = getenv("QZNV_FAIL_ALLOC_MODE")) failFrom = strcmp(mode, "from") == 0;
  mark = getenv("QZNV_FAIL_ALLOC_MARK");
  realMalloc = m;
  resolving = false;
}

// Counts the call; true when it is to fail.
bool failsNow() {
  if (failAt < 0) return false;
  ++calls;
  if (calls != failAt && !(failFrom && calls > failAt)) return false;
  if (calls == failAt && mark) {
    int fd = open(mark, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) close(fd);
  }
  errno = ENOMEM;
  return true;
}

} // namespace

extern "C" {

void *malloc(size_t n) {
  resolve();
  if (!realMalloc) return arenaAlloc(n);
  return failsNow() ? nullptr : realMalloc(n);
}

void *calloc(size_t count, size_t size) {
  resolve();
  if (!realMalloc) {
    if (size != 0 && count > (size_t)-1 / size) return nullptr;
    return arenaAlloc(count * size);  // static storage is zeroed
  }
  return failsNow() ? nullptr : realCalloc(count, size);
}

void *realloc(void *p, size_t n) {
  resolve();
  if (inArena(p) || !realMalloc) {
    void *q = malloc(n);
    // The old size is not kept: copy what can lie in the arena behind p.
    const size_t after = static_cast<size_t>(arena + sizeof arena - static_cast<char *>(p));
    if (q && p) memcpy(q, p, n < after ? n : after);
    return q;
  }
  return failsNow() ? nullptr : realRealloc(p, n);
}

void free(void *p) {
  if (inArena(p)) return;
  resolve();
  if (p && realFree) realFree(p);
}

void *memalign(size_t alignment, size_t n) {
  resolve();
  if (!realMalloc) return arenaAlloc(n);
  return failsNow() ? nullptr : realMemalign(alignment, n);
}

void *aligned_alloc(size_t alignment, size_t n) {
  resolve();
  if (!realMalloc) return arenaAlloc(n);
  return failsNow() ? nullptr : realAlignedAlloc(alignment, n);
}

int posix_memalign(void **out, size_t alignment, size_t n) {
  resolve();
  if (!realMalloc) {
    *out = arenaAlloc(n);
    return *out ? 0 : ENOMEM;
  }
  if (failsNow()) return ENOMEM;
  return realPosixMemalign(out, alignment, n);
}

} // extern "C"
