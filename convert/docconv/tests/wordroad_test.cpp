// Word documents on the roads a user takes: vare-dump and ifilter-dump reach the converted
// document through vessel's Word route, and a box built by LWDBBLDJ from a folder of .doc files
// (made by LibreOffice at test time) answers, through vixquery and the session server, a word
// that stands only in a table's cell. An encrypted document is left out of the box.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "docfixture/docfixture.h"
#include "docfixture/word97.h"
#include "pel/regfixture.h"
#include "pel/testing.h"

namespace {

using pel::testing::BinPath;
using pel::testing::RunCaptured;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

using pel::testing::U8;

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    closedir(d);
  }
  return names;
}

// A Word document the converter refuses: the file header's encryption bit is set; or one of
// an older file format (nFib), which is no Word 97 document at all.
void WriteEncrypted(const std::string& path, uint16_t nFib = 0x00C1) {
  docfixture::Word97 doc;
  doc.nFib = nFib;
  doc.pieces = {{u"secret text\r"}};
  std::string w, t;
  docfixture::BuildWord97(doc, &w, &t);
  w[0x0B] = char(w[0x0B] | 0x01);
  ASSERT_TRUE(docfixture::WriteCompound(path, GUID{0x00020906, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}, 0,
                                        {docfixture::Node(u"WordDocument", false, w),
                                         docfixture::Node(u"1Table", false, t)}));
}

class WordRoad : public testing::Test {
 protected:
  // The programs' temporary files go to a folder of the test's own.
  void SetUp() override {
    ASSERT_EQ(mkdir(temp_.c_str(), 0700), 0);
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      if (entry.rfind("TMP=", 0) != 0 && entry.rfind("TEMP=", 0) != 0 && entry.rfind("TMPDIR=", 0) != 0)
        env_.push_back(entry);
    }
    env_.push_back("TMPDIR=" + temp_);
    options_.environment = &env_;
  }
  // No conversion leaves its temporary document behind.
  void TearDown() override { EXPECT_EQ(FilesIn(temp_), std::vector<std::string>{}); }

  ScratchDir dir_;
  std::string temp_ = dir_ / "tmp";
  std::vector<std::string> env_;
  pel::testing::RunOptions options_;
};

TEST_F(WordRoad, EngineToolsReadTheConvertedDocument) {
  const std::string table = pel::testing::DataPath("table.doc");
  auto dump = RunCaptured({BinPath("vare-dump"), "--mode", "1", table}, dir_.path(), options_);
  ASSERT_EQ(dump.code, 0) << dump.err;
  for (std::string want : {std::string("format: MS Word 8.0 (kind 0x10 class 18)"),
                           std::string("engine format 1: PL Scrivlet 8.0"), U8(u8"本文ﾃｷｽﾄ\n      = Before.")})
    EXPECT_NE(dump.out.find(want), std::string::npos) << want << "\n" << dump.out;
  EXPECT_NE(dump.out.find("A1"), std::string::npos) << "the table's cells\n" << dump.out;

  auto text = RunCaptured({BinPath("ifilter-dump"), "--text", pel::testing::DataPath("words.doc")}, dir_.path(),
                          options_);
  ASSERT_EQ(text.code, 0) << text.err;
  EXPECT_FALSE(text.out.empty());

  const std::string encrypted = dir_ / "encrypted.doc";
  WriteEncrypted(encrypted);
  auto refused = RunCaptured({BinPath("vare-dump"), "--mode", "1", encrypted}, dir_.path(), options_);
  EXPECT_NE(refused.code, 0) << refused.out;
  EXPECT_NE((refused.out + refused.err).find("800F0016"), std::string::npos) << refused.out << refused.err;
  // The filter manager says why it has no filter, not that no filter takes the file.
  auto noFilter = RunCaptured({BinPath("ifilter-dump"), "--text", encrypted}, dir_.path(), options_);
  EXPECT_EQ(noFilter.code, 1) << noFilter.out << noFilter.err;
  EXPECT_NE(noFilter.out.find("800F0016"), std::string::npos) << noFilter.out;

  const std::string older = dir_ / "word95.doc";
  WriteEncrypted(older, 0x0065);
  auto plain = RunCaptured({BinPath("vare-dump"), "--mode", "1", older}, dir_.path(), options_);
  EXPECT_NE(plain.out.find("format: Compound Document"), std::string::npos) << plain.out << plain.err;
}

