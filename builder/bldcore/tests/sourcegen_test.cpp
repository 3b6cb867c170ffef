// Generated source records over an in-process fake provider: the record layout, chunk tags and
// text normalisation, summary properties, the chosen title, source splitting, the size limits,
// the walk's flags, the source names and the command list.
#include <gtest/gtest.h>

#include <set>

#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <variant>

#include "fixture.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/providers.h"
#include "lwdbbld/sourcegen.h"
#include "lwdbbld/text.h"
#include "pel/testing.h"
#include "win32/codepage.h"
#include "win32/japanesetext.h"
#include "win32/lasterror.h"
#include "win32/windows.h"

using namespace lwdbbld;
using pel::testing::ReadFile;

namespace {

// One unit of output from the fake filter. The value flag decides how FakeNode reports it: false
// makes GetChunk announce CHUNK_TEXT and GetText serve text, true makes it announce CHUNK_VALUE
// and GetValue hand out var.
struct Chunk {
  GUID set = FMTID_Storage;
  PROPID id = 19;  // the body text by default
  std::u16string text;
  bool value = false;
  PROPVARIANT var{};
};

Chunk Make(const GUID& set, PROPID id, std::u16string text) {
  Chunk c;
  c.set = set;
  c.id = id;
  c.text = std::move(text);
  return c;
}
Chunk Body(std::u16string text, PROPID id = 19) { return Make(FMTID_Storage, id, std::move(text)); }
Chunk Prop(PROPID id, std::u16string text) { return Make(FMTID_SummaryInformation, id, std::move(text)); }
// A value chunk whose FILETIME falls early on 18 February 2020 UTC, which the records print as
// 2/18/2020. The text stays empty, so a GetText call on such a chunk reports at once that there is
// no more text.
Chunk DateValue(const GUID& set, PROPID id) {
  Chunk c = Make(set, id, u"");
  c.value = true;
  c.var.vt = VT_FILETIME;
  c.var.filetime = {0xD53E8000u, 0x01D5E5F1u};
  return c;
}

// A document (chunks) or folder (no filter) of a fake provider, with its children.
class FakeNode final : public IStorageSystem, public IFilter {
 public:
  // Paths are plain ASCII in these tests, because GetUrlParts widens path_ byte by byte. A folder
  // still implements IFilter, but GetFilter never hands that interface out for it.
  FakeNode(std::string path, std::vector<Chunk> chunks, bool folder = false)
      : path_(std::move(path)), chunks_(std::move(chunks)), folder_(folder) {}
  // These pointers do not own the children; the caller keeps every child alive for as long as the
  // walk may reach it.
  std::vector<FakeNode*> children;
  std::u16string scheme = u"x-fake", host = u"box";
  HRESULT initResult = S_OK;
  HRESULT filterResult = S_OK;
  HRESULT childrenResult = S_OK;  // a failure: the folder cannot be listed
  ULONG initFlags = 0;
  // Upper bound on the characters one GetText call returns. A small value splits a chunk's text
  // over several calls, so a test can check that state is carried from one piece to the next.
  ULONG textPiece = 1024;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The reference counts are constants and Release deletes nothing, so nodes can live on the stack
  // or in a unique_ptr whatever the code under test does with its references.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Open(LPCOLESTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NextChild(IStorageSystem** child) override {
    // A listing failure wins over children that are present, and the end of the list is S_FALSE,
    // which still passes SUCCEEDED. Both exits leave the out pointer null. The cursor next_ stays
    // at the end until ResetChildren is called, so a second walk over the same node needs a rewind
    // first.
    if (FAILED(childrenResult) || next_ >= children.size()) {
      *child = nullptr;
      if (FAILED(childrenResult)) return childrenResult;
      *child = nullptr;
      return S_FALSE;
    }
    *child = static_cast<IStorageSystem*>(children[next_++]);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ResetChildren() override {
    next_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetName(LPOLESTR*) override { return E_NOTIMPL; }
  // The parameters hide the members of the same names, hence the this-> in the body. Each part is
  // a separate CoTaskMemAlloc block that passes to the caller.
  HRESULT STDMETHODCALLTYPE GetUrlParts(LPOLESTR* scheme, LPOLESTR* host, LPOLESTR* path) override {
    *scheme = Dup(this->scheme);
    *host = Dup(this->host);
    *path = Dup(std::u16string(path_.begin(), path_.end()));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetLastWriteTime(FILETIME* time) override {
    *time = {0x2A69C000u, 0x01D5E5F1u};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSize(DWORD*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetChildCount(LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NextProperty(FULLPROPSPEC*, DWORD*) override { return E_FAIL; }
  HRESULT STDMETHODCALLTYPE ResetProperties() override { return S_OK; }
  // A folder answers FILTERDESK_E_NO_TEXT with a null filter; a document answers filterResult,
  // with a filter only if that is a success. The cast picks the IFilter base, as the class has two
  // interface bases with separate vtables.
  HRESULT STDMETHODCALLTYPE GetFilter(IFilter** filter) override {
    *filter = folder_ || FAILED(filterResult) ? nullptr : static_cast<IFilter*>(this);
    return folder_ ? FILTERDESK_E_NO_TEXT : filterResult;
  }
  HRESULT STDMETHODCALLTYPE SetOptions(LPCOLESTR, LPCOLESTR, ULONG, const BYTE*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CheckAccess(LONG*, LONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Execute(LPCOLESTR) override { return E_FAIL; }

  SCODE STDMETHODCALLTYPE Init(ULONG, ULONG, const FULLPROPSPEC*, ULONG* flags) override {
    // Rewinds to before the first chunk, so the same node can be filtered more than once. The text
    // offset needs no reset here, because GetChunk clears it when it moves to a chunk.
    chunk_ = -1;
    *flags = initFlags;
    return initResult;
  }
  SCODE STDMETHODCALLTYPE GetChunk(STAT_CHUNK* stat) override {
    // The increment comes first: from -1 the first call lands on chunk 0, which is reported with
    // idChunk 1. The cast keeps the comparison signed.
    if (++chunk_ >= static_cast<int>(chunks_.size())) return FILTER_E_END_OF_CHUNKS;
    const Chunk& c = chunks_[chunk_];
    *stat = STAT_CHUNK{};
    stat->idChunk = static_cast<ULONG>(chunk_ + 1);
    stat->flags = c.value ? CHUNK_VALUE : CHUNK_TEXT;
    stat->attribute.guidPropSet = c.set;
    stat->attribute.psProperty.ulKind = PRSPEC_PROPID;
    stat->attribute.psProperty.propid = c.id;
    offset_ = 0;
    return S_OK;
  }
  SCODE STDMETHODCALLTYPE GetText(ULONG* count, WCHAR* buffer) override {
    const std::u16string& t = chunks_[chunk_].text;
    if (offset_ >= t.size()) return FILTER_E_NO_MORE_TEXT;
    // The piece is the smallest of the caller's buffer size, textPiece and what remains. With
    // textPiece 3, an eight-character text arrives as 3, 3 and 2 characters, and the next call
    // gives FILTER_E_NO_MORE_TEXT. No terminating zero is written; the caller has to go by the
    // count.
    size_t n = std::min<size_t>({*count, textPiece, t.size() - offset_});
    std::copy(t.begin() + offset_, t.begin() + offset_ + n, buffer);
    offset_ += n;
    *count = static_cast<ULONG>(n);
    return S_OK;
  }
  // The caller gets a block of its own to free. A plain structure copy is enough because the
  // values used here are VT_FILETIME, which holds no pointer.
  SCODE STDMETHODCALLTYPE GetValue(PROPVARIANT** value) override {
    *value = static_cast<PROPVARIANT*>(CoTaskMemAlloc(sizeof(PROPVARIANT)));
    **value = chunks_[chunk_].var;
    return S_OK;
  }
  SCODE STDMETHODCALLTYPE BindRegion(FILTERREGION, REFIID, void**) override { return E_NOTIMPL; }

 private:
  static LPOLESTR Dup(const std::u16string& s) {
    // One character more than the text, for the terminating zero written below.
    auto* p = static_cast<char16_t*>(CoTaskMemAlloc((s.size() + 1) * sizeof(char16_t)));
    std::copy(s.begin(), s.end(), p);
    p[s.size()] = 0;
    return reinterpret_cast<LPOLESTR>(p);
  }
  std::string path_;
  std::vector<Chunk> chunks_;
  bool folder_;
  size_t next_ = 0;
  int chunk_ = -1;
  size_t offset_ = 0;
};

// Fixture that runs each test inside a scratch folder with the shared run state set to known
// values. Record extracts a single node, and ChunkText cuts the part of the record that comes from
// the chunks.
class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    char here[4096];
    // Kept so that TearDown can leave the scratch folder before dir_ is destroyed; if the current
    // folder cannot be read, the root takes its place.
    saved_ = getcwd(here, sizeof here) ? here : "/";
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    MakeDefaultPropertyMap(&map_);
    // Run() is one state shared by the whole process, and tests below change these fields. Setting
    // them before every test keeps a limit or delimiter of one test from reaching the next. The
    // counters processed and total are not among them, so tests that check those set them to 0
    // themselves.
    lwdbbld::Run().titleCount = 8;
    lwdbbld::Run().titleSize = 1024;
    lwdbbld::Run().bodyDelimit = 0;
    lwdbbld::Run().remark = kRemarkDone;
    lwdbbld::Run().oneSourceSize = 0;
    lwdbbld::Run().totalSizeLimit = kDefaultSizeLimit;
    lwdbbld::Run().stop = 0;
  }
  // The record of one document, as written to a source file.
  std::string Record(FakeNode& node, int* result = nullptr) {
    // The output has to be closed before the file is read back. The 18 characters dropped at the
    // end are the 17 of the DOCTYPE line and its line feed, so a document that is left out yields
    // an empty string.
    std::unique_ptr<SourceOutput> out(SourceOutput::Create(dir_ / "source", "<!DOCTYPE PLDATA>"));
    ExtractSettings settings;
    settings.map = &map_;
    uint64_t newest = 0;
    int r = ExtractDocument(&node, out.get(), settings, &newest);
    if (result) *result = r;
    out->Close();
    return ReadFile(dir_ / "source").substr(18);
  }
  // The text between the time line's number and the title/size rows.
  static std::string ChunkText(const std::string& record) {
    // The tag is 14 characters long, so the search for a non-digit starts at the number itself.
    // The result therefore begins with the line feed after the number, which is why the expected
    // texts start with "\n". A title chosen from the body lies before <_size> and is part of the
    // result.
    size_t at = record.find("<_lastsavedtm>");
    size_t start = record.find_first_not_of("0123456789", at + 14);
    return record.substr(start, record.find("<_size>") - start);
  }

  void TearDown() override {
    // The log is closed while the scratch folder is still the current one, and only then does the
    // process move back.
    CloseLeftOutLog();
    EXPECT_EQ(chdir(saved_.c_str()), 0);
  }

  pel::testing::ScratchDir dir_{"srcgen"};
  std::string saved_;
  PropertyMap map_;
};

TEST_F(Records, LayoutAndSizeLine) {
  FakeNode doc("docs/a.txt", {Body(u"first line\r\nsecond")});
  std::string record = Record(doc);
  std::string head = "<doc>\n<_url>x-fake://box/docs/a.txt\n<protocol>x-fake\n<host>box\n<file>docs/a.txt\n<_lastsavedtm>";
  ASSERT_EQ(record.substr(0, head.size()), head);
  EXPECT_EQ(ChunkText(record), "\n<body>first line\nsecond\n<title>first line\n");
  size_t sizeAt = record.find("<_size>");
  ASSERT_NE(sizeAt, std::string::npos);
  // The number covers the entire record, from <doc> to the line feed after </doc>, and so includes
  // the digits of the size line itself. The DOCTYPE line is not counted, as Record has already
  // removed it.
  EXPECT_EQ(std::stoul(record.substr(sizeAt + 7)), record.size());
  EXPECT_EQ(record.substr(record.size() - 7), "</doc>\n");
}

TEST_F(Records, ChunkTagsAndText) {
  struct Case {
    const char* name;
    std::vector<Chunk> chunks;
    int bodyDelimit;
    std::string expected;
  };
  // In the delimiter case, bodyDelimit 2 puts two line feeds between the attributes and no second
  // <body> tag. In the markup case "<", ">", the tab and 0x01 each become one blank, the lone CR
  // one line feed and the CR LF another, which gives "x y  z " followed by an empty line and "!".
  std::vector<Case> cases = {
      {"one attribute in two chunks writes one tag", {Body(u"a "), Body(u"b")}, 0, "\n<body>a b\n"},
      {"a second body attribute writes line feeds", {Body(u"a"), Body(u"b", 20)}, 2, "\n<body>a\n\nb\n"},
      {"markup and controls become blanks", {Body(u"x<y>\tz\x01\r\r\n!")}, 0, "\n<body>x y  z \n\n!\n"},
      {"a date mapped to the body is left out", {Body(u"t"), DateValue(FMTID_Storage, 19)}, 0, "\n<body>t\n"},
      {"a date under its own tag", {DateValue(FMTID_SummaryInformation, 13), Body(u"t")}, 0, "\n<dt>2/18/2020\n<body>t\n"},
      {"properties by their tags", {Prop(2, u"Title"), Prop(4, u"Au<th>or"), Body(u"t")}, 0,
       "\n<title>Title\n<au>Au th or\n<body>t\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lwdbbld::Run().bodyDelimit = c.bodyDelimit;
    FakeNode doc("a.txt", c.chunks);
    std::string text = ChunkText(Record(doc));
    // The chosen title follows the chunks unless a title property was written.
    size_t title = text.rfind("<title>");
    // Position 1 is right after the leading line feed, so a title there came from a title property
    // in the first chunk and is kept. Anywhere later it is the chosen title and is cut off: in
    // "\n<body>a b\n<title>..." it is found at 11, and the first 11 characters remain.
    if (title != std::string::npos && title != 1) text.resize(title);
    EXPECT_EQ(text, c.expected);
  }
}

TEST_F(Records, TitleChoice) {
  struct Case {
    const char* name;
    int count;
    std::u16string body;
    std::string title;
  };
  // The cases set the rules against each other. With count 2 the line of "=" uses up one of the
  // two places and "ab" takes the other, so the longest line is never considered. When no line
  // qualifies, the first non-empty one is used even though it was passed over. With count 0 no
  // scoring takes place, and the leading blanks of the line are kept.
  const Case cases[] = {
      {"the first qualifying line, not the longest", 8, u"short\n\nthe longest line\nmid line", "short"},
      {"numerals and repetitions are passed over", 8, u"1234567890123\n二〇〇〇年十二月三十一日\n==========\nReal", "Real"},
      {"a heading before its longer lines", 8, u"Apache License\nVersion 2.0, January 2004\nhttp://www.apache.org/", "Apache License"},
      {"a Japanese heading over English text", 8, u"設定の手引き\nThis guide says where the settings of the program are kept.", "設定の手引き"},
      {"a date with its subject", 8, u"1998/05/12 10:21 打ち合わせの件\n来週の打ち合わせは火曜日の午後に変わります。", "1998/05/12 10:21 打ち合わせの件"},
      {"a short line of distinct characters", 8, u"jq\nA lightweight and flexible command-line processor", "jq"},
      {"only the first lines count", 2, u"==========\nab\nthe longest of all", "ab"},
      {"none qualifies: the first non-empty line", 8, u"\n==========\n1234", "=========="},
      {"count 0: the first non-empty line", 0, u"\n\n  \u65e5\u672c\nlonger second line", "  日本"},
      {"only blanks: no title", 8, u"   \n\u3000\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lwdbbld::Run().titleCount = c.count;
    FakeNode doc("a.txt", {Body(c.body)});
    if (c.count > 0) doc.textPiece = 3;  // candidates continue across pieces
    std::string record = Record(doc);
    size_t at = record.find("<title>");
    // An empty expectation means that no <title> tag is written at all, not a tag with empty text.
    if (c.title.empty()) {
      EXPECT_EQ(at, std::string::npos);
      continue;
    }
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(record.substr(at + 7, record.find('\n', at) - at - 7), c.title);
  }
}

// Text the converter would give unchanged takes a shorter road: for every character of the
// ASCII range, alone and inside longer text, and beside characters beyond it, the answer is the
// converter's.
TEST(WideToSystemText, EqualsTheConverterForEveryAsciiCharacterAndMixedText) {
  // The reference answer: the first call only measures and the second fills. Because the length is
  // passed explicitly, n does not include a terminating zero and the string needs no trimming.
  auto converter = [](const std::u16string& w) {
    const int n = WideCharToMultiByte(CP_ACP, 0, w.c_str(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, w.c_str(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
  };
  std::u16string all;
  // Starts at 1 because the one-argument form of WideToSystem takes a zero-terminated string, and
  // a zero character would end it. The characters are also collected in all, to be converted once
  // more as a single text.
  for (char16_t c = 1; c < 0x80; ++c) {
    const std::u16string one(1, c);
    EXPECT_EQ(WideToSystem(one.c_str()), converter(one)) << int(c);
    all += c;
  }
  EXPECT_EQ(WideToSystem(all.c_str()), converter(all));
  for (const std::u16string& mixed : {std::u16string(u"file:///docs/\u6587\u66F8.txt"), std::u16string(u"a\u00A5b~\\"),
                                      std::u16string(u"\uFF21x")})
    EXPECT_EQ(WideToSystem(mixed.c_str()), converter(mixed));
  // A count that takes in a NUL keeps it, as the converter does.
  const char16_t withNul[] = {u'a', 0, u'b'};
  // The expected string is built with an explicit length of 3; built from the bare literal it
  // would stop at the zero and compare only "a".
  EXPECT_EQ(WideToSystem(withNul, 3), std::string("a\0b", 3));
  EXPECT_EQ(WideToSystem(u"abc", 2), "ab");
}

TEST(ChunkText, LineEndsControlsAndMarkupCharacters) {
  struct Case {
    std::u16string in, out;
  };
  // In the markup row, ">", the tab, 0x01 and 0x7F give four blanks in a row, so runs of blanks
  // are not merged at this stage. A CR followed by LF counts once, while CR CR counts twice.
  const Case cases[] = {
      {u"a\r\nb\rc\nd", u"a\nb\nc\nd"},         // CR LF, CR and LF each end one line
      {u"\n\r\n\r\r", u"\n\n\n\n"},            // a leading LF; CR CR is two lines
      {std::u16string(u"x\0y", 3), u"xy"},        // zero characters dropped
      {u"<b>\t\x01\x7F?=", u" b   \x20?="},       // markup brackets, controls and DEL as blanks
      {u"日本語。\uFF1C", u"日本語。\uFF1C"},       // everything else kept
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseChunkText(c.in.data(), c.in.size()), c.out);
  EXPECT_EQ(NormaliseChunkText(u"", 0), u"");
}

// Checks the numbers ScoreTitleLine gives for a line. The shares are whole percentages of the
// counted length, rounded down.
TEST(TitleScore, LengthAndShares) {
  struct Case {
    std::u16string line;
    int length, digits, repetition;
    bool sentenceEnd;
    int words;
  };
  // "  ab  c " counts a, b, one blank and c: length 4, and a repetition of 1 in 4 is 25. "ああ。" has
  // 2 equal characters of 3, so 66. The date line counts 16 characters with 11 digits, so 68, and
  // its most frequent character "1" occurs 4 times, so 25. A line of blanks gives zeros
  // throughout, so an empty length must not be divided by.
  const Case cases[] = {
      {u"  ab  c ", 4, 0, 25, false, 3},  // leading blanks skipped, a run counts once, the trailing run not
      {u"12ab", 4, 50, 25, false, 2},
      {u"ああ。", 3, 0, 66, true, 2},
      {u" \u3000\t", 0, 0, 0, false, 0},
      {u"一二三四五六七八九十aa", 12, 83, 16, false, 2},  // kanji numerals count as digits
      {u"abcbcb", 6, 0, 50, false, 6},                    // the most repeated is not the first
      {u"七\uFF17七x七", 5, 80, 60, false, 1},             // full-width digits; kanji repeated apart
      {u"1998年5月12日 10:21", 16, 68, 25, false, 0},        // a date and a time hold no words
  };
  for (const Case& c : cases) {
    TitleScore s = ScoreTitleLine(c.line, 1024);
    EXPECT_EQ(s.length, c.length);
    EXPECT_EQ(s.digitShare, c.digits);
    EXPECT_EQ(s.repetitionShare, c.repetition);
    EXPECT_EQ(s.sentenceEnd, c.sentenceEnd);
    EXPECT_EQ(s.wordCharacters, c.words);
  }
  // The second argument caps the characters looked at: six letters with a limit of 3 score as
  // length 3.
  EXPECT_EQ(ScoreTitleLine(u"abcdef", 3).length, 3);
}

TEST_F(Records, FilterFailures) {
  struct Case {
    HRESULT filter, init;
    int expected;
  };
  // A filter refusal with a known reason gives a positive code, and other failures a negative one:
  // -1 when no filter can be had, -2 when the filter exists but its Init fails. In all five cases
  // nothing of the record reaches the file.
  const Case cases[] = {
      {FILTERDESK_E_NO_TEXT, S_OK, 1},
      {FILTERDESK_E_TOO_LARGE, S_OK, 2},
      {FILTERDESK_E_ENCRYPTED, S_OK, 3},  // left out with its reason
      {E_FAIL, S_OK, -1},
      {S_OK, E_FAIL, -2},
  };
  for (const Case& c : cases) {
    FakeNode doc("a.txt", {Body(u"x")});
    doc.filterResult = c.filter;
    doc.initResult = c.init;
    int result = 0;
    EXPECT_EQ(Record(doc, &result), "");
    EXPECT_EQ(result, c.expected);
  }
}

TEST_F(Records, OlePropertiesAddTheWriteTime) {
  FakeNode doc("missing.doc", {Body(u"x")});
  // The flag says the document has OLE properties beyond its chunks. They are added after the
  // chunks and before the chosen title, which is where the expected text has <createddate>; its
  // date is the one GetLastWriteTime returns.
  doc.initFlags = IFILTER_FLAGS_OLE_PROPERTIES;
  // Not a compound file: only the storage write time, under its mapped tag.
  EXPECT_EQ(ChunkText(Record(doc)), "\n<body>x\n<createddate>2/18/2020\n<title>x\n");
}

TEST_F(Records, WordDocumentTitleAndAuthorAsOlefileReadsThem) {
  if (pel::testing::RunProgram({"/usr/bin/python3", "-c", "import olefile"}) != 0)
    GTEST_SKIP() << "python3-olefile is not installed";
  std::string doc = pel::testing::DataPath("word97.doc");
  // The script writes title and author as two UTF-8 lines, decoded by the code page the document
  // names. That property is a signed 16-bit number, so 65001 can arrive as -535; the mask with
  // 0xFFFF brings it back to 65001.
  pel::testing::WriteFile(dir_ / "meta.py",
                          "import sys, olefile\n"
                          "m = olefile.OleFileIO(sys.argv[1]).get_metadata()\n"
                          "cp = 'utf-8' if m.codepage & 0xFFFF == 65001 else 'cp%d' % m.codepage\n"
                          "open(sys.argv[2], 'w', encoding='utf-8').write(\n"
                          "    m.title.decode(cp) + '\\n' + m.author.decode(cp) + '\\n')\n");
  ASSERT_EQ(pel::testing::RunProgram({"/usr/bin/python3", dir_ / "meta.py", doc, dir_ / "meta"}), 0);
  std::vector<std::string> meta = bldtest::FileLines(dir_ / "meta");
  ASSERT_EQ(meta.size(), 2u);

  // A filter that reports OLE properties: the summary properties come from the file itself.
  FakeNode node(doc.substr(1), {Body(u"本文")});
  node.scheme = u"file";
  node.host = u"";
  node.initFlags = IFILTER_FLAGS_OLE_PROPERTIES;
  // The record is in code page 932 while the script's output is UTF-8, so the record is converted
  // before the two are compared.
  std::string record = *pel::cp932::ToUtf8(Record(node));
  EXPECT_NE(record.find("\n<title>" + meta[0] + "\n<au>" + meta[1] + "\n"), std::string::npos) << record;
  EXPECT_EQ(record.find("<title>本文"), std::string::npos);  // a title property was written
}

// A tree: a top folder with documents, and a subfolder with one more.
struct Tree {
  std::vector<std::unique_ptr<FakeNode>> nodes;
  FakeNode* top;
  // Nodes are stored in the order they are added: the top, the documents, the subfolder, then its
  // document. For three documents that is top 0, d0 to d2 at 1 to 3, sub 4 and deep 5, and tests
  // index nodes by these positions. The subfolder is the last child of the top.
  explicit Tree(int documents, size_t bodySize = 10) {
    top = Add("top", {}, true);
    for (int i = 0; i < documents; ++i) top->children.push_back(Add("top/d" + std::to_string(i), {Body(Text(i, bodySize))}));
    FakeNode* sub = Add("top/sub", {}, true);
    sub->children.push_back(Add("top/sub/deep", {Body(u"deep")}));
    top->children.push_back(sub);
  }
  FakeNode* Add(std::string path, std::vector<Chunk> chunks, bool folder = false) {
    nodes.push_back(std::make_unique<FakeNode>(std::move(path), std::move(chunks), folder));
    return nodes.back().get();
  }
  static std::u16string Text(int i, size_t size) { return std::u16string(size, static_cast<char16_t>(u'a' + i % 26)); }
};

class Walk : public Records {
 protected:
  // Runs a whole generation into the scratch folder: StartSources opens the first source,
  // GenerateSources walks the tree, and CloseCurrent finishes the last file so that the caller can
  // read it. A test that generates twice passes a second SourceGeneration, since gen_ still holds
  // the names of the first run.
  int Generate(Tree& tree, int subfolders, SourceGeneration* gen = nullptr) {
    if (!gen) gen = &gen_;
    gen->folder = dir_.path();
    gen->extract.map = &map_;
    EXPECT_EQ(StartSources(*gen, FirstSourceName(SourceNaming::kBuild)), 0);
    int r = GenerateSources(tree.top, *gen, subfolders, 0);
    gen->CloseCurrent();
    return r;
  }
  static int Documents(const std::string& file) {
    int n = 0;
    // "</doc>" does not contain "<doc>", so each record is counted once.
    for (size_t at = file.find("<doc>"); at != std::string::npos; at = file.find("<doc>", at + 1)) ++n;
    return n;
  }
  SourceGeneration gen_;
};

TEST_F(Walk, TopFolderWithoutSubfoldersGivesItsDocumentsOnly) {
  Tree tree(3);
  // SetUp leaves this counter alone, so it is cleared here. The subfolder adds to it although it
  // is not entered.
  lwdbbld::Run().processed = 0;
  EXPECT_EQ(Generate(tree, 0), 0);
  std::string source = ReadFile(dir_ / "source");
  EXPECT_EQ(source.substr(0, 18), "<!DOCTYPE PLDATA>\n");
  EXPECT_EQ(Documents(source), 3);
  EXPECT_EQ(source.find("deep"), std::string::npos);
  EXPECT_EQ(lwdbbld::Run().processed.load(), 5u);  // the top, three documents and the subfolder
  EXPECT_EQ(lwdbbld::Run().remark.load(), kRemarkDone);
}

TEST_F(Walk, SplitsAtTheOneSourceSize) {
  Tree tree(5, 100);
  // Two records and the 18-byte DOCTYPE line come to about 640 bytes, and a third would pass 700.
  // The five documents and the deep one therefore spread over three sources of two.
  lwdbbld::Run().oneSourceSize = 700;  // two records of ~310 bytes fit
  EXPECT_EQ(Generate(tree, 1), 0);
  EXPECT_EQ(gen_.names, (std::vector<std::string>{"source", "source01", "source02"}));
  int total = 0;
  for (const std::string& name : gen_.names) {
    std::string file = ReadFile(dir_ / name);
    EXPECT_LE(file.size(), 700u) << name;
    total += Documents(file);
  }
  EXPECT_EQ(total, 6);
  // A record larger than the one-source size still gets a source of its own.
  Tree big(2, 2000);
  // A fresh object, so naming starts again at "source" and the files of the first run are
  // replaced.
  SourceGeneration gen2;
  EXPECT_EQ(Generate(big, 0, &gen2), 0);
  EXPECT_EQ(gen2.names, (std::vector<std::string>{"source", "source01"}));
  EXPECT_EQ(Documents(ReadFile(dir_ / "source01")), 1);
}

TEST_F(Walk, TotalLimitCutsLaterDocuments) {
  Tree tree(6, 100);
  // Three records and the DOCTYPE line come to about 1040 bytes, and a fourth would pass the
  // limit. The cut falls between records, so the file still ends with a complete one, and d3, d4
  // and d5 each get a line in the log.
  lwdbbld::Run().totalSizeLimit = 1100;  // three records of ~340 bytes fit
  EXPECT_EQ(Generate(tree, 0), 0);
  std::string source = ReadFile(dir_ / "source");
  EXPECT_EQ(Documents(source), 3);
  EXPECT_LE(source.size(), 1100u);
  EXPECT_EQ(source.substr(source.size() - 7), "</doc>\n");
  EXPECT_EQ(lwdbbld::Run().remark.load(), 99);
  CloseLeftOutLog();
  std::vector<std::string> logged = bldtest::FileLines(LeftOutLogPath());
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_NE(logged[0].find("x-fake://box/top/d3"), std::string::npos) << logged[0];
}

// A folder the provider cannot list, and a document it cannot read, are left out with a line
// naming the cause; an update keeps the folder's documents.
TEST_F(Walk, UnreadableFoldersAndDocumentsAreLoggedWithTheirCause) {
  Tree tree(3);
  tree.nodes[2]->filterResult = STORAGE_E_ACCESS_DENIED;  // top/d1
  tree.nodes[4]->childrenResult = STORAGE_E_ACCESS_DENIED;  // top/sub
  EXPECT_EQ(Generate(tree, 1), 0);
  EXPECT_EQ(Documents(ReadFile(dir_ / "source")), 2);
  EXPECT_EQ(lwdbbld::Run().remark.load(), 98);
  ChangeList list;
  // The generation has already used up the top's child cursor; without the rewind the second walk
  // would find no children.
  for (FakeNode* n : {tree.top, tree.nodes[4].get()}) n->ResetChildren();
  EXPECT_EQ(WalkStorageNode(tree.top, &list, 1, 0, "", "", {}), 0);
  EXPECT_EQ(list.unreachable, std::vector<std::string>{"x-fake://box/top/sub"});
  CloseLeftOutLog();
  std::vector<std::string> logged = bldtest::FileLines(LeftOutLogPath());
  // One line for d1 and one for the subfolder come from the generation, and a second one for the
  // subfolder from the update walk.
  ASSERT_EQ(logged.size(), 3u);
  const std::string denied = pel::win32::JapaneseErrorText(ERROR_ACCESS_DENIED);
  EXPECT_EQ(bldtest::AfterStamp(logged[0], bldtest::kLogStamp),
            "ファイルを読み込めません。            x-fake://box/top/d1: " + denied);
  for (int i : {1, 2})
    EXPECT_EQ(bldtest::AfterStamp(logged[i], bldtest::kLogStamp),
              "フォルダの中を読み込めません。        x-fake://box/top/sub: " + denied);
}

TEST_F(Walk, FilterThatCannotStartEndsTheSource) {
  Tree tree(3);
  // Only d0 is written, because a failing Init stops the walk with -20 instead of passing over the
  // one document: d2 and the subfolder are not reached. A filter that is merely refused, as in the
  // test above, lets the walk go on.
  tree.top->children[1]->initResult = E_FAIL;
  EXPECT_EQ(Generate(tree, 1), -20);
  EXPECT_EQ(Documents(ReadFile(dir_ / "source")), 1);
  EXPECT_EQ(lwdbbld::Run().remark.load(), 98);
}

TEST_F(Walk, CountNodesCountsTheTopsChildrenAlways) {
  Tree tree(2);
  lwdbbld::Run().total = 0;
  CountNodes(tree.top, 0, 0);
  // The top, its two documents and the subfolder itself. With subfolders on, the document inside
  // it makes five.
  EXPECT_EQ(lwdbbld::Run().total.load(), 4u);
  // A new tree, so the count starts with unused child cursors.
  Tree again(2);
  lwdbbld::Run().total = 0;
  CountNodes(again.top, 1, 0);
  EXPECT_EQ(lwdbbld::Run().total.load(), 5u);
}

TEST(SourceNames, FirstAndFurtherNames) {
  EXPECT_EQ(FirstSourceName(SourceNaming::kBuild), "source");
  std::string update = FirstSourceName(SourceNaming::kUpdate);
  // An "s" and 14 digits of date and time. A merge name is an "s" and a GUID in braces, 1 + 38
  // characters.
  EXPECT_EQ(update.size(), 15u);
  EXPECT_EQ(update.find_first_not_of("0123456789", 1), std::string::npos);
  std::string merge = FirstSourceName(SourceNaming::kMerge);
  EXPECT_EQ(merge.size(), 39u);
  EXPECT_EQ(merge.substr(0, 2), "s{");
  EXPECT_EQ(NextSourceName({"s20240101120000"}), "s2024010112000001");
  EXPECT_EQ(NextSourceName({"source", "source01"}), "source02");
  std::vector<std::string> many = {"source"};
  // The suffix has at least two digits and grows to three at 100, and the set below shows that no
  // name repeats across that change.
  for (int i = 1; i < 101; ++i) many.push_back(NextSourceName(many));
  EXPECT_EQ(many[100], "source100");
  EXPECT_EQ(std::set<std::string>(many.begin(), many.end()).size(), many.size());
}

TEST(SourceNames, AnUpdatePassesOverTheSecondsItsFolderAlreadyHoldsSourcesOf) {
  pel::testing::ScratchDir dir("srcnames");
  // Adds seconds to a name of the form sYYYYMMDDhhmmss. timegm carries overflowing fields, so
  // s20240101235959 plus 1 gives s20240102000000. Going both ways in UTC keeps local clock changes
  // out of the sum.
  auto later = [](const std::string& name, int seconds) {
    std::tm t{};
    std::sscanf(name.c_str(), "s%4d%2d%2d%2d%2d%2d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min, &t.tm_sec);
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_sec += seconds;
    const time_t at = timegm(&t);
    gmtime_r(&at, &t);
    char text[32];
    std::snprintf(text, sizeof text, "s%04d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return std::string(text);
  };
  const std::string now = FirstSourceName(SourceNaming::kUpdate);
  // A run of this second left two sources, one of the next second a further one (another case).
  pel::testing::WriteFile(dir.path() + "/" + now, "x");
  pel::testing::WriteFile(dir.path() + "/" + now + "01", "x");
  std::string next = later(now, 1);
  // The capital letter shows that names already present are matched without regard to case.
  next[0] = 'S';
  pel::testing::WriteFile(dir.path() + "/" + next + "01", "x");
  const std::string chosen = FirstSourceName(SourceNaming::kUpdate, dir.path());
  EXPECT_EQ(chosen.size(), 15u);
  // Not an equality, because the clock may move on between the two calls. Comparing as strings is
  // enough, since the names have the same length and run from year to second.
  EXPECT_GE(chosen, later(now, 2));
  // Names of other kinds are not moved.
  EXPECT_EQ(FirstSourceName(SourceNaming::kBuild, dir.path()), "source");
}

TEST(CommandList, LinesAndPrivateDefaultPlace) {
  // This test does not use the Records fixture, so the fields it sets in the shared state are put
  // back by hand further down.
  RunState& run = lwdbbld::Run();
  run.silent = 1;
  run.nobody = 1;
  run.preferencesGiven = 1;
  run.preferencesFile = "D:\\ov prefs";
  CommandListRun list{"/db.bak", "/db", {"source", "source01"}, false, true};
  // The first source is built without being named, and each further one gets a mergeonly line with
  // its path. The swap line carries neither /s nor the preferences. Below, with merge on and
  // backup off, a single mbuildonly line names the source and no swap follows.
  EXPECT_EQ(CommandListText(run, list),
            "/s buildonly \"/db.bak\" /P\"D:\\ov prefs\"\n"
            "/s mergeonly \"/db.bak/source01\" /P\"D:\\ov prefs\"\n"
            "/s nobody \"/db.bak\"\n"
            "swap \"/db\"\n");
  run.silent = 0;
  run.nobody = 0;
  run.preferencesGiven = 0;
  list.merge = true;
  list.backup = false;
  list.names = {"s{X}"};
  EXPECT_EQ(CommandListText(run, list), "mbuildonly \"/db.bak/s{X}\"\n");

  std::string first, second;
  // With no path set, WriteCommandList picks the place itself and reports it through the last
  // argument.
  run.commandListPath.clear();
  ASSERT_EQ(WriteCommandList(run, list, &first), 0);
  ASSERT_EQ(WriteCommandList(run, list, &second), 0);
  EXPECT_NE(first, second);  // each run has a folder of its own
  EXPECT_EQ(ReadFile(first), "mbuildonly \"/db.bak/s{X}\"\n");
  // The list stays for the follow-up run; here the test removes it.
  for (const std::string* written : {&first, &second}) pel::testing::RemoveTree(written->substr(0, written->rfind('/')));
  pel::testing::ScratchDir dir("cmdlist");
  std::string target = dir / "list", victim = dir / "victim";
  pel::testing::WriteFile(victim, "keep");
  // The target is a link to another file. The list has to replace the link and not be written
  // through it, so the linked file keeps its text.
  symlink(victim.c_str(), target.c_str());
  run.commandListPath = target;
  ASSERT_EQ(WriteCommandList(run, list, nullptr), 0);
  EXPECT_EQ(ReadFile(victim), "keep");
  EXPECT_EQ(ReadFile(target), "mbuildonly \"/db.bak/s{X}\"\n");
  // A double quote in the folder would end the quoted argument early and turn the rest into
  // switches, so the list is refused.
  list.folder = "/db\" /b \"x";
  EXPECT_EQ(WriteCommandList(run, list, nullptr), -1);
  run.commandListPath.clear();
}

}  // namespace

#include "lwdbbld/providers.h"
#include "servers/testprovider.h"

namespace {

// Runs the update walk against a provider loaded through COM instead of FakeNode. It needs the
// provider registered and the x-test scheme mapped to its class before OpenStorageSystem is
// called. The counter has to reach the number of entries in kTestTree.
TEST_F(Walk, UpdateExWalksEveryChildThroughItsUrlAccess) {
  ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s",
                                         pel::testing::BinPath("bldcore_testprovider.so")}));
  bldtest::SetText(std::string(kStorageProvidersKey) + "x-test\\CLSID", "", kTestProviderClsid);
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IStorageSystem* top = OpenStorageSystem("x-test://box/top", "", "", {});
  ASSERT_TRUE(top);
  IStorageUrlAccess* access = GetUrlAccess(top);
  ASSERT_TRUE(access);
  gen_.folder = dir_.path();
  gen_.extract.map = &map_;
  ASSERT_EQ(StartSources(gen_, "source"), 0);
  lwdbbld::Run().processed = 0;
  EXPECT_EQ(GenerateSourcesForUpdateEx(access, gen_, 1, 0), 0);
  EXPECT_EQ(lwdbbld::Run().processed.load(), static_cast<uint32_t>(std::size(kTestTree)));
  // Both interfaces are released before CoUninitialize, as COM pointers must not be used after it.
  access->Release();
  top->Release();
  gen_.CloseCurrent();
  CoUninitialize();
}

}  // namespace
