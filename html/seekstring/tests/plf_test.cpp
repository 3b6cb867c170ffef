// The PLF API on Shift-JIS documents: byte offsets beside python3's cp932 codec, the fuzzy
// object through the wordsplit stand-in (which reports exclusive rules), and dialog 129.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pel/dialogscript.h"
#include "pel/testing.h"
#include "seekstring/plf.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/library.h"

namespace {

using pel::testing::DialogScript;

// Narrow literals are already CP932 (the build's execution character set).
std::string Sjis(const char* text) { return text; }
std::string Utf8(const std::string& sjis) { return *pel::cp932::ToUtf8(sjis); }

struct Span {
  int start, end;
};

std::vector<Span> All(CPlkFindObj* obj) {
  std::vector<Span> spans;
  for (BOOL ok = PLFFindFirst(obj); ok && spans.size() < 100; ok = PLFFindNext(obj)) {
    Span s{};
    EXPECT_TRUE(PLFGetFoundPos(obj, &s.start, &s.end));
    spans.push_back(s);
  }
  return spans;
}

// The byte offsets of every occurrence of the needle, as python3's cp932 codec encodes both.
std::vector<Span> PythonOffsets(const std::string& docSjis, const std::string& needleSjis) {
  const std::string docUtf8 = Utf8(docSjis), needleUtf8 = Utf8(needleSjis);
  pel::testing::ScratchDir dir("py");
  const char* script =
      "import sys\n"
      "d = open(sys.argv[1], encoding='utf-8').read().encode('cp932')\n"
      "n = open(sys.argv[2], encoding='utf-8').read().encode('cp932')\n"
      "i = d.find(n)\n"
      "while i >= 0:\n"
      "    print(i, i + len(n))\n"
      "    i = d.find(n, i + 1)\n";
  pel::testing::WriteFile(dir / "doc", docUtf8);
  pel::testing::WriteFile(dir / "needle", needleUtf8);
  auto run = pel::testing::RunCaptured({"/usr/bin/python3", "-c", script, dir / "doc", dir / "needle"}, dir.path());
  EXPECT_EQ(run.code, 0) << run.err;
  std::vector<Span> spans;
  std::istringstream in(run.out);
  Span s{};
  while (in >> s.start >> s.end) spans.push_back(s);
  return spans;
}

// The viewers bind seekstring by name at run time.
TEST(Plf, FunctionsResolveByName) {
  HMODULE lib = LoadLibraryA("seekstring.DLL");
  ASSERT_NE(lib, nullptr);
  for (const char* name : {"PLFVersion", "PLFOpen", "PLFSetMode", "PLFSetDirection", "PLFSetFindString",
                           "PLFSetDocument", "PLFSetStartPos", "PLFFindFirst", "PLFFindNext", "PLFGetFoundPos",
                           "PLFClose", "PLFSetReplaceString", "PLFGetReplacedString", "PLFSetupQobaRule"})
    EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  auto version = reinterpret_cast<DWORD (*)()>(GetProcAddress(lib, "PLFVersion"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version(), 0x10003u);
  FreeLibrary(lib);
}

TEST(Plf, VersionAndKinds) {
  EXPECT_EQ(PLFVersion(), 0x10003u);
  EXPECT_EQ(PLFOpen(3), nullptr);
  EXPECT_EQ(PLFOpen(0), nullptr);
  CPlkFindObj* re = PLFOpen(PLF_KIND_REGEXP);
  ASSERT_NE(re, nullptr);
  EXPECT_TRUE(re->IsKindOf(RUNTIME_CLASS(CPlkReguler)));
  EXPECT_TRUE(re->IsKindOf(RUNTIME_CLASS(CPlkFindObj)));
  PLFClose(re);
  PLFClose(nullptr);
}

TEST(Plf, OffsetsMatchPythonsCp932OnTextWithTimesAndDegree) {
  const std::string doc = "価格は2×3で、温度は20°C、角度も5°。×印";
  struct Case {
    const char* pattern;  // UTF-8, the needle python looks for
    const char* needle;
  } cases[] = {{"×", "×"}, {"°", "°"}, {"温度", "温度"}, {"5°。", "5°。"}, {"C", "C"}};
  const std::string sjis = Sjis(doc.c_str());
  for (const Case& c : cases) {
    CPlkFindObj* obj = PLFOpen(PLF_KIND_REGEXP);
    ASSERT_TRUE(PLFSetFindString(obj, Sjis(c.pattern).c_str()));
    ASSERT_TRUE(PLFSetDocument(obj, sjis.data(), int(sjis.size())));
    std::vector<Span> ours = All(obj), theirs = PythonOffsets(doc, c.needle);
    ASSERT_EQ(ours.size(), theirs.size()) << c.pattern;
    ASSERT_FALSE(ours.empty());
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].start, theirs[i].start) << c.pattern;
      EXPECT_EQ(ours[i].end, theirs[i].end) << c.pattern;
    }
    PLFClose(obj);
  }
}

