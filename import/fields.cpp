// fields.cpp - record selection and the field list block.
#include <cstring>

#include "import/import.h"
#include "platform/platform.h"

namespace {

constexpr char BAD_FIELD[] = "***Bad Field***";

void put16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Gives up a partly built block: the host receives no block.
uint16_t discard(uint16_t block) {
  (void)GlobalFree(block);
  return 0;
}

} // namespace

QZ_EXPORT int16_t SETIMPORTRECORD(int16_t n) {
  IMPORTSTATE &s = importState;
  if (!importIsOpen()) return 0;
  auto row = static_cast<int16_t>(static_cast<uint16_t>(s.rangeFirstRow) + static_cast<uint16_t>(n));
  s.recordSelected = true;
  if (row == s.currentRow) return row; // already selected: nothing is read
  s.currentRow = row;
  // The text is not used by the host: the read moves the reader forward to
  // the row, so that the field reads that follow go on without a rewind.
  // It stays in cellText, as every read leaves its text there.
  return importScanText(s.rangeFirstCol, row, nullptr);
}

QZ_EXPORT uint16_t GETIMPORTFIELDS() {
  IMPORTSTATE &s = importState;
  if (!importIsOpen()) return 0;
  // One entry per column of the range, none when its last column is before
  // its first. The block is sized once for all of them: growing it entry by
  // entry would copy it over and over for a wide range.
  int32_t columns = static_cast<int32_t>(s.rangeLastCol) - s.rangeFirstCol + 1;
  if (columns < 0) columns = 0;
  auto n = static_cast<uint32_t>(columns); // at most 65536
  uint16_t block = GlobalAlloc(GHND, FIELDLIST_HEADER + FIELDENTRY_SIZE * n);
  if (block == 0) return 0;
  auto *list = static_cast<uint8_t *>(GlobalLock(block));
  if (!list) return discard(block);
  for (uint32_t k = 0; k < n; ++k) {
    uint8_t *entry = list + FIELDLIST_HEADER + FIELDENTRY_SIZE * k;
    put16(entry, static_cast<uint16_t>(k)); // fieldNo; reserved stays 0
    auto c = static_cast<int16_t>(s.rangeFirstCol + static_cast<int32_t>(k));
    (void)importScanText(c, s.rangeFirstRow, BAD_FIELD);
    // The cut comes before the apostrophe prefix is dropped.
    s.cellText[FIELD_NAME_MAX] = 0;
    const char *name = s.cellText[0] == '\'' ? s.cellText + 1 : s.cellText;
    std::memcpy(entry + 4, name, std::strlen(name) + 1); // at most 20 bytes; the rest stays 0
    put16(list, static_cast<uint16_t>(k + 1)); // count: 16 bits, as the block gives it
  }
  (void)GlobalUnlock(block);
  return block;
}
