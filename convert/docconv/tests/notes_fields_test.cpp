// Footnote links, annotation text, header stories, the watermark record and the field
// conversion: tables of hand-made cases, and a LibreOffice document through docconv-cli.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "docfixture/docfixture.h"
#include "docfixture/word97.h"
#include "notelinks.h"
#include "outputfile.h"
#include "pel/testing.h"
#include "units.h"
#include "win32/eventlog.h"
#include "wordconverter.h"
#include "wpdecode.h"

namespace {

using namespace docconv;
using pel::testing::DataPath;
using pel::testing::RunCaptured;

using wpdecode::Plain;


// A line or cell that was not written reads as empty text, so a wrong position fails as a text
// difference.
std::u16string LineText(const COutputTextStore& s, int32_t line, uint16_t cell = 0) {
  const COutputTextStore::LineEntry* e = s.FindLine(line, cell);
  return e ? std::u16string(reinterpret_cast<const char16_t*>(e->text), e->length) : u"";
}

// Where the mark head 28, 0, kind, 0, code stands in t (npos when absent).
size_t MarkAt(const std::u16string& t, uint16_t kind, uint16_t code, size_t from = 0) {
  // The head contains zeros, so its length of five is given to the search; taken as a terminated
  // string it would end after the 28.
  const char16_t head[5] = {28, 0, kind, 0, code};
  return t.find(std::u16string(head, 5), from);
}

// A log file that is not there yet counts as empty, so callers can compare the text before and
// after a call.
std::string EventLog() {
  const std::string path = pel::win32::EventLogPath();
  return access(path.c_str(), R_OK) == 0 ? pel::testing::ReadFile(path) : std::string();
}

// The run output over one story of a document-less converter.
struct Fields {
  // The line, cell, depth and ended values stay between calls of Run and go in by pointer, so a
  // second Run carries on where the first stopped.
  CWordConverter c;
  int32_t line = 0;
  uint16_t cell = 0;
  uint8_t depth = 0, ended = 0;
  int32_t Run(std::u16string_view text) {
    RunAttrs narrow;
    InitRunAttributes(&narrow);
    return c.OutputRun(text.data(), uint32_t(text.size()), &depth, narrow, narrow, &line, &cell, &ended);
  }
  std::u16string Text() { return LineText(c.m_textStore, 0); }
};

TEST(DocconvFootnoteLinks, RecordsAndStream) {
  {
    CFootnoteLinkTable t;
    wptest::Output out;
    EXPECT_EQ(t.Write(out.root()), 0);
    EXPECT_FALSE(out.Stream(u"FootnoteLink")) << "no notes: no stream";
    ASSERT_EQ(t.SetLink(0, 5, 1, 2, 3, 4, 5, 6), 0);
    // The first argument is the index. Setting it again replaces the record: the position read
    // back is the third argument, now 8 instead of 1.
    ASSERT_EQ(t.SetLink(0, 7, 8, 9, 10, 11, 12, 13), 0);
    EXPECT_EQ(t.items.count, 1u) << "one record per index, the second values";
    const uint32_t position = t.items[0].link.position;
    EXPECT_EQ(position, 8u);
  }
  // Three marks in a written main text: the pass finds them in order.
  const std::u16string mark(u"\x1C\0\x0D\0\x0E", 5);
  // The marks start at offsets 2, 8, 13 and 19. The call below asks for three notes, so the mark
  // at 19 gets no record. Those at 8 and 13 touch, so the scan has to go on right behind a mark.
  const std::u16string text = u"ab" + mark + u"c" + mark + mark + u"d" + mark;
  COutputTextStore store;
  wptest::Output out;
  {
    uint16_t words[64];
    for (size_t i = 0; i < text.size(); ++i) words[i] = text[i];
    ASSERT_EQ(store.AppendText(0, 0, words, store.base, uint32_t(text.size())), 0);
    // The text is written out because the converter below has none of its own and reads the marks
    // back from the output storage.
    ASSERT_EQ(store.WriteTextStream(out.root(), 0), 0);
  }
  CWordConverter c;
  ASSERT_EQ(c.ConvertFootnoteLinks(out.root(), 3), 0);
  auto link = out.Stream(u"FootnoteLink");
  ASSERT_TRUE(link);
  // 10 bytes of head, three records of 30 and 4 closing bytes make 104; the size is stored again
  // at offset 4.
  ASSERT_EQ(link->size(), 104u);
  EXPECT_EQ(wpdecode::BE32(*link, 4), 104u);
  EXPECT_EQ(wpdecode::BE16(*link, 8), 3);
  // The records form a chain in both directions, 0xFFFF standing for no neighbour: record 0 points
  // on to 1, and record 1 back to 0.
  const uint16_t next[3] = {1, 2, 0xFFFF}, previous[3] = {0xFFFF, 0, 1};
  for (int j = 0; j < 3; ++j) {
    const size_t r = 10 + 30 * size_t(j);
    EXPECT_EQ(wpdecode::BE16(*link, r), j);
    EXPECT_EQ(wpdecode::BE16(*link, r + 2), 26);
    EXPECT_EQ(wpdecode::BE16(*link, r + 4), next[j]) << j;
    EXPECT_EQ(wpdecode::BE16(*link, r + 6), previous[j]) << j;
    EXPECT_EQ(wpdecode::BE32(*link, r + 12), 0xFFFFFFFFu);
    EXPECT_EQ(uint8_t((*link)[r + 16]), 1);
    // Value 9 counts the notes from 1, while value 11 and the record's first word count from 0.
    EXPECT_EQ(wpdecode::BE16(*link, r + 22), j + 1) << "value 9";
    EXPECT_EQ(wpdecode::BE16(*link, r + 26), j) << "value 11";
  }
  EXPECT_EQ(wpdecode::BE32(*link, 100), 0xFFFF0000u);
  // Fewer than five characters are not scanned; a stream that says more than it holds is refused.
  wptest::Output shortOut;
  {
    COutputTextStore s2;
    const uint16_t two[2] = {'a', 'b'};
    ASSERT_EQ(s2.AppendText(0, 0, two, s2.base, 2), 0);
    ASSERT_EQ(s2.WriteTextStream(shortOut.root(), 0), 0);
  }
  CWordConverter d;
  // Two notes are asked for, but two characters cannot hold a five-word mark, so the call succeeds
  // without writing a stream.
  EXPECT_EQ(d.ConvertFootnoteLinks(shortOut.root(), 2), 0);
  EXPECT_FALSE(shortOut.Stream(u"FootnoteLink"));
}

TEST(DocconvAnnotationText, FilterTable) {
  // In the nested case the first 0x13 starts the dropping and the inner 0x14 ends it, so the rest
  // of the outer field's code is kept: x, then the blank and y, then z.
  const struct {
    const char* what;
    std::u16string in, out;
  } cases[] = {
      {"paragraph marks", u"a\rb\r", u"a\r\nb\r\n"},
      {"cell, line, page and column marks too", u"a\x07" u"b\x0B" u"c\x0C" u"d\x0E", u"a\r\nb\r\nc\r\nd\r\n"},
      {"a page field's code dropped, its result kept", u"p\x13 PAGE \x14" u"3\x15q", u"p3q"},
      {"a nested separator ends the dropping", u"\x13 A \x13 B \x14x\x15 y\x14z\x15", u"x yz"},
      {"other controls dropped", u"a\x01\x02\x08\t\n\x10\x1F" u"b", u"ab"},
  };
  for (const auto& c : cases) {
    // A mark can become two characters, so the output gets twice the input's length as the worst
    // case and is cut to the written count afterwards.
    std::u16string out(c.in.size() * 2, u'\0');
    uint32_t written = 0;
    uint8_t inCode = 0;
    FilterAnnotationText(c.in.data(), uint32_t(c.in.size()), out.data(), &written, &inCode);
    out.resize(written);
    EXPECT_EQ(out, c.out) << c.what;
  }
}

TEST(DocconvAnnotationText, EightBitRunsOfADocument) {
  pel::testing::ScratchDir dir;
  docfixture::Word97 d;
  // The literal is split so that the hexadecimal escape ends at 93 and does not take in the a
  // behind it.
  d.pieces = {{u"x\x93" u"a\r", true}};
  const std::string path = dir / "a.doc";
  ASSERT_TRUE(docfixture::WriteWord97(path, d));
  wptest::Opened doc(path);
  CWordConverter c;
  ASSERT_EQ(c.m_reader.Open(doc.storage), 0);
  char16_t* text = nullptr;
  uint32_t length = 0;
  // The call allocates the text and the caller frees it with Val_Free. The length counts
  // characters after filtering: four went in, five come out.
  ASSERT_EQ(c.ExtractAnnotationText(0, c.m_reader.GetCcpText(), &text, &length), 0);
  ASSERT_TRUE(text);
  EXPECT_EQ(std::u16string(text, length), u"x\"a\r\n") << "0x93 becomes a straight quote";
  Val_Free(text);
}

TEST(DocconvWatermark, SwapFontRecordAndTheRecordWritten) {
  FontBody b{};
  b.lfHeight = -12;
  b.lfItalic = 7;
  b.lfCharSet = 128;
  const char16_t face[] = u"ABCDE";
  std::memcpy(b.lfFaceName, face, sizeof face);
  b.lfFaceName[10] = u'Z';  // behind the zero: left alone
  FontBody s = b;
  SwapFontRecord(&s);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&s);
  // -12 is 0xFFFFFFF4, so the high byte first gives FF FF FF F4; the one-byte fields below stay as
  // they are.
  EXPECT_EQ(std::vector<uint8_t>(p, p + 4), std::vector<uint8_t>({0xFF, 0xFF, 0xFF, 0xF4}));
  EXPECT_EQ(s.lfItalic, 7);
  EXPECT_EQ(s.lfCharSet, 128);
  EXPECT_EQ(s.lfFaceName[0], 0x4100);
  EXPECT_EQ(s.lfFaceName[5], 0);
  EXPECT_EQ(s.lfFaceName[10], u'Z');
  // The swap of the name stops at its zero, and a zero is the same in both byte orders, so the
  // second run stops at the same place.
  SwapFontRecord(&s);
  EXPECT_EQ(std::memcmp(&s, &b, sizeof b), 0) << "twice gives the record back";

