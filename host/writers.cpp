#include "writers.h"

#include <vector>

namespace wksimport {

void appendJsonString(std::string &out, std::string_view text) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
    case '"': out += "\\\""; break;
    case '\\': out += "\\\\"; break;
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    case '\b': out += "\\b"; break;
    case '\f': out += "\\f"; break;
    default:
      if (c < 0x20) {
        out += "\\u00";
        out += HEX[c >> 4];
        out += HEX[c & 15];
      } else {
        out += ch;
      }
    }
  }
  out += '"';
}

namespace {

// Copies text after the prefix into d while no byte is marked. Returns the
// bytes copied, or -1 at a marked byte. marked[0] is true: the one test per
// byte also finds the NUL, which is then told apart.
long copyPlain(char *d, const char *text, const std::array<bool, 256> &marked) {
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  long k = 0;
  // Two bytes a step: the NUL ends the text within the buffer, so the
  // second byte is read only when the first was no NUL.
  for (;; k += 2) {
    unsigned char c = p[k];
    if (marked[c]) return c == 0 ? k : -1;
    d[k] = static_cast<char>(c);
    c = p[k + 1];
    if (marked[c]) return c == 0 ? k + 1 : -1;
    d[k + 1] = static_cast<char>(c);
  }
}

// The separated formats: a separator between the values of a row, a row
// per line. Plain values are copied straight into the output buffer.
class SeparatedWriter : public RecordWriter {
public:
  SeparatedWriter(Output &out, char separator) : out_(out), separator_(separator) {}
  bool takesJson() const override { return false; }
  void begin(std::span<const std::string> names) override {
    beginRecord();
    for (const std::string &n : names) value(n, false);
    endRecord();
  }
  void beginRecord() override { first_ = true; }
  bool plainValue(const char *text, const std::array<bool, 256> &marked) override {
    char *d = out_.room(1 + MAX_PLAIN);
    if (!d) return false;
    long sep = first_ ? 0 : 1;
    d[0] = separator_;
    long n = copyPlain(d + sep, text, marked);
    if (n < 0) return false;
    out_.advance(static_cast<size_t>(sep + n));
    first_ = false;
    return true;
  }
  void value(std::string_view text, bool) override {
    if (!first_) out_.put(separator_);
    first_ = false;
    writeEscaped(text);
  }
  void end() override {}

protected:
  // Writes one value as the format quotes or escapes it.
  virtual void writeEscaped(std::string_view text) = 0;
  Output &out_;

private:
  char separator_;
  bool first_ = true;
};

// RFC 4180: comma-separated, CRLF after every row; a value holding a comma,
// a double quote, CR or LF is quoted, its double quotes doubled.
class CsvWriter final : public SeparatedWriter {
public:
  explicit CsvWriter(Output &out) : SeparatedWriter(out, ',') {}
  bool escapes(unsigned char c) const override { return QUOTED[c]; }
  void endRecord() override { out_.write("\r\n"); }

private:
  // The bytes that make a value quoted: comma, double quote, CR, LF.
  static constexpr std::array<bool, 256> QUOTED = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : {',', '"', '\r', '\n'}) t[c] = true;
    return t;
  }();

  // One table look per byte (find_first_of would search the four
  // characters for every byte).
  static bool needsQuotes(std::string_view text) {
    for (char c : text)
      if (QUOTED[static_cast<unsigned char>(c)]) return true;
    return false;
  }

  void writeEscaped(std::string_view text) override {
    if (!needsQuotes(text)) {
      out_.write(text);
      return;
    }
    out_.put('"');
    for (char c : text) {
      if (c == '"') out_.put('"');
      out_.put(c);
    }
    out_.put('"');
  }
};

// Tab-separated, LF after every row; tab, LF, CR and backslash inside a
// value are written as \t, \n, \r and \\.
class TsvWriter final : public SeparatedWriter {
public:
  explicit TsvWriter(Output &out) : SeparatedWriter(out, '\t') {}
  bool escapes(unsigned char c) const override {
    return c == '\t' || c == '\n' || c == '\r' || c == '\\';
  }
  void endRecord() override { out_.put('\n'); }

private:
  void writeEscaped(std::string_view text) override {
    if (text.find_first_of("\t\n\r\\") == std::string_view::npos) {
      out_.write(text);
      return;
    }
    for (char c : text) {
      switch (c) {
      case '\t': out_.write("\\t"); break;
      case '\n': out_.write("\\n"); break;
      case '\r': out_.write("\\r"); break;
      case '\\': out_.write("\\\\"); break;
      default: out_.put(c);
      }
    }
  }
};

// One object per record, the field names as keys in field order: an array
// of them (one per line), or JSON Lines.
class JsonWriter final : public RecordWriter {
public:
  JsonWriter(Output &out, bool lines) : out_(out), lines_(lines) {}
  bool takesJson() const override { return true; }
  void begin(std::span<const std::string> names) override {
    keys_.clear();
    for (const std::string &n : names) {
      std::string key;
      appendJsonString(key, n);
      key += ':';
      keys_.push_back(std::move(key));
    }
    if (!lines_) out_.put('[');
  }
  void beginRecord() override {
    if (!lines_) out_.write(records_ == 0 ? "\n" : ",\n");
    ++records_;
    column_ = 0;
    out_.put('{');
  }
  // appendJsonString escapes these; every other byte stands as it is.
  bool escapes(unsigned char c) const override { return c == '"' || c == '\\' || c < 0x20; }
  bool plainValue(const char *text, const std::array<bool, 256> &marked) override {
    std::string_view key = column_ < keys_.size() ? std::string_view(keys_[column_]) : "";
    char *d = out_.room(1 + key.size() + 2 + MAX_PLAIN);
    if (!d) return false;
    size_t k = 0;
    if (column_ > 0) d[k++] = ',';
    key.copy(d + k, key.size());
    k += key.size();
    d[k++] = '"';
    long n = copyPlain(d + k, text, marked);
    if (n < 0) return false;
    k += static_cast<size_t>(n);
    d[k++] = '"';
    out_.advance(k);
    ++column_;
    return true;
  }
  void value(std::string_view text, bool isJson) override {
    if (column_ > 0) out_.put(',');
    if (column_ < keys_.size()) out_.write(keys_[column_]);
    ++column_;
    if (isJson) {
      out_.write(text);
    } else {
      scratch_.clear();
      appendJsonString(scratch_, text);
      out_.write(scratch_);
    }
  }
  void endRecord() override {
    out_.put('}');
    if (lines_) out_.put('\n');
  }
  void end() override {
    if (!lines_) out_.write(records_ == 0 ? "]\n" : "\n]\n");
  }

private:
  Output &out_;
  bool lines_;
  std::vector<std::string> keys_;
  std::string scratch_;
  size_t records_ = 0;
  size_t column_ = 0;
};

} // namespace

std::unique_ptr<RecordWriter> makeWriter(Format format, Output &out) {
  switch (format) {
  case Format::Csv: return std::make_unique<CsvWriter>(out);
  case Format::Tsv: return std::make_unique<TsvWriter>(out);
  case Format::Json: return std::make_unique<JsonWriter>(out, false);
  case Format::Jsonl: return std::make_unique<JsonWriter>(out, true);
  case Format::Ics: break;  // not a table: the calendar writes it (calendar.h)
  }
  return nullptr;
}

} // namespace wksimport
