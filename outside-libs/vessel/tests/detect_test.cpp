// Format detection and the "Auto" conversion to Shift-JIS, over copies of one text that
// glibc's iconv wrote in each encoding.
#include <iconv.h>

#include <cstring>

#include "com/com.h"
#include "support.h"

namespace {

using pel::testing::ScratchDir;
using pel::testing::WriteFile;

// The system text (narrow literals are CP932).
const std::string kSjis = "日本語のテキスト、カタカナ「ｶﾀｶﾅ」とＡＢＣ。\n二行目は表示\r\n";
// Leaves out the half-width kana, which iconv's ISO-2022-JP cannot express; the conversion to it
// would fail with kSjis.
const std::string kSjisNoKana = "日本語のテキストとＡＢＣ。\n二行目は表示\r\n";

// Converts a whole text in one call. Four bytes of output per input byte leave room for the worst
// growth used here, a one-byte half-width kana becoming three bytes of UTF-8; the 16 more cover
// marks and escape sequences.
std::string Iconv(const std::string& text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size(), outLeft = out.size();
  char* o = out.data();
  EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), size_t(-1)) << from << " -> " << to;
  // A call without input writes any closing escape sequence that a stateful encoding such as
  // ISO-2022-JP still owes.
  iconv(cd, nullptr, nullptr, &o, &outLeft);
  iconv_close(cd);
  // outLeft is the unused room, so the difference is the number of bytes written.
  out.resize(out.size() - outLeft);
  return out;
}

// One file and the format expected for it. For plain text, minor tells the encoding found: 0
// ASCII, 2 Shift-JIS, 3 EUC-JP, 4 ISO-2022-JP, 5 UTF-16, 7 UTF-8.
struct DetectCase {
  const char* file;
  std::string content;
  const char16_t* name;
  uint16_t kind;
  uint16_t cls;
  uint16_t minor;
};

TEST(VesselDetect, FormatsOfTextCompoundAndBinaryFiles) {
  ScratchDir dir;
  // The eight-byte compound file signature and 504 zeros make 512 bytes, the size of a compound
  // header. There is no document inside, so the general name is expected.
  std::string compound = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(504, '\0');
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += char(i);
  // Name and content both count: page.txt is HTML by its doctype, page.HTM by its extension alone,
  // in capitals. The text in nul.txt is given with its length of 33, because a bare literal would
  // end at the zero.
  const DetectCase cases[] = {
      {"sjis.txt", kSjis, u"Text", 0x22, 0, 2},
      {"euc.txt", Iconv(kSjis, "CP932", "EUC-JP"), u"Text", 0x22, 0, 3},
      {"jis.txt", Iconv(kSjisNoKana, "CP932", "ISO-2022-JP"), u"Text", 0x22, 0, 4},
      {"utf8.txt", Iconv(kSjis, "CP932", "UTF-8"), u"Text", 0x22, 0, 7},
      {"utf16.txt", "\xFF\xFE" + Iconv(kSjis, "CP932", "UTF-16LE"), u"Text", 0x22, 0, 5},
      {"plain16.txt", Iconv("plain text\n", "CP932", "UTF-16LE"), u"Text", 0x22, 0, 5},
      {"ascii", "hello\n", u"Text", 0x22, 0, 0},
      {"empty.txt", "", u"Text", 0x22, 0, 0},
      {"page.txt", "  <!DOCTYPE HTML><title>x</title>", u"HTML", 0x22, 0, 0},
      {"page.HTM", "no tags at all", u"HTML", 0x22, 0, 0},
      {"table.csv", "a,b\n1,2\n", u"CSV", 0x22, 0, 0},
      {"doc.bin", compound, u"Compound Document", 0x10, 18, 0},
      {"all.bin", bytes, u"Binary", 0x10, 0, 1},
      {"controls.txt", std::string(100, '\x01'), u"Binary", 0x10, 0, 1},
      // A stray zero in text leaves it text; zeros all through it do not.
      {"nul.txt", std::string("real text\0with a zero byte in it\n", 33), u"Text", 0x22, 0, 0},
      {"zeros.txt", std::string(64, '\0') + "ab", u"Binary", 0x10, 0, 1},
  };
  for (const auto& c : cases) {
    WriteFile(dir / c.file, c.content);
    vt::OpenedFile f(dir / c.file);
    ASSERT_EQ(f.result, 0) << c.file;
    EXPECT_EQ(f.Name(), c.name) << c.file;
    EXPECT_EQ(f.format->kind, c.kind) << c.file;
    EXPECT_EQ(f.format->cls, c.cls) << c.file;
    // The minor value in the binary and compound rows is not compared.
    if (c.kind == 0x22) {
      EXPECT_EQ(f.format->minor, c.minor) << c.file;
    }
  }
}

