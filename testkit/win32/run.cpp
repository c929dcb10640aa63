// run.cpp - the child-process runner on Windows: CreateProcessA with
// standard output and standard error sent to files, the command line
// quoted so that the C runtime's argv gives back each argument unchanged.
#include "testkit/run.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace run {

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string tempDir(const std::string &prefix) {
  char dir[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof dir, dir);
  if (n == 0 || n > MAX_PATH) return std::string();
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    std::string name = std::string(dir) + prefix + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(GetTickCount() + attempt);
    if (CreateDirectoryA(name.c_str(), nullptr)) return name;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return std::string();
}

namespace {

// One argument as the C runtime splits a command line: in quotes when it
// holds a space, a tab or a quote, or is empty; backslashes before a quote
// doubled, and the quote escaped.
std::string quote(const std::string &arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string q = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    if (c == '"') q.append(2 * slashes + 1, '\\');
    else q.append(slashes, '\\');
    slashes = 0;
    q += c;
  }
  q.append(2 * slashes, '\\');
  q += '"';
  return q;
}

HANDLE inheritableFile(const std::string &path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

Result program(const std::string &path, const std::vector<std::string> &args) {
  Result r;
  const std::string dir = tempDir("qznv-run-");
  if (dir.empty()) return r;
  const std::string outPath = dir + "\\out", errPath = dir + "\\err";
  HANDLE out = inheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = inheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE in = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  std::string line = quote(path);
  for (const std::string &a : args) line += " " + quote(a);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code)) r.status = static_cast<int>(code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  } else {
    r.status = 127; // as the POSIX runner reports a program that did not start
  }
  for (HANDLE h : {out, err, in})
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  r.out = slurp(outPath);
  r.err = slurp(errPath);
  DeleteFileA(outPath.c_str());
  DeleteFileA(errPath.c_str());
  RemoveDirectoryA(dir.c_str());
  return r;
}

} // namespace run
