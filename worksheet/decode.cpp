// decode.cpp - turns the current cell record into a decoded value, and tells
// a formula that only applies the date function to three constants.
#include <cstring>

#include "platform/platform.h"
#include "worksheet/wks.h"

namespace {

// Body offsets of a FORMULA record.
constexpr unsigned FORMULA_CACHED = 5;
constexpr unsigned FORMULA_CODELEN = 13;
constexpr unsigned FORMULA_CODE = 15;
// A date formula: @DATE of three integer constants, 11 code bytes.
constexpr unsigned DATE_FORMULA_LEN = 26;
constexpr uint8_t OP_CONSTANT = 5;
constexpr uint8_t OP_DATE = 54;
constexpr uint8_t OP_END = 3;

} // namespace

bool wksIsDateFormula(const WKSFILE *wks) {
  return wks->recType == WKS_FORMULA && wks->recLen == DATE_FORMULA_LEN &&
         wksByte(wks, FORMULA_CODE + 0) == OP_CONSTANT &&
         wksByte(wks, FORMULA_CODE + 3) == OP_CONSTANT &&
         wksByte(wks, FORMULA_CODE + 6) == OP_CONSTANT &&
         wksByte(wks, FORMULA_CODE + 9) == OP_DATE && wksByte(wks, FORMULA_CODE + 10) == OP_END;
}

double wksFormulaResult(const WKSFILE *wks) {
  return wksNextType(wks) == WKS_STRING ? 0.0 : wksReal(wks, FORMULA_CACHED);
}

int wksDateFormulaText(const WKSFILE *wks, char *text) {
  // The year is the constant plus 1900 in 16 bits, as the sheet stored it.
  auto year = static_cast<int16_t>(static_cast<uint16_t>(wksU16(wks, FORMULA_CODE + 1) + 1900));
  // "%4.4d%2.2d%2.2d": at most 18 characters.
  int n = decimalText(text, year, 4);
  n += decimalText(text + n, wksI16(wks, FORMULA_CODE + 4), 2);
  return n + decimalText(text + n, wksI16(wks, FORMULA_CODE + 7), 2);
}

int16_t wksDecodeCell(const WKSFILE *wks, char *kind, int16_t *intValue, double *realValue,
                      char *text) {
  *intValue = 0;
  *realValue = 0.0;
  // An empty text is its NUL: every reader of text stops there, and the
  // formula code below is read by its length, not up to a terminator.
  text[0] = 0;
  switch (wks->recType) {
  case WKS_INTEGER:
    *kind = 'i';
    *intValue = wksI16(wks, 5);
    return 0;
  case WKS_NUMBER:
    *kind = 'd';
    *realValue = wksReal(wks, 5);
    return 0;
  case WKS_LABEL:
    *kind = 's';
    wksCopyText(wks, text);
    return 0;
  case WKS_STRING:
    *kind = 'g';
    wksCopyText(wks, text);
    return 0;
  case WKS_FORMULA:
    if (wksIsDateFormula(wks)) {
      *kind = 't';
      wksDateFormulaText(wks, text);
      return 0;
    }
    *kind = 'f';
    *intValue = wksI16(wks, FORMULA_CODELEN);
    *realValue = wksFormulaResult(wks);
    {
      // The code length field is not trusted: copy what the body holds, at
      // most the text field's 241 bytes, with no terminator of its own.
      unsigned n = wksU16(wks, FORMULA_CODELEN);
      unsigned held = wks->recLen > FORMULA_CODE ? wks->recLen - FORMULA_CODE : 0;
      if (held > sizeof wks->body - FORMULA_CODE) held = sizeof wks->body - FORMULA_CODE;
      if (n > held) n = held;
      if (n > WKS_TEXT) n = WKS_TEXT;
      std::memcpy(text, wks->body + FORMULA_CODE, n);
    }
    return 0;
  default:
    *kind = ' ';
    return 1;
  }
}