  // A fixed face table: "Known" has a description, the fallback only when asked.
  static bool fallbackKnown = true;
  // Captures nothing: fallbackKnown is static, so a case can change the answer after the lambda
  // has been handed over.
  auto table = [](const char16_t* f, FontBody* out) {
    const std::u16string name(f);
    if (name != u"Known" && !(fallbackKnown && name == u"ＭＳ 明朝")) return false;
    std::memset(out, 0, sizeof *out);
    // The record was zeroed first, which leaves the name terminated.
    for (size_t i = 0; i < name.size(); ++i) out->lfFaceName[i] = name[i];
    out->lfHeight = 10;
    return true;
  };
  char16_t effect[] = u"DRAFT";
  const struct {
    const char* what;
    const char16_t* font;
    int32_t size, colour, rotation;
    bool fallback;
    uint32_t sizeClass, colourOut, layout;
    const char16_t* face;  // nullptr: no stream
  } cases[] = {
      {"size 105 is class 2", u"Known", 105, 0xC0C0C0, 0, true, 2, 0xC0C0C0, 2, u"Known"},
      {"72 is class 1, rotated is layout 1", u"Known", 72, 0x808080, 45, true, 1, 0x0000FF, 1, u"Known"},
      {"200 is class 3; an unknown font falls back", u"Unknown", 200, 0x0000FF, 0, true, 3, 0x0000FF, 2, u"ＭＳ 明朝"},
      {"the fallback unknown too: nothing", u"Unknown", 105, 0, 0, false, 0, 0, 0, nullptr},
  };
  for (const auto& k : cases) {
    fallbackKnown = k.fallback;
    CWordConverter c;
    c.m_faceLookup = table;
    PictureDescriptor d{};
    d.kind = 8;
    d.effectText = effect;
    std::memcpy(d.effectFont, k.font, (std::char_traits<char16_t>::length(k.font) + 1) * 2);
    d.effectSize = k.size;
    d.fillColourCopy = k.colour;
    d.rotation = k.rotation;
    wptest::Output out;
    // The log may already hold earlier lines, so just the text added behind the old length is
    // looked at.
    const std::string before = EventLog();
    ASSERT_EQ(c.WriteWatermark(d, out.root()), 0) << k.what;
    auto stream = out.Stream(u"DocumentPeripheral");
    const std::string after = EventLog();
    // Having no usable font is not an error: the call returns 0, leaves the stream out and logs
    // one line.
    if (!k.face) {
      EXPECT_FALSE(stream) << k.what;
      ASSERT_GT(after.size(), before.size());
      const std::string added = after.substr(before.size());
      EXPECT_NE(added.find("watermark skipped"), std::string::npos) << "an event-log line: " << added;
      EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
      continue;
    }
    ASSERT_TRUE(stream) << k.what;
    auto t = wpdecode::ParseTable(*stream);
    ASSERT_TRUE(t && t->data.count(2)) << k.what;
    const std::string& r = t->data.at(2);
    EXPECT_EQ(wpdecode::BE32(r, 6), 2u) << "kind";
    size_t at = 10 + 2 * 6;  // "DRAFT" and its zero
    const std::u16string face(k.face);
    uint16_t numbers[2] = {};
    // A slot is the font number, 28 bytes, the face name with its zero, 12 bytes and the style
    // name with its zero. For Known the first slot starts at 22, its face name at 52 and its style
    // name at 52 + 12 + 12 = 76. The names vary in length, so the position has to be carried
    // along.
    for (int slot = 0; slot < 2; ++slot) {
      numbers[slot] = wpdecode::BE16(r, at);
      at += 2 + 28;
      for (size_t i = 0; i < face.size(); ++i) EXPECT_EQ(wpdecode::BE16(r, at + 2 * i), face[i]) << k.what;
      at += 2 * (face.size() + 1) + 12;
      while (wpdecode::BE16(r, at) != 0) at += 2;  // the style name
      at += 2;
    }
    EXPECT_EQ(numbers[0], numbers[1]) << "both slots the same font";
    // The tail has a fixed 13 bytes, so its fields are found from the end: size class at -13,
    // colour at -9 and layout at -4.
    EXPECT_EQ(at + 13, r.size()) << k.what;
    EXPECT_EQ(wpdecode::BE32(r, r.size() - 13), k.sizeClass) << k.what;
    // 0x808080 comes out as 0x0000FF, while 0xC0C0C0 and 0x0000FF pass unchanged.
    EXPECT_EQ(wpdecode::BE32(r, r.size() - 9), k.colourOut) << k.what;
    EXPECT_EQ(wpdecode::BE32(r, r.size() - 4), k.layout) << k.what;
  }
  // The last case left the flag false, and the lookups below need the fallback face.
  fallbackKnown = true;
  // A face already in the font list gives its own number, the regular face's.
  CWordConverter c;
  c.m_faceLookup = table;
  uint8_t found = 0;
  FontBody record{};
  uint16_t first = 0, again = 0;
  ASSERT_EQ(c.FindOrAddFont(u"ＭＳ 明朝", &found, &record, &first), 0);
  ASSERT_EQ(found, 1);
  ASSERT_EQ(c.FindOrAddFont(u"Known", &found, &record, &first), 0);
  // The first family fills 0 to 3 and Known starts at 4 with four entries of its own, which gives
  // the count of 8 below.
  EXPECT_EQ(first, 4);
  ASSERT_EQ(c.FindOrAddFont(u"Known", &found, &record, &again), 0);
  EXPECT_EQ(again, 4);
  EXPECT_EQ(c.m_fonts.Count(), 8u) << "no second family";
  EXPECT_EQ(std::u16string(record.lfFaceName), u"Known");
  EXPECT_EQ(std::u16string(record.styleName), u"標準");
  // An unknown face is reported through found, with a return of 0. The fallback face is not put in
  // its place here, even though the table knows it.
  ASSERT_EQ(c.FindOrAddFont(u"Nowhere", &found, &record, &again), 0);
  EXPECT_EQ(found, 0);
}

