// console.cpp - standard input, output and error in binary mode before main
// runs: the records and messages are the same bytes as on Linux (CSV's
// CRLF stays CRLF, not CR CR LF; an LF stays an LF), and a worksheet read
// from standard input arrives whole.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>

namespace {

struct BinaryStreams {
  BinaryStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
  }
};
const BinaryStreams binaryStreams;

} // namespace
