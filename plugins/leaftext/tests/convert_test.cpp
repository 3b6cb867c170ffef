// leaftext through its trio as a host loads it, on PDFs written by real tools: ghostscript
// (ps2pdf at compatibility level 1.2), qpdf (encryption) and cairo (Japanese text with an IPA
// font), compared with poppler's own pdftotext and pdfinfo.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "pel/testing.h"

namespace {

// Text as programs hand it over (the sources' narrow literals are CP932).
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

bool Have(const char* program) {
  for (const char* dir : {"/usr/bin/", "/bin/"}) {
    struct stat st;
    if (::stat((std::string(dir) + program).c_str(), &st) == 0) return true;
  }
  return false;
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The value after "Name:" on its own line, blanks trimmed.
std::string Field(const std::string& text, const std::string& name) {
  size_t at = text.find("\n" + name + ":");
  if (at == std::string::npos) at = text.rfind(name + ":", 0) == 0 ? 0 : std::string::npos;
  else at += 1;
  if (at == std::string::npos) return "(none)";
  size_t start = text.find_first_not_of(' ', at + name.size() + 1);
  size_t end = text.find('\n', start);
  return text.substr(start, end - start);
}

class LeaftextConvert : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* p : {"ps2pdf", "pdftotext", "pdfinfo", "qpdf"})
      if (!Have(p)) GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    setenv("TZ", "UTC", 1);
  }
  pel::testing::ProgramRun Run(std::vector<std::string> argv) {
    return pel::testing::RunCaptured(argv, dir_.path());
  }
  // A PDF written by ghostscript from PostScript.
  std::string Ps2Pdf(const std::string& name, const std::string& ps, const char* level = "1.2") {
    pel::testing::WriteFile(dir_ / (name + ".ps"), ps);
    EXPECT_EQ(Run({"/usr/bin/ps2pdf", std::string("-dCompatibilityLevel=") + level, dir_ / (name + ".ps"),
                   dir_ / (name + ".pdf")})
                  .code,
              0);
    return dir_ / (name + ".pdf");
  }
  pel::testing::ProgramRun Convert(const std::string& pdf) {
    return Run({pel::testing::BinPath("leaftext-convert"), pdf});
  }
  // The text part of leaftext-convert's output.
  static std::string TextOf(const std::string& out) {
    size_t check = out.rfind("check title:", 0) == 0 ? out.find('\n') + 1 : 0;
    return out.substr(check, out.find("--- properties") - check);
  }
  pel::testing::ScratchDir dir_;
};

const char kDocument[] =
    "[ /Title (Quarterly Report) /Author (Jane Roe) /CreationDate (D:19980302103000) /DOCINFO pdfmark\n"
    "/Times-Roman findfont 12 scalefont setfont\n"
    "72 700 moveto (Hello world from ghostscript) show\n"
    "72 680 moveto (The second line holds more words) show\n"
    "showpage\n"
    "/Helvetica findfont 10 scalefont setfont\n"
    "72 700 moveto (Page two: the end.) show\n"
    "showpage\n";

}  // namespace

TEST_F(LeaftextConvert, AGhostscriptPdfGivesTheWordsAndInformationThatPopplerReads) {
  const std::string pdf = Ps2Pdf("report", kDocument);
  auto ours = Convert(pdf);
  ASSERT_EQ(ours.code, 0) << ours.err;
  auto raw = Run({"/usr/bin/pdftotext", "-raw", pdf, "-"});
  ASSERT_EQ(raw.code, 0);
  EXPECT_EQ(Words(TextOf(ours.out)), Words(raw.out)) << ours.out;
  EXPECT_NE(ours.out.find("\r\n"), std::string::npos);  // the system's line ends
  auto info = Run({"/usr/bin/pdfinfo", "-isodates", pdf});
  ASSERT_EQ(info.code, 0);
  for (const char* key : {"Title", "Author"}) EXPECT_EQ(Field(ours.out, key), Field(info.out, key)) << ours.out;
  std::string created = Field(info.out, "CreationDate");
  if (!created.empty() && created.back() == 'Z') created.pop_back();
  EXPECT_EQ(Field(ours.out, "CreationDate"), created);
  // Ghostscript's own modification date carries a time zone, which the date rule refuses.
  EXPECT_EQ(Field(ours.out, "ModDate"), "(none)");
}