TEST(Plf, StartPositionsWalkCharacters) {
  const std::string doc = Sjis("あいa");  // 2 + 2 + 1 bytes
  CPlkFindObj* obj = PLFOpen(PLF_KIND_REGEXP);
  ASSERT_TRUE(PLFSetFindString(obj, "."));
  ASSERT_TRUE(PLFSetDocument(obj, doc.c_str(), 0));
  EXPECT_TRUE(PLFSetStartPos(obj, 4));
  ASSERT_TRUE(PLFFindFirst(obj));
  int s = -1, e = -1;
  ASSERT_TRUE(PLFGetFoundPos(obj, &s, &e));
  EXPECT_EQ(s, 4);
  EXPECT_EQ(e, 5);
  EXPECT_FALSE(PLFSetStartPos(obj, 5));
  EXPECT_FALSE(PLFSetStartPos(obj, -1));
  EXPECT_FALSE(PLFGetFoundPos(obj, nullptr, &e));
  // A match on the second of two double-byte characters.
  ASSERT_TRUE(PLFSetFindString(obj, Sjis("い").c_str()));
  ASSERT_TRUE(PLFSetStartPos(obj, 0));
  ASSERT_TRUE(PLFFindFirst(obj));
  ASSERT_TRUE(PLFGetFoundPos(obj, &s, &e));
  EXPECT_EQ(s, 2);
  EXPECT_EQ(e, 4);
  PLFClose(obj);
}

// Every byte offset of documents longer than the blocks of 64 units the offsets are kept in
// (ASCII, half-width kana, double-byte characters; and one with the multiplication sign, a
// two-byte character below U+0100) starts the search at the first character there or after.
TEST(Plf, EveryStartOffsetFindsTheNextCharacter) {
  std::string mixed;
  for (int i = 0; i < 12; ++i) mixed += "ab\xB1\x82\xA0xyz\x88\x9F\x95\x5C\xDF" + std::string(size_t(i % 5), 'q');
  const std::string docs[] = {mixed, mixed + "\x81\x7E" + mixed};
  for (const std::string& doc : docs) {
    std::vector<int> starts;  // each character's first byte
    for (size_t i = 0; i < doc.size(); ++i) {
      starts.push_back(int(i));
      if (pel::cp932::IsLeadByte(static_cast<unsigned char>(doc[i]))) ++i;
    }
    CPlkFindObj* obj = PLFOpen(PLF_KIND_REGEXP);
    ASSERT_TRUE(PLFSetFindString(obj, "."));
    ASSERT_TRUE(PLFSetDocument(obj, doc.data(), int(doc.size())));
    size_t next = 0;
    for (int b = 0; b < int(doc.size()); ++b) {
      while (starts[next] < b) ++next;
      ASSERT_TRUE(PLFSetStartPos(obj, b));
      ASSERT_TRUE(PLFFindFirst(obj)) << b;
      int s = -1, e = -1;
      ASSERT_TRUE(PLFGetFoundPos(obj, &s, &e));
      ASSERT_EQ(s, starts[next]) << "offset " << b << " of " << doc.size();
      ASSERT_EQ(e, next + 1 < starts.size() ? starts[next + 1] : int(doc.size())) << b;
    }
    PLFClose(obj);
  }
}

