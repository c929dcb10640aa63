/* dump_host.c - a host in C that loads the library at run time and writes
 * down everything the exports give for one worksheet, so that two builds
 * can be compared byte for byte: on Windows QZNV-WKS.DLL with LoadLibraryA,
 * every export by its ordinal through GetProcAddress; elsewhere the shared
 * object with dlopen, by name (ELF has no ordinals).
 *
 *   dump_host [--text] [--extensions] LIBRARY WORKSHEET
 *
 * For every record: the text of every field (GETIMPORTSTRING with a large
 * and a small buffer) and, unless --text, GETIMPORTDATE and GETIMPORTINT
 * with every type code, their results and the host values as they stand
 * afterwards (prefilled with a pattern, so that what a reader leaves alone
 * shows too); with --extensions, GETIMPORTRAWSTRING and GETIMPORTREAL (its
 * value's bits) as well. Message boxes and host reports are written where
 * they arrive.
 * Bytes outside printable ASCII are written as \xNN. Exit status 0 when the
 * library was loaded and the import ran (a failed open included), 2 when
 * the library or an export could not be found. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "qznv-wks.h"

typedef int16_t(QZ_API *OpenFn)(const char *, int16_t, int32_t);
typedef int16_t(QZ_API *CloseFn)(void);
typedef uint16_t(QZ_API *FieldsFn)(void);
typedef int16_t(QZ_API *RecordFn)(int16_t);
typedef int16_t(QZ_API *StringFn)(int16_t, char *, uint16_t);
typedef int16_t(QZ_API *DateFn)(int16_t, HOSTDATE *, int16_t);
typedef int16_t(QZ_API *IntFn)(int16_t, int16_t *, int16_t);
typedef int16_t(QZ_API *ExclusionsFn)(int16_t, int16_t *);
typedef int16_t(QZ_API *RealFn)(int16_t, double *);
typedef int16_t(QZ_API *WepFn)(int16_t);
typedef void *(QZ_API *LockFn)(uint16_t);
typedef int(QZ_API *UnlockFn)(uint16_t);
typedef uint16_t(QZ_API *FreeFn)(uint16_t);
typedef uint32_t(QZ_API *SizeFn)(uint16_t);
typedef void(QZ_API *SetSinkFn)(void (*)(const char *, const char *));
typedef void(QZ_API *SetReportFn)(void (*)(int16_t, const char *));

static void *library;

/* An export of QZNV-WKS.def: by ordinal on Windows, by name elsewhere. */
static void *exportOf(const char *name, int ordinal) {
#ifdef _WIN32
  (void)name;
  return (void *)GetProcAddress((HMODULE)library, MAKEINTRESOURCEA(ordinal));
#else
  (void)ordinal;
  return dlsym(library, name);
#endif
}

/* A host-side function, by name. On Windows it carries the prefix Qz when
 * kernel32 has a function of the same name. */
static void *hostFunction(const char *name) {
#ifdef _WIN32
  char prefixed[64];
  if (strncmp(name, "Global", 6) == 0) {
    snprintf(prefixed, sizeof prefixed, "Qz%s", name);
    name = prefixed;
  }
  return (void *)GetProcAddress((HMODULE)library, name);
#else
  return dlsym(library, name);
#endif
}

static void writeBytes(const char *text, size_t n) {
  size_t i;
  for (i = 0; i < n; ++i) {
    unsigned char c = (unsigned char)text[i];
    if (c < 0x20 || c >= 0x7F || c == '\\') printf("\\x%02X", c);
    else putchar(c);
  }
}

static void writeText(const char *text) { writeBytes(text, strlen(text)); }

static void onBox(const char *caption, const char *text) {
  printf("box ");
  writeText(caption);
  putchar(' ');
  writeText(text);
  putchar('\n');
}

static void onReport(int16_t message, const char *fileName) {
  printf("report %d ", message);
  writeText(fileName ? fileName : "(null)");
  putchar('\n');
}

