#include "encoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace wksimport {

namespace {
constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
// One 8-bit character never needs more than 3 bytes of UTF-8.
constexpr size_t MAX_BYTES_PER_CHAR = 3;
} // namespace

// glibc loads a character set's module on the first iconv_open, and a
// module that could not be loaded for lack of memory is reported as an
// unknown set (EINVAL). So a failure is tried once more, and one that
// stays is taken as lack of memory when a block of memory cannot be had.
Utf8Converter::Utf8Converter(const char *charset) : cd_(iconv_open("UTF-8", charset)) {
  if (!ok() && errno != ENOMEM) cd_ = iconv_open("UTF-8", charset);
  if (!ok()) {
    outOfMemory_ = errno == ENOMEM;
    if (!outOfMemory_) {
      void *probe = std::malloc(64 * 1024);
      outOfMemory_ = probe == nullptr;
      std::free(probe);
    }
  }
  buffer_.resize(512 * MAX_BYTES_PER_CHAR);
}

Utf8Converter::~Utf8Converter() {
  if (ok()) iconv_close(cd_);
}

std::string_view Utf8Converter::toUtf8(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }))
    return text;
  if (buffer_.size() < text.size() * MAX_BYTES_PER_CHAR)
    buffer_.resize(text.size() * MAX_BYTES_PER_CHAR);

  char *in = const_cast<char *>(text.data());
  size_t inLeft = text.size();
  char *out = buffer_.data();
  size_t outLeft = buffer_.size();
  iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  while (inLeft > 0) {
    if (iconv(cd_, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno != EILSEQ && errno != EINVAL) break;
    // An undefined byte: a replacement character in its place, then go on.
    out = std::copy(REPLACEMENT.begin(), REPLACEMENT.end(), out);
    outLeft -= REPLACEMENT.size();
    ++in;
    --inLeft;
  }
  return {buffer_.data(), static_cast<size_t>(out - buffer_.data())};
}

} // namespace wksimport
