// codepage.h - text in the worksheet's OEM code page (437 or 850) to UTF-8.
#ifndef WKSIMPORT_CODEPAGE_H
#define WKSIMPORT_CODEPAGE_H

#include <optional>
#include <string>
#include <string_view>

namespace wksimport {

enum class CodePage { Cp437, Cp850 };

// "437" or "850".
std::optional<CodePage> parseCodePage(std::string_view text);

// The Unicode character of one byte of the code page.
char32_t codePoint(CodePage page, unsigned char byte);

// Converts 8-bit text of one code page to UTF-8. Reuses one buffer: the
// view that toUtf8 returns lives until the next call.
class OemText {
public:
  explicit OemText(CodePage page) : page_(page) {}
  std::string_view toUtf8(std::string_view text);

private:
  CodePage page_;
  std::string buffer_;
};

} // namespace wksimport

#endif
