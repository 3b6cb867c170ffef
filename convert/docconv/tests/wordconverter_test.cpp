// The word-processor conversion: the run as a user drives it (docconv-cli, then gsf,
// ifilter-dump and vare-dump) on documents LibreOffice wrote, and the set-up readers, the
// paragraph output and the run output over the output text store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "com/com.h"
#include "docconv/docconv.h"
#include "docfixture/word97.h"
#include "outputfile.h"
#include "pel/regfixture.h"
#include "pel/testing.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "win32/eventlog.h"
#include "win32/windows.h"
#include "wordconverter.h"
#include "wpdecode.h"

namespace {

using wptest::Opened;

using namespace docconv;
using docfixture::Word97;
using pel::testing::BinPath;
using pel::testing::DataPath;
using pel::testing::RunCaptured;

// Tests the Word conversion at three depths. The outermost runs docconv-cli on stored documents
// and reads the result with gsf, ifilter-dump and vare-dump. The middle one calls
// CWordConverter::Run in process and decodes the streams through StoryText and Marks. The
// innermost drives single steps by hand: OutputTextBoxes, OutputParagraphs into the text store,
// OutputRun through RunOutput, and the set-up readers on tables that Streams, Sttb and Atrd build
// byte by byte. Those inner tests fill the converter's members themselves, since the steps that
// normally come earlier are not run.
std::string Le32(uint32_t v) { return docfixture::Le32(v); }
std::string Le16(uint16_t v) { return docfixture::Le16(v); }

// The element names of a compound file as gsf lists them.
std::set<std::string> GsfList(const pel::testing::ScratchDir& dir, const std::string& path) {
  auto run = RunCaptured({"/usr/bin/gsf", "list", path}, dir.path());
  EXPECT_EQ(run.code, 0) << run.err;
  std::set<std::string> names;
  std::istringstream in(run.out);
  std::string line;
  while (std::getline(in, line)) {
    // Lines of the listing that begin with "f " are streams; storages and heading lines are passed
    // over. The name is what follows the last blank, so a stream name containing a blank would be
    // cut.
    if (line.rfind("f ", 0) != 0) continue;
    names.insert(line.substr(line.find_last_of(' ') + 1));
  }
  return names;
}

std::string Convert(const pel::testing::ScratchDir& dir, const std::string& doc, const std::string& out,
                    bool text = false) {
  // The options go before the two paths. Without a target option the tool writes its default
  // output, the compound file that the other tools then read.
  std::vector<std::string> argv{BinPath("docconv-cli")};
  if (text) argv.insert(argv.end(), {"--target", "Text"});
  argv.insert(argv.end(), {doc, out});
  auto run = RunCaptured(argv, dir.path());
  EXPECT_EQ(run.code, 0) << run.err;
  // Anything on the error stream fails the calling test, even when the exit code is 0. The
  // standard output is returned because it carries the result code as text, "0x00000000" and a
  // line end on success.
  EXPECT_EQ(run.err, "") << doc;
  return run.out;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> out;
  // getline yields no empty last element for a text that ends with a line end: "a\n" gives one
  // line and "a\n\n" gives two.
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

// A mark of the output text: its code, its number and the text between its head and its end.
struct Mark {
  uint16_t code, number;
  std::u16string text;
  // Lets whole vectors of marks be compared in one expectation.
  bool operator==(const Mark&) const = default;
};
std::vector<Mark> Marks(const std::u16string& t) {
  std::vector<Mark> out;
  // The head is read up to index i + 8, so the bound keeps that access inside the text.
  for (size_t i = 0; i + 8 < t.size(); ++i) {
    // Character 28 opens a mark here only when a 0 follows it.
    if (t[i] != 28 || t[i + 1] != 0) continue;
    // 29 ends the head and 30 ends the mark. If 29 is missing, end stays npos too, and the check
    // below stops the scan at an unfinished mark.
    size_t body = t.find(u'\x1D', i), end = body == std::u16string::npos ? body : t.find(u'\x1E', body);
    if (end == std::u16string::npos) break;
    // For the reference to a first footnote this takes code 14 from the fifth unit and number 0
    // from the ninth, and the shown "1" from between 29 and 30.
    out.push_back({t[i + 4], t[i + 8], t.substr(body + 1, end - body - 1)});
    // Continues behind the closing 30, so nothing inside a mark is taken for another mark.
    i = end;
  }
  return out;
}
using wpdecode::Plain;

// Returns the text stored under key 0 of a story stream. A stage that fails gives its own
// bracketed word instead of an empty string, so a failed comparison shows whether the stream, its
// table or its text block was missing. The layout box stream is keyed by box id, which is why its
// test decodes the table itself.
std::u16string StoryText(wptest::Output& out, const char16_t* name) {
  auto bytes = out.Stream(name);
  if (!bytes) return u"(absent)";
  auto table = wpdecode::ParseTable(*bytes);
  if (!table || !table->data.count(0)) return u"(no table)";
  auto block = wpdecode::ParseTextBlock(table->data[0]);
  return block ? block->text : u"(no text)";
}

TEST(WordConverterRoad, LibreOfficeDocumentsGiveTheirStreams) {
  // Without the external tool the test is skipped, not failed.
  if (access("/usr/bin/gsf", X_OK) != 0) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
  pel::testing::ScratchDir dir;
  // The summary copy is vessel's property element "\x03VesselProperties".
  const std::set<std::string> base = {"DocumentEditStyles", "DocumentText", "DocumentViewStyles", "Font",
                                      "TextLayoutStyle", "\x03VesselProperties"};
  struct {
    const char* doc;
    std::set<std::string> more;
  } cases[] = {{"words.doc", {}},
               {"notes.doc", {"Footnote", "FootnoteLink"}},
               {"marks.doc", {"MarkTag", "DocumentTextPositionTables"}},
               {"plain.doc", {"Footnote", "FootnoteLink", "Header", "Note"}}};
  for (const auto& c : cases) {
    std::string out = dir / (std::string(c.doc) + ".stg");
    EXPECT_EQ(Convert(dir, DataPath(c.doc), out), "0x00000000\n") << c.doc;
    // The sets must be equal, so a stream too many fails as well as one missing. A document
    // without notes, for example, must not get a "Footnote" stream.
    std::set<std::string> expected = base;
    expected.insert(c.more.begin(), c.more.end());
    EXPECT_EQ(GsfList(dir, out), expected) << c.doc;
    auto styles = RunCaptured({"/usr/bin/gsf", "cat", out, "DocumentEditStyles"}, dir.path());
    // The same 22 bytes are expected for the four documents. The length is given explicitly
    // because the literal holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(styles.out, std::string("\x00\x01\x00\x01\x20\x05\x00\x00\x00\x0C\x00\x00\x00\x04\x00\x00\x04\x00\xFF\xFF\x00\x00", 22))
        << c.doc;
  }
}

TEST(WordConverterRoad, SearchEnginesReadTheBodyAsTheTextTargetHasIt) {
  pel::testing::ScratchDir dir;
  // One source is converted to both targets, and the text target then serves as the expected value
  // for the search tools.
  std::string stg = dir / "words.stg", txt = dir / "words.txt";
  Convert(dir, DataPath("words.doc"), stg);
  Convert(dir, DataPath("words.doc"), txt, true);
  const std::string text = pel::testing::ReadFile(txt);
  const std::vector<std::string> lines = LinesOf(text);
  ASSERT_EQ(lines.size(), 5u) << text;
  EXPECT_EQ(lines[2], "A line");
  auto filtered = RunCaptured({BinPath("ifilter-dump"), "--text", stg}, dir.path());
  ASSERT_EQ(filtered.code, 0) << filtered.err;
  // The page break before the last paragraph is a character of its own in the body, which the
  // search engines read as one more line end.
  std::vector<std::string> searched = lines;
  // With five lines this puts an empty sixth one between the fourth and the last.
  searched.insert(searched.end() - 1, "");
  EXPECT_EQ(LinesOf(filtered.out), searched) << "the same lines, line ends and words";
  auto dump = RunCaptured({BinPath("vare-dump"), "--mode", "1", stg}, dir.path());
  ASSERT_EQ(dump.code, 0) << dump.err;
  EXPECT_NE(dump.out.find("format: PL Scrivlet 8.0"), std::string::npos) << "the root class names the document";
  std::string body = "= ";
  // The text file is in CP932 while the dump prints UTF-8 and shows a line end as a backslash and
  // an n, so the lines are converted and joined in that form. A line that cannot be converted
  // becomes "?" and makes the search below fail.
  for (const std::string& l : searched) body += pel::cp932::ToUtf8(l).value_or("?") + "\\n";
  EXPECT_NE(dump.out.find(body), std::string::npos) << dump.out;
}

// Marks (note references, comments, bookmarks) sit in the body as controls whose lengths the
// search engines must read as the writer wrote them: the text after the first mark is found too.
TEST(WordConverterRoad, SearchEnginesReadTheBodyPastItsMarks) {
  pel::testing::ScratchDir dir;
  struct {
    const char* doc;
    const char* last;  // words after the last mark of the body
  } cases[] = {{"notes.doc", "Closing words."}, {"marks.doc", "after it."}, {"plain.doc", "body paragraph."}};
  for (const auto& c : cases) {
    std::string stg = dir / (std::string(c.doc) + ".stg");
    Convert(dir, DataPath(c.doc), stg);
    auto filtered = RunCaptured({BinPath("ifilter-dump"), "--text", stg}, dir.path());
    ASSERT_EQ(filtered.code, 0) << filtered.err;
    EXPECT_NE(filtered.out.find(c.last), std::string::npos) << c.doc << ":\n" << filtered.out;
  }
}

TEST(WordConverterRun, NotesAreNumberedInReferenceOrderAndEndWithTheMarker) {
  Opened doc(DataPath("notes.doc"));
  ASSERT_EQ(doc.result, 0);
  wptest::Output out;
  CWordConverter c;
  ASSERT_EQ(c.Run(doc.storage, out.root()), 0);
  // Two footnotes around an endnote: one count for all three, in the order of the references;
  // the endnote shows it in the document's endnote format (lower-case roman).
  const std::vector<Mark> refs = {{14, 0, u"1"}, {14, 1, u"ii"}, {14, 2, u"3"}};
  std::u16string main = StoryText(out, u"DocumentText");
  EXPECT_EQ(Marks(main), refs);
  EXPECT_EQ(Plain(main), u"Notes open the story.\nFirst1 then an endii and a second3 note.\nClosing words.\n");
  std::u16string notes = StoryText(out, u"Footnote");
  // Code 15 marks the number in front of a note's own text and repeats the counts of the
  // references. The entry numbered 0xFFFF with the text "Note" closes the story.
  const std::vector<Mark> numbers = {{15, 0, u"1"}, {15, 1, u"ii"}, {15, 2, u"3"}, {15, 0xFFFF, u"Note"}};
  EXPECT_EQ(Marks(notes), numbers);
  EXPECT_EQ(Plain(notes), u"1\tAlpha footnote text.\rii\tGamma endnote text.\r3\tBeta footnote text.\rNote")
      << "each note text ends with 13";
  // The drawing part has to be ended exactly once per run. The tests for an encrypted source and
  // for a failure in the main text check the same on their error paths.
  EXPECT_EQ(c.m_drawing.DrawingPartEnds(), 1u);
  EXPECT_FALSE(out.Stream(u"Note")) << "no comments";
}

TEST(WordConverterRun, ANoteTextWithoutItsReferenceCharacterGetsItsNumberFirst) {
  pel::testing::ScratchDir dir;
  Word97 d;
  // The literals are split after the escape because a hexadecimal escape takes in every hex digit
  // that follows: written together, "\x02b" would be the single character 0x2B. The same split
  // appears in other texts below.
  d.pieces = {{u"a\x02" u"b\r", false}, {u"xy\r", false}};
  // The main text is "a", the reference character, "b" and the paragraph mark, 4 CPs; the footnote
  // story "xy" with its mark is 3.
  d.ccp[0] = 4;
  d.ccp[1] = 3;
  d.footnoteRefs = {1};
  d.footnoteText = {0, 3, 4};
  // The second paragraph run starts at byte 8, behind the four UTF-16 characters of the main text,
  // so the footnote has a paragraph of its own.
  d.papxCuts = {0, 8};
  std::string path = dir / "note.doc";
  ASSERT_TRUE(docfixture::WriteWord97(path, d));
  Opened doc(path);
  wptest::Output out;
  CWordConverter c;
  ASSERT_EQ(c.Run(doc.storage, out.root()), 0);
  EXPECT_EQ(Marks(StoryText(out, u"DocumentText")), std::vector<Mark>({{14, 0, u"1"}}));
  std::u16string notes = StoryText(out, u"Footnote");
  EXPECT_EQ(Marks(notes), std::vector<Mark>({{15, 0, u"1"}, {15, 0xFFFF, u"Note"}}));
  // The number stands directly before "xy", with no tab, although the note's text holds no
  // reference character to put it at.
  EXPECT_EQ(Plain(notes), u"1xy\rNote");
}

TEST(WordConverterRun, BookmarksOfARealDocumentBecomeMarkTagAndTextPoints) {
  Opened doc(DataPath("marks.doc"));
  ASSERT_EQ(doc.result, 0);
  wptest::Output out;
  CWordConverter c;
  ASSERT_EQ(c.Run(doc.storage, out.root()), 0);
  // Two bookmarks at CP 4 in table order, a third at the second paragraph's start (CP 19).
  ASSERT_EQ(c.m_bookmarkStarts.items.count, 3u);
  const auto& b = c.m_bookmarkStarts.items;
  // The sequence counts bookmarks that share a CP and starts again at 0 for the next CP, as the
  // third entry shows.
  EXPECT_EQ(std::make_tuple(b[0].cp, b[0].sequence), std::make_tuple(4, 0));
  EXPECT_EQ(std::make_tuple(b[1].cp, b[1].sequence), std::make_tuple(4, 1));
  EXPECT_EQ(std::make_tuple(b[2].cp, b[2].sequence), std::make_tuple(19, 0));
  auto tags = out.Stream(u"MarkTag");
  ASSERT_TRUE(tags);
  // The two bytes after the signature are the number of bookmarks, high byte first.
  EXPECT_EQ(tags->substr(0, 10), std::string("MarkV.01\x00\x03", 10));
  EXPECT_TRUE(out.Stream(u"DocumentTextPositionTables"));
}

TEST(WordConverterRun, EncryptedSourceWritesNothing) {
  pel::testing::ScratchDir dir;
  Word97 d;
  d.pieces = {{u"secret words\r", false}};
  std::string w, t;
  docfixture::BuildWord97(d, &w, &t);
  // Sets the encryption flag in the file header while the text itself stays plain, so the refusal
  // must come from the flag.
  w[11] = char(uint8_t(w[11]) | 0x01);
  std::string path = dir / "locked.doc";
  ASSERT_TRUE(docfixture::WriteCompound(path, GUID{}, 0,
                                        {docfixture::Node(u"WordDocument", false, w), docfixture::Node(u"1Table", false, t)}));
  Opened doc(path);
  ASSERT_EQ(doc.result, 0);
  wptest::Output out;
  CWordConverter c;
  EXPECT_EQ(c.Run(doc.storage, out.root()), DOCCONV_E_ENCRYPTED);
  EXPECT_EQ(c.m_drawing.DrawingPartEnds(), 1u);
  IStorage* root = nullptr;
  ASSERT_EQ(Stg_GetStorageInterface(out.root(), &root), 0);
  IEnumSTATSTG* list = nullptr;
  // Lists the destination's elements directly, so a leftover of any name would be noticed, not
  // just the streams this test knows of.
  ASSERT_EQ(root->EnumElements(0, nullptr, 0, &list), S_OK);
  STATSTG st{};
  ULONG got = 0;
  EXPECT_NE(list->Next(1, &st, &got), S_OK) << "no element in the destination";
  list->Release();
  // Without the name flag, Stat would allocate a name that the caller has to free.
  ASSERT_EQ(root->Stat(&st, STATFLAG_NONAME), S_OK);
  // The class of the root may be written only once the source is known to be readable.
  EXPECT_EQ(std::memcmp(&st.clsid, &GUID_NULL, sizeof(GUID)), 0) << "not even the class";
  root->Release();
}

TEST(WordConverterRun, FailureInTheMainTextStillEndsTheDrawingPart) {
  pel::testing::ScratchDir dir;
  Word97 d;
  d.pieces = {{u"short\r", false}};
  // The piece holds 6 characters, so opening succeeds and the run fails later, when the main text
  // is read past them.
  d.ccp[0] = 40;  // more main text than the pieces hold
  std::string path = dir / "short.doc";
  ASSERT_TRUE(docfixture::WriteWord97(path, d));
  Opened doc(path);
  ASSERT_EQ(doc.result, 0);
  wptest::Output out;
  CWordConverter c;
  EXPECT_LT(c.Run(doc.storage, out.root()), 0);
  EXPECT_EQ(c.m_drawing.DrawingPartEnds(), 1u);
  EXPECT_FALSE(c.m_drawing.DrawingPartOpen());
  // A failed run does not undo what set-up has already written; only the story that failed is
  // absent.
  EXPECT_TRUE(out.Stream(u"DocumentEditStyles")) << "the set-up's streams stay";
  EXPECT_FALSE(out.Stream(u"DocumentText"));
}

TEST(WordConverterRun, TextBoxesBecomeLayoutBoxTexts) {
  pel::testing::ScratchDir dir;
  Word97 d;
  d.pieces = {{u"main\r", false}, {u"box text\r", false}};
  // "main" and "box text", each with its paragraph mark, take 5 and 9 CPs. The boundaries 0 and 9
  // below are relative to the text-box story, not to the whole document.
  d.ccp[0] = 5;
  d.ccp[6] = 9;
  d.textBoxCps = {0, 9};
  std::string path = dir / "boxes.doc";
  ASSERT_TRUE(docfixture::WriteWord97(path, d));
  Opened doc(path);
  // Builds the tables for two boxes. Starts, ids and widths are keyed by the box's index, stories
  // and sequences by its id. The last table leads back from story and sequence to the id: story 1,
  // sequence 1 has the key 65537 and gives box 6. A start of -1 means the box has no text of its
  // own.
  auto fill = [](CWordConverter& c, std::vector<KeyValue> starts) {
    c.m_layoutBoxCount = 2;
    for (const auto& s : starts) c.m_boxTextStarts.InsertOrReplace(s);
    for (KeyValue v : {KeyValue{0, 5}, KeyValue{1, 6}}) c.m_boxIds.InsertOrReplace(v);
    for (KeyValue v : {KeyValue{0, 1000}, KeyValue{1, 3700}}) c.m_boxWidths.InsertOrReplace(v);
    for (KeyValue v : {KeyValue{5, 1}, KeyValue{6, 1}}) c.m_boxStories.InsertOrReplace(v);
    for (KeyValue v : {KeyValue{5, 0}, KeyValue{6, 1}}) c.m_boxSequences.InsertOrReplace(v);
    for (KeyValue v : {KeyValue{1 << 16, 5}, KeyValue{1 << 16 | 1, 6}}) c.m_storyBoxes.InsertOrReplace(v);
  };
  {
    wptest::Output out;
    CWordConverter c;
    // Only the reader is opened; set-up is not run, so the tables come from fill alone.
    ASSERT_EQ(c.m_reader.Open(doc.storage), 0);
    fill(c, {{0, -1}, {1, 0}});
    ASSERT_EQ(c.OutputTextBoxes(out.root()), 0);
    // The value left behind belongs to the box handled last, the second one.
    EXPECT_EQ(c.m_lineChars, 20) << "a box 3700 wide holds 20 half-width characters";
    auto bytes = out.Stream(u"LayoutBoxText");
    ASSERT_TRUE(bytes);
    auto table = wpdecode::ParseTable(*bytes);
    ASSERT_TRUE(table);
    // The stream's table is keyed by the box ids 5 and 6, not by the indexes 0 and 1.
    auto empty = wpdecode::ParseTextBlock(table->data[5]);
    auto text = wpdecode::ParseTextBlock(table->data[6]);
    ASSERT_TRUE(empty && text);
    EXPECT_EQ(empty->text, u"\n") << "a box without text of its own";
    EXPECT_EQ(text->text, u"box text") << "the text-box story after the main text";
    ASSERT_EQ(c.m_layoutBoxes.items.count, 2u);
    const auto& l = c.m_layoutBoxes.items;
    // Both boxes belong to story 1, so they form a chain: box 5 names 6 as the one after it, box 6
    // names 5 as the one before it, and -1 marks an open end.
    EXPECT_EQ(std::make_tuple(l[0].box, l[0].record.link1, l[0].record.link2), std::make_tuple(5, 6, -1));
    EXPECT_EQ(std::make_tuple(l[1].box, l[1].record.link1, l[1].record.link2), std::make_tuple(6, -1, 5));
    EXPECT_TRUE(out.Stream(u"LayoutBox")) << "written after the box texts";
  }
  {
    wptest::Output out;
    CWordConverter c;
    ASSERT_EQ(c.m_reader.Open(doc.storage), 0);
    // CP 4 is not one of the story's boundaries, 0 and 9.
    fill(c, {{0, -1}, {1, 4}});
    EXPECT_EQ(c.OutputTextBoxes(out.root()), DOCCONV_E_INCONSISTENT) << "a start the reader does not know";
  }
  {
    wptest::Output out;
    CWordConverter c;
    ASSERT_EQ(c.m_reader.Open(doc.storage), 0);
    // The count still says 2, but index 1 has no start. The box before it is still written out.
    fill(c, {{0, -1}});
    EXPECT_EQ(c.OutputTextBoxes(out.root()), 0) << "a box missing from a table ends the loop quietly";
    EXPECT_TRUE(out.Stream(u"LayoutBoxText"));
  }
}

// The story's lines as the text store holds them: (line, cell, text).
using Line = std::tuple<int32_t, uint16_t, std::u16string>;
std::vector<Line> StoreLines(const COutputTextStore& s) {
  std::vector<Line> out;
  for (uint32_t i = 0; i < s.lines.count; ++i) {
    const auto& e = s.lines[i];
    // Copies exactly the stored length, so characters such as 10 or 16 and a missing terminator
    // make no difference.
    out.emplace_back(e.line, e.cell, std::u16string(reinterpret_cast<const char16_t*>(e.text), e.length));
  }
  return out;
}

TEST(WordConverterParagraphs, MainTextIntoTheStore) {
  pel::testing::ScratchDir dir;
  struct {
    const char* what;
    std::vector<docfixture::Word97Piece> pieces;
    std::vector<Line> lines;
    std::vector<uint32_t> paragraphs = {};  // byte offsets of the PAPX runs after the first
  } cases[] = {
      {"8-bit quotes become straight, 0xE9 a blank",
       {{u"\x93q\x94 caf\xE9\r", true}},
       {{0, 0, u"\"q\" caf "}, {0, 1, u"\n"}}},
      {"each paragraph one line, its line end behind it",
       {{u"a\rb\r", false}},
       {{0, 0, u"a"}, {0, 1, u"\n"}, {1, 0, u"b"}, {1, 1, u"\n"}},
       {4}},
      // The flag takes effect at the run's end: the paragraph mark then opens a line of its own.
      {"a line break sets the line's end flag", {{u"a\x0B" u"b\r", false}}, {{0, 0, u"a\x10" u"b"}, {1, 1, u"\n"}}},
      {"a non-breaking hyphen", {{u"x\x1Ey\r", false}}, {{0, 0, u"x-y"}, {0, 1, u"\n"}}},
      {"a page break outside tables", {{u"a\r", false}, {u"\x0C", false}, {u"b\r", false}},
       {{0, 0, u"a"}, {0, 1, u"\n"}, {1, 0, u"\x0C"}, {2, 0, u"b"}, {2, 1, u"\n"}}},
      {"a field gives its result", {{u"p \x13 NUMPAGES \x14" u"3\x15 q\r", false}}, {{0, 0, u"p 3 q"}, {0, 1, u"\n"}}},
      {"dropped controls", {{u"a\x03\x04\x1F" u"b\r", false}}, {{0, 0, u"ab"}, {0, 1, u"\n"}}},
  };
  for (const auto& c : cases) {
    Word97 d;
    d.pieces = c.pieces;
    // The fixture wants the offset of the first run as well, so 0 is put in front. In the
    // two-paragraph case "a" and its mark take 4 bytes as UTF-16, which makes the cuts 0 and 4.
    // Cases that give no offsets keep the fixture's default.
    if (!c.paragraphs.empty()) {
      d.papxCuts = {0};
      d.papxCuts.insert(d.papxCuts.end(), c.paragraphs.begin(), c.paragraphs.end());
    }
    std::string path = dir / "p.doc";
    ASSERT_TRUE(docfixture::WriteWord97(path, d));
    Opened doc(path);
    wptest::Output out;
    CWordConverter conv;
    // Set-up has to come before the paragraphs, and the reader is opened separately because
    // OutputParagraphs takes its text from m_reader.
    ASSERT_EQ(conv.SetUp(doc.storage, out.root()), 0) << c.what;
    ASSERT_EQ(conv.m_reader.Open(doc.storage), 0) << c.what;
    int32_t line = 0;
    uint16_t cell = 0;
    // Line and cell are passed by address and start at 0; the CP range is the main text alone,
    // from 0 to its length.
    ASSERT_EQ(conv.OutputParagraphs(&line, &cell, 0, conv.m_reader.GetCcpText()), 0) << c.what;
    EXPECT_EQ(StoreLines(conv.m_textStore), c.lines) << c.what;
  }
}

// A converter with no document: the run output alone, on a story that starts at CP 0.
struct RunOutput {
  CWordConverter c;
  int32_t line = 0;
  uint16_t cell = 0;
  // Passed to OutputRun by address, like line and cell, so their values carry over from one Run
  // call to the next within a test.
  uint8_t depth = 0, ended = 0;
  RunAttrs narrow{};
  // Gives the attributes their defaults, so a test changes only the one it is about.
  RunOutput() { InitRunAttributes(&narrow); }
  // The same attributes are passed for both attribute arguments, so it makes no difference to a
  // test which of them OutputRun takes for a character.
  int32_t Run(std::u16string_view text) {
    return c.OutputRun(text.data(), uint32_t(text.size()), &depth, narrow, narrow, &line, &cell, &ended);
  }
};

TEST(WordConverterRuns, LineEndsCellsAndHyphens) {
  {
    // 13 in a cell: 10 at once; outside: nothing until the next line-end character decides.
    RunOutput r;
    r.c.m_tableMode = 1;
    ASSERT_EQ(r.Run(u"x\r"), 0);
    EXPECT_EQ(StoreLines(r.c.m_textStore), std::vector<Line>({{0, 0, u"x\n"}}));
    // -1 means that no line end is waiting.
    EXPECT_EQ(r.c.m_pendingEndLine, -1);
  }
  {
    RunOutput r;
    ASSERT_EQ(r.Run(u"x\r"), 0);
    EXPECT_EQ(StoreLines(r.c.m_textStore), std::vector<Line>({{0, 0, u"x"}}));
    EXPECT_EQ(r.c.m_pendingEndLine, 0);
    // Nothing here moves on to the next line by itself, so the test clears the end flag and
    // advances the line before the next run.
    r.ended = 0;
    r.line = 1;
    ASSERT_EQ(r.Run(u"\t"), 0);
    EXPECT_EQ(r.c.m_pendingEndLine, 0) << "a tab leaves the pending line end";
    r.c.m_paraStartFlag = 1;
    ASSERT_EQ(r.Run(u"\r"), 0);
    EXPECT_EQ(StoreLines(r.c.m_textStore), std::vector<Line>({{0, 0, u"x"}, {0, 1, u"\n\x0E"}, {1, 0, u"\t"}}))
        << "a paragraph start in a table row decides for the pair 10, 14";
  }
  {
    // Character 30 takes the default attributes whatever the run's.
    RunOutput r;
    r.narrow.colour = 0x123456;
    ASSERT_EQ(r.Run(u"a\x1E" u"b"), 0);
    const auto& e = r.c.m_textStore.lines[0];
    // The hyphen's attributes differ from its neighbours', so the text splits into three runs:
    // "a", "-" and "b".
    ASSERT_EQ(e.runCount, 3u);
    EXPECT_EQ(e.runs[0].colour, 0x123456u);
    EXPECT_TRUE(e.runs[1] == r.c.m_defaultRunAttrs);
    // starts holds the offset in the line's text at which a run begins.
    EXPECT_EQ(e.text[e.starts[1]], u'-');
    EXPECT_EQ(e.runs[2].colour, 0x123456u);
  }
  {
    // A symbol-font character keeps its low byte; capitals on.
    RunOutput r;
    r.c.m_allCaps = 1;
    // 0xF041 gives the low byte 0x41, "A". Capitals also apply to the full-width letter, which
    // stays full-width.
    ASSERT_EQ(r.Run(u"\xF041" u"bｃ"), 0);
    EXPECT_EQ(StoreLines(r.c.m_textStore), std::vector<Line>({{0, 0, u"ABＣ"}}));
  }
}

TEST(WordConverterRuns, CommentsAreNumberedFromZeroAroundARedMark) {
  RunOutput r;
  // Records exist for CPs 0 and 2. The text below has comment characters at CPs 0, 2 and 3, so the
  // one at CP 3 finds none and leaves no mark.
  for (int32_t cp : {0, 2}) {
    CAnnotationTable::Item item{};
    // The CP is the key by which a comment character finds its record; the rest of the record
    // stays zero.
    item.key = cp;
    ASSERT_EQ(r.c.m_annotations.items.InsertOrReplace(item), 0);
  }
  ASSERT_EQ(r.Run(u"\x05" u"a\x05\x05"), 0) << "the third has no comment record";
  const auto& e = r.c.m_textStore.lines[0];
  std::u16string text(reinterpret_cast<const char16_t*>(e.text), e.length);
  EXPECT_EQ(Marks(text), std::vector<Mark>({{25, 0, u"\u203B"}, {25, 1, u"\u203B"}}));
  EXPECT_EQ(Plain(text), u"\u203B" u"a\u203B");
  for (uint32_t k = 0; k < e.runCount; ++k) {
    // Skips the runs that do not start with the mark's visible character, such as the one for "a".
    if (e.text[e.starts[k]] != 0x203B) continue;
    EXPECT_EQ(e.runs[k].colour, 0x000000FFu);
    EXPECT_EQ(e.runs[k].flags, 0x80000000u);
  }
  // Two comments were numbered, 0 and 1; the character without a record did not raise the counter.
  EXPECT_EQ(r.c.m_commentCounter, 2);
}

TEST(WordConverterRuns, BookmarkPoints) {
  struct {
    const char* what;
    std::u16string text;
    std::vector<BookmarkStart> starts;
    std::vector<std::pair<uint32_t, int32_t>> points;  // mark, offset
  } cases[] = {
      {"two at CP 10 in sequence order",
       u"0123456789ab",
       {{10, 0, 7}, {10, 1, 8}, {5, 0, 9}},
       {{9, 5}, {7, 10}, {8, 10}}},
      {"a paragraph mark outside tables takes offset 1", u"ab\r", {{2, 0, 3}}, {{3, 3}}},
      // A stray field end takes no CP: what follows is looked up one CP early, so the bookmark
      // of "b" (CP 2) lands before "c", where "abc" has it before "b" (CP 1).
      {"after a stray field end", u"a\x15" u"bc", {{1, 0, 4}, {2, 0, 5}}, {{4, 1}, {5, 2}}},
      {"the same without it", u"abc", {{1, 0, 4}, {2, 0, 5}}, {{4, 1}, {5, 2}}},
      {"a stray separator too", u"a\x14" u"bcd", {{3, 0, 6}}, {{6, 3}}},
  };
  for (const auto& c : cases) {
    RunOutput r;
    // The starts are inserted as listed, not by CP. In the first case the one at CP 5 comes last
    // and is still the first point written, while the two at CP 10 keep the order of their
    // sequence numbers.
    for (const auto& s : c.starts) ASSERT_EQ(r.c.m_bookmarkStarts.Insert(s), 0);
    ASSERT_EQ(r.Run(c.text), 0) << c.what;
    std::vector<std::pair<uint32_t, int32_t>> points;
    for (uint32_t i = 0; i < r.c.m_textStore.textPoints.count; ++i)
      points.emplace_back(r.c.m_textStore.textPoints[i].mark, r.c.m_textStore.textPoints[i].offset);
    // A point's mark is the third value of its BookmarkStart, so {10, 1, 8} comes back as mark 8
    // at offset 10.
    EXPECT_EQ(points, c.points) << c.what;
  }
}

// A FIB prefix with (fc, lcb) pairs set, and the table stream they point into.
struct Streams {
  // A header of zeros means that a table has length 0, which the readers treat as absent. A test
  // sets the pairs it needs and no others.
  std::string fib = std::string(1024, '\0');
  std::string table;
  void Pair(uint32_t offset, const std::string& block) {
    // The position is the table's size before the block is appended. A first block of 10 bytes
    // gets position 0 and length 10, and the next one starts at 10.
    std::string fc = Le32(uint32_t(table.size())), lcb = Le32(uint32_t(block.size()));
    // Four bytes replace four, so the offsets of the other fields do not move.
    fib.replace(offset, 4, fc);
    fib.replace(offset + 4, 4, lcb);
    table += block;
  }
  // Sets a pair without adding bytes to the table, for lengths that do not match what is there.
  void Raw(uint32_t offset, uint32_t fc, uint32_t lcb) {
    fib.replace(offset, 4, Le32(fc));
    fib.replace(offset + 4, 4, Le32(lcb));
  }
  // Built anew for each read, so a pair added between two reads is seen by the second, as in the
  // author test.
  SetUpStreams Get() const { return {Span(fib), Span(table)}; }
};

std::string Sttb(const std::vector<std::u16string>& names) {
  // A marker, the number of names and a zero field make 6 bytes. Each name follows as its length
  // in characters and its UTF-16 text, without a terminator: "Ann" takes 2 + 6 bytes.
  std::string s = "\xFF\xFF" + Le16(uint16_t(names.size())) + Le16(0);
  for (const auto& n : names) s += Le16(uint16_t(n.size())) + docfixture::LeWide(n);
  return s;
}

TEST(WordConverterSetUp, NoteReferencesAuthorsAndSubdocuments) {
  {
    Streams s;
    s.Pair(0xAA, Le32(7) + Le32(9) + Le16(1));  // one footnote: lcb 10
    // n notes take n + 1 CPs of 4 bytes and n values of 2 bytes, so two endnotes make 12 + 4 = 16
    // bytes.
    s.Pair(0x20A, Le32(3) + Le32(5) + Le32(9) + Le16(0) + Le16(0));
    CWordConverter c;
    ASSERT_EQ(c.ReadNoteReferences(s.Get()), 0);
    ASSERT_EQ(c.m_footnoteRefs.count, 1u);
    EXPECT_EQ(c.m_footnoteRefs[0].cp, 7);
    EXPECT_EQ(c.m_footnoteRefs[0].frd, 1);
    ASSERT_EQ(c.m_footnoteRefSlots.count, 1u);
    EXPECT_EQ(c.m_footnoteRefSlots[0], 7u);
    EXPECT_EQ(c.m_footnoteRefSlotUsed[0], 1);
    EXPECT_EQ(c.m_endnoteRefs.count, 2u);
  }
  {
    Streams s;
    // One byte short of the 10 that a single note needs: no note is read, and this is not an
    // error.
    s.Pair(0xAA, Le32(7) + Le32(9) + "\x01");  // lcb 9
    CWordConverter c;
    ASSERT_EQ(c.ReadNoteReferences(s.Get()), 0);
    EXPECT_EQ(c.m_footnoteRefs.count, 0u);
  }
  {
    Streams s;
    CWordConverter c;
    // With no author table the call succeeds and leaves the list empty.
    ASSERT_EQ(c.ReadRevisionAuthors(s.Get()), 0);
    EXPECT_EQ(c.m_revisionAuthors.count, 0u);
    s.Pair(0x232, Sttb({u"Ann", u"Bo"}));
    ASSERT_EQ(c.ReadRevisionAuthors(s.Get()), 0);
    ASSERT_EQ(c.m_revisionAuthors.count, 2u);
    EXPECT_EQ(std::u16string(c.m_revisionAuthors[1].name), u"Bo");
  }
  {
    Streams s;
    // One subdocument: two CPs, its start and the closing one, and 12 bytes of data.
    s.Pair(0x24A, Le32(12) + Le32(30) + std::string(12, '\0'));
    // The name's length, 5 characters, stands behind 6 leading bytes, and its text follows
    // directly.
    s.Pair(0x2DA, std::string(6, '\0') + Le16(5) + docfixture::LeWide(u"a.doc") + std::string(2, '\0'));
    CWordConverter c;
    ASSERT_EQ(c.ReadSubdocuments(s.Get()), 0);
    ASSERT_EQ(c.m_subdocumentStarts.count, 1u);
    EXPECT_EQ(c.m_subdocumentStarts[0].cp, 12);
    ASSERT_EQ(c.m_subdocumentNames.count, 1u);
    EXPECT_EQ(std::u16string(c.m_subdocumentNames[0].name), u"a.doc");
  }
  // Counts and lengths that reach past their table are refused, never read or allocated.
  struct {
    const char* what;
    uint32_t offset;
    std::string block;
    // The lambdas capture nothing, so they convert to plain function pointers and fit in one table
    // although they call different readers.
    int (*read)(CWordConverter&, const SetUpStreams&);
  } bad[] = {
      {"an author name past its table", 0x232, Sttb({u"Ann"}).substr(0, 10),
       [](CWordConverter& c, const SetUpStreams& s) { return int(c.ReadRevisionAuthors(s)); }},
      {"a subdocument without its name table", 0x24A, Le32(12) + Le32(30) + std::string(12, '\0'),
       [](CWordConverter& c, const SetUpStreams& s) { return int(c.ReadSubdocuments(s)); }},
      {"a note count past its table", 0xAA, Le32(7) + Le32(9) + Le16(1),
       [](CWordConverter& c, const SetUpStreams& s) { return int(c.ReadNoteReferences(s)); }},
  };
  for (const auto& b : bad) {
    Streams s;
    s.Pair(b.offset, b.block);
    // The claimed length would mean 666,666 notes, (4000000 - 4) / 6, in a table of 10 bytes. The
    // reader has to compare it with the table before it trusts the count.
    if (b.offset == 0xAA) s.Raw(0xAA, 0, 4000000);
    CWordConverter c;
    EXPECT_EQ(b.read(c, s.Get()), DOCCONV_E_INCONSISTENT) << b.what;
  }
}

std::string Atrd(std::u16string_view initials) {
  // A length, then room for 14 characters padded with zeros, make a record of 30 bytes for
  // initials of up to 14 characters.
  std::string s = Le16(uint16_t(initials.size())) + docfixture::LeWide(initials);
  if (initials.size() < 14) s += std::string(2 * (14 - initials.size()), '\0');
  return s;
}

TEST(WordConverterSetUp, Annotations) {
  Streams s;
  // This block goes in first and fills bytes 0 to 19 of the table, so the references begin at 20.
  // The text lengths are the differences of neighbouring CPs: 3 - 0, 5 - 3 and 8 - 5.
  s.Pair(194, Le32(0) + Le32(3) + Le32(5) + Le32(8) + Le32(9));  // three texts of 3, 2 and 3 CPs
  s.Pair(186, Le32(4) + Le32(9) + Le32(9) + Le32(20) + Atrd(u"ABCDEFGHI") + Atrd(u"XY") + Atrd(u"Z"));
  CWordConverter c;
  ASSERT_EQ(c.ReadAnnotations(s.Get()), 0);
  // The second and third comments both refer to CP 9, so "XY" gives way to "Z".
  ASSERT_EQ(c.m_annotations.items.count, 2u) << "equal reference CPs: the later replaces";
  const Annotation& first = c.m_annotations.items[0].record;
  EXPECT_EQ(c.m_annotations.items[0].key, 4);
  EXPECT_EQ(std::u16string(first.initials), u"ABCDEFGHI");
  EXPECT_EQ(first.textLength, 3);
  const Annotation& last = c.m_annotations.items[1].record;
  // The number is the comment's place in the source table, counted from 0, and does not close up
  // when an earlier record is replaced.
  EXPECT_EQ(last.number, 2);
  EXPECT_EQ(std::u16string(last.initials), u"Z") << "the ATRDs after 9 initials are read at their place";
  EXPECT_EQ(last.textLength, 3);

  CWordConverter none;
  EXPECT_EQ(none.ReadAnnotations(Streams().Get()), 0);
  EXPECT_EQ(none.m_annotations.items.count, 0u);
  Streams noRefs;
  // Comment texts without any references contradict each other, unlike a document that has
  // neither.
  noRefs.Pair(194, Le32(0) + Le32(3) + Le32(9));
  EXPECT_EQ(none.ReadAnnotations(noRefs.Get()), DOCCONV_E_INCONSISTENT);
  Streams shortRefs = s;
  // Three references need 16 bytes of CPs and 90 of records, so a length of 20 ends inside the
  // first record.
  shortRefs.Raw(186, 20, 20);  // the CPs but not the ATRDs
  CWordConverter cut;
  EXPECT_EQ(cut.ReadAnnotations(shortRefs.Get()), DOCCONV_E_INCONSISTENT);
}

TEST(WordConverterSetUp, Bookmarks) {
  {
    Streams s;
    s.Pair(0x142, Sttb({u"a", u"", u"c"}));
    // Four CPs, the last one closing the table, and three 32-bit values make 8 * 3 + 4 = 28 bytes.
    s.Pair(0x14A, Le32(10) + Le32(10) + Le32(5) + Le32(30) + Le32(0x10000) + Le32(0x20001) + Le32(2));
    wptest::Output out;
    CWordConverter c;
    ASSERT_EQ(c.ConvertBookmarks(s.Get(), out.root()), 0);
    const auto& b = c.m_bookmarkStarts.items;
    ASSERT_EQ(b.count, 3u);
    // The starts are ordered by CP and then by sequence, so the third bookmark of the table comes
    // first. Its own value travels with it.
    EXPECT_EQ(std::make_tuple(b[0].cp, b[0].sequence, b[0].bkf), std::make_tuple(5, 0, 2u));
    EXPECT_EQ(std::make_tuple(b[1].cp, b[1].sequence, b[1].bkf), std::make_tuple(10, 0, 0x10000u));
    EXPECT_EQ(std::make_tuple(b[2].cp, b[2].sequence, b[2].bkf), std::make_tuple(10, 1, 0x20001u));
    auto tags = out.Stream(u"MarkTag");
    ASSERT_TRUE(tags);
    // The stream keeps the order of the names table, not that of the CPs. An entry is the index in
    // 16 bits, the number of characters in 32 bits and the name, high bytes first; the empty name
    // therefore takes 6 bytes.
    std::string expected = std::string("MarkV.01\x00\x03", 10) + std::string("\x00\x00\x00\x00\x00\x01\x00\x61", 8) +
                           std::string("\x00\x01\x00\x00\x00\x00", 6) + std::string("\x00\x02\x00\x00\x00\x01\x00\x63", 8);
    EXPECT_EQ(*tags, expected) << "an empty name stays empty";
  }
  {
    wptest::Output out;
    CWordConverter c;
    ASSERT_EQ(c.ConvertBookmarks(Streams().Get(), out.root()), 0);
    // A document without bookmarks gets no stream at all, not one with a count of 0.
    EXPECT_FALSE(out.Stream(u"MarkTag"));
  }
  struct {
    const char* what;
    std::string names, plc;
  } bad[] = {
      {"a PLC shorter than 8n + 4", Sttb({u"a", u"b"}), Le32(1) + Le32(2) + Le32(3) + Le32(0)},
      {"a count beyond the names", Sttb({u"a"}).replace(2, 2, Le16(60000)), Le32(0)},
  };
  for (const auto& e : bad) {
    Streams s;
    s.Pair(0x142, e.names);
    s.Pair(0x14A, e.plc);
    wptest::Output out;
    CWordConverter c;
    EXPECT_EQ(c.ConvertBookmarks(s.Get(), out.root()), DOCCONV_E_INCONSISTENT) << e.what;
    EXPECT_FALSE(out.Stream(u"MarkTag")) << e.what;
    // Both tables have to be checked before anything is kept: a refused source leaves neither a
    // stream nor some of the starts.
    EXPECT_EQ(c.m_bookmarkStarts.items.count, 0u) << e.what;
  }
}

TEST(WordConverterObjects, AFailingObjectIsSkippedUnlessTheSettingAsks) {
  EXPECT_EQ(ObjectFailure(0, 1), 0);
  // By default a failure is turned into success so that the conversion goes on, and the log entry
  // checked below is what remains of it, with the object's number and the code.
  EXPECT_EQ(ObjectFailure(E_FAIL, 12), 0);
  std::string log = pel::testing::ReadFile(pel::win32::EventLogPath());
  EXPECT_NE(log.find("object skipped\t12\t0x80004005"), std::string::npos) << log;
  // The value stays set for the calls after it, so the default behaviour has to be tested first.
  pel::testing::SetRegDword(HKEY_LOCAL_MACHINE, kConverterOptionsKey, kStrictObjectsValue, 1);
  EXPECT_EQ(ObjectFailure(E_FAIL, 12), E_FAIL);
}

}  // namespace
