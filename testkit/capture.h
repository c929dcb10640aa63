// capture.h - catches the library's message boxes and host reports so that
// tests can assert on their exact texts, in order. One Capture at a time;
// it restores the default sinks when it goes out of scope.
#ifndef QZNV_TESTKIT_CAPTURE_H
#define QZNV_TESTKIT_CAPTURE_H

#include <cstdint>
#include <string>
#include <vector>

struct Report {
  int16_t message;
  std::string fileName;
  bool operator==(const Report &) const = default;
};

class Capture {
public:
  Capture();
  ~Capture();
  Capture(const Capture &) = delete;
  Capture &operator=(const Capture &) = delete;

  std::vector<std::string> boxes;   // message box texts, in order
  std::vector<std::string> captions;
  std::vector<Report> reports;      // host reports, in order
  // Everything in order of arrival: "box:<text>" and "report:<n>:<file>".
  std::vector<std::string> events;

  void clear();
};

// The exact text of the toolkit's box for a code.
std::string wksBox(int code, const std::string &text);

#endif
