// The manual page and the bash completion of wksimport: both know every
// option that --help names, the page renders cleanly, and the completion
// offers the formats and the type names that the program takes.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/run.h"

namespace {

using run::Result;

const std::string MAN_PAGE = QZNV_SOURCE_DIR "/host/wksimport.1";
const std::string COMPLETION = QZNV_SOURCE_DIR "/host/wksimport.bash";

std::string help() { return run::program(QZNV_WKSIMPORT, {"--help"}).out; }

// The options that --help lists: "-f, --format", "--fields", ...
std::set<std::string> helpOptions() {
  std::set<std::string> options;
  std::istringstream in(help());
  const std::regex option(R"(^  (-[a-z]), (--[a-z][a-z-]*)|^      (--[a-z][a-z-]*))");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, option)) continue;
    for (size_t k = 1; k < m.size(); ++k)
      if (m[k].matched) options.insert(m[k]);
  }
  return options;
}

// The type names that --help lists under "types".
std::vector<std::string> helpTypeNames() {
  std::vector<std::string> names;
  std::istringstream in(help());
  bool inTypes = false;
  const std::regex type(R"(^  [0-9]+ +([a-z0-9-]+) )");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("types")) inTypes = true;
    else if (line.empty()) inTypes = false;
    std::smatch m;
    if (inTypes && std::regex_search(line, m, type) && m[1] != "-") names.push_back(m[1]);
  }
  return names;
}

// The completion's replies for a command line that ends at the cursor.
std::vector<std::string> complete(const std::string &line) {
  Result r = run::program(
      "bash", {"-c",
               "source \"$0\" && COMP_LINE=$1 && COMP_POINT=${#COMP_LINE} && _wksimport && "
               "printf '%s\\n' \"${COMPREPLY[@]}\"",
               COMPLETION, line});
  EXPECT_EQ(r.status, 0) << line << ": " << r.err;
  EXPECT_EQ(r.err, "") << line;
  std::vector<std::string> replies;
  std::istringstream in(r.out);
  for (std::string reply; std::getline(in, reply);)
    if (!reply.empty()) replies.push_back(reply);
  return replies;
}

std::vector<std::string> withPrefix(const std::vector<std::string> &all, const std::string &p) {
  std::vector<std::string> v;
  for (const std::string &s : all)
    if (s.starts_with(p)) v.push_back(s);
  return v;
}

} // namespace

TEST(HostDocs, ManPageRendersWithoutWarnings) {
  if (run::program("sh", {"-c", "command -v groff"}).status != 0)
    GTEST_SKIP() << "groff is not installed";
  Result r = run::program("groff", {"-man", "-ww", "-z", MAN_PAGE});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(HostDocs, ManPageAndCompletionKnowEveryOption) {
  const std::set<std::string> options = helpOptions();
  ASSERT_GE(options.size(), 10u) << help();
  const std::string page = run::slurp(MAN_PAGE);
  std::vector<std::string> offered = complete("wksimport -");
  for (const std::string &o : options) {
    std::string roff;  // - is written \- in the page
    for (char c : o) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(page.find(roff), std::string::npos) << o << " is not in the manual page";
    EXPECT_NE(std::find(offered.begin(), offered.end(), o), offered.end())
        << o << " is not completed";
  }
  EXPECT_EQ(offered.size(), options.size()) << "the completion offers options --help lacks";
}

TEST(HostDocs, CompletionOffersFormatsAndTypeNames) {
  const std::vector<std::string> types = helpTypeNames();
  ASSERT_EQ(types.size(), 21u) << help();
  const std::vector<std::string> formats{"csv", "tsv", "json", "jsonl", "ics"};
  struct Case {
    std::string line;
    std::vector<std::string> expected;
  } cases[] = {
      {"wksimport --for", {"--format"}},
      {"wksimport --f", {"--format", "--fields"}},
      {"wksimport -f ", formats},
      {"wksimport --format j", {"json", "jsonl"}},
      // "=" breaks words: only what follows it is replaced.
      {"wksimport --format=t", {"tsv"}},
      {"wksimport --type Date=", types},
      {"wksimport -t 3=da", withPrefix(types, "da")},
      {"wksimport --type=Remind=yes", {"yesno"}},
      {"wksimport --type Dat", {}},
      {"wksimport --records ", {}},
      {"wksimport --date-order ", {"mdy", "dmy", "ymd"}},
      {"wksimport --date-order=d", {"dmy"}},
      {"wksimport --repeat-w", {"--repeat-week"}},
      {"wksimport --summary ", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(complete(c.line), c.expected) << c.line;
  // The worksheet and -o take file names.
  EXPECT_EQ(complete("wksimport " QZNV_SOURCE_DIR "/examples/appointments.w"),
            std::vector<std::string>{QZNV_SOURCE_DIR "/examples/appointments.wk1"});
  EXPECT_EQ(complete("wksimport -o " QZNV_SOURCE_DIR "/examples/appointments.w"),
            std::vector<std::string>{QZNV_SOURCE_DIR "/examples/appointments.wk1"});
}