#define NEED(var, type, expr)                                                                     \
  type var = (type)(expr);                                                                        \
  if (!var) {                                                                                     \
    fprintf(stderr, "dump_host: %s not found\n", #var);                                          \
    return 2;                                                                                     \
  }

int main(int argc, char **argv) {
  int textOnly = 0, extensions = 0;
  int arg = 1;
  if (arg < argc && strcmp(argv[arg], "--text") == 0) textOnly = 1, ++arg;
  if (arg < argc && strcmp(argv[arg], "--extensions") == 0) extensions = 1, ++arg;
  if (argc - arg != 2) {
    fprintf(stderr, "usage: dump_host [--text] [--extensions] LIBRARY WORKSHEET\n");
    return 2;
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY); /* LF stays LF */
  library = (void *)LoadLibraryA(argv[arg]);
#else
  library = dlopen(argv[arg], RTLD_NOW | RTLD_LOCAL);
#endif
  if (!library) {
    fprintf(stderr, "dump_host: cannot load %s\n", argv[arg]);
    return 2;
  }
  const char *sheet = argv[arg + 1];

  NEED(wep, WepFn, exportOf("WEP", 1));
  NEED(getDate, DateFn, exportOf("GETIMPORTDATE", 2));
  NEED(getInt, IntFn, exportOf("GETIMPORTINT", 3));
  NEED(getString, StringFn, exportOf("GETIMPORTSTRING", 4));
  NEED(exclusions, ExclusionsFn, exportOf("GETIMPORTEXCLUSIONS", 5));
  NEED(getFields, FieldsFn, exportOf("GETIMPORTFIELDS", 6));
  NEED(setRecord, RecordFn, exportOf("SETIMPORTRECORD", 7));
  NEED(open, OpenFn, exportOf("IMPORTOPEN", 8));
  NEED(close, CloseFn, exportOf("IMPORTCLOSE", 9));
  NEED(lock, LockFn, hostFunction("GlobalLock"));
  NEED(unlock, UnlockFn, hostFunction("GlobalUnlock"));
  NEED(release, FreeFn, hostFunction("GlobalFree"));
  NEED(size, SizeFn, hostFunction("GlobalSize"));
  NEED(setSink, SetSinkFn, hostFunction("platformSetMessageSink"));
  NEED(setReport, SetReportFn, hostFunction("platformSetHostReport"));
  RealFn getReal = NULL;
  StringFn getRaw = NULL;
  if (extensions) {
    NEED(real, RealFn, exportOf("GETIMPORTREAL", 12));
    NEED(raw, StringFn, exportOf("GETIMPORTRAWSTRING", 13));
    getReal = real;
    getRaw = raw;
  }
  setSink(onBox);
  setReport(onReport);

  int16_t excluded = 99;
  int16_t result = exclusions(0, &excluded);
  printf("exclusions %d %d\n", result, excluded);
  /* A failed open reports the file name as the host passed it: both builds
   * are given the same spelling. */
  int16_t count = open(sheet, 0, 0);
  printf("open %d\n", count);

  int fieldCount = 0;
  uint16_t block = getFields();
  if (block) {
    uint32_t bytes = size(block);
    const unsigned char *list = (const unsigned char *)lock(block);
    printf("fields block %lu\n", (unsigned long)bytes);
    if (list && bytes >= 2) {
      int16_t n = (int16_t)(list[0] | list[1] << 8);
      int i;
      printf("fields %d\n", n);
      for (i = 0; i < n && 2u + 24u * (uint32_t)(i + 1) <= bytes; ++i) {
        const unsigned char *e = list + 2 + 24 * i;
        printf("field %d %d %d ", i, (int16_t)(e[0] | e[1] << 8), e[2] | e[3] << 8);
        writeBytes((const char *)e + 4, strnlen((const char *)e + 4, 20));
        putchar('\n');
      }
      fieldCount = n;
    }
    int unlocked = unlock(block);
    printf("unlock %d", unlocked);
    printf(" free %u\n", release(block));
  }

  int16_t r;
  for (r = 1; r <= count; ++r) {
    printf("record %d %d\n", r, setRecord(r));
    int16_t f;
    for (f = 0; f < fieldCount; ++f) {
      char text[300];
      char small[6];
      memset(text, 0x55, sizeof text);
      memset(small, 0x55, sizeof small);
      int16_t got = getString(f, text, 256);
      printf(" s %d %d ", f, got);
      writeBytes(text, strnlen(text, sizeof text));
      got = getString(f, small, sizeof small);
      printf(" | %d ", got);
      writeBytes(small, strnlen(small, sizeof small));
      putchar('\n');
      if (extensions) {
        double value;
        unsigned char bits[sizeof value];
        int k;
        memset(text, 0x55, sizeof text);
        got = getRaw(f, text, 256);
        printf(" raw %d %d ", f, got);
        writeBytes(text, strnlen(text, sizeof text));
        memset(&value, 0x55, sizeof value);
        got = getReal(f, &value);
        memcpy(bits, &value, sizeof bits);
        printf(" real %d ", got);
        for (k = (int)sizeof bits - 1; k >= 0; --k) printf("%02X", bits[k]);
        putchar('\n');
      }
      if (textOnly) continue;
      int16_t type;
      for (type = 0; type <= 24; ++type) {
        HOSTDATE d;
        int16_t v = 0x5555;
        memset(&d, 0x55, sizeof d);
        int16_t dr = getDate(f, &d, type);
        int16_t ir = getInt(f, &v, type);
        printf(" t %d %d d %d %d %u %u %d i %d %d\n", f, type, dr, d.year, d.month, d.day, d.minutes,
               ir, v);
      }
    }
  }
  /* Past the last record and before the first: what the library answers. */
  if (count > 0) printf("record-after %d\n", setRecord((int16_t)(count + 1)));
  printf("close %d\n", count > 0 || block ? close() : 0);
  printf("wep %d\n", wep(0));
  setSink(NULL);
  setReport(NULL);
  return 0;
}
