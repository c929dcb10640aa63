// run.cpp - a program of the project run as a child process (fork and exec), its output caught.
#include "testkit/run.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace run {

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> listDir(const std::string &dir) {
  std::vector<std::string> names;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::string n = e->d_name; n != "." && n != "..") names.push_back(n);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string tempDir(const std::string &prefix) {
  const char *dir = std::getenv("TMPDIR");
  std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X's in place, so tmpl holds the real name once it succeeds.
  return mkdtemp(tmpl.data()) ? tmpl : std::string();
}

Result program(const std::string &path, const std::vector<std::string> &args) {
  return program(path, args, Setup{});
}

// Output goes to files, not pipes, so the child can write any amount while the parent simply
// waits; a full pipe would block both.
Result program(const std::string &path, const std::vector<std::string> &args, const Setup &setup) {
  const std::string dir = tempDir("qznv-run-");
  const std::string outPath = dir + "/out", errPath = dir + "/err";
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    if (!setup.input.empty()) {
      int in = open(setup.input.c_str(), O_RDONLY);
      // Status 126 means the input file could not be opened, which keeps it apart from 127 for a
      // program that did not start.
      if (in < 0) _exit(126);
      dup2(in, 0);
    }
    // putenv stores the pointer itself, so the strings must live until the exec; setup outlasts
    // it. Running after the fork, it leaves the caller's environment unchanged.
    for (const std::string &e : setup.env) putenv(const_cast<char *>(e.c_str()));
    std::vector<char *> argv{const_cast<char *>(path.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(path.c_str(), argv.data());
    // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers inherited
    // from the parent, which exit would run and flush a second time.
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Result r;
  // A child ended by SIGTERM, signal 15, gives 143.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = slurp(outPath);
  r.err = slurp(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  // rmdir removes only an empty folder, so both files have to go first.
  rmdir(dir.c_str());
  return r;
}

} // namespace run