// Reads beyond the collected field would show up under ASan: every case is cut where a read
// could run off.
TEST(DocconvFields, KeywordsAndLayouts) {
  const uint32_t raise12 = uint32_t(ConvUnits254Per720(300));
  // A mark is written as one number: 0x0C48 is kind 12, code 72, and 0x1215 is kind 18, code 21.
  // In the hyperlink cases the field's result comes first and its target behind it.
  const struct {
    const char* what;
    std::u16string field;
    std::u16string plain;                // the text without its tags
    std::vector<uint16_t> marks;         // kind << 8 | code of marks that must be there
    std::vector<uint16_t> absent;        // and must not
  } cases[] = {
      {"an unquoted target", u"\x13 HYPERLINK http://example.org/ \x14site\x15", u"sitehttp://example.org/", {0x0C48}, {}},
      {"a quoted target and a quoted bookmark without its quotes",
       u"\x13 HYPERLINK \"http://x\" \\l \"top\" \x14go\x15", u"gohttp://xtop", {0x0C48}, {}},
      {"a hyperlink in small letters is no hyperlink", u"\x13 hyperlink http://x \x14site\x15", u"site", {}, {0x0C48}},
      {"PAGE is a prefix test", u"\x13 PAGEX \x14" u"3\x15", u"3PAGE", {0x0F35}, {}},
      {"FILENAME", u"\x13 FILENAME \x14" u"a.doc\x15", u"a.docDOCINFOﾌｧｲﾙ名", {0x1636}, {}},
      {"SYMBOL in hexadecimal", u"\x13 SYMBOL 0x41 \\f \"Symbol\" \\s 12\x14?\x15", u"A", {}, {}},
      {"SYMBOL without a number", u"\x13 SYMBOL \x14?\x15", u"", {}, {}},
      {"TOC shows nested results, its tabs marked", u"\x13 TOC \x14" u"a\t\x13 PAGEREF x \x14" u"1\x15\x15", u"a\x03\t1",
       {0x1215}, {}},
      {"INDEX drops nested fields, its tabs marked", u"\x13 INDEX \x14" u"b\t\x13 PAGE \x14" u"2\x15\x15", u"b\x03\t",
       {0x1215}, {}},
      {"other fields: the result", u"\x13 DATE \x14today\x15", u"today", {}, {0x1215}},
      {"enclosed: U+25EF becomes U+25CB", u"\x13 eq \\o\\ac(\u25EF,A)\x14\x15", u"\u25CB" u"A", {0x0D4F}, {}},
      {"enclosed from 128 to 255 is a blank", u"\x13 EQ \\o\\ac(\u25B3,\u00E9)\x14\x15", u"\u25B3 ", {0x0D4F}, {}},
      {"a phonetic guide", u"\x13 eq \\o\\ad(\\s\\up 12(ab),CD)\x14\x15", u"CDab", {0x0C05}, {}},
      {"combined vertically, reversed in horizontal text", u"\x13 eq \\o\\ad(\\s\\do(a)(b))\x14\x15", u"\x06" u"ba", {0x0C47}, {}},
      {"an argument", u"\x13 eq \\o(xy,z)\x14\x15", u"xy", {}, {}},
      {"eq cut short after \\o", u"\x13 eq \\o", u"", {}, {}},
      {"eq ending right after ac", u"\x13 eq \\o\\ac", u"\u25A1", {0x0D4F}, {}},
      {"eq cut inside the guide", u"\x13 eq \\o\\ad(\\s\\up 12(ab", u"", {}, {}},
      {"a field without separator or end", u"\x13 PAGE", u"", {}, {}},
  };
  for (const auto& k : cases) {
    Fields f;
    // A field cut short is handed over as collected; the run output never sees its end.
    if (k.field.find(u'\x15') == std::u16string::npos) {
      for (char16_t ch : k.field) ASSERT_EQ(f.c.m_fieldText.Append(ch), 0);
      ASSERT_EQ(f.c.m_fieldText.Reserve(f.c.m_fieldText.count), 0);
      ASSERT_EQ(f.c.ConvertField(&f.line, &f.cell), 0) << k.what;
    } else {
      ASSERT_EQ(f.Run(k.field), 0) << k.what;
    }
    const std::u16string t = f.Text();
    EXPECT_EQ(Plain(t), k.plain) << k.what;
    for (uint16_t m : k.marks) EXPECT_NE(MarkAt(t, m >> 8, m & 0xFF), std::u16string::npos) << k.what << " " << m;
    for (uint16_t m : k.absent) EXPECT_EQ(MarkAt(t, m >> 8, m & 0xFF), std::u16string::npos) << k.what << " " << m;
    if (k.marks == std::vector<uint16_t>{0x1215}) {
      const size_t tab = t.find(u'\t');
      ASSERT_NE(tab, std::u16string::npos);
      // The search backwards from the tab finds the nearest head of kind 18. It has to be the code
      // 21 mark itself, so no other mark of that kind lies between the two.
      EXPECT_EQ(MarkAt(t, 18, 21), t.rfind(std::u16string(u"\x1C\0\x12", 3), tab)) << k.what << ": the mark before the tab";
    }
  }
  // The raise of a guide: 9 is not above 9.
  for (const auto& [number, raise] : {std::pair{u"9", 0u}, std::pair{u"12", raise12}}) {
    Fields f;
    ASSERT_EQ(f.Run(u"\x13 eq \\o\\ad(\\s\\up " + std::u16string(number) + u"(ab),CD)\x14\x15"), 0);
    const std::u16string t = f.Text();
    const size_t at = MarkAt(t, 12, 5);
    ASSERT_NE(at, std::u16string::npos);
    // The raise is the first word behind the five-word head.
    EXPECT_EQ(t[at + 5], raise) << std::string(number, number + 2);
  }
  // A hyperlink's marks close three times; a paragraph mark in a result leaves a line end pending.
  {
    Fields f;
    ASSERT_EQ(f.Run(u"\x13 DATE \x14" u"a\rb\x15"), 0);
    EXPECT_EQ(f.c.m_pendingEndLine, 0);
    EXPECT_EQ(f.line, 1);
    EXPECT_EQ(f.cell, 0);
    EXPECT_EQ(Plain(LineText(f.c.m_textStore, 1)), u"b");
  }
}

