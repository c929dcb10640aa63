// make_bench_sheet.cpp - writes the benchmark worksheet to a file, for the
// comparison of whole processes in compare.sh.
//   make_bench_sheet FILE [RECORDS]    (RECORDS 1..8191, default 8191)
#include <cstdio>
#include <cstdlib>

#include "bench/bench_sheet.h"

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FILE [RECORDS]\n", argv[0]);
    return 2;
  }
  int records = argc == 3 ? std::atoi(argv[2]) : bench::SHEET_RECORDS;
  if (records < 1 || records > bench::SHEET_RECORDS) {
    std::fprintf(stderr, "%s: RECORDS must be 1..%d\n", argv[0], bench::SHEET_RECORDS);
    return 2;
  }
  wkb::Bytes sheet = bench::benchSheet(records);
  if (!wkb::writeFile(argv[1], sheet)) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  std::printf("%s: %d records x %d fields, %zu bytes\n", argv[1], records, bench::FIELDS,
              sheet.size());
  return 0;
}
