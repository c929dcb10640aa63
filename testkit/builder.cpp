// builder.cpp - the worksheet builder: records framed as the file frames them, fixtures, files.
#include "testkit/builder.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace wkb {

// Builds worksheet files in memory and puts them on disk as fixtures. The put functions append
// little-endian values to a byte vector; Sheet's cell and range methods assemble a record body
// with them and hand it to record, which frames it with type and length and appends it to the
// sheet. Records stand in the file in call order, and only table adds bof and eof by itself.
// TempFile and writeFile then write such bytes to a file.
void putU16(Bytes &b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

void putI16(Bytes &b, int16_t v) { putU16(b, static_cast<uint16_t>(v)); }

// The shifts emit the lowest byte first whatever the machine's own order: 1.0, bits
// 0x3FF0000000000000, becomes six zero bytes, then F0 and 3F.
void putReal(Bytes &b, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Five bytes open every cell record: the format, then column before row. Column 2, row 1 gives the
// format followed by 02 00 01 00.
Bytes cellHeader(int16_t col, int16_t row, uint8_t format) {
  Bytes b{format};
  putI16(b, col);
  putI16(b, row);
  return b;
}

// Writes len as given, without comparing it to the body, so a caller can frame a record whose
// length disagrees with its bytes.
Sheet &Sheet::recordWithLength(uint16_t type, uint16_t len, const Bytes &body) {
  putU16(bytes, type);
  putU16(bytes, len);
  bytes.insert(bytes.end(), body.begin(), body.end());
  return *this;
}

// The length field has 16 bits, so the body must not exceed 65,535 bytes.
Sheet &Sheet::record(uint16_t type, const Bytes &body) {
  return recordWithLength(type, static_cast<uint16_t>(body.size()), body);
}

Sheet &Sheet::raw(const Bytes &b) {
  bytes.insert(bytes.end(), b.begin(), b.end());
  return *this;
}

Sheet &Sheet::bof(uint16_t version) {
  Bytes b;
  putU16(b, version);
  return record(0, b);
}

Sheet &Sheet::eof() { return record(1, {}); }

Sheet &Sheet::range(const std::string &name, int16_t c1, int16_t r1, int16_t c2, int16_t r2,
                    uint16_t type) {
  // The name field is always 16 bytes: a shorter name is padded with zeros, a longer one is cut,
  // and one of 16 or more leaves no terminating NUL. With the four coordinates the body is 24
  // bytes.
  Bytes b(16, 0);
  std::memcpy(b.data(), name.data(), name.size() < 16 ? name.size() : 16);
  putI16(b, c1);
  putI16(b, r1);
  putI16(b, c2);
  putI16(b, r2);
  return record(type, b);
}

Sheet &Sheet::integer(int16_t col, int16_t row, int16_t v, uint8_t format) {
  Bytes b = cellHeader(col, row, format);
  putI16(b, v);
  return record(13, b);
}

Sheet &Sheet::number(int16_t col, int16_t row, double v, uint8_t format) {
  Bytes b = cellHeader(col, row, format);
  putReal(b, v);
  return record(14, b);
}

Sheet &Sheet::label(int16_t col, int16_t row, const std::string &text, uint8_t format) {
  Bytes b = cellHeader(col, row, format);
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return record(15, b);
}

// The cached value and the code are stored independently; nothing here evaluates the code. The
// body is 15 bytes plus the code.
Sheet &Sheet::formula(int16_t col, int16_t row, double cached, const Bytes &code,
                      uint8_t format) {
  Bytes b = cellHeader(col, row, format);
  putReal(b, cached);
  putU16(b, static_cast<uint16_t>(code.size()));
  b.insert(b.end(), code.begin(), code.end());
  return record(16, b);
}

// Each operand is a byte 5 and its 16-bit value, so the code is always 11 bytes. For 85, 1, 31 it
// is 05 55 00 05 01 00 05 1F 00 36 03.
Bytes dateFormulaCode(int16_t yearMinus1900, int16_t month, int16_t day) {
  Bytes c{5};
  putI16(c, yearMinus1900);
  c.push_back(5);
  putI16(c, month);
  c.push_back(5);
  putI16(c, day);
  c.push_back(54);
  c.push_back(3);
  return c;
}

Sheet &Sheet::dateFormula(int16_t col, int16_t row, int16_t yearMinus1900, int16_t month,
                          int16_t day, double cached, uint8_t format) {
  return formula(col, row, cached, dateFormulaCode(yearMinus1900, month, day), format);
}

Sheet &Sheet::string(int16_t col, int16_t row, const std::string &text, uint8_t format) {
  Bytes b = cellHeader(col, row, format);
  b.insert(b.end(), text.begin(), text.end());
  b.push_back(0);
  return record(51, b);
}

Sheet Sheet::table(const std::vector<std::vector<std::string>> &rows, int16_t firstCol,
                   int16_t firstRow) {
  Sheet s;
  size_t width = 0;
  for (const auto &r : rows) width = r.size() > width ? r.size() : width;
  s.bof();
  // Both corners are inclusive, hence the - 1: three rows, the widest of two cells, placed at
  // column 0, row 0 span 0,0 to 1,2. At least one row with a cell is needed, or the end falls
  // before the start.
  s.range("Database", firstCol, firstRow, static_cast<int16_t>(firstCol + width - 1),
          static_cast<int16_t>(firstRow + rows.size() - 1));
  // An empty string writes no record, so that cell lies within the range but is absent from the
  // file.
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      if (!rows[r][c].empty())
        s.label(static_cast<int16_t>(firstCol + c), static_cast<int16_t>(firstRow + r),
                rows[r][c]);
  s.eof();
  return s;
}

#ifdef _WIN32
// A new file in the system's temporary folder: a fresh name from
// GetTempFileNameA, then the suffix (an import looks at no suffix, but the
// name says what it holds), created only if it does not exist yet.
TempFile::TempFile(const Bytes &content, const std::string &suffix) {
  char dir[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof dir, dir);
  if (n == 0 || n > MAX_PATH) std::strcpy(dir, ".\\");
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char base[MAX_PATH + 1];
    if (!GetTempFileNameA(dir, "qzn", 0, base)) break;
    DeleteFileA(base); // GetTempFileNameA made it; the file wanted has the suffix
    std::string name = std::string(base) + suffix;
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // Creation fails if another file took the name meanwhile; the next attempt asks for a new one.
    if (h == INVALID_HANDLE_VALUE) continue;
    size_t done = 0;
    while (done < content.size()) {
      DWORD wrote = 0;
      // At most 1 MiB a call, so the count always fits a DWORD.
      DWORD chunk = static_cast<DWORD>(content.size() - done > 1u << 20 ? 1u << 20 : content.size() - done);
      if (!WriteFile(h, content.data() + done, chunk, &wrote, nullptr) || wrote == 0) break;
      done += wrote;
    }
    CloseHandle(h);
    path_ = name;
    return;
  }
}
#else
TempFile::TempFile(const Bytes &content, const std::string &suffix) {
  const char *dir = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/qznv-XXXXXX" + suffix;
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back(0);
  // mkstemps overwrites the X's in place, so it needs a writable, NUL-terminated copy, and the
  // suffix length to find them.
  int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd >= 0) {
    size_t done = 0;
    while (done < content.size()) {
      // write may take fewer bytes than asked, so the loop resumes after those done.
      ssize_t n = write(fd, content.data() + done, content.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    close(fd);
  }
  path_ = name.data();
}
#endif

TempFile::~TempFile() { std::remove(path_.c_str()); }

bool writeFile(const std::string &path, const Bytes &content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(content.data()),
            static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(out);
}

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace wkb
