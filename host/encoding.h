// encoding.h - 8-bit text from the library to UTF-8, through iconv.
#ifndef WKSIMPORT_ENCODING_H
#define WKSIMPORT_ENCODING_H

#include <iconv.h>

#include <string>
#include <string_view>

namespace wksimport {

// Converts from one 8-bit character set; a byte that the set leaves
// undefined becomes U+FFFD. Reuses one buffer, so the view that toUtf8
// returns lives until the next call.
class Utf8Converter {
public:
  explicit Utf8Converter(const char *charset);
  ~Utf8Converter();
  Utf8Converter(const Utf8Converter &) = delete;
  Utf8Converter &operator=(const Utf8Converter &) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Whether iconv_open failed for lack of memory rather than for an
  // unknown character set.
  bool outOfMemory() const { return outOfMemory_; }
  std::string_view toUtf8(std::string_view text);

private:
  iconv_t cd_;
  bool outOfMemory_ = false;
  std::string buffer_;
};

} // namespace wksimport

#endif
