// memory.cpp - global memory blocks: 16-bit handles to moveable blocks that
// are locked to be used. The library allocates one (the field list) and
// hands it to the host, which frees it.
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/state.h"

namespace {

constexpr int MAX_BLOCKS = 256;

struct Block {
  uint8_t *data; // null when the slot is free
  uint32_t size;
  uint16_t locks;
};

Block blocks[MAX_BLOCKS];

Block *lookup(uint16_t h) {
  if (h < 1 || h > MAX_BLOCKS || !blocks[h - 1].data) return nullptr;
  return &blocks[h - 1];
}

} // namespace

uint16_t GlobalAlloc(uint16_t flags, uint32_t size) {
  if (platformFault(FAULT_ALLOC)) return 0;
  int slot = 0;
  while (slot < MAX_BLOCKS && blocks[slot].data) ++slot;
  if (slot == MAX_BLOCKS) return 0;
  // A block of 0 bytes still needs an address of its own.
  auto *p = static_cast<uint8_t *>((flags & GMEM_ZEROINIT) ? std::calloc(size ? size : 1, 1)
                                                            : std::malloc(size ? size : 1));
  if (!p) return 0;
  blocks[slot] = {p, size, 0};
  return static_cast<uint16_t>(slot + 1);
}

QZ_BLOCK_EXPORT void *GlobalLock(uint16_t h) {
  Block *b = lookup(h);
  if (!b || platformFault(FAULT_LOCK)) return nullptr;
  if (b->locks < UINT16_MAX) ++b->locks;
  return b->data;
}

QZ_BLOCK_EXPORT int GlobalUnlock(uint16_t h) {
  Block *b = lookup(h);
  if (!b || b->locks == 0) return 0;
  --b->locks;
  return b->locks != 0; // nonzero while still locked, as on Windows
}

QZ_BLOCK_EXPORT uint16_t GlobalFree(uint16_t h) {
  Block *b = lookup(h);
  if (!b) return h;
  std::free(b->data);
  *b = {nullptr, 0, 0};
  return 0;
}

QZ_BLOCK_EXPORT uint32_t GlobalSize(uint16_t h) {
  Block *b = lookup(h);
  return b ? b->size : 0;
}

#ifdef QZNV_TESTING
int platformBlockCount() {
  int n = 0;
  for (const Block &b : blocks) n += b.data ? 1 : 0;
  return n;
}
#endif
