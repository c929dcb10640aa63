// sheetstart.h - what the first bytes of a file show about it: whether they
// begin a WKS or WK1 worksheet, and in the user's words what the file is
// when the library refused it. The same on every system.
#ifndef WKSIMPORT_SHEETSTART_H
#define WKSIMPORT_SHEETSTART_H

#include <cstddef>
#include <string>

namespace wksimport {

// The library reads the header, body and next header of the first record in
// one read of 10 bytes; a copy that holds them shows the library what the
// whole stream would.
constexpr size_t FIRST_READ = 10;

// Whether bytes (at least 6) begin with the BOF record of a WKS or WK1 file.
bool isWorksheetStart(const unsigned char *bytes);

// What the first n bytes of a file that the library refused show.
std::string describeStart(const unsigned char *bytes, size_t n);

} // namespace wksimport

#endif
