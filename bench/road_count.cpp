// road_count.cpp - one pass of one road through the exports over a worksheet,
// for counting instructions with callgrind rather than timing: open, field
// list, every record, every field read once by the road, close. Linked to
// the shared library only, so that the count of one build can be set beside
// another's.
//   road_count strings|raw|real|typed WORKSHEET
//   valgrind --tool=callgrind road_count strings bench.wk1
// The instructions of one field are the inclusive count of the road's export
// divided by its calls (records x 20).
#include <cstdio>
#include <cstring>

#include "bench/bench_sheet.h"
#include "qznv-wks.h"

namespace {

void quietSink(const char *, const char *) {}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s strings|raw|real|typed WORKSHEET\n", argv[0]);
    return 2;
  }
  const char *road = argv[1];
  platformSetMessageSink(quietSink);
  int16_t count = IMPORTOPEN(argv[2], 0, 0);
  uint16_t list = GETIMPORTFIELDS();
  if (count <= 0 || list == 0) return 1;
  (void)GlobalFree(list);
  char text[512];
  unsigned long sum = 0; // what the reads gave, so that none is left out
  for (int16_t k = 1; k <= count; ++k) {
    SETIMPORTRECORD(k);
    for (int16_t f = 0; f < bench::FIELDS; ++f) {
      if (std::strcmp(road, "strings") == 0) {
        GETIMPORTSTRING(f, text, sizeof text);
        sum += static_cast<unsigned char>(text[0]);
      } else if (std::strcmp(road, "raw") == 0) {
        GETIMPORTRAWSTRING(f, text, sizeof text);
        sum += static_cast<unsigned char>(text[0]);
      } else if (std::strcmp(road, "real") == 0) {
        double v = 0.0;
        sum += static_cast<unsigned long>(GETIMPORTREAL(f, &v)) + (v > 0.0);
      } else {
        const bench::FieldRead &read = bench::fieldRead(f);
        if (read.date) {
          HOSTDATE d = {0, 0, 0, 0};
          sum += static_cast<unsigned long>(GETIMPORTDATE(f, &d, read.type)) + d.day;
        } else {
          int16_t v = 0;
          sum += static_cast<unsigned long>(GETIMPORTINT(f, &v, read.type)) +
                 static_cast<uint16_t>(v);
        }
      }
    }
  }
  (void)IMPORTCLOSE();
  std::printf("%lu\n", sum);
  return 0;
}
