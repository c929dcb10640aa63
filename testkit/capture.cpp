// capture.cpp - message boxes and host reports caught for the tests, in order of arrival.
#include "testkit/capture.h"

#include "platform/platform.h"

namespace {
// The sinks are plain functions with no context argument, so they reach the live capture through
// this pointer. It holds one capture, which is why two cannot be alive together.
Capture *active = nullptr;

void onBox(const char *caption, const char *text) {
  if (!active) return;
  active->captions.emplace_back(caption);
  active->boxes.emplace_back(text);
  active->events.push_back(std::string("box:") + text);
}

// A null file name is recorded as empty: message 3 without a file becomes the event "report:3:".
void onReport(int16_t message, const char *fileName) {
  if (!active) return;
  active->reports.push_back({message, fileName ? fileName : ""});
  active->events.push_back("report:" + std::to_string(message) + ":" + (fileName ? fileName : ""));
}
} // namespace

Capture::Capture() {
  active = this;
  platformSetMessageSink(onBox);
  platformSetHostReport(onReport);
}

Capture::~Capture() {
  platformSetMessageSink(nullptr);
  platformSetHostReport(nullptr);
  active = nullptr;
}

void Capture::clear() {
  boxes.clear();
  captions.clear();
  reports.clear();
  events.clear();
}

// wksBox(27, "x") gives a line break, "*** WKS error 27 - x" and another line break.
std::string wksBox(int code, const std::string &text) {
  return "\n*** WKS error " + std::to_string(code) + " - " + text + "\n";
}