TEST(Plf, RegularExpressionObjectErrorsModesAndReplacement) {
  auto* obj = static_cast<CPlkReguler*>(PLFOpen(PLF_KIND_REGEXP));
  EXPECT_FALSE(PLFSetFindString(obj, ""));
  EXPECT_EQ(obj->LastError(), REGEXP_ERR_NO_PATTERN);
  EXPECT_FALSE(PLFSetFindString(obj, "(a"));
  EXPECT_EQ(obj->LastError(), REGEXP_ERR_PAREN);
  EXPECT_FALSE(PLFSetDocument(obj, "", 0));
  EXPECT_EQ(obj->LastError(), REGEXP_ERR_NO_SUBJECT);
  ASSERT_TRUE(PLFSetFindString(obj, "AB"));
  ASSERT_TRUE(PLFSetDocument(obj, "xab", 3));
  EXPECT_TRUE(PLFFindFirst(obj));  // mode 0: without regard to case
  PLFSetMode(obj, 1, 0);
  EXPECT_FALSE(PLFFindFirst(obj));
  // Replacement texts.
  EXPECT_EQ(PLFSetReplaceString(obj, nullptr), -1);
  ASSERT_TRUE(PLFSetFindString(obj, Sjis("(価)(格)").c_str()));
  std::string doc = Sjis("定価格");
  ASSERT_TRUE(PLFSetDocument(obj, doc.c_str(), 0));
  EXPECT_EQ(PLFGetReplacedString(obj, nullptr, 0), 0);  // no match yet
  EXPECT_EQ(PLFSetReplaceString(obj, "\\2\\1"), TRUE);
  ASSERT_TRUE(PLFFindFirst(obj));
  EXPECT_EQ(PLFGetReplacedString(obj, nullptr, 0), 5);
  char buf[16];
  EXPECT_EQ(PLFGetReplacedString(obj, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf), Sjis("格価"));
  EXPECT_EQ(PLFGetReplacedString(obj, buf, 4), 2);  // never half a character
  EXPECT_EQ(std::string(buf), Sjis("格"));
  PLFClose(obj);
}

TEST(Plf, FuzzyObjectDropsExclusiveRulesAndFindsEitherWay) {
  CPlkFindObj* obj = PLFOpen(PLF_KIND_FUZZY);
  ASSERT_NE(obj, nullptr) << "wordsplit could not be loaded";
  EXPECT_EQ(obj->mode(), PLF_DEFAULT_RULE);
  // The default rule word holds both rules the stand-in reports as excluding each other.
  ASSERT_TRUE(PLFSetFindString(obj, Sjis("カナ").c_str()));
  EXPECT_FALSE(PLFSetFindString(obj, ""));
  ASSERT_TRUE(PLFSetFindString(obj, Sjis("カナ").c_str()));
  const std::string doc = Sjis("あかなとカナ");
  ASSERT_TRUE(PLFSetDocument(obj, doc.c_str(), 0));
  std::vector<Span> spans = All(obj);
  ASSERT_EQ(spans.size(), 2u);  // the kana-kind rule folds katakana to hiragana
  EXPECT_EQ(spans[0].start, 2);
  EXPECT_EQ(spans[0].end, 6);
  EXPECT_EQ(spans[1].start, 8);
  EXPECT_EQ(spans[1].end, 12);
  // Backward from the end.
  PLFSetDirection(obj, 1);
  ASSERT_TRUE(PLFSetStartPos(obj, 8));  // at the second match: only the text before it
  ASSERT_TRUE(PLFFindFirst(obj));
  int s = 0, e = 0;
  ASSERT_TRUE(PLFGetFoundPos(obj, &s, &e));
  EXPECT_EQ(s, 2);
  // Case: the flag 1 makes the search case-sensitive.
  PLFSetDirection(obj, 0);
  PLFSetMode(obj, 0, 1);
  ASSERT_TRUE(PLFSetFindString(obj, "AB"));
  ASSERT_TRUE(PLFSetDocument(obj, "xab", 0));
  EXPECT_FALSE(PLFFindFirst(obj));
  PLFSetMode(obj, 0, 0);
  ASSERT_TRUE(PLFSetFindString(obj, "AB"));
  ASSERT_TRUE(PLFSetDocument(obj, "xab", 0));
  EXPECT_TRUE(PLFFindFirst(obj));
  EXPECT_EQ(PLFSetReplaceString(obj, "x"), 0);
  EXPECT_EQ(PLFGetReplacedString(obj, nullptr, 0), 0);
  PLFClose(obj);
}

