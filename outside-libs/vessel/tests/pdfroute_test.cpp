// The PDF route: detection by header version, the plain-text engine named for PDF, and the
// text and document information of a PDF from ghostscript served through vessel's own reader
// after leaftext converted it.
#include <sys/stat.h>

#include <map>

#include "support.h"

namespace {

// Has ps2pdf make a one-page PDF of the given version; the DOCINFO pdfmark fills its title, author
// and creation date. The version is part of the PDF's name, so several can share a folder. A
// failed run is reported and the path returned anyway, and the caller then fails on opening it.
std::string Ps2Pdf(const pel::testing::ScratchDir& dir, const char* level) {
  const std::string ps = dir / "doc.ps", pdf = dir / (std::string("doc") + level + ".pdf");
  pel::testing::WriteFile(ps,
                          "[ /Title (Route Title) /Author (Ann) /CreationDate (D:20010203040506) /DOCINFO pdfmark\n"
                          "/Times-Roman findfont 12 scalefont setfont 72 700 moveto (Converted words here) show\n"
                          "showpage\n");
  EXPECT_EQ(pel::testing::RunProgram({"/usr/bin/ps2pdf", std::string("-dCompatibilityLevel=") + level, ps, pdf}), 0);
  return pdf;
}

// The text engine's format list: what filterdesk passes for a format that names filtertext.
VesselList* TextEngineFormats() {
  void* list = nullptr;
  // A list with one slot. The record made below goes into it, and callers free the list alone.
  VesselCreateValue(1, VESSEL_LST, 1, &list);
  void* k = nullptr;
  VesselCreateValue(1, VESSEL_VFK, 0, &k);
  auto* kind = static_cast<ConvFileKind*>(k);
  kind->kind = CONV_KIND_TEXT | CONV_KIND_TEXT_BIT;
  // Counts characters, not bytes, and copies the four letters without a terminator.
  std::char_traits<char16_t>::copy(kind->name, u"Text", 4);
  kind->major = 1;
  VesselListItems(static_cast<VesselList*>(list))[0] = k;
  return static_cast<VesselList*>(list);
}

}  // namespace

TEST(VesselPdf, APdfOfVersionOneTwoIsReadAsItsConvertedTextWithItsInformation) {
  struct stat st;
  if (::stat("/usr/bin/ps2pdf", &st) != 0) GTEST_SKIP() << "ghostscript is not installed";
  pel::testing::ScratchDir dir;
  vt::OpenedFile pdf(Ps2Pdf(dir, "1.2"));
  ASSERT_EQ(pdf.result, 0);
  // The kind and class say text although the name says PDF, and the engine named further down is
  // the plain-text one. Major 1 and minor 2 match the header "%PDF-1.2".
  EXPECT_EQ(pdf.format->kind, CONV_KIND_TEXT);
  EXPECT_EQ(pdf.format->cls, CONV_CLASS_TEXT);
  EXPECT_EQ(pdf.Name(), u"PDF");
  EXPECT_EQ(pdf.format->major, 1);
  EXPECT_EQ(pdf.format->minor, 2);
  void* engine = nullptr;
  ASSERT_EQ(VesselFormatString(pdf.format, "RetrieveSubEngine", &engine), 0);
  EXPECT_EQ(std::u16string(static_cast<char16_t*>(engine)), u"filtertext.dll");
  VesselFreeValue(engine);

  VesselList* formats = TextEngineFormats();
  VesselHandle stream = VESSEL_NONE;
  ConvFileKind* chosen = nullptr;
  // With a list given, the chosen format is the list's "Text" and the stream delivers the
  // converted text, not the bytes of the PDF.
  ASSERT_EQ(VesselOpenEngineStream(0x130001, pdf.file, formats, pdf.format, &stream, &chosen), 0);
  EXPECT_EQ(std::u16string(chosen->name), u"Text");
  VareParams p{};
  VareStatus status{};
  p.open.mode = 7;
  p.open.streamCount = 1;
  p.open.stream = &stream;
  p.open.format = chosen;
  ASSERT_EQ(VesselTextSource(VARE_OPEN, &p, &status), 0);
  std::map<std::u16string, std::u16string> entries;
  std::u16string body;
  while (VesselTextSource(VARE_NEXT_BLOCK, &p, &status) == VARE_BLOCK_READY) {
    TextBlockReader reader(p.next.buffers[0]);
    std::u16string_view name;
    const char16_t* value = nullptr;
    uint16_t count = 0;
    // Body pieces and named fields are kept apart, and += joins a value that comes in several
    // pieces or blocks.
    while (reader.Next(&name, &value, &count))
      (name == kVareBodyText ? body : entries[std::u16string(name)]) += value;
  }
  VesselTextSource(VARE_CLOSE, &p, &status);
  EXPECT_EQ(body, u"Converted words here\r\n");
  EXPECT_EQ(entries[u"＠見出し"], u"Route Title");
  EXPECT_EQ(entries[u"＠作成者"], u"Ann");
  // The same moment as D:20010203040506 in the PostScript source, rewritten with separators.
  EXPECT_EQ(entries[u"＠作成日時"], u"2001/02/03-04:05:06");
  // Both variables are used again for the second open, so the first pair has to be given back
  // before they are overwritten.
  VesselFreeValue(chosen);
  VesselCloseStream(stream);
  // The file's own format (no list) reads the raw bytes.
  ASSERT_EQ(VesselOpenEngineStream(0x130001, pdf.file, nullptr, pdf.format, &stream, &chosen), 0);
  char head[8];
  EXPECT_EQ(VesselRead(stream, VESSEL_AT_CURRENT, head, 8, 0, nullptr), 8);
  // The eight bytes carry no terminator, hence the explicit length.
  EXPECT_EQ(std::string(head, 8), "%PDF-1.2");
  VesselFreeValue(chosen);
  VesselCloseStream(stream);
  VesselFreeValue(formats);
}

TEST(VesselPdf, OtherVersionsAndBrokenPdfs) {
  struct stat st;
  if (::stat("/usr/bin/ps2pdf", &st) != 0) GTEST_SKIP() << "ghostscript is not installed";
  pel::testing::ScratchDir dir;
  vt::OpenedFile later(Ps2Pdf(dir, "1.4"));
  ASSERT_EQ(later.result, 0);
  // Version 1.4 does not take the PDF route; detection calls it plain "Binary", while 1.1 and 1.2
  // in these tests are named "PDF".
  EXPECT_EQ(later.Name(), u"Binary");
  // A PDF header on a file the converter cannot read: the engine stream fails, nothing is left.
  pel::testing::WriteFile(dir / "broken.pdf", "%PDF-1.1\nnot really\n%%EOF\n");
  vt::OpenedFile broken(dir / "broken.pdf");
  // Detection goes by the header alone, so this file still counts as a PDF; its broken body only
  // matters when the stream is opened.
  ASSERT_EQ(broken.Name(), u"PDF");
  VesselList* formats = TextEngineFormats();
  VesselHandle stream = VESSEL_NONE;
  ConvFileKind* chosen = nullptr;
  EXPECT_LT(VesselOpenEngineStream(0x130001, broken.file, formats, broken.format, &stream, &chosen), 0);
  // Both outputs stay empty after the failure, which leaves the list as the only value to free.
  EXPECT_EQ(stream, VESSEL_NONE);
  EXPECT_EQ(chosen, nullptr);
  VesselFreeValue(formats);
}
