// message.cpp - the message box, the host's error report and the load-time
// services; in test builds, fault injection as well.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/state.h"

namespace {

void (*messageSink)(const char *, const char *);
void (*hostReport)(int16_t, const char *);

// One line on standard error: the caption, then the text without the
// newlines that frame it in the box.
void defaultSink(const char *caption, const char *text) {
  size_t len = std::strlen(text);
  while (len && (*text == '\n' || *text == '\r')) ++text, --len;
  while (len && (text[len - 1] == '\n' || text[len - 1] == '\r')) --len;
  std::fprintf(stderr, "%s: %.*s\n", caption, static_cast<int>(len), text);
}

void defaultReport(int16_t message, const char *fileName) {
  const char *cause = message == 10690 ? "not a WKS or WK1 worksheet, or not readable"
                      : message == 11060 ? "no range named \"Database\""
                                         : "import failed";
  std::fprintf(stderr, "QZNV-WKS: cannot import %s: %s (message %d)\n",
               fileName ? fileName : "", cause, message);
}

} // namespace

QZ_EXPORT void platformSetMessageSink(void (*sink)(const char *caption, const char *text)) {
  messageSink = sink;
}

QZ_EXPORT void platformSetHostReport(void (*report)(int16_t message, const char *fileName)) {
  hostReport = report;
}

int16_t MessageBox(HWND, const char *text, const char *caption, uint16_t) {
  (messageSink ? messageSink : defaultSink)(caption ? caption : "", text ? text : "");
  return 1; // IDOK
}

HWND GetActiveWindow() { return nullptr; }

void QzReportError(int16_t message, const char *fileName) {
  (hostReport ? hostReport : defaultReport)(message, fileName);
}

int16_t LocalInit(uint16_t, uint16_t, uint16_t) { return 1; }

#ifdef QZNV_TESTING
namespace {
int faultCountdown[FAULT_COUNT];
} // namespace

void platformInjectFault(PlatformFault fault, int countdown) {
  if (fault >= 0 && fault < FAULT_COUNT) faultCountdown[fault] = countdown < 0 ? 0 : countdown;
}

bool platformFault(PlatformFault fault) {
  int &c = faultCountdown[fault];
  if (c == 0) return false;
  return --c == 0;
}
#endif
