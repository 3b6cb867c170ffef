// The Word97 reader on documents built from their parts, and the plain-text target run as a
// user runs it (docconv-cli) on those and on documents LibreOffice wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "com/errors.h"
#include "docfixture/word97.h"
#include "drawing.h"
#include "units.h"
#include "outputfile.h"
#include "pel/testing.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "wordreader.h"

namespace {

using wptest::Opened;

using docfixture::Word97;
using docfixture::Word97Piece;

std::string Write(const pel::testing::ScratchDir& dir, const std::string& name, const Word97& doc) {
  std::string path = dir / name;
  EXPECT_TRUE(docfixture::WriteWord97(path, doc));
  return path;
}

std::u16string RunText(docconv::CWordDocReader& reader, int32_t cp, int32_t* result) {
  void* text = nullptr;
  docconv::TextRun run{};
  *result = reader.ReadRunText(cp, &text, &run);
  std::u16string out;
  for (uint32_t i = 0; text && i < run.cch; ++i)
    out += run.is16bit ? static_cast<const char16_t*>(text)[i] : char16_t(static_cast<const uint8_t*>(text)[i]);
  if (text) VesselFreeValue(text);
  return out;
}

TEST(Word97Reader, PiecesGrpprlsAndRunCuts) {
  pel::testing::ScratchDir dir;
  // No Prc, an 8-bit piece first (stored fc 2048 with bit 30: text at 1024), then UTF-16.
  Word97 eight;
  eight.pieces = {{u"abc", true}, {u"de", false}};
  {
    Opened doc(Write(dir, "eight.doc", eight));
    ASSERT_EQ(doc.result, 0);
    docconv::CWordDocReader reader;
    ASSERT_EQ(reader.Open(doc.storage), 0);
    docconv::TextRun run{};
    ASSERT_TRUE(reader.FindRun(0, &run));
    EXPECT_EQ(run.fc, 1024u);
    EXPECT_EQ(run.is16bit, 0);
    int32_t r = 0;
    EXPECT_EQ(RunText(reader, 0, &r), u"abc");
    EXPECT_EQ(RunText(reader, 3, &r), u"de");
    uint32_t length = 9;
    const uint8_t* bytes = nullptr;
    reader.FindGrpprl(1, &length, &bytes);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(RunText(reader, 1, &r), u"");
    EXPECT_EQ(r, int32_t(0x8003001E)) << "a CP inside a run";
  }
  // Two CHPX runs and one paragraph start inside one UTF-16 piece, and two Prc entries.
  Word97 cut;
  cut.pieces = {{u"abcdefgh", false}};
  cut.chpxCuts = {0, 6};
  cut.papxCuts = {0, 10};
  cut.grpprls = {"\x01\x02", "\x03\x04\x05"};
  Opened doc(Write(dir, "cut.doc", cut));
  docconv::CWordDocReader reader;
  ASSERT_EQ(reader.Open(doc.storage), 0);
  struct {
    int32_t cp;
    uint32_t fc, cch;
    bool chpx, papx;
  } runs[] = {{0, 1024, 3, true, true}, {3, 1030, 2, true, false}, {5, 1034, 3, true, true}};
  EXPECT_EQ(reader.RunCount(), 3u);
  for (const auto& e : runs) {
    docconv::TextRun run{};
    ASSERT_TRUE(reader.FindRun(e.cp, &run)) << e.cp;
    EXPECT_EQ(run.fc, e.fc) << e.cp;
    EXPECT_EQ(run.cch, e.cch) << e.cp;
    EXPECT_EQ(run.chpxPos != 0, e.chpx) << e.cp;
    EXPECT_EQ(run.papxPos != 0, e.papx) << e.cp;
  }
  docconv::TextRun run{};
  ASSERT_TRUE(reader.FindRun(0, &run));
  uint32_t length = 0;
  void* bytes = nullptr;
  ASSERT_EQ(reader.ReadChpx(run.chpxPos, &length, &bytes), 0);
  EXPECT_EQ(std::string(static_cast<char*>(bytes), length), std::string("\x35\x08\x01", 3));
  VesselFreeValue(bytes);
  ASSERT_EQ(reader.ReadPapx(run.papxPos, &length, &bytes), 0);
  EXPECT_EQ(length, 3u) << "a PAPX of 2 words holds 3 bytes behind its count";
  VesselFreeValue(bytes);
  const uint8_t* grpprl = nullptr;
  reader.FindGrpprl(3, &length, &grpprl);
  ASSERT_EQ(length, 3u);
  EXPECT_EQ(grpprl[2], 5);
  uint16_t section = 0;
  EXPECT_FALSE(reader.FindSectionBreak(8, &section)) << "one section: no section ends";
}

TEST(Word97Reader, NotesMergeWithEndnotesFirstAtASharedCp) {
  pel::testing::ScratchDir dir;
  Word97 d;
  d.pieces = {{u"ab\x02" u"cd\r", false}, {u"F\r", false}, {u"E\r", false}};
  d.ccp[0] = 6, d.ccp[1] = 2, d.ccp[5] = 2;
  d.footnoteRefs = {2};
  d.footnoteText = {0, 2, 3};
  d.endnoteRefs = {2};
  d.endnoteText = {0, 2, 3};
  Opened doc(Write(dir, "notes.doc", d));
  docconv::CWordDocReader reader;
  ASSERT_EQ(reader.Open(doc.storage), 0);
  ASSERT_EQ(reader.NoteCount(), 2u);
  docconv::NoteRecord first{}, second{};
  ASSERT_TRUE(reader.FindNote(0, &first));
  ASSERT_TRUE(reader.FindNote(1, &second));
  EXPECT_EQ(first.kind, 1);
  EXPECT_EQ(first.textCp, 8u) << "after the text and the footnotes";
  EXPECT_EQ(second.kind, 0);
  EXPECT_EQ(second.textCp, 6u);
  EXPECT_EQ(second.textLength, 2u);
  // An endnote text PLC of the wrong size contradicts the references.
  d.endnoteText = {0, 2};
  Opened bad(Write(dir, "bad.doc", d));
  docconv::CWordDocReader badReader;
  EXPECT_EQ(badReader.Open(bad.storage), int32_t(0x800F0021));
}

// The CLX's position in the table stream, from the FIB.
size_t Clx(const std::string& w) {
  return size_t(uint8_t(w[0x1A2]) | uint8_t(w[0x1A3]) << 8 | uint8_t(w[0x1A4]) << 16);
}

TEST(Word97Reader, BuildCheckAndDamagedTables) {
  pel::testing::ScratchDir dir;
  struct {
    uint16_t nFib, nProduct, lid;
    uint32_t flag;
  } builds[] = {{0xC1, 0x47, 0x0409, 1}, {0xC1, 0x47, 0x0C09, 1}, {0xC0, 0x45, 0x0409, 1}, {0xC1, 0x47, 0x0411, 0}};
  for (const auto& b : builds) {
    Word97 d;
    d.pieces = {{u"x", false}};
    d.nFib = b.nFib, d.nProduct = b.nProduct, d.lid = b.lid;
    Opened doc(Write(dir, "b.doc", d));
    uint32_t flag = 7;
    EXPECT_EQ(docconv::CWordDocReader::CheckBuild(doc.storage, &flag), 0);
    EXPECT_EQ(flag, b.flag) << std::hex << b.lid;
  }
  // Damage written over a good document: each gives an error, never a crash or a table
  // read past its stream.
  Word97 d;
  d.pieces = {{u"hello\r", false}};
  std::string w, t;
  docfixture::BuildWord97(d, &w, &t);
  auto put32 = [](std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char(v >> (8 * i));
  };
  struct Damage {
    const char* what;
    std::function<void(std::string&, std::string&)> apply;
  } damages[] = {
      {"CLX longer than the table stream", [&](std::string& w2, std::string&) { put32(w2, 0x1A6, 0x7FFFFFF0); }},
      {"piece count from a huge PlcPcd lcb", [&](std::string&, std::string& t2) { put32(t2, Clx(w) + 1, 0xFFFFFFF0); }},
      {"FKP crun past its page", [&](std::string& w2, std::string&) { w2[0x600 + 511] = char(0xFF); }},
      {"piece text past the stream", [&](std::string&, std::string& t2) { put32(t2, Clx(w) + 5 + 8 + 2, 0x7FFFFFF0); }},
      {"descending piece CPs", [&](std::string&, std::string& t2) { put32(t2, Clx(w) + 5, 0xFFFFFFF0); }},
      {"bin table past the table stream", [&](std::string& w2, std::string&) { put32(w2, 0xFE, 0x7FFFFFF0); }},
      {"no piece table", [&](std::string& w2, std::string&) { put32(w2, 0x1A6, 0); }},
  };
  for (const Damage& damage : damages) {
    std::string w2 = w, t2 = t;
    damage.apply(w2, t2);
    std::string path = dir / "damaged.doc";
    ASSERT_TRUE(docfixture::WriteCompound(path, GUID{}, 0,
                                          {docfixture::Node(u"WordDocument", false, w2),
                                           docfixture::Node(u"1Table", false, t2)}));
    Opened doc(path);
    docconv::CWordDocReader reader;
    EXPECT_LT(reader.Open(doc.storage), 0) << damage.what;
  }
}

TEST(Word97Reader, DocumentPropertyQueries) {
  pel::testing::ScratchDir dir;
  Word97 d;
  d.pieces = {{u"x", false}};
  d.dop = std::string(100, '\0');
  d.dop[0] = 0x01, d.dop[6] = 0x20, d.dop[10] = char(0xD0), d.dop[11] = 0x02, d.dop[83] = char(0x80), d.dop[90] = 0x20;
  for (bool withDop : {true, false}) {
    if (!withDop) d.dop.clear();
    Opened doc(Write(dir, "dop.doc", d));
    VesselHandle word = VESSEL_NONE, table = VESSEL_NONE;
    ASSERT_EQ(docconv::Stg_OpenStreamMode3(doc.storage, u"WordDocument", &word), 0);
    ASSERT_EQ(docconv::OpenTableStream(doc.storage, word, &table), 0);
    uint32_t facing = 7, mirror = 7, twoOnOne = 7, gutter = 7, tab = 7;
    EXPECT_EQ(docconv::ReadDopFacingPages(word, table, &facing), 0);
    EXPECT_EQ(docconv::ReadDopMirrorMargins(word, table, &mirror), 0);
    EXPECT_EQ(docconv::ReadDopTwoOnOne(word, table, &twoOnOne), 0);
    EXPECT_EQ(docconv::ReadDopGutterAtTop(word, table, &gutter), 0);
    EXPECT_EQ(docconv::ReadDopDefaultTab(word, table, &tab), 0);
    if (withDop) {
      EXPECT_EQ(facing, 0x01u);
      EXPECT_EQ(mirror, 0x20u);
      EXPECT_EQ(twoOnOne, 0x20u);
      EXPECT_EQ(gutter, 0x80u);
      EXPECT_EQ(tab, 720u);
    } else {
      EXPECT_EQ(facing + mirror + twoOnOne + gutter + tab, 35u) << "lcbDop 0 leaves every output";
    }
    VesselReleaseStream(table);
    VesselReleaseStream(word);
  }
}

// docconv-cli --target Text as a user runs it: the output read as UTF-8.
std::string ConvertText(const pel::testing::ScratchDir& dir, const std::string& doc, int* code,
                        const std::string& info = {}) {
  std::vector<std::string> argv{pel::testing::BinPath("docconv-cli"), "--target", "Text"};
  if (!info.empty()) argv.insert(argv.end(), {"--info", info});
  argv.insert(argv.end(), {doc, dir / "out.txt"});
  pel::testing::ProgramRun run = pel::testing::RunCaptured(argv, dir.path());
  *code = run.code;
  EXPECT_EQ(run.err, "");
  return pel::cp932::ToUtf8(pel::testing::ReadFile(dir / "out.txt")).value_or("(not CP932)");
}

TEST(Word97Text, CharactersFieldsAndHighBytes) {
  pel::testing::ScratchDir dir;
  struct {
    const char* what;
    std::vector<Word97Piece> pieces;
    uint16_t lid;
    std::string text;
  } cases[] = {
      {"a tab is dropped", {{u"ab\tc\r", false}}, 0x409, "abc\n"},
      {"a PAGE field gives its result", {{u"p \x13 PAGE \x14" u"3\x15 q\r", false}}, 0x409, "p 3 q\n"},
      {"cell, line and page marks", {{u"a\x07" u"b\x0B" u"c\x0C", false}}, 0x409, "a\nb\nc\n"},
      {"field codes across runs", {{u"x\x13 PAGE", false}, {u" \x14" u"7\x15\r", true}}, 0x409, "x7\n"},
      {"an 8-bit high byte becomes a blank", {{u"caf\u00E9\r", true}}, 0x409, "caf \n"},
      {"whatever the build", {{u"caf\u00E9!\r", true}}, 0x411, "caf !\n"},
      {"UTF-16 Japanese", {{u"\u65E5\u672C\r", false}}, 0x411, "\xE6\x97\xA5\xE6\x9C\xAC\n"},
  };
  for (const auto& c : cases) {
    Word97 d;
    d.pieces = c.pieces;
    d.lid = c.lid;
    int code = 0;
    EXPECT_EQ(ConvertText(dir, Write(dir, "t.doc", d), &code), c.text) << c.what;
    EXPECT_EQ(code, 0) << c.what;
  }
}

// Word sequences of each non-empty line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::string words;
    std::istringstream ws(line);
    std::string w;
    while (ws >> w) {
      std::string kept;
      for (char ch : w)
        if (std::isalnum(static_cast<unsigned char>(ch))) kept += ch;
      if (!kept.empty()) words += (words.empty() ? "" : " ") + kept;
    }
    if (!words.empty()) out.push_back(words);
  }
  return out;
}

