// The builder's file command over filestore: the records on standard output decode as CP932 and
// scan back through the engine's standard field scanner, as the source files do with their
// size lines.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "fixture.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/sourcegen.h"
#include "nlp/fieldmap.h"
#include "nlp/nlpenv.h"
#include "nlp/stdfscan.h"
#include "ovkit/environment.h"
#include "pel/testing.h"
#include "win32/codepage.h"
#include "win32/windows.h"

extern char** environ;

namespace {

using pel::testing::ReadFile;
using pel::testing::WriteFile;

// Runs a program with its standard output in a file; the exit status.
int RunToFile(const std::vector<std::string>& argv, const std::string& outPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ) == 0) {
    waitpid(pid, &status, 0);
    status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  return status;
}

struct Scanned {
  int documents = 0;
  std::set<std::string> fields;  // upper case
};

// The documents and fields the standard field scanner finds in records.
Scanned Scan(const std::string& records) {
  orvane::FieldMap map{1, orvane::kIndexFields, 1, 0x05, 8};
  std::istringstream in(records);
  std::unique_ptr<orvane::StandardFieldScan> scan(orvane::StandardFieldScan::Create(&in, "records", 0, 1, &map));
  Scanned s;
  if (!scan) return s;
  for (int i = 0; i < 100000; ++i) {
    orvane::ScanToken t = scan->ScanWord(nullptr);
    if (t == orvane::ScanToken::EndOfInput) break;
    if (t == orvane::ScanToken::StartDoc) ++s.documents;
    if (t == orvane::ScanToken::StartField) {
      const char* name = map.GetName(scan->fieldCode);
      std::string upper = name ? name : std::to_string(scan->fieldCode);
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      s.fields.insert(upper);
    }
  }
  return s;
}

class FileCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bldtest::RegisterFileStore());
  }
  // The builder's standard output for `file <url>`.
  std::string FileOutput(const std::string& url) {
    std::string out = dir_ / "stdout";
    EXPECT_EQ(RunToFile({pel::testing::BinPath("LWDBBLDJ"), "/s", "file", url}, out), 100);
    return ReadFile(out);
  }
  pel::testing::ScratchDir dir_{"fileout"};
};

TEST_F(FileCommand, RecordsDecodeAndScanBackAsFields) {
  std::string docs = dir_ / "docs";
  std::filesystem::create_directories(docs + "/sub");
  WriteFile(docs + "/a.txt", "日本語の本文です\r\n二行目 <tag>\r\n");
  WriteFile(docs + "/sub/b.txt", "beta\n");
  std::string out = FileOutput("file:///" + docs);
  SCOPED_TRACE(out);
  ASSERT_EQ(out.substr(0, 18), "<!DOCTYPE PLDATA>\n");
  EXPECT_EQ(out.find("<_size>"), std::string::npos);  // no size lines on standard output
  EXPECT_NE(out.find("<_url>file:///" + docs + "/a.txt\n"), std::string::npos);
  EXPECT_NE(out.find("<_url>file:///" + docs + "/sub/b.txt\n"), std::string::npos);
  EXPECT_NE(out.find("<body>日本語の本文です\n二行目  tag \n"), std::string::npos);
  EXPECT_NE(out.find("<title>日本語の本文です\n"), std::string::npos);

  // iconv decodes every byte.
  WriteFile(dir_ / "records", out);
  EXPECT_EQ(pel::testing::RunProgram({"/usr/bin/iconv", "-f", "CP932", "-t", "UTF-8", "-o", dir_ / "utf8", dir_ / "records"}), 0);

  // The standard field scanner reads the records with their fields.
  WriteFile(dir_ / "stdfscan.def",
            "DEFINE \"<!DOCTYPE PLDATA>\" {\n"
            "  StartDocument \"<doc>\" EndDocument \"</doc>\"\n"
            "  Title \"<title>\" Body \"<body>\"\n"
            "  _url \"<_url>\" /ATOMIZEDSTRING\n"
            "  _size \"<_size>\" /INTEGER\n"
            "  _lastsavedtm \"<_lastsavedtm>\" /INTEGER\n"
            "  protocol \"<protocol>\" host \"<host>\" file \"<file>\" createddate \"<createddate>\" dt \"<dt>\"\n"
            "}\n");
  orvane::Environment::SetValue("DataPath", dir_.path().c_str());
  orvane::nlpenv::FormatDefFile = "stdfscan.def";
  Scanned printed = Scan(out);
  EXPECT_EQ(printed.documents, 2);  // folders have no text of their own
  for (const char* name : {"_URL", "_LASTSAVEDTM", "TITLE", "BODY"}) EXPECT_TRUE(printed.fields.count(name)) << name;
  EXPECT_FALSE(printed.fields.count("_SIZE"));

  // The source-file form of the same walk carries the size lines.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  {
    IStorageSystem* node = lwdbbld::OpenStorageSystem("file:///" + docs, "", "", {});
    ASSERT_TRUE(node);
    lwdbbld::SourceGeneration gen;
    lwdbbld::PropertyMap map;
    lwdbbld::MakeDefaultPropertyMap(&map);
    gen.folder = dir_.path();
    gen.extract.map = &map;
    ASSERT_EQ(lwdbbld::StartSources(gen, "source"), 0);
    EXPECT_EQ(lwdbbld::GenerateSources(node, gen, 1, 0), 0);
    gen.CloseCurrent();
    node->Release();
  }
  CoUninitialize();
  Scanned source = Scan(ReadFile(dir_ / "source"));
  EXPECT_EQ(source.documents, 2);
  for (const char* name : {"_URL", "_LASTSAVEDTM", "_SIZE"}) EXPECT_TRUE(source.fields.count(name)) << name;
}

}  // namespace