TEST(DocconvFields, BookmarksInsideAFieldLandAtItsPosition) {
  Fields f;
  ASSERT_EQ(f.Run(u"ab"), 0);
  // With ab at 0 and 1, the field takes positions 2 to 13, so 4 and 8 fall in its code, which has
  // no characters in the output to attach to. The two starts at 8 differ in their second number,
  // and both are kept in that order.
  ASSERT_EQ(f.c.m_bookmarkStarts.Insert({4, 0, 0x11}), 0);
  ASSERT_EQ(f.c.m_bookmarkStarts.Insert({8, 0, 0x22}), 0);
  ASSERT_EQ(f.c.m_bookmarkStarts.Insert({8, 1, 0x33}), 0);
  ASSERT_EQ(f.Run(u"\x13 DATE \x14xyz\x15"), 0);
  const auto& points = f.c.m_textStore.textPoints;
  ASSERT_EQ(points.count, 3u);
  for (uint32_t i = 0; i < points.count; ++i) EXPECT_EQ(points.items[i].offset, 2) << "at the field, not inside it";
  EXPECT_EQ(points.items[2].mark, 0x33u);
}

TEST(DocconvNotesAndHeaders, ALibreOfficeDocumentThroughTheTool) {
  if (access("/usr/bin/gsf", X_OK) != 0) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
  pel::testing::ScratchDir dir;
  const std::string out = dir / "fields.stg", txt = dir / "fields.txt";
  const std::string cli = pel::testing::BinPath("docconv-cli");
  auto run = RunCaptured({cli, DataPath("fields.doc"), out}, dir.path());
  ASSERT_EQ(run.out, "0x00000000\n") << run.err;
  wptest::Opened stg(out);
  for (const char16_t* name : {u"Footnote", u"FootnoteLink", u"Header", u"Note"})
    EXPECT_TRUE(wptest::ReadStream(stg.storage, name)) << std::string(name, name + 4);
  EXPECT_FALSE(wptest::ReadStream(stg.storage, u"DocumentPeripheral")) << "no text effect in its headers";
  auto note = wptest::ReadStream(stg.storage, u"Note");
  ASSERT_TRUE(note);
  std::string comment;
  // The stream holds two-byte characters with the high byte first, so a zero goes before each
  // ASCII character.
  for (char ch : std::string("Comment body text.\r\n")) comment += std::string(1, '\0') + ch;
  EXPECT_NE(note->find(comment), std::string::npos) << "the comment's own text";
  auto link = wptest::ReadStream(stg.storage, u"FootnoteLink");
  ASSERT_TRUE(link);
  ASSERT_EQ(link->size(), 104u);
  // Bytes 14, 44 and 74 are the next-record words of records 0, 1 and 2 (10 + 30 * j + 4), which
  // read 1, 2 and the end of the chain.
  EXPECT_EQ(wpdecode::BE16(*link, 14), 1);
  EXPECT_EQ(wpdecode::BE16(*link, 44), 2);
  EXPECT_EQ(wpdecode::BE16(*link, 74), 0xFFFF);
  // The header's own text with its page mark, not the separator stories before it.
  auto header = wptest::ReadStream(stg.storage, u"Header");
  ASSERT_TRUE(header);
  auto table = wpdecode::ParseTable(*header);
  ASSERT_TRUE(table);
  std::u16string headerText;
  for (const auto& [key, bytes] : table->data)
    if (auto block = wpdecode::ParseTextBlock(bytes)) headerText += block->text;
  // The 22 characters are the 19 of the visible header, ending in the page field's result 1, and
  // the first three of the word PAGE that the page mark brings with it.
  EXPECT_EQ(Plain(headerText).substr(0, 22), u"Header words page 1PAG");
  EXPECT_NE(MarkAt(headerText, 15, 53), std::u16string::npos);

  // The Text target shows the field results as antiword does: the words of every line.
  run = RunCaptured({cli, "--target", "Text", DataPath("fields.doc"), txt}, dir.path());
  ASSERT_EQ(run.out, "0x00000000\n") << run.err;
  // Without blanks and antiword's note marks ("[1]", "[?]").
  auto squeeze = [](const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      // Text in brackets is left out on both sides of the comparison. Setting i to the closing
      // bracket lets the loop's own step pass it; a bracket that is not closed is kept as an
      // ordinary character.
      if (s[i] == '[') {
        const size_t close = s.find(']', i);
        if (close != std::string::npos) {
          i = close;
          continue;
        }
      }
      if (s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n') out.push_back(s[i]);
    }
    return out;
  };
  const std::string ours = squeeze(pel::testing::ReadFile(txt));
  // antiword itself when it is installed, else its output as stored with the fixture.
  std::string peer = pel::testing::ReadFile(DataPath("fields.antiword.txt"));
  if (access("/usr/bin/antiword", X_OK) == 0) peer = RunCaptured({"/usr/bin/antiword", DataPath("fields.doc")}, dir.path()).out;
  // Guards the loop below, which would pass without comparing anything if the reference text were
  // empty.
  ASSERT_NE(peer.find("Visit the example site today."), std::string::npos) << peer;
  std::istringstream lines(peer);
  for (std::string line; std::getline(lines, line);) {
    // Lines may be broken or padded differently, so each reference line is looked for anywhere in
    // the output with the blanks gone; the order of lines is not compared. Blank lines are passed
    // over, as an empty string would be found in any text.
    const std::string words = squeeze(line);
    if (!words.empty()) {
      EXPECT_NE(ours.find(words), std::string::npos) << line;
    }
  }
}

