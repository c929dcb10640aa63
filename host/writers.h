// writers.h - the output formats: CSV (RFC 4180), TSV, JSON and JSON Lines.
// A writer receives a table of UTF-8 text: the column names once, then the
// values of each row in column order.
#ifndef WKSIMPORT_WRITERS_H
#define WKSIMPORT_WRITERS_H

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "options.h"
#include "output.h"

namespace wksimport {

class RecordWriter {
public:
  virtual ~RecordWriter() = default;
  // True for the JSON formats: typed values then come as JSON values.
  virtual bool takesJson() const = 0;
  virtual void begin(std::span<const std::string> names) = 0;
  virtual void beginRecord() = 0;
  // One value: text, or for the JSON formats a JSON value written as it is.
  virtual void value(std::string_view text, bool isJson = false) = 0;
  // A NUL-terminated text value (at most MAX_PLAIN bytes) written as it
  // stands, copied once straight into the output, when none of its bytes is
  // marked; false, with nothing written, at the first marked byte. The
  // caller marks the bytes for which escapes() is true and any others it
  // must convert, and gives those texts to value(); it marks the NUL too,
  // which ends the text.
  static constexpr size_t MAX_PLAIN = 512;
  virtual bool plainValue(const char *text, const std::array<bool, 256> &marked) = 0;
  // The bytes that value() quotes or escapes in this format.
  virtual bool escapes(unsigned char c) const = 0;
  virtual void endRecord() = 0;
  virtual void end() = 0;
};

std::unique_ptr<RecordWriter> makeWriter(Format format, Output &out);

// JSON string literal of UTF-8 text, quotes included, appended to out.
void appendJsonString(std::string &out, std::string_view text);

} // namespace wksimport

#endif
