// allocator.cpp - malloc, calloc and realloc of the program, in front of
// the system's (found with dlsym, as glibc lets a program replace them):
// libical 3.0 uses what an allocation gives without checking it for null,
// and has no hook for an allocator of its own. So while libical works for
// the calendar (icalAllocations), a failed allocation ends the run as
// running out of memory does elsewhere: its one line, exit status 1, the
// temporary files removed, the old output untouched. At any other time a
// failed allocation gives null, as always (and new throws bad_alloc).
// Built only with the calendar, with glibc, and without a sanitizer, which
// brings its own allocator.
#include <dlfcn.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "cli/messages.h"
#include "files/tempfile.h"
#include "formats/calendar/ical_api.h"

namespace {

using Malloc = void *(*)(size_t);
using Calloc = void *(*)(size_t, size_t);
using Realloc = void *(*)(void *, size_t);
using Free = void (*)(void *);

Malloc realMalloc;
Calloc realCalloc;
Realloc realRealloc;
Free realFree;
// What dlsym itself allocates while the real functions are looked up.
alignas(64) char arena[16 * 1024];
size_t arenaUsed;
bool resolving;

bool inArena(const void *p) {
  return static_cast<const char *>(p) >= arena && static_cast<const char *>(p) < arena + sizeof arena;
}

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
  Malloc m = reinterpret_cast<Malloc>(dlsym(RTLD_NEXT, "malloc"));
  realMalloc = m;
  resolving = false;
}

// A null where libical would use it: the run ends here.
void *checked(void *p, size_t n) {
  if (p || n == 0 || !wksimport::icalAllocations) return p;
  wksimport::removeTempFilesNow();
  wksimport::complainOutOfMemory();
  std::_Exit(wksimport::STATUS_NOT_IMPORTED);
}

} // namespace

extern "C" {

void *malloc(size_t n) {
  resolve();
  if (!realMalloc) return arenaAlloc(n);
  return checked(realMalloc(n), n);
}

void *calloc(size_t count, size_t size) {
  resolve();
  if (!realMalloc) {
    if (size != 0 && count > static_cast<size_t>(-1) / size) return nullptr;
    return arenaAlloc(count * size);  // static storage is zeroed
  }
  return checked(realCalloc(count, size), count * size);
}

void *realloc(void *p, size_t n) {
  resolve();
  if (inArena(p) || !realMalloc) {
    void *q = malloc(n);
    // The old size is not kept: copy what can lie in the arena behind p.
    if (q && p) {
      const size_t after = static_cast<size_t>(arena + sizeof arena - static_cast<char *>(p));
      std::memcpy(q, p, n < after ? n : after);
    }
    return q;
  }
  return checked(realRealloc(p, n), n);
}

void free(void *p) {
  if (!p || inArena(p)) return;
  resolve();
  if (realFree) realFree(p);
}

} // extern "C"