TEST_F(LeaftextConvert, LaterVersionsAndOtherFilesAreRefused) {
  auto r13 = Convert(Ps2Pdf("v13", kDocument, "1.3"));
  EXPECT_EQ(r13.code, 1);
  EXPECT_NE(r13.err.find("0x800FF000"), std::string::npos) << r13.err;
  pel::testing::WriteFile(dir_ / "fake.pdf", "%PDF-1.2\nno end marker here\n");
  EXPECT_NE(Convert(dir_ / "fake.pdf").err.find("0x800FF000"), std::string::npos);
  // A file that passes the check but that the library cannot read fails the conversion.
  pel::testing::WriteFile(dir_ / "broken.pdf", "%PDF-1.2\ngarbage\n%%EOF\n");
  auto broken = Convert(dir_ / "broken.pdf");
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.err.find("0x800F0010"), std::string::npos) << broken.err;
}

TEST_F(LeaftextConvert, AnEncryptedPdfIsAcceptedWithoutATitleAndStillConverts) {
  const std::string plain = Ps2Pdf("plain", kDocument), locked = dir_ / "locked.pdf";
  ASSERT_EQ(Run({"/usr/bin/qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "40", "--", plain, locked}).code, 0);
  // qpdf marks 40-bit encryption as 1.3; the file is otherwise what a 1.2 writer makes.
  std::string bytes = pel::testing::ReadFile(locked);
  ASSERT_EQ(bytes.substr(0, 8), "%PDF-1.3");
  bytes[7] = '2';
  pel::testing::WriteFile(locked, bytes);
  auto r = Convert(locked);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out.find("check title:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Hello world from ghostscript"), std::string::npos) << r.out;
  // A user password that no setting gives: the document cannot be opened.
  const std::string shut = dir_ / "shut.pdf";
  ASSERT_EQ(Run({"/usr/bin/qpdf", "--allow-weak-crypto", "--encrypt", "secret", "owner", "40", "--", plain, shut}).code,
            0);
  bytes = pel::testing::ReadFile(shut);
  bytes[7] = '2';
  pel::testing::WriteFile(shut, bytes);
  EXPECT_EQ(Convert(shut).code, 1);
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regtool"), "set",
                                      "HKLM\\SOFTWARE\\Pellucrane\\Common\\Pdf", "Password", "sz", "secret"}),
            0);
  auto opened = Convert(shut);
  EXPECT_EQ(opened.code, 0) << opened.err;
  EXPECT_NE(opened.out.find("Hello world"), std::string::npos);
}

TEST_F(LeaftextConvert, JapaneseTextFromCairoComesOutAsShiftJis) {
  const std::string font = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  struct stat st;
  if (::stat(font.c_str(), &st) != 0) GTEST_SKIP() << "no IPA Gothic font";
  const std::string pdf = dir_ / "ja.pdf";
  ASSERT_EQ(Run({pel::testing::BinPath("leaftext_cairopdf"), pdf, font, U8(u8"日本語のテキスト検索"),
                 U8(u8"二行目 English words")})
                .code,
            0);
  // cairo writes 1.4 without object streams; the header is set to 1.2 as an older writer's.
  std::string bytes = pel::testing::ReadFile(pdf);
  ASSERT_EQ(bytes.substr(0, 7), "%PDF-1.");
  bytes[7] = '2';
  pel::testing::WriteFile(pdf, bytes);
  auto r = Convert(pdf);
  ASSERT_EQ(r.code, 0) << r.err;
  auto raw = Run({"/usr/bin/pdftotext", "-raw", pdf, "-"});
  EXPECT_EQ(Words(TextOf(r.out)), Words(raw.out)) << r.out;
  EXPECT_NE(r.out.find(U8(u8"日本語のテキスト検索")), std::string::npos) << r.out;
}