TEST_F(WordRoad, BoxFromDocFilesAnswersAWordOfATableCell) {
  struct stat st;
  if (::stat(BinPath("ja.clx").c_str(), &st) != 0 || st.st_size == 0)
    GTEST_SKIP() << "no core lexicon (mecab-ipadic is not installed)";
  if (access("/usr/bin/soffice", X_OK) != 0) GTEST_SKIP() << "soffice (libreoffice-writer-nogui) is not installed";
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_DIR) + "/scripts/register", BinPath("")}), 0);

  // The documents: one whose word stands only in a table's cell, one without it, one encrypted.
  const std::string docs = dir_ / "docs", made = dir_ / "made";
  ASSERT_EQ(mkdir(docs.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(made.c_str(), 0700), 0);
  const std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
      "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>";
  const std::string tail = "</office:text></office:body></office:document>\n";
  WriteFile(made + "/timetable.fodt",
            head + U8(u8"<text:p>来週の予定をまとめました。</text:p><table:table table:name=\"T\">"
                      u8"<table:table-column table:number-columns-repeated=\"2\"/><table:table-row>"
                      u8"<table:table-cell><text:p>月曜日</text:p></table:table-cell>"
                      u8"<table:table-cell><text:p>新幹線で大阪へ</text:p></table:table-cell>"
                      u8"</table:table-row></table:table><text:p>以上です。</text:p>") +
                tail);
  WriteFile(made + "/weather.fodt", head + U8(u8"<text:p>晴れの日の天気は穏やかです。</text:p>") + tail);
  std::vector<std::string> sofficeEnv;
  for (const std::string& e : env_)
    if (e.rfind("HOME=", 0) != 0) sofficeEnv.push_back(e);
  sofficeEnv.push_back("HOME=" + made);  // soffice's profile stays in the test's folder
  pel::testing::RunOptions soffice;
  soffice.environment = &sofficeEnv;
  auto converted = RunCaptured({"/usr/bin/soffice", "--headless", "--convert-to", "doc", "--outdir", docs,
                                made + "/timetable.fodt", made + "/weather.fodt"},
                               dir_.path(), soffice);
  ASSERT_EQ(converted.code, 0) << converted.err;
  WriteEncrypted(docs + "/secret.doc");

  const std::string box = dir_ / "box";
  ASSERT_EQ(mkdir(box.c_str(), 0700), 0);
  // The box: the document definition of the plain-document scanner, the data path (the box,
  // then the programs' folder for the lexicons) and the list with the one source folder.
  WriteFile(box + "/stdfscan.def", pel::testing::ReadFile(pel::testing::DataPath("stdfscan.def")));
  const std::string db = box + "/sources";
  WriteFile(box + "/ovprefs", "DataPath \"" + box + ";" + BinPath("") + "\"\n");
  WriteFile(box + "/list", db + "\nfile:///" + docs + "/\tTRUE\n");
  pel::testing::RunOptions in = options_;
  in.workDir = box;
  auto built = RunCaptured({BinPath("LWDBBLDJ"), "/s", "build2", "list"}, box, in);
  ASSERT_EQ(built.code, 98) << "done, with a document left out\n" << built.err << built.out;
  // The left-out-file log names the encrypted document, and it alone.
  std::string leftOut;
  for (const std::string& name : FilesIn(box))
    if (name.rfind("LWL", 0) == 0) leftOut += pel::testing::ReadFile(box + "/" + name);
  EXPECT_NE(leftOut.find("secret.doc"), std::string::npos) << leftOut;
  EXPECT_NE(leftOut.find("secret.doc: 暗号化された文書です"), std::string::npos) << "its real reason\n" << leftOut;
  EXPECT_EQ(leftOut.find("timetable.doc"), std::string::npos) << leftOut;
  EXPECT_EQ(leftOut.find("weather.doc"), std::string::npos) << leftOut;

  auto ask = [&](const char8_t* query) {
    auto run = RunCaptured({BinPath("vixquery"), "--db", db, U8(query)}, dir_.path(), options_);
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
  };
  const std::string train = ask(u8"新幹線");
  EXPECT_NE(train.find("timetable.doc"), std::string::npos) << train;
  EXPECT_EQ(train.find("weather.doc"), std::string::npos) << train;
  const std::string weather = ask(u8"晴れた日の天気");
  EXPECT_NE(weather.find("weather.doc"), std::string::npos) << weather;
  EXPECT_EQ(ask(u8"secret").find("secret.doc"), std::string::npos) << "the encrypted document is left out";
}

}  // namespace
