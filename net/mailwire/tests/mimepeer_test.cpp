// The MIME reader beside python3's email package (compat32): the messages of python3's test
// suite and a Japanese set made by tests/data/mime/jpmessages.py (ISO-2022-JP, Shift_JIS,
// EUC-JP and UTF-8; encoded-word and RFC 2231 file names). For every message the decoded
// Subject, the part tree and the named parts with their decoded sizes, as pyemail.py and
// `mailwire-probe describe` print them, must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools.h"

namespace {

using Blocks = std::map<std::string, std::vector<std::string>>;

Blocks Read(const std::string& listing) {
  Blocks out;
  std::vector<std::string>* at = nullptr;
  for (size_t b = 0, e; (e = listing.find('\n', b)) != std::string::npos; b = e + 1) {
    std::string line = listing.substr(b, e - b);
    if (line.rfind("file ", 0) == 0) at = &out[std::filesystem::path(line.substr(5)).filename().string()];
    else if (at) at->push_back(line);
  }
  return out;
}

std::vector<std::string> Lines(const std::vector<std::string>& all, const char* kind, bool sorted = false) {
  std::vector<std::string> out;
  for (const std::string& l : all)
    if (l.rfind(kind, 0) == 0) out.push_back(l);
  if (sorted) std::sort(out.begin(), out.end());
  return out;
}

TEST(MimePeer, AgreesWithPythonEmail) {
  namespace fs = std::filesystem;
  fs::path suite = "/usr/lib/python3.11/test/test_email/data";
  ASSERT_TRUE(fs::exists(suite)) << "libpython3.11-testsuite is not installed (scripts/packages/mailmime.txt)";
  std::string data = std::string(PEL_TEST_DATA_DIR) + "/mime/";
  std::string japanese = ::testing::TempDir() + "/jpmessages";
  fs::remove_all(japanese);
  ASSERT_EQ(std::system(("/usr/bin/python3 " + data + "jpmessages.py " + japanese).c_str()), 0);
  std::string files;
  std::vector<fs::path> all;
  for (const fs::path& dir : {suite, fs::path(japanese)})
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string n = e.path().filename().string();
      if ((n.rfind("msg_", 0) == 0 && e.path().extension() == ".txt") || e.path().extension() == ".eml")
        all.push_back(e.path());
    }
  std::sort(all.begin(), all.end());
  for (const fs::path& p : all) files += " " + p.string();
  Blocks python = Read(Pipe("/usr/bin/python3 " + data + "pyemail.py" + files, ""));
  Blocks ours = Read(Pipe(std::string(PEL_BIN_DIR) + "/mailwire-probe describe" + files, ""));
  ASSERT_GE(python.size(), 56u);
  // Where the two read a message apart on purpose; the Subject must agree all the same.
  const std::map<std::string, const char*> apart = {
      // python reads the body of every message/* type as headers of messages; the mail library
      // encapsulates only message/rfc822 and keeps a report or an access header as one text
      {"msg_16.txt", "message/delivery-status"},
      {"msg_36.txt", "message/external-body"},
      {"msg_43.txt", "message/delivery-status"},
      // inner multiparts that reuse or cross an outer boundary (python notes defects): python
      // closes an inner multipart at an outer delimiter line and drops a part after the reused
      // boundary; the reader follows the innermost open boundary and keeps every part
      {"msg_15.txt", "a nested multipart with its parent's boundary"},
      {"msg_38.txt", "outer delimiter lines inside a text part"},
      {"msg_39.txt", "outer delimiter lines inside a text part"},
  };
  int agreed = 0;
  for (const auto& [file, want] : python) {
    ASSERT_TRUE(ours.count(file)) << file;
    const std::vector<std::string>& got = ours[file];
    EXPECT_EQ(Lines(got, "subject"), Lines(want, "subject")) << file;
    bool tree = Lines(got, "part") == Lines(want, "part");
    bool named = Lines(got, "attach", true) == Lines(want, "attach", true);
    if (tree && named) ++agreed;
    if (apart.count(file)) continue;
    EXPECT_EQ(Lines(got, "part"), Lines(want, "part")) << file;
    EXPECT_EQ(Lines(got, "attach", true), Lines(want, "attach", true)) << file;
  }
  std::printf("%d of %zu messages agree with python3's email whole\n", agreed, python.size());
  fs::remove_all(japanese);
}

}  // namespace
