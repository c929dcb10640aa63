/* headers_host.c - a Windows host in C that includes <windows.h> before
 * qznv-wks.h (headers_host_other.c has them the other way round): kernel32's
 * GlobalAlloc, GlobalLock, GlobalSize, GlobalUnlock and GlobalFree keep their
 * meaning over an HGLOBAL, and the field list block of the library is read
 * through QzGlobalLock and its three companions. Linked with QZNV-WKS.DLL's
 * import library. Writes "headers-host: N records" when every check held,
 * else what failed, with exit status 1.
 *
 *   headers_host appointments.wk1 */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "qznv-wks.h"

int readRecords(int16_t count); /* headers_host_other.c */

int failures;

void check(int ok, const char *what) {
  if (!ok) {
    printf("failed: %s\n", what);
    ++failures;
  }
}

static const char *const NAMES[] = {"Date",     "Time",   "Subject",   "Days", "Week",
                                    "Category", "Remind", "Follow-up", "Kind"};

int main(int argc, char **argv) {
  if (argc != 2) {
    printf("usage: headers_host WORKSHEET\n");
    return 2;
  }

  /* kernel32's own memory manager, beside the library. */
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 100);
  check(memory != NULL, "kernel32 GlobalAlloc");
  char *bytes = (char *)GlobalLock(memory);
  check(bytes != NULL && bytes[99] == 0, "kernel32 GlobalLock");
  if (bytes) strcpy(bytes, "kernel32");
  check(GlobalSize(memory) >= 100, "kernel32 GlobalSize");
  check(GlobalUnlock(memory) == 0 && GetLastError() == NO_ERROR, "kernel32 GlobalUnlock");
  check(GlobalFree(memory) == NULL, "kernel32 GlobalFree");

  int16_t count = IMPORTOPEN(argv[1], 0, 0);
  check(count == 12, "IMPORTOPEN gives the example's 12 records");
  uint16_t block = GETIMPORTFIELDS();
  check(block != 0, "GETIMPORTFIELDS");
  check(QzGlobalSize(block) == 2 + 24 * 9, "QzGlobalSize: 9 entries");
  const FIELDLIST *list = (const FIELDLIST *)QzGlobalLock(block);
  check(list != NULL, "QzGlobalLock");
  if (list) {
    int i;
    check(list->count == 9, "9 fields");
    for (i = 0; i < 9 && i < list->count; ++i) {
      check(list->entry[i].fieldNo == i, "fieldNo");
      check(strcmp(list->entry[i].name, NAMES[i]) == 0, NAMES[i]);
    }
  }
  check(QzGlobalUnlock(block) == 0, "QzGlobalUnlock");
  check(QzGlobalFree(block) == 0, "QzGlobalFree");
  int records = readRecords(count);
  check(IMPORTCLOSE() == 0, "IMPORTCLOSE");
  if (failures) return 1;
  printf("headers-host: %d records\n", records);
  return 0;
}