std::set<std::string> Words(const std::string& text) {
  std::set<std::string> out;
  std::string w;
  for (char ch : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      w += ch;
    } else if (!w.empty()) {
      out.insert(w);
      w.clear();
    }
  }
  return out;
}

TEST(Word97Text, LibreOfficeDocumentsAgreeWithOtherReaders) {
  pel::testing::ScratchDir dir;
  int code = 0;
  std::string text = ConvertText(dir, pel::testing::DataPath("plain.doc"), &code);
  EXPECT_EQ(code, 0);
  std::vector<std::string> ours = Lines(text);
  // The body, then the footnote, then the header.
  std::vector<std::string> expected = {"First paragraph of the body", "Body with a note and more", "Page 1 of the text",
                                       "cell one", "cell two", "list item alpha", "list item beta",
                                       "Last body paragraph", "Footnote words here", "Header line here",
                                       "Comment words here"};
  EXPECT_EQ(ours, expected) << text;
  // soffice's own text export: the same paragraphs, apart from its note mark and bullets.
  std::vector<std::string> peer = Lines(pel::testing::ReadFile(pel::testing::DataPath("plain.soffice.txt")));
  for (std::string& line : peer) {
    if (line.rfind("Body with a note1", 0) == 0) line = "Body with a note and more";
    if (line.rfind("First", 0) != 0 && line.size() > 0 && line.find("list item") != std::string::npos)
      line = line.substr(line.find("list item"));
  }
  for (const std::string& line : peer) EXPECT_NE(std::find(ours.begin(), ours.end(), line), ours.end()) << line;
  // antiword and catdoc: the same words, apart from catdoc's field code and what each leaves
  // out (antiword headers and comments; catdoc the word before a comment's anchor).
  std::set<std::string> ourWords = Words(text);
  struct {
    const char* file;
    std::set<std::string> lacks;
  } peers[] = {{"plain.antiword.txt", {"Header", "line", "Comment"}}, {"plain.catdoc.txt", {"Last"}}};
  for (const auto& p : peers) {
    std::set<std::string> words = Words(pel::testing::ReadFile(pel::testing::DataPath(p.file)));
    words.erase("PAGE");
    for (const std::string& w : words) EXPECT_TRUE(ourWords.count(w)) << p.file << ": " << w;
    for (const std::string& w : ourWords)
      if (!p.lacks.count(w)) {
        EXPECT_TRUE(words.count(w)) << p.file << " lacks " << w;
      }
  }

  std::string boxes = ConvertText(dir, pel::testing::DataPath("boxes.doc"), &code);
  EXPECT_EQ(code, 0) << "a floating rectangle converts";
  std::vector<std::string> boxLines = Lines(boxes);
  std::vector<std::string> boxExpected = {"Before boxes", "first box text", "Anchor one here", "second box text",
                                          "Anchor two there", "Rectangle after", "After boxes"};
  EXPECT_EQ(boxLines, boxExpected) << boxes;
}

