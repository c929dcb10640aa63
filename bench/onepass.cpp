// onepass.cpp - the floor that wksimport is measured against: a plain
// converter of the benchmark worksheet to CSV written for the comparison.
// One read of the whole file, one walk over its records, one write: no
// import state, no cursor, no rewinds. Each cell's text is the one that
// wksimport writes (the same real-to-text and date formatting), so that the
// two outputs can be held byte for byte to each other; it knows only what
// the benchmark worksheet holds (ASCII text, every cell kind it uses).
//
//   onepass FILE        writes the "Database" range as CSV to standard output
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "import/import.h"
#include "platform/platform.h"
#include "worksheet/wks.h"

namespace {

uint16_t u16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t i16(const uint8_t *p) { return static_cast<int16_t>(u16(p)); }
double real(const uint8_t *p) {
  double x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// The output, written in large pieces.
struct Out {
  std::vector<char> buf = std::vector<char>(1 << 16);
  size_t used = 0;
  void flush() {
    size_t done = 0;
    while (done < used) {
      ssize_t n = ::write(1, buf.data() + done, used - done);
      if (n <= 0) std::_Exit(1);
      done += static_cast<size_t>(n);
    }
    used = 0;
  }
  void put(const char *s, size_t n) {
    if (used + n > buf.size()) flush();
    std::memcpy(buf.data() + used, s, n);
    used += n;
  }
  // A CSV value: quoted when it holds a comma, a double quote, CR or LF.
  void value(const char *s, size_t n) {
    static const bool *quoted = [] {
      static bool t[256];
      t[static_cast<unsigned char>(',')] = t[static_cast<unsigned char>('"')] = true;
      t[static_cast<unsigned char>('\r')] = t[static_cast<unsigned char>('\n')] = true;
      return t;
    }();
    size_t k = 0;
    while (k < n && !quoted[static_cast<unsigned char>(s[k])]) ++k;
    if (k == n) {
      put(s, n);
      return;
    }
    put("\"", 1);
    for (k = 0; k < n; ++k) {
      if (s[k] == '"') put("\"", 1);
      put(s + k, 1);
    }
    put("\"", 1);
  }
};

// The text of a cell record, as wksimport writes a field of it: a label
// without its apostrophe, a number as the real-to-text formatting gives
// it, a number in a date or time format as its date and time of day, a
// date formula's eight digits; stringText is the STRING record behind a
// formula, if any.
size_t cellText(uint16_t type, const uint8_t *body, uint16_t len, const uint8_t *stringText,
                char *text) {
  uint8_t format = body[0] & 0x7F;
  bool dated = format >= 0x72 && format <= 0x7C && format != 0x75 && format != 0x76 &&
               format != 0x7D;
  double value = 0.0;
  int32_t serial = 0;
  switch (type) {
  case WKS_LABEL: {
    const char *t = reinterpret_cast<const char *>(body + 5);
    if (*t == '\'') ++t;
    size_t n = strnlen(t, len - 5u);
    std::memcpy(text, t, n);
    return n;
  }
  case WKS_INTEGER:
    if (dated && i16(body + 5) != 0) serial = i16(body + 5);
    else return static_cast<size_t>(wksFormatReal(i16(body + 5), 16, text));
    break;
  case WKS_NUMBER:
  case WKS_FORMULA: {
    if (stringText) {
      size_t n = std::strlen(reinterpret_cast<const char *>(stringText));
      std::memcpy(text, stringText, n);
      return n;
    }
    double x = real(body + 5);
    if (dated && x > 0.0 && x <= 2147483647.0) { // 0.0 is no date and no time
      value = x;
      serial = static_cast<int32_t>(x);
    } else if (type == WKS_FORMULA && len == 26 && body[15] == 5 && body[18] == 5 &&
               body[21] == 5 && body[24] == 54 && body[25] == 3) {
      int n = decimalText(text, static_cast<int16_t>(i16(body + 16) + 1900), 4);
      n += decimalText(text + n, i16(body + 19), 2);
      return static_cast<size_t>(n + decimalText(text + n, i16(body + 22), 2));
    } else {
      return static_cast<size_t>(wksFormatReal(x, 16, text));
    }
    break;
  }
  default:
    return 0;
  }
  size_t n = 0;
  if (serial != 0) n = static_cast<size_t>(SERIALTOTEXT(serial, text));
  double m, hour, minute;
  TIMEOFDAY(value, &m, &hour, &minute);
  if (m == 0.0) return n;
  if (n) text[n++] = ' ';
  n += static_cast<size_t>(decimalText(text + n, static_cast<int32_t>(hour), 1));
  text[n++] = ':';
  return n + static_cast<size_t>(decimalText(text + n, static_cast<int32_t>(std::trunc(m - 60.0 * hour)), 2));
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: onepass FILE\n", stderr);
    return 2;
  }
  int fd = ::open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  // The file streams through a buffer that always holds the next whole
  // record and the header after it (a record is at most 65539 bytes).
  static uint8_t file[1 << 18];
  size_t size = 0; // bytes in the buffer
  bool atEnd = false;
  auto fill = [&](size_t at, size_t need) -> size_t { // returns the record's new offset
    if (at + need <= size || atEnd) return at;
    std::memmove(file, file + at, size - at);
    size -= at;
    while (size < sizeof file - 4 && !atEnd) {
      ssize_t n = ::read(fd, file + size, sizeof file - 4 - size);
      if (n < 0) std::_Exit(1);
      if (n == 0) atEnd = true;
      size += static_cast<size_t>(n);
    }
    std::memset(file + size, 0, 4);
    return 0;
  };
  int16_t c1 = 0, r1 = 0, c2 = -1, r2 = -1;
  Out out;
  char text[64];
  int16_t row = -1, col = 0; // the position written up to
  auto endRowsTo = [&](int16_t r, int16_t c) {
    // Fields left empty up to (c, r): the rest of each row, its line end.
    while (row < r) {
      if (row >= r1) {
        for (; col < c2; ++col) out.put(",", 1);
        out.put("\r\n", 2);
      }
      ++row;
      col = c1;
    }
    for (; col < c; ++col) out.put(",", 1);
  };
  for (size_t at = fill(0, 4); at + 4 <= size;) {
    at = fill(at, 4);
    at = fill(at, 4u + u16(&file[at + 2]) + 4u + 4u + 255u); // the record, a STRING header and its text
    if (at + 4 > size) break;
    uint16_t type = u16(&file[at]), len = u16(&file[at + 2]);
    const uint8_t *body = &file[at + 4];
    size_t next = at + 4 + len;
    if (next > size) break;
    if ((type == WKS_RANGE || type == WKS_RANGE2) && std::strncmp(reinterpret_cast<const char *>(body), "Database", 16) == 0) {
      c1 = i16(body + 16), r1 = i16(body + 18), c2 = i16(body + 20), r2 = i16(body + 22);
      row = static_cast<int16_t>(r1 - 1);
      col = c2;
    } else if (wksIsCell(type) && type != WKS_STRING) {
      int16_t c = i16(body + 1), r = i16(body + 3);
      const uint8_t *stringText = nullptr;
      if (next + 4 <= size && u16(&file[next]) == WKS_STRING) {
        stringText = &file[next + 4 + 5];
        next += 4 + u16(&file[next + 2]);
      }
      if (r >= r1 && r <= r2 && c >= c1 && c <= c2) {
        endRowsTo(r, c);
        out.value(text, cellText(type, body, len, stringText, text));
      }
    } else if (type == WKS_EOF) {
      break;
    }
    at = next;
  }
  endRowsTo(static_cast<int16_t>(r2 + 1), c1);
  out.flush();
  ::close(fd);
  return 0;
}