// A Fontwork text in a LibreOffice header: the watermark record, its font the fallback face as
// the document's own face is not in the text library's table.
TEST(DocconvNotesAndHeaders, AHeaderTextEffectIsTheWatermark) {
  pel::testing::ScratchDir dir;
  const std::string out = dir / "mark.stg";
  auto run = RunCaptured({pel::testing::BinPath("docconv-cli"), DataPath("watermark.doc"), out}, dir.path());
  ASSERT_EQ(run.out, "0x00000000\n") << run.err;
  wptest::Opened stg(out);
  auto stream = wptest::ReadStream(stg.storage, u"DocumentPeripheral");
  ASSERT_TRUE(stream);
  auto t = wpdecode::ParseTable(*stream);
  ASSERT_TRUE(t && t->data.count(2));
  const std::string& r = t->data.at(2);
  EXPECT_EQ(wpdecode::BE32(r, 6), 2u);
  std::u16string text;
  for (size_t at = 10; wpdecode::BE16(r, at) != 0; at += 2) text.push_back(char16_t(wpdecode::BE16(r, at)));
  EXPECT_EQ(text, u"DRAFT");
  // Behind the text and its zero, the first slot has its number and 28 bytes before the face name:
  // 10 + 12 + 2 + 28 = 52 for DRAFT.
  const size_t face = 10 + 2 * (text.size() + 1) + 2 + 28;
  const std::u16string fallback = u"ＭＳ 明朝";
  for (size_t i = 0; i < fallback.size(); ++i) EXPECT_EQ(wpdecode::BE16(r, face + 2 * i), fallback[i]) << i;
  EXPECT_EQ(wpdecode::BE32(r, r.size() - 9), 0xC0C0C0u) << "its fill colour";
  EXPECT_EQ(wpdecode::BE32(r, r.size() - 4), 1u) << "rotated: layout 1";
}