TEST(Plf, RuleWordAndControls) {
  std::vector<int> ticked = seekstring::TickedControls(0xFFFFFFFFu);
  std::vector<int> want = {1001, 1002, 1004, 1005, 1006, 1007, 1013, 1014, 1015, 1016,
                           1017, 1018, 1019, 1020, 1021, 1022, 1023};
  EXPECT_EQ(ticked, want);
  EXPECT_EQ(seekstring::RuleOfControls(ticked), PLF_DEFAULT_RULE);
}

TEST(Plf, RuleDialogOpensFromTheDefaultAndRebuildsTheWord) {
  pel::testing::ScratchDir dir("dlg");
  DWORD rule = 0xFFFFFFFFu;
  std::vector<int> checked;
  int helped = 0;
  auto help = [](HWND, LPARAM data) { ++*reinterpret_cast<int*>(data); };
  BOOL result = FALSE;
  EXPECT_TRUE(DialogScript::Run({{"あいまい検索詳細設定",
                                  [&](HWND dlg) {
                                    for (int id = 1001; id <= 1023; ++id)
                                      if (IsDlgButtonChecked(dlg, id) == BST_CHECKED) checked.push_back(id);
                                    EXPECT_TRUE(pel::gdi::SaveWindowPng(dlg, dir / "rule.png"));
                                    DialogScript::ClickNow(dlg, 9);
                                    DialogScript::Check(dlg, 1001, false);  // untick case
                                    DialogScript::Check(dlg, 1008, true);  // tick the long-vowel mark
                                    DialogScript::Click(dlg, IDOK);
                                    return true;
                                  }}},
                                [&] { result = PLFSetupQobaRule(nullptr, &rule, nullptr, help, reinterpret_cast<LPARAM>(&helped)); }));
  EXPECT_TRUE(result);
  EXPECT_EQ(checked, seekstring::TickedControls(0xFFFFFFFFu));
  EXPECT_EQ(helped, 1);
  EXPECT_EQ(rule, (PLF_DEFAULT_RULE & ~0x8u) | 0x1000u);
  if (const char* keep = getenv("SEEKSTRING_KEEP_PNG")) pel::testing::WriteFile(keep, pel::testing::ReadFile(dir / "rule.png"));

  // Cancel leaves both unchanged; a case-sensitive flag clears bit 0x8 on entry.
  int caseSensitive = 1;
  DWORD before = rule;
  EXPECT_TRUE(DialogScript::Run({{"あいまい検索詳細設定",
                                  [&](HWND dlg) {
                                    EXPECT_EQ(IsDlgButtonChecked(dlg, 1001), UINT(BST_UNCHECKED));
                                    DialogScript::Click(dlg, IDCANCEL);
                                    return true;
                                  }}},
                                [&] { result = PLFSetupQobaRule(nullptr, &rule, &caseSensitive, nullptr, 0); }));
  EXPECT_FALSE(result);
  EXPECT_EQ(rule, before);
  EXPECT_EQ(caseSensitive, 1);
}

