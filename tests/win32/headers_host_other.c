/* headers_host_other.c - the records of the example, read in a file that
 * includes qznv-wks.h before <windows.h>. */
#include "qznv-wks.h"

#include <windows.h>

#include <string.h>

void check(int ok, const char *what); /* headers_host.c */

int readRecords(int16_t count) {
  int16_t r;
  int read = 0;
  for (r = 1; r <= count; ++r) {
    char subject[64];
    HOSTDATE date;
    if (SETIMPORTRECORD(r) != 1) continue;
    if (GETIMPORTSTRING(2, subject, sizeof subject) != 1) continue;
    memset(&date, 0, sizeof date);
    if (r == 1) {
      check(strcmp(subject, "Dentist, Dr. Meyer") == 0, "record 1, Subject");
      check(GETIMPORTDATE(0, &date, FT_DATE_MDY) == 1, "record 1, Date as a date");
      check(date.year == 1994 && date.month == 1 && date.day == 3, "record 1 is 01/03/1994");
    }
    if (r == 12) check(strcmp(subject, "^Quarter-end report") == 0, "record 12, Subject");
    ++read;
  }
  /* A kernel32 call in this file too, with its own types. */
  HANDLE self = GetCurrentProcess();
  check(self != NULL, "kernel32 GetCurrentProcess");
  return read;
}