TEST(Word97Text, SummarySectionCopiedAsStored) {
  pel::testing::ScratchDir dir;
  int code = 0;
  std::string info = dir / "info.bin";
  ConvertText(dir, pel::testing::DataPath("plain.doc"), &code, info);
  ASSERT_EQ(code, 0);
  pel::testing::ProgramRun parsed =
      pel::testing::RunCaptured({"python3", pel::testing::DataPath("propsection.py"), info}, dir.path());
  // What gsf props (libgsf-bin) reported on the source, made once: dc:title and dc:creator.
  std::string expected;
  std::istringstream gsf(pel::testing::ReadFile(pel::testing::DataPath("plain.gsfprops.txt")));
  for (std::string line; std::getline(gsf, line);) {
    size_t open = line.find('"'), close = line.rfind('"');
    if (open == std::string::npos || close <= open) continue;
    std::string value = line.substr(open + 1, close - open - 1);
    expected += (line.rfind("dc:title", 0) == 0 ? "title=" : "author=") + value + "\n";
  }
  EXPECT_EQ(expected, "title=Plain fixture title\nauthor=Hana Okada\n");
  EXPECT_EQ(parsed.out, expected) << parsed.err;

  // The summary section second in the stream is found; one whose size runs past the stream
  // sets nothing.
  std::string section = docfixture::SummarySection("Built title", "Built author");
  struct {
    const char* what;
    std::string stream;
    const char* out;
  } cases[] = {
      {"second section", docfixture::PropertySet({{std::string(16, 'x'), "\x08\0\0\0\0\0\0\0"}, {docfixture::SummaryFormatId(), section}}),
       "title=Built title\nauthor=Built author\n"},
      {"size past the stream",
       docfixture::PropertySet({{docfixture::SummaryFormatId(), docfixture::Le32(0x10000) + section.substr(4)}}), ""},
      {"no summary section", docfixture::PropertySet({{std::string(16, 'x'), section}}), ""},
  };
  for (const auto& c : cases) {
    Word97 d;
    d.pieces = {{u"x\r", false}};
    d.summary = c.stream;
    std::remove(info.c_str());
    ConvertText(dir, Write(dir, "s.doc", d), &code, info);
    EXPECT_EQ(code, 0) << c.what;
    pel::testing::ProgramRun run =
        pel::testing::RunCaptured({"python3", pel::testing::DataPath("propsection.py"), info}, dir.path());
    EXPECT_EQ(run.out, c.out) << c.what << run.err;
  }
}