// Byte offsets are told from the units: ASCII and half-width kana take one byte, every other
// unit two. That holds only while no double-byte code decodes to one of those.
TEST(Plf, NoDoubleByteCodeDecodesToAOneByteUnit) {
  int decoded = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!pel::cp932::IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      auto units = pel::cp932::ToUtf16(std::string_view(pair, 2));
      if (!units || units->size() != 1) continue;
      ++decoded;
      const char16_t w = (*units)[0];
      ASSERT_FALSE(w < 0x80 || (w >= 0xFF61 && w <= 0xFF9F)) << std::hex << lead << " " << trail;
    }
  }
  EXPECT_GT(decoded, 7000);
}

// Every match of a Shift-JIS document listed the way grep -o lists them (seek-tool plf -e: each
// search from the end of the last match) lies where pcre2grep's does on the UTF-8 form: the search passes over start positions no match can begin at, and that must
// never drop or add one.
TEST(Plf, MatchListsAgreeWithPcre2grepOnAGeneratedDocument) {
  static const char* words[] = {"ファイル", "ディレクトリ", "を", "開く", "file", "Directory", "FILE_NAME",
                                "12", "345 バイト", "6バイト", "、", "。", " ", " ", "\n", "ｶﾅ", "a-b", "x"};
  uint32_t seed = 182u;
  std::string sjis;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1103515245u + 12345u;
    sjis += words[(seed >> 16) % (sizeof words / sizeof *words)];
  }
  pel::testing::ScratchDir dir("grepo");
  const std::string utf8 = Utf8(sjis);
  pel::testing::WriteFile(dir / "doc.sjis", sjis);
  pel::testing::WriteFile(dir / "doc.utf8", utf8);
  struct Case {
    const char* pattern;  // UTF-8 on both sides
    bool folded;          // letters compared without case (pcre2grep -i)
  } cases[] = {{"\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab", false},  // a literal
               {"file", false},
               {"file|Directory|\xe3\x82\x92", false},  // an alternation
               {"[0-9]+ ?\xe3\x83\x90\xe3\x82\xa4\xe3\x83\x88", false},  // a class repeated
               {"[A-Z][A-Z_]+", false},
               {"^[a-z]+", false},
               {"(di|fi)[a-z]*", true},
               {"FILE", true},
               {"x?[0-9]", false}};
  for (const Case& c : cases) {
    std::vector<std::string> argv = {pel::testing::BinPath("seek-tool"), "plf", "-e"};
    if (!c.folded) argv.push_back("-c");
    argv.insert(argv.end(), {dir / "doc.sjis", c.pattern});
    auto ours = pel::testing::RunCaptured(argv, dir.path());
    ASSERT_EQ(ours.code, 0) << c.pattern << ours.err;
    std::vector<std::string> peer = {"/usr/bin/pcre2grep", "-u", "--file-offsets"};
    if (c.folded) peer.push_back("-i");
    peer.insert(peer.end(), {c.pattern, dir / "doc.utf8"});
    auto theirs = pel::testing::RunCaptured(peer, dir.path());
    if (theirs.code == -1 || theirs.code == 127) GTEST_SKIP() << "pcre2grep is not installed (pcre2-utils)";
    ASSERT_EQ(theirs.code, 0) << c.pattern << theirs.err;
    // Ours in byte offsets of the Shift-JIS text, as "offset,length" of the UTF-8 text the way
    // pcre2grep writes them.
    std::ostringstream mine;
    std::istringstream in(ours.out);
    std::string word;
    int start = 0, end = 0;
    while (in >> word >> start >> end) {
      ASSERT_EQ(word, "match");
      mine << Utf8(sjis.substr(0, size_t(start))).size() << ","
           << Utf8(sjis.substr(size_t(start), size_t(end - start))).size() << "\n";
    }
    EXPECT_EQ(mine.str(), theirs.out) << c.pattern;
    EXPECT_NE(theirs.out, "") << c.pattern;
  }
}

}  // namespace