// The readings pass over ASCII a word at a time and count controls a word at a time: runs of
// every length around the multibyte characters, and controls on the binary threshold (more
// than one byte in 20) at every place in a word and in the tail, read as they would byte by byte.
TEST(VesselDetect, AsciiRunsAndControlsAtEveryPlaceInAWord) {
  ScratchDir dir;
  std::string sjis;
  // Runs of 0 to 18 letters, so the longest spans more than two eight-byte words before the next
  // multibyte character.
  for (size_t run = 0; run < 19; ++run) sjis += std::string(run, char('a' + run)) + "日本語ｶﾅ";
  const struct {
    const char* encoding;
    uint16_t minor;
  } encodings[] = {{"CP932", 2}, {"EUC-JP", 3}, {"UTF-8", 7}};
  // Zero to eight leading bytes move everything that follows through each offset of an eight-byte
  // word.
  for (size_t skew = 0; skew < 9; ++skew) {
    for (const auto& e : encodings) {
      std::string text = std::string(skew, 'x') + Iconv(sjis, "CP932", e.encoding) + "\n";
      WriteFile(dir / "runs.txt", text);
      vt::OpenedFile f(dir / "runs.txt");
      ASSERT_EQ(f.result, 0);
      EXPECT_EQ(f.format->kind, 0x22) << e.encoding << " " << skew;
      EXPECT_EQ(f.format->minor, e.minor) << e.encoding << " " << skew;
    }
    // Shift-JIS that reads as EUC-JP up to a fault at the end, and texts both read without a
    // fault, where the half-width kana of each reading decide.
    const struct {
      std::string text;
      uint16_t minor;
    } readings[] = {{std::string(skew, 'x') + "\xB0\xA1\xC6\xFC" + std::string(40, '\xB1') + "\x82\xA0", 2},
                    {std::string(skew, 'x') + "\xB1\xB2\xB3\xB4 \xC6\xFC\xCB\xDC", 3},
                    {std::string(skew, 'x') + "\x8E\xB1 \x8E\xB2", 2}};
    // In the first text 0x82 cannot start an EUC-JP character, so only Shift-JIS is left. The
    // other two are valid in both: B1 B2 B3 B4 is four half-width kana in Shift-JIS but two kanji
    // in EUC-JP, while 8E B1 is a half-width kana in EUC-JP but one kanji in Shift-JIS. The
    // reading without such kana is expected to win.
    for (const auto& r : readings) {
      WriteFile(dir / "reading.txt", r.text);
      vt::OpenedFile f(dir / "reading.txt");
      ASSERT_EQ(f.result, 0);
      EXPECT_EQ(f.format->minor, r.minor) << skew << " " << r.text.size();
    }
    // The first pass puts in exactly the controls still allowed, the second one more, which must
    // turn the result from text to binary.
    for (int extra = 0; extra < 2; ++extra) {
      // Lengths run from 203 to 211, and dividing by 20 gives 10 for each: 10 controls stay text,
      // 11 do not.
      std::string text(203 + skew, 'a');
      const size_t allowed = text.size() / 20;
      // Even k place 0x01 at steps of 34 from the front, odd k place 0x7F near the end. With k up
      // to 10 the front ones reach 170 + skew and the back ones start at 193 + skew, so none
      // overwrites another and the count is exact.
      for (size_t k = 0; k < allowed + extra; ++k) text[k % 2 ? text.size() - 1 - k : k * 17 + skew] = k % 2 ? '\x7F' : '\x01';
      WriteFile(dir / "controls.txt", text);
      vt::OpenedFile f(dir / "controls.txt");
      ASSERT_EQ(f.result, 0);
      EXPECT_EQ(f.format->kind, extra ? 0x10 : 0x22) << skew << " " << extra;
    }
  }
}