TEST(Word97Drawing, TablesOfLibreOfficeTextBoxes) {
  Opened doc(pel::testing::DataPath("boxes.doc"));
  ASSERT_EQ(doc.result, 0);
  docconv::CShapeReader shapes;
  ASSERT_EQ(shapes.LoadDrawingTables(doc.storage), 0);
  EXPECT_EQ(shapes.MainAnchorCount(), 3u);
  EXPECT_EQ(shapes.TextBoxMapCount(), 3u);
  EXPECT_GT(shapes.MainDrawingLength(), 0u);
  docconv::PictureDescriptor d;
  int32_t anchor = 0;
  EXPECT_EQ(shapes.FindPictureAtCp(8, 99999, -1, &d, &anchor, nullptr), 0);
  EXPECT_EQ(d.kind, 0) << "no anchor at that CP";
  EXPECT_EQ(shapes.FindPictureAtCp(1, 0, -1, &d, &anchor, nullptr), 0);
  EXPECT_EQ(d.kind, 0) << "no Data stream";
  EXPECT_EQ(shapes.FindPictureAtCp(8, 0, -1, nullptr, &anchor, nullptr), E_FAIL);
}

// OfficeArt record bytes: header and body.
std::string Record(uint16_t instance, uint16_t type, const std::string& body, uint16_t version = 0) {
  return docfixture::Le16(uint16_t(instance << 4 | version)) + docfixture::Le16(type) +
         docfixture::Le32(uint32_t(body.size())) + body;
}