// Header and footer stories behind six note separators, by section and kind, with and without
// facing pages; first-page stories are skipped.
TEST(DocconvNotesAndHeaders, StoriesBySectionAndKind) {
  docfixture::Word97 d;
  // Positions in this text: SEP 0, Even 4, Odd 9, EF 13, OF 16, First12345 19, S2 30 and a last
  // mark at 33, 34 characters in all. The cuts and the position list below depend on them.
  const std::u16string header = u"SEP\rEven\rOdd\rEF\rOF\rFirst12345\rS2\r\r";
  d.pieces = {{u"Body\r" + header, true}};
  d.ccp[0] = 5;
  d.ccp[2] = uint32_t(header.size());
  // The cuts count from the start of the document, so a header paragraph's cut is its position
  // plus the 5 of the main text: Even at 4 gives 9, S2 at 30 gives 35.
  d.papxCuts = {0, 5, 9, 14, 18, 21, 24, 35, 38};  // every paragraph
  std::string wordDocument, table;
  // Story i runs from cps[i] to cps[i + 1], and equal values mean an empty story. Stories 0 to 5
  // are the separators, 6 to 11 belong to section 0, 12 to 17 to section 1 and 18 to 23 to section
  // 2. So 4 to 9 is Even in story 6, 19 to 30 is the first-page header in story 10, and S2 is
  // story 19. Section 1 stays at 30 throughout.
  const uint32_t cps[26] = {0, 4, 4, 4, 4, 4, 4, 9, 13, 16, 19, 30, 30, 30, 30, 30, 30, 30, 30, 30, 33, 33, 33, 33, 33, 34};
  for (const bool facing : {false, true}) {
    SCOPED_TRACE(facing ? "facing pages" : "single pages");
    // Bit 0 of the first byte turns facing pages on.
    d.dop = std::string(1, facing ? 1 : 0) + std::string(99, '\0');
    docfixture::BuildWord97(d, &wordDocument, &table);
    std::string plc;
    for (uint32_t cp : cps) plc += docfixture::Le32(cp);
    // Taken before the append, so it is where the list begins. It goes to 0xF2 of the WordDocument
    // stream, with the list's length of 104 bytes at 0xF6.
    const uint32_t fc = uint32_t(table.size());
    table += plc;
    std::memcpy(&wordDocument[0xF2], docfixture::Le32(fc).data(), 4);
    std::memcpy(&wordDocument[0xF6], docfixture::Le32(uint32_t(plc.size())).data(), 4);
    pel::testing::ScratchDir dir;
    const std::string path = dir / "h.doc";
    ASSERT_TRUE(docfixture::WriteCompound(path, docfixture::Mark(0, 8, 0), 0,
                                          {{u"WordDocument", false, wordDocument}, {u"1Table", false, table}}));
    wptest::Opened doc(path);
    wptest::Output out;
    CWordConverter c;
    ASSERT_EQ(c.SetUp(doc.storage, out.root()), 0);
    ASSERT_EQ(c.m_reader.Open(doc.storage), 0);
    uint8_t flag = 0;
    ASSERT_EQ(CWordConverter::ReadFacingPages(doc.storage, &flag), 0);
    EXPECT_EQ(flag, facing ? 1 : 0);
    uint32_t lengths[6] = {};
    ASSERT_TRUE(c.m_reader.GetHeaderStoryLengths(0, lengths));
    // Section 0 begins behind the four characters of the separator story.
    EXPECT_EQ(c.m_reader.GetHeaderStart(), 4u);
    ASSERT_EQ(c.ConvertHeaderStories(doc.storage, out.root()), 0);
    // A missing stream gives an empty map, so it fails as a difference from the expected one;
    // records that are not text blocks are passed over.
    auto texts = [&](const char16_t* name) {
      std::map<int32_t, std::u16string> m;
      if (auto s = out.Stream(name))
        if (auto t = wpdecode::ParseTable(*s))
          for (const auto& [key, bytes] : t->data)
            if (auto b = wpdecode::ParseTextBlock(bytes)) m[key] = Plain(b->text);
      return m;
    };
    // With facing pages the odd and even stories have keys of their own. Without them the even
    // story is not lost but joined in front of the odd one under key 1, and the footers likewise
    // under key 5.
    const std::map<int32_t, std::u16string> expected =
        facing ? std::map<int32_t, std::u16string>{{1, u"Odd\n"}, {2, u"Even\n"}, {5, u"OF\n"}, {6, u"EF\n"}}
               : std::map<int32_t, std::u16string>{{1, u"Even\nOdd\n"}, {5, u"EF\nOF\n"}};
    EXPECT_EQ(texts(u"Header"), expected) << "by kind; no separator and no first-page story";
    const auto later = texts(u"PageLayoutStyleHeader");
    // An empty map has to stop the test here, as begin() is read next.
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later.begin()->second, u"S2\n") << "section 1 adds nothing; section 2 is a later one";
  }
}

}  // namespace
