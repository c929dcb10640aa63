// scanroads.cpp - the differential check of the exports' door: wksScanOne
// against WSCANF, one request at a time on two handles.
#include "testkit/scanroads.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace scanroads {

namespace {

constexpr char PREFILL = 0x5A;   // what a destination holds before a read
constexpr int MAX_BOXES = 8;     // boxes kept per read; more are counted only
constexpr size_t BOX_TEXT = 100; // the toolkit's longest line fits

// What one read leaves that a caller can see.
struct Seen {
  int16_t result;
  char *dest; // DEST bytes
  int boxes;
  char box[MAX_BOXES][BOX_TEXT];
};

Seen *current;                                // the read whose boxes are being taken
void (*forward)(const char *, const char *); // the caller's sink

void takeBox(const char *caption, const char *text) {
  if (current) {
    if (current->boxes < MAX_BOXES)
      std::snprintf(current->box[current->boxes], BOX_TEXT, "%s", text);
    ++current->boxes;
  }
  if (forward) forward(caption, text);
}

void read(bool viaDoor, WKSFILE *wks, int16_t column, int16_t row, const char *directive, Seen &s) {
  std::memset(s.dest, PREFILL, DEST);
  s.boxes = 0;
  current = &s;
  int16_t c = column, r = row;
  s.result = viaDoor ? wksScanOne(wks, column, row, directive, s.dest)
                     : WSCANF(wks, &c, &r, 0, directive, s.dest);
  current = nullptr;
}

int32_t position(const WKSFILE *wks) { return win::_llseek(wks->hFile, 0, win::SEEK_FROM_CURRENT); }

long nextAt(const WKSFILE *wks) { return wks->pNext ? static_cast<long>(wks->pNext - wks->body) : -1; }

} // namespace

bool agree(WKSFILE *door, WKSFILE *scan, int16_t column, int16_t row, const char *directive,
           void (*sink)(const char *, const char *), Difference *difference) {
  // On the heap, each of its own size, so that a sanitizer sees a write past
  // a destination.
  static Seen a, b;
  a.dest = static_cast<char *>(std::malloc(DEST));
  b.dest = static_cast<char *>(std::malloc(DEST));
  forward = sink;
  platformSetMessageSink(takeBox);
  read(true, door, column, row, directive, a);
  read(false, scan, column, row, directive, b);
  platformSetMessageSink(sink);
  forward = nullptr;

  size_t held = door->recLen + static_cast<size_t>(WKS_HEADER);
  if (held > sizeof door->body) held = sizeof door->body;
  const char *what = nullptr;
  if (a.result != b.result) what = "the result";
  else if (std::memcmp(a.dest, b.dest, DEST) != 0) what = "the destination's bytes";
  else if (door->recType != scan->recType || door->recLen != scan->recLen) what = "the current record";
  else if (std::memcmp(door->body, scan->body, held) != 0) what = "the current body and the header behind it";
  else if (door->ahead != scan->ahead || nextAt(door) != nextAt(scan)) what = "the look-ahead";
  else if (door->lastCol != scan->lastCol || door->lastRow != scan->lastRow) what = "the last cell passed";
  else if (door->error != scan->error) what = "the error";
  else if (position(door) != position(scan)) what = "the file position";
  else if (a.boxes != b.boxes) what = "the number of message boxes";
  else
    for (int k = 0; k < a.boxes && k < MAX_BOXES && !what; ++k)
      if (std::strcmp(a.box[k], b.box[k]) != 0) what = "a message box";
  if (what && difference)
    std::snprintf(difference->what, sizeof difference->what,
                  "%s at column %d, row %d: the roads differ in %s (results %d / %d, text \"%.40s\" / \"%.40s\", "
                  "record %u / %u, last %d,%d / %d,%d, error %d / %d, boxes %d / %d)",
                  directive, column, row, what, a.result, b.result,
                  a.dest[0] == PREFILL ? "" : a.dest, b.dest[0] == PREFILL ? "" : b.dest,
                  door->recType, scan->recType, door->lastCol, door->lastRow, scan->lastCol,
                  scan->lastRow, door->error, scan->error, a.boxes, b.boxes);
  std::free(a.dest);
  std::free(b.dest);
  return what == nullptr;
}

} // namespace scanroads
