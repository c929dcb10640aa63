// bench_import.cpp - the cost of reading a worksheet: the whole road through
// the exports (fields as text, and fields through the typed readers), the
// formatted cell reader alone and the record reader alone, each over 1024 to
// 8192 records of 20 fields. Allocations made on the per-record path are
// counted by the malloc family below and reported as a counter.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bench/bench_sheet.h"
#include "qznv-wks.h"
#include "worksheet/wks.h"

// ---- allocation counting -----------------------------------------------------------
// The program's own malloc family, over glibc's: every allocation of the
// library, the benchmark and the C++ runtime passes through here.
extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace {
size_t allocations; // calls of malloc, calloc and realloc since the start
}

extern "C" void *malloc(size_t n) {
  ++allocations;
  return __libc_malloc(n);
}
extern "C" void *calloc(size_t n, size_t size) {
  ++allocations;
  return __libc_calloc(n, size);
}
extern "C" void *realloc(void *p, size_t n) {
  ++allocations;
  return __libc_realloc(p, n);
}
extern "C" void free(void *p) { __libc_free(p); }

namespace {

// ---- the worksheets -----------------------------------------------------------------
// One file per record count, written to the temporary folder before the
// benchmarks run and removed at exit.
constexpr int SHEETS = 4; // 1024, 2048, 4096 and 8192 records
std::unique_ptr<wkb::TempFile> sheets[SHEETS];

const char *sheetPath(int records) {
  for (int i = 0; i < SHEETS; ++i)
    if (records == bench::FULL_RECORDS >> (SHEETS - 1 - i)) return sheets[i]->path();
  std::abort();
}

void writeSheets() {
  for (int i = 0; i < SHEETS; ++i)
    sheets[i] = std::make_unique<wkb::TempFile>(bench::benchSheet(bench::FULL_RECORDS >> (SHEETS - 1 - i)));
}

void quietSink(const char *, const char *) {}

// Counters shared by every benchmark: items per second (fields, or records
// for the record reader), time per item and per record, and the allocations
// made per record on the record path and per whole import (which shows that
// the counting works: the field list is one block, grown field by field).
void report(benchmark::State &state, int records, int64_t itemsPerImport, size_t recordAllocs,
            size_t allAllocs) {
  int64_t n = static_cast<int64_t>(state.iterations());
  state.SetItemsProcessed(n * itemsPerImport);
  state.counters["time/item"] = benchmark::Counter(static_cast<double>(n * itemsPerImport),
                                                 benchmark::Counter::kIsRate |
                                                     benchmark::Counter::kInvert);
  state.counters["time/record"] = benchmark::Counter(static_cast<double>(n * records),
                                                   benchmark::Counter::kIsRate |
                                                       benchmark::Counter::kInvert);
  state.counters["records"] = records;
  state.counters["allocs/record"] =
      static_cast<double>(recordAllocs) / static_cast<double>(n * records);
  state.counters["allocs/import"] = static_cast<double>(allAllocs) / static_cast<double>(n);
}

// Opens the import and takes the field list (which the host frees).
int16_t openImport(const char *path) {
  int16_t count = IMPORTOPEN(path, 0, 0);
  uint16_t list = GETIMPORTFIELDS();
  if (count <= 0 || list == 0) std::abort();
  (void)GlobalFree(list);
  return count;
}

// The orders in which a host may walk the records and their fields.
enum class Order { Forward, FieldsReversed, RecordsReversed };

// The whole road through the exports: open, field list, every record, every
// field read by readField(f), close; allocations counted on the record path.
template <typename ReadField>
void importRoad(benchmark::State &state, ReadField readField, Order order = Order::Forward) {
  int records = static_cast<int>(state.range(0));
  const char *path = sheetPath(records);
  platformSetMessageSink(quietSink);
  size_t recordAllocs = 0;
  size_t start = allocations;
  for (auto _ : state) {
    int16_t count = openImport(path);
    size_t before = allocations;
    for (int16_t k = 1; k <= count; ++k) {
      SETIMPORTRECORD(order == Order::RecordsReversed ? static_cast<int16_t>(count + 1 - k) : k);
      if (order == Order::FieldsReversed)
        for (int16_t f = bench::FIELDS - 1; f >= 0; --f) readField(f);
      else
        for (int16_t f = 0; f < bench::FIELDS; ++f) readField(f);
    }
    recordAllocs += allocations - before;
    IMPORTCLOSE();
  }
  report(state, records, int64_t{records} * bench::FIELDS, recordAllocs, allocations - start);
}

// ---- the whole road, every field as text --------------------------------------------
void BM_ImportStrings(benchmark::State &state) {
  char text[256];
  importRoad(state, [&text](int16_t f) {
    GETIMPORTSTRING(f, text, sizeof text);
    benchmark::DoNotOptimize(text[0]);
  });
}

// The same with each record's fields read from the last to the first, and
// with the records read from the last to the first: each step back resumes
// at the record's row, so the time per record stays flat.
void BM_ImportStringsFieldsReversed(benchmark::State &state) {
  char text[256];
  importRoad(state, [&text](int16_t f) {
    GETIMPORTSTRING(f, text, sizeof text);
    benchmark::DoNotOptimize(text[0]);
  }, Order::FieldsReversed);
}

void BM_ImportStringsRecordsReversed(benchmark::State &state) {
  char text[256];
  importRoad(state, [&text](int16_t f) {
    GETIMPORTSTRING(f, text, sizeof text);
    benchmark::DoNotOptimize(text[0]);
  }, Order::RecordsReversed);
}

// ---- the whole road, every field through a typed reader -------------------------------
void BM_ImportTyped(benchmark::State &state) {
  importRoad(state, [](int16_t f) {
    const bench::FieldRead &read = bench::fieldRead(f);
    if (read.date) {
      HOSTDATE date = {0, 0, 0, 0};
      GETIMPORTDATE(f, &date, read.type);
      benchmark::DoNotOptimize(date);
    } else {
      int16_t value = 0;
      GETIMPORTINT(f, &value, read.type);
      benchmark::DoNotOptimize(value);
    }
  });
}

// ---- the formatted cell reader: one WSCANF per row ---------------------------------------
// The destinations of one row, one per directive of bench::rowDirectives().
struct RowValues {
  char text[bench::FIELDS][WKS_TEXT];
  int16_t integer[bench::FIELDS];
  double real[bench::FIELDS];
  void *dest[bench::FIELDS];
};

void BM_Wscanf(benchmark::State &state) {
  int records = static_cast<int>(state.range(0));
  const char *path = sheetPath(records);
  platformSetMessageSink(quietSink);
  static RowValues v;
  for (int f = 0; f < bench::FIELDS; ++f) {
    char k = bench::rowDirectiveKind(f);
    v.dest[f] = k == 's' ? static_cast<void *>(v.text[f])
                : k == 'd' ? static_cast<void *>(&v.integer[f])
                           : static_cast<void *>(&v.real[f]);
  }
  static_assert(bench::FIELDS == 20);
  void **d = v.dest;
  const char *directives = bench::rowDirectives();
  static WKSFILE wks;
  size_t recordAllocs = 0;
  size_t start = allocations;
  for (auto _ : state) {
    if (!WKSOPEN(&wks, path)) std::abort();
    int16_t c1, r1, c2, r2;
    if (WKSRANG(&wks, "Database", &c1, &r1, &c2, &r2) != 0) std::abort();
    int16_t column = c1, row = static_cast<int16_t>(r1 + 1);
    size_t before = allocations;
    int64_t stored = 0;
    while (row <= r2) {
      stored += WSCANF(&wks, &column, &row, c1, directives, d[0], d[1], d[2], d[3], d[4], d[5],
                       d[6], d[7], d[8], d[9], d[10], d[11], d[12], d[13], d[14], d[15], d[16],
                       d[17], d[18], d[19]);
    }
    recordAllocs += allocations - before;
    if (stored != int64_t{records} * bench::FIELDS) std::abort();
    benchmark::DoNotOptimize(v);
    (void)WKSCLOSE(&wks);
  }
  report(state, records, int64_t{records} * bench::FIELDS, recordAllocs, allocations - start);
}

// ---- the record reader: WKSNEXTR from BOF to EOF ------------------------------------------
void BM_RecordReader(benchmark::State &state) {
  int records = static_cast<int>(state.range(0));
  const char *path = sheetPath(records);
  platformSetMessageSink(quietSink);
  static WKSFILE wks;
  size_t recordAllocs = 0;
  size_t start = allocations;
  int64_t read = 0;
  for (auto _ : state) {
    if (!WKSOPEN(&wks, path)) std::abort();
    size_t before = allocations;
    read = 1; // the BOF record
    int16_t r;
    while ((r = WKSNEXTR(&wks)) == 0) ++read;
    if (r != -1) std::abort();
    ++read; // the EOF record
    recordAllocs += allocations - before;
    (void)WKSCLOSE(&wks);
  }
  report(state, records, read, recordAllocs, allocations - start);
  state.counters["file records"] = static_cast<double>(read);
}

// The field list of a range N columns wide, each name a label: the block is
// built once per call, so the time per column stays flat as N grows (also
// under the sanitizers, whose allocator copies a block that grows). The
// widest range, 65536 columns, starts at column -32768; its names stand in
// the columns from 0 (no worksheet holds cells in negative columns).
void BM_FieldList(benchmark::State &state) {
  const auto columns = static_cast<int32_t>(state.range(0));
  const auto first = static_cast<int16_t>(columns > 32768 ? -32768 : 0);
  const auto last = static_cast<int16_t>(first + columns - 1);
  wkb::Sheet sheet;
  sheet.bof().range("Database", first, 0, last, 1);
  for (int32_t c = first < 0 ? 0 : first; c <= last; ++c) sheet.label(static_cast<int16_t>(c), 0, "'Name");
  wkb::TempFile file(sheet.eof().bytes);
  platformSetMessageSink(quietSink);
  if (IMPORTOPEN(file.path(), 0, 0) != 1) std::abort();
  for (auto _ : state) {
    uint16_t block = GETIMPORTFIELDS();
    if (block == 0) std::abort();
    benchmark::DoNotOptimize(GlobalLock(block));
    GlobalUnlock(block);
    GlobalFree(block);
  }
  (void)IMPORTCLOSE();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * columns);
  state.counters["time/column"] = benchmark::Counter(
      static_cast<double>(static_cast<int64_t>(state.iterations()) * columns),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void recordCounts(benchmark::internal::Benchmark *b) {
  for (int n = 1024; n <= bench::FULL_RECORDS; n *= 2) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_ImportStrings)->Apply(recordCounts);
BENCHMARK(BM_ImportStringsFieldsReversed)->Apply(recordCounts);
BENCHMARK(BM_ImportStringsRecordsReversed)->Apply(recordCounts);
BENCHMARK(BM_ImportTyped)->Apply(recordCounts);
BENCHMARK(BM_Wscanf)->Apply(recordCounts);
BENCHMARK(BM_RecordReader)->Apply(recordCounts);
BENCHMARK(BM_FieldList)->RangeMultiplier(2)->Range(4096, 65536)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  writeSheets();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
