/* qznv-wks.h - the C interface of the Lotus worksheet import filter.
 *
 * A host opens a WKS or WK1 worksheet with IMPORTOPEN, takes the field list
 * with GETIMPORTFIELDS, selects records 1..count with SETIMPORTRECORD and reads
 * each field with GETIMPORTSTRING, GETIMPORTDATE or GETIMPORTINT, then closes
 * the import with IMPORTCLOSE. One import is open at a time; calls are made
 * from one thread, one at a time.
 *
 * This interface is fixed: hosts outside the project are built against it.
 */
#ifndef QZNV_WKS_H
#define QZNV_WKS_H

#include <stdint.h>

/* QZ_EXPORT marks, where the library defines them, the functions that this
 * header declares: C linkage, and the one visibility that the shared library
 * exports; everything else in it stays hidden. */
#if defined(__GNUC__)
#define QZ_VISIBLE __attribute__((visibility("default")))
#else
#define QZ_VISIBLE
#endif
#ifdef __cplusplus
#define QZ_EXPORT extern "C" QZ_VISIBLE
#else
#define QZ_EXPORT QZ_VISIBLE
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The host's date record, filled by GETIMPORTDATE. Only the parts that the
 * field type names are written; the rest keep the host's own values. */
typedef struct {
    int16_t year;    /* as the cell gives it, no century added; -2 unspecified */
    uint8_t month;   /* 1..12 from a date number; 0xFE unspecified */
    uint8_t day;     /* 1..31 from a date number; 0xFE unspecified */
    int16_t minutes; /* minutes since midnight; -2 for a date without a time */
} HOSTDATE;          /* 6 bytes */

/* The value written for a part that the cell does not give, or gives as '*'. */
#define UNSPECIFIED (-2)

/* One entry of the field list block; 16-bit values are little-endian. */
typedef struct {
    int16_t  fieldNo;   /* the field index, equal to the entry's position */
    uint16_t reserved;  /* always 0 */
    char     name[20];  /* NUL-terminated, at most 19 characters, code page 437 */
} FIELDENTRY;           /* 24 bytes */

/* The field list block returned by GETIMPORTFIELDS: 2 + 24 * count bytes. */
typedef struct {
    int16_t    count;
    FIELDENTRY entry[1]; /* count entries */
} FIELDLIST;

/* Host field type codes, the type argument of GETIMPORTDATE and GETIMPORTINT. */
enum {
    FT_DATE_MDY    = 1,
    FT_DATE_DMY    = 2,
    FT_DATE_YMD    = 3,
    FT_YEAR        = 4,
    FT_MONTH       = 5,
    FT_DAY         = 6,
    FT_TIME        = 7,
    FT_HOUR        = 8,
    FT_MINUTE      = 9,
    FT_TIME2       = 10,
    FT_HOUR2       = 11,
    FT_MINUTE2     = 12,
    FT_DATETIME    = 13,
    FT_DAY_MONTH   = 14,
    FT_MONTH_DAY   = 15,
    FT_MONTH_YEAR  = 16,
    FT_WEEKDAYS    = 17,
    FT_ORDINAL     = 18,
    FT_LETTER      = 19,
    FT_YESNO       = 22,
    FT_DATE_SERIAL = 23
};

/* Host error report numbers passed to the report sink after a failed open. */
#define QZ_MSG_CANNOT_OPEN 10690 /* not a WKS or WK1 worksheet, or not readable */
#define QZ_MSG_NO_DATABASE 11060 /* no range named "Database" */

/* The exports, by ordinal. */
int16_t  WEP(int16_t exitCode);                                       /* 1 */
int16_t  GETIMPORTDATE(int16_t field, HOSTDATE *date, int16_t type);  /* 2 */
int16_t  GETIMPORTINT(int16_t field, int16_t *result, int16_t type);  /* 3 */
int16_t  GETIMPORTSTRING(int16_t field, char *buffer, uint16_t length); /* 4 */
int16_t  GETIMPORTEXCLUSIONS(int16_t value, int16_t *count);          /* 5 */
uint16_t GETIMPORTFIELDS(void);                                       /* 6 */
int16_t  SETIMPORTRECORD(int16_t record);                             /* 7 */
int16_t  IMPORTOPEN(const char *fileName, int16_t reserved1, int32_t reserved2); /* 8 */
int16_t  IMPORTCLOSE(void);                                           /* 9 */

/* Host side of the platform layer: the field list block and the reports. */
void    *GlobalLock(uint16_t block);
int      GlobalUnlock(uint16_t block);
uint16_t GlobalFree(uint16_t block);      /* 0 on success */
uint32_t GlobalSize(uint16_t block);
/* Receives every message box: caption "QZNV-WKS" and the text, newlines
 * included. Null restores the default, one line on standard error. */
void     platformSetMessageSink(void (*sink)(const char *caption, const char *text));
/* Receives the host error report (message number, the file name passed to
 * IMPORTOPEN). Null restores the default, one line on standard error. */
void     platformSetHostReport(void (*report)(int16_t message, const char *fileName));

#ifdef __cplusplus
}
#endif

#endif /* QZNV_WKS_H */
