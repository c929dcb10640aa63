// json.h - JSON string literals of UTF-8 text.
#ifndef WKSIMPORT_TEXT_JSON_H
#define WKSIMPORT_TEXT_JSON_H

#include <string>
#include <string_view>

namespace wksimport {

// The JSON string literal of UTF-8 text, quotes included, appended to out.
void appendJsonString(std::string &out, std::string_view text);

// The bytes that appendJsonString escapes; every other byte stands as it is.
constexpr bool jsonEscapes(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

} // namespace wksimport

#endif
