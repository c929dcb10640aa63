// separated.cpp - the separated formats: CSV (RFC 4180) and TSV, a
// separator between the values of a row, a row per line.
#include <array>

#include "formats/table.h"

namespace wksimport {
namespace {

template <class... C> constexpr std::array<bool, 256> byteSet(C... chars) {
  std::array<bool, 256> t{};
  for (unsigned char c : {static_cast<unsigned char>(chars)...}) t[c] = true;
  return t;
}

// Plain values are copied straight into the output buffer. A row whose only
// value is empty would be an empty line, which readers drop: it is written
// as an empty quoted value, "".
class SeparatedWriter : public TableWriter {
public:
  SeparatedWriter(const WriterSettings &settings, const std::array<bool, 256> &escapes,
                  char separator)
      : TableWriter(settings, escapes, false), separator_(separator),
        lineEnd_(settings.crlf ? "\r\n" : "\n") {}

protected:
  void begin(std::span<const std::string> names) override {
    beginRecord();
    for (const std::string &n : names) value(n, false);
    endRecord();
  }
  void beginRecord() override {
    first_ = true;
    blank_ = true;
  }
  bool plainValue(const char *text) override {
    char *d = out().room(1 + MAX_PLAIN);
    if (!d) return false;
    long sep = first_ ? 0 : 1;
    d[0] = separator_;
    long n = copyPlain(d + sep, text, marked());
    if (n < 0) return false;
    out().advance(static_cast<size_t>(sep + n));
    blank_ = first_ && n == 0;
    first_ = false;
    return true;
  }
  void value(std::string_view text, bool) override {
    if (!first_) out().put(separator_);
    blank_ = first_ && text.empty();
    first_ = false;
    writeEscaped(text);
  }
  // Ends a row: the one empty value of a row written as "".
  void endRecord() override {
    if (blank_ && !first_) out().write("\"\"");
    out().write(lineEnd_);
  }
  void end() override {}

  // Writes one value as the format quotes or escapes it.
  virtual void writeEscaped(std::string_view text) = 0;

private:
  char separator_;
  std::string_view lineEnd_;
  bool first_ = true;
  bool blank_ = true;  // the row's values so far are one empty value
};

// RFC 4180: comma-separated; a value holding a comma, a double quote, CR or
// LF is quoted, its double quotes doubled. Rows end as the system's text
// files do (LF; CR LF on Windows), or as --eol says.
class CsvWriter final : public SeparatedWriter {
public:
  explicit CsvWriter(const WriterSettings &settings) : SeparatedWriter(settings, QUOTED, ',') {}

private:
  static constexpr std::array<bool, 256> QUOTED = byteSet(',', '"', '\r', '\n');

  // One table look per byte (find_first_of would search the four
  // characters for every byte).
  static bool needsQuotes(std::string_view text) {
    for (char c : text)
      if (QUOTED[static_cast<unsigned char>(c)]) return true;
    return false;
  }

  void writeEscaped(std::string_view text) override {
    if (!needsQuotes(text)) {
      out().write(text);
      return;
    }
    out().put('"');
    for (char c : text) {
      if (c == '"') out().put('"');
      out().put(c);
    }
    out().put('"');
  }
};

// Tab-separated, rows ended as CSV's are; tab, LF, CR and backslash inside
// a value are written as \t, \n, \r and \\.
class TsvWriter final : public SeparatedWriter {
public:
  explicit TsvWriter(const WriterSettings &settings) : SeparatedWriter(settings, ESCAPED, '\t') {}

private:
  static constexpr std::array<bool, 256> ESCAPED = byteSet('\t', '\n', '\r', '\\');

  void writeEscaped(std::string_view text) override {
    if (text.find_first_of("\t\n\r\\") == std::string_view::npos) {
      out().write(text);
      return;
    }
    for (char c : text) {
      switch (c) {
      case '\t': out().write("\\t"); break;
      case '\n': out().write("\\n"); break;
      case '\r': out().write("\\r"); break;
      case '\\': out().write("\\\\"); break;
      default: out().put(c);
      }
    }
  }
};

} // namespace

std::unique_ptr<Writer> makeCsvWriter(const WriterSettings &settings) {
  return std::make_unique<CsvWriter>(settings);
}

std::unique_ptr<Writer> makeTsvWriter(const WriterSettings &settings) {
  return std::make_unique<TsvWriter>(settings);
}

} // namespace wksimport