TEST(Word97Drawing, FindOfficeArtRecordStaysInsideItsLimit) {
  std::string block = Record(0, 0xF00A, "12345678") + Record(0, 0xF00B, "") + Record(0, 0xF004, "xy");
  docconv::Span span(block);
  uint32_t at = 99;
  ASSERT_TRUE(docconv::FindOfficeArtRecord(0xF004, span, 0, uint32_t(block.size()), &at));
  EXPECT_EQ(at, 24u) << "the third top-level record";
  EXPECT_FALSE(docconv::FindOfficeArtRecord(0xF004, span, 0, 24, &at)) << "it begins at the limit";
  std::string lying = Record(0, 0xF00A, "") .substr(0, 4) + docfixture::Le32(0xFFFFFFF8) + Record(0, 0xF004, "");
  EXPECT_FALSE(docconv::FindOfficeArtRecord(0xF004, docconv::Span(lying), 0, uint32_t(lying.size()), &at))
      << "a length past the block ends the walk";
}

class FakePng : public docconv::CPngDecoder {
 public:
  int32_t Decode(const uint8_t* png, uint32_t size, void** dib, uint32_t* dibSize) override {
    seen.assign(reinterpret_cast<const char*>(png), size);
    if (int32_t r = docconv::Val_CreateBytes(4, dib); r < 0) return r;
    std::memcpy(*dib, "DIB!", 4);
    *dibSize = 4;
    return 0;
  }
  std::string seen;
};