// Covers detection and conversion together: the source is "Auto", and the client value is passed
// as the target. The UTF-8 and UTF-16 copies carry a byte order mark that must not show up in the
// output.
TEST(VesselConvert, EveryEncodingReadsAsTheSameShiftJis) {
  ScratchDir dir;
  struct {
    const char* file;
    std::string content;
    // A reference is enough, as the rows name constants that outlive the table.
    const std::string& expected;
  } copies[] = {
      {"sjis.txt", kSjis, kSjis},
      {"euc.txt", Iconv(kSjis, "CP932", "EUC-JP"), kSjis},
      {"jis.txt", Iconv(kSjisNoKana, "CP932", "ISO-2022-JP"), kSjisNoKana},
      {"utf8.txt", "\xEF\xBB\xBF" + Iconv(kSjis, "CP932", "UTF-8"), kSjis},
      {"utf16.txt", "\xFE\xFF" + Iconv(kSjis, "CP932", "UTF-16BE"), kSjis},
  };
  for (const auto& c : copies) {
    WriteFile(dir / c.file, c.content);
    vt::OpenedStream s(dir / c.file);
    ASSERT_EQ(s.result, 0) << c.file;
    void* automatic = nullptr;
    ASSERT_EQ(VesselCreateConversion("Auto", 0x130008, 0, &automatic), 0);
    void* client = nullptr;
    ASSERT_EQ(VesselCreateClient(0x110002, "TagseekV1.0", &client), 0);
    EXPECT_EQ(VesselAttachConversion(s.stream, 0, automatic, client, nullptr, 0), 0) << c.file;
    EXPECT_EQ(s.ReadAll(), c.expected) << c.file;
    VesselFreeValue(automatic);
    VesselFreeValue(client);
  }
}

// The source encoding is named outright, so these short texts do not depend on detection.
TEST(VesselConvert, KanaShiftsAndCharactersWithoutAShiftJisForm) {
  ScratchDir dir;
  struct {
    const char* file;
    std::string content;
    const char* source;
    // Some literals are split in two because a following b would be read as another hex digit of
    // the escape.
    std::string expected;
  } cases[] = {
      {"kana.txt", "a\x1b(I\x31\x32\x1b(Bb\x0e\x33\x0f", "Jis", "a\xB1\xB2" "b\xB3"},
      {"x0212.txt", "\x8F\xA2\xAF\xA4\xA2", "EucJp", "?\x82\xA0"},
      {"bad8.txt", "a\xFF" "b", "Utf8", "a?b"},
  };
  for (const auto& c : cases) {
    WriteFile(dir / c.file, c.content);
    vt::OpenedStream s(dir / c.file);
    ASSERT_EQ(s.result, 0) << c.file;
    void* source = nullptr;
    ASSERT_EQ(VesselCreateConversion(c.source, 8, 0, &source), 0);
    EXPECT_EQ(VesselAttachConversion(s.stream, 0, source, nullptr, nullptr, 0), 0);
    EXPECT_EQ(s.ReadAll(), c.expected) << c.file;
    VesselFreeValue(source);
  }
}

