// json.cpp - JSON (an array of objects, one per line) and JSON Lines (one
// object per line): one object per record, the field names as keys in
// field order.
#include <vector>

#include "formats/table.h"
#include "text/json.h"

namespace wksimport {
namespace {

constexpr std::array<bool, 256> ESCAPED = [] {
  std::array<bool, 256> t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = jsonEscapes(static_cast<unsigned char>(c));
  return t;
}();

class JsonWriter final : public TableWriter {
public:
  JsonWriter(const WriterSettings &settings, bool lines)
      : TableWriter(settings, ESCAPED, true), lines_(lines) {}

private:
  void begin(std::span<const std::string> names) override {
    keys_.clear();
    for (const std::string &n : names) {
      std::string key;
      appendJsonString(key, n);
      key += ':';
      keys_.push_back(std::move(key));
    }
    records_ = 0;
    if (!lines_) out().put('[');
  }
  void beginRecord() override {
    if (!lines_) out().write(records_ == 0 ? "\n" : ",\n");
    ++records_;
    column_ = 0;
    out().put('{');
  }
  bool plainValue(const char *text) override {
    std::string_view key = column_ < keys_.size() ? std::string_view(keys_[column_]) : "";
    char *d = out().room(1 + key.size() + 2 + MAX_PLAIN);
    if (!d) return false;
    size_t k = 0;
    if (column_ > 0) d[k++] = ',';
    key.copy(d + k, key.size());
    k += key.size();
    d[k++] = '"';
    long n = copyPlain(d + k, text, marked());
    if (n < 0) return false;
    k += static_cast<size_t>(n);
    d[k++] = '"';
    out().advance(k);
    ++column_;
    return true;
  }
  void value(std::string_view text, bool isJson) override {
    if (column_ > 0) out().put(',');
    if (column_ < keys_.size()) out().write(keys_[column_]);
    ++column_;
    if (isJson) {
      out().write(text);
    } else {
      scratch_.clear();
      appendJsonString(scratch_, text);
      out().write(scratch_);
    }
  }
  void endRecord() override {
    out().put('}');
    if (lines_) out().put('\n');
  }
  void end() override {
    if (!lines_) out().write(records_ == 0 ? "]\n" : "\n]\n");
  }

  bool lines_;
  std::vector<std::string> keys_;
  std::string scratch_;
  size_t records_ = 0;
  size_t column_ = 0;
};

} // namespace

std::unique_ptr<Writer> makeJsonWriter(const WriterSettings &settings, bool lines) {
  return std::make_unique<JsonWriter>(settings, lines);
}

} // namespace wksimport
