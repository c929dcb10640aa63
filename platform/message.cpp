// message.cpp - the message box, the host's error report and the load-time
// services.
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/system.h"

namespace {

// Two replaceable callbacks carry what the library tells the user: MessageBox goes to the
// installed sink or the system's box, QzReportError to the host's report or to defaultReport's
// line on standard error. Both pointers start null and are read at each call without a lock, so a
// setter affects later calls only, and passing null restores the fallback.
void (*messageSink)(const char *, const char *);
void (*hostReport)(int16_t, const char *);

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

// The host's sink when it installed one, else the system's box.
int16_t MessageBox(HWND owner, const char *text, const char *caption, uint16_t style) {
  // The sink takes caption before text, the reverse of this function's parameters. Null strings
  // become empty ones for either receiver.
  if (messageSink) messageSink(caption ? caption : "", text ? text : "");
  else systemMessageBox(owner, caption ? caption : "", text ? text : "", style);
  return 1; // IDOK
}

HWND GetActiveWindow() { return systemActiveWindow(); }

void QzReportError(int16_t message, const char *fileName) {
  (hostReport ? hostReport : defaultReport)(message, fileName);
}

int16_t LocalInit(uint16_t, uint16_t, uint16_t) { return 1; }