TEST(VesselConvert, TargetsOtherThanShiftJisAreRefused) {
  ScratchDir dir;
  WriteFile(dir / "a.txt", kSjis);
  vt::OpenedStream s(dir / "a.txt");
  ASSERT_EQ(s.result, 0);
  void* euc = nullptr;
  void* sjis = nullptr;
  void* list = nullptr;
  ASSERT_EQ(VesselCreateConversion("EucJp", 8, 0, &euc), 0);
  ASSERT_EQ(VesselCreateConversion("ShiftJis", 8, 0, &sjis), 0);
  ASSERT_EQ(VesselCreateValue(1, VESSEL_LST, 1, &list), 0);
  // The slot takes over the only reference to euc, so freeing the list at the end frees it too and
  // the test does not free it by itself.
  VesselListItems(static_cast<VesselList*>(list))[0] = euc;
  EXPECT_LT(VesselAttachConversion(s.stream, 0, nullptr, list, nullptr, 0), 0);
  void* jis = nullptr;
  ASSERT_EQ(VesselCreateConversion("Jis", 8, 0, &jis), 0);
  EXPECT_LT(VesselAttachConversion(s.stream, 0, nullptr, jis, nullptr, 0), 0);
  VesselFreeValue(jis);
  void* chosen = nullptr;
  EXPECT_EQ(VesselAttachConversion(s.stream, 0, nullptr, sjis, &chosen, 0), 0);
  // The chosen target is the very value passed in, yet it carries a reference of its own: it is
  // freed here and sjis again at the end.
  EXPECT_EQ(chosen, sjis);
  VesselFreeValue(chosen);
  void* nothing = nullptr;
  EXPECT_LT(VesselCreateConversion("Latin1", 8, 0, &nothing), 0);
  VesselFreeValue(list);
  VesselFreeValue(sjis);
}

TEST(VesselConvert, SizesPositionsAndSeeks) {
  ScratchDir dir;
  // The four half-width kana take two bytes each in EUC-JP and one in Shift-JIS, so the raw size
  // is four more than the converted one and the two cannot be mistaken for each other.
  std::string euc = Iconv(kSjis, "CP932", "EUC-JP");
  WriteFile(dir / "euc.txt", euc + std::string(3, 'x'));
  vt::OpenedStream s(dir / "euc.txt");
  ASSERT_EQ(s.result, 0);
  void* key = nullptr;
  // The size argument is ignored for this type. The same key is used for both queries, with its
  // first four bytes rewritten in between.
  VesselCreateValue(1, VESSEL_VII, 0, &key);
  *static_cast<uint32_t*>(key) = VESSEL_KEY_SIZE;
  void* info = nullptr;
  // Asked before a conversion is attached, so the answer is the size of the file's own bytes.
  ASSERT_EQ(VesselGetProperty(s.stream, 0x10000, key, &info, nullptr), 0);
  uint64_t raw = 0;
  std::memcpy(&raw, static_cast<char*>(info) + 16, 8);
  EXPECT_EQ(raw, euc.size() + 3);
  VesselFreeValue(info);

  void* automatic = nullptr;
  VesselCreateConversion("Auto", 8, 0, &automatic);
  ASSERT_EQ(VesselAttachConversion(s.stream, 0, automatic, nullptr, nullptr, 0), 0);
  *static_cast<uint32_t*>(key) = VESSEL_KEY_ELEMENT;
  // With the conversion attached, the element size counts Shift-JIS bytes.
  ASSERT_EQ(VesselQueryInfo(s.stream, 0x100000, key, &info, 0), 0);
  uint32_t size = 0;
  std::memcpy(&size, static_cast<char*>(info) + 88, 4);
  EXPECT_EQ(size, kSjis.size() + 3);
  VesselFreeValue(info);

  char buffer[8] = {};
  // Offsets count converted bytes too: bytes 2 and 3 are the second character.
  EXPECT_EQ(VesselRead(s.stream, 0, buffer, 2, 2, nullptr), 2);  // the second character
  EXPECT_EQ(std::string(buffer, 2), kSjis.substr(2, 2));
  int64_t at = 0;
  EXPECT_EQ(VesselSeek(s.stream, VESSEL_SEEK_END, -2, &at), 0);
  // The converted text is kSjis.size() + 3 bytes long, and two back from its end is kSjis.size() +
  // 1.
  EXPECT_EQ(at, int64_t(kSjis.size() + 1));
  uint32_t got = 0;
  // Eight bytes are asked for with two left: a short read returns what there is and is no error.
  EXPECT_EQ(VesselRead(s.stream, VESSEL_AT_CURRENT, buffer, 8, 0, &got), 2);
  EXPECT_EQ(got, 2u);
  EXPECT_LT(VesselSeek(s.stream, VESSEL_SEEK_SET, -1, &at), 0);
  VesselFreeValue(automatic);
  VesselFreeValue(key);
}

}  // namespace