TEST(Word97Drawing, BlipsDecodeByType) {
  const std::string picture(3000, 'm');
  uLongf packedSize = compressBound(picture.size());
  std::string packed(packedSize, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                     reinterpret_cast<const Bytef*>(picture.data()), picture.size()),
            Z_OK);
  packed.resize(packedSize);
  auto metafile = [&](uint16_t instance, size_t idBytes, const std::string& data) {
    std::string header = docfixture::Le32(uint32_t(picture.size())) + std::string(24, '\0') +
                         docfixture::Le32(uint32_t(data.size())) + std::string(2, '\0');
    return Record(instance, 0xF01A, std::string(idBytes, 'i') + header + data);
  };
  struct {
    const char* what;
    uint8_t type;
    std::string blip;
    int32_t result;
    int16_t format;
    std::string data;
  } cases[] = {
      {"EMF with one identifier", 2, metafile(0x3D4, 16, packed), 0, 2, picture},
      {"EMF with two identifiers", 2, metafile(0x3D5, 32, packed), 0, 2, picture},
      {"corrupt compressed metafile", 3, metafile(0x216, 16, std::string(40, 'z')), E_FAIL, 3, ""},
      {"compressed size past the record", 3, metafile(0x216, 16, packed).substr(0, 80), E_FAIL, 3, ""},
      {"JPEG from byte 25", 5, Record(0x46A, 0xF01D, std::string(17, 'h') + "JFIF"), 0, 5, "JFIF"},
      {"DIB shorter than its header", 7, Record(0x7A8, 0xF01F, "abc"), 0, 7, ""},
      {"PNG through the decoder", 6, Record(0x6E0, 0xF01E, std::string(17, 'h') + "PNGDATA"), 0, 7, "DIB!"},
  };
  for (const auto& c : cases) {
    docconv::CShapeReader shapes;
    FakePng png;
    shapes.SetPngDecoder(&png);
    docconv::PictureDescriptor d{};
    d.format = c.type;
    uint8_t bse[36] = {c.type};
    EXPECT_EQ(shapes.DecodeBlip(bse, docconv::Span(c.blip), &d), c.result) << c.what;
    if (c.type == 6) {
      EXPECT_EQ(png.seen, "PNGDATA") << c.what;
    }
    EXPECT_EQ(d.format, c.format) << c.what;
    EXPECT_EQ(std::string(static_cast<const char*>(d.data ? d.data : ""), size_t(d.dataSize)), c.data) << c.what;
    if (d.data) VesselFreeValue(d.data);
  }
}

TEST(Word97Drawing, InlineMetafileFromTheDataStream) {
  pel::testing::ScratchDir dir;
  Word97 doc;
  doc.pieces = {{u"\r", false}};
  std::string picf(68, '\0');
  auto put = [&picf](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) picf[at + i] = char(v >> (8 * i));
  };
  put(0, 1068, 4);
  put(6, 8, 2);
  put(28, 1440, 2), put(30, 720, 2), put(32, 1000, 2), put(34, 500, 2);
  doc.data = std::string(10, 'p') + picf + std::string(1000, 'W');
  Opened opened(Write(dir, "inline.doc", doc));
  docconv::CShapeReader shapes;
  ASSERT_EQ(shapes.LoadDrawingTables(opened.storage), 0);
  docconv::PictureDescriptor d;
  int32_t anchor = 0;
  ASSERT_EQ(shapes.FindPictureAtCp(1, 0, 10, &d, &anchor, nullptr), 0);
  EXPECT_EQ(d.kind, 1);
  EXPECT_EQ(d.format, 3);
  EXPECT_EQ(d.isInline, 1);
  EXPECT_EQ(d.dataSize, 1000);
  EXPECT_EQ(d.right, docconv::ConvTwipsToHundredthMm(1440)) << "1440 twips at 100 per cent";
  EXPECT_EQ(d.bottom, docconv::ConvTwipsToHundredthMm(360));
  if (d.data) VesselFreeValue(d.data);
  shapes.SetHeaderMode(true);
  ASSERT_EQ(shapes.FindPictureAtCp(1, 0, 10, &d, &anchor, nullptr), 0);
  EXPECT_EQ(d.kind, 0) << "no inline pictures in header mode";
  shapes.SetHeaderMode(false);
  ASSERT_EQ(shapes.FindPictureAtCp(1, 0, 5000, &d, &anchor, nullptr), 0);
  EXPECT_EQ(d.kind, 0) << "an offset past the Data stream";
}

}  // namespace
