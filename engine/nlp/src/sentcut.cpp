/*
 * Holds the character tables and abbreviations behind the sentence cutter's tests. Each table is
 * written as readable text and turned at compile time into a sorted array of character codes, in
 * the same form that Cutter::CodeAt produces, so a test is a single table lookup. Contiguous
 * ranges such as the wide digits are compared by their bounds instead. The abbreviations stay byte
 * strings, because the cutter compares them with the raw bytes at the end of a piece.
 */
#include "sentcut.h"

#include <algorithm>
#include <cstddef>

#include "ovkit/sortedtable.h"

namespace orvane::sentcut {

namespace {

// The tables are written as text; the compiler's execution character set makes them Shift-JIS,
// and they are turned into sorted character codes at compile time.
template <size_t N>
consteval size_t CharCount(const char (&s)[N]) {
  // N includes the terminating zero, so the loop stops one byte short of it. A lead byte advances
  // by two: a wide space followed by "1" is three bytes but two characters.
  size_t count = 0;
  for (size_t i = 0; i + 1 < N; ++count) i += IsLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
  return count;
}

// M must equal CharCount of the same text. A larger M would leave zeros in the table, and code 0,
// the cutter's end of text, would then pass as a member.
template <size_t M, size_t N>
consteval std::array<uint32_t, M> SortedCodes(const char (&s)[N]) {
  std::array<uint32_t, M> out{};
  size_t k = 0;
  for (size_t i = 0; i + 1 < N && k < M;) {
    uint32_t b = static_cast<unsigned char>(s[i]);
    if (IsLeadByte(b)) {
      out[k++] = b << 8 | static_cast<unsigned char>(s[i + 1]);
      i += 2;
    } else {
      out[k++] = b;
      ++i;
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// A macro, because the count is a template argument and a function parameter cannot supply one.
#define CHAR_TABLE(text) SortedCodes<CharCount(text)>(text)

template <size_t M>
bool Contains(const std::array<uint32_t, M>& table, uint32_t c) {
  return SortedTableContains(table.data(), static_cast<int32_t>(M), c);
}

constexpr auto kBullets = CHAR_TABLE("・☆★○●◎◇◆□■△▲▽▼※");
constexpr auto kNumerals = CHAR_TABLE(
    "0123456789０１２３４５６７８９①②③④⑤⑥⑦⑧⑨⑩⑪⑫⑬⑭⑮⑯⑰⑱⑲⑳ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩ"
    "一壱億九五伍三参四七拾十千兆二弐八百万六ⅰⅱⅲⅳⅴⅵⅶⅷⅸⅹ");
constexpr auto kItemOpeners = CHAR_TABLE("([（［【§第");
constexpr auto kItemBlanks = CHAR_TABLE("\t 　");
// The blanks belong here too, so "3 " marks an item just as "3." does.
constexpr auto kItemSeparators = CHAR_TABLE("\t ).:]　．：）］】");
// Tested only after an opener and a numeral, as in "第3章" followed by a blank; "3章" alone is no
// marker.
constexpr auto kItemSuffixes = CHAR_TABLE("項章条節部");

// The counts fail the build if the literals reach the compiler in an encoding that splits into
// other characters.
static_assert(kBullets.size() == 15 && kNumerals.size() == 80 && kItemOpeners.size() == 7 &&
              kItemBlanks.size() == 3 && kItemSeparators.size() == 12 && kItemSuffixes.size() == 5);
// The small roman numerals are the extension codes.
static_assert(std::find(kNumerals.begin(), kNumerals.end(), 0xFA40u) != kNumerals.end() &&
              std::find(kNumerals.begin(), kNumerals.end(), 0xFA49u) != kNumerals.end());

// Ties the literals to the numeric constants in the header: the wide space and both ends of the
// box drawing range.
static_assert(CodeOf("　") == kWideSpace && CodeOf("─") == 0x849F && CodeOf("╂") == 0x84BE);



constexpr uint32_t kWideZero = CodeOf("０"), kWideNine = CodeOf("９");
constexpr uint32_t kWideA = CodeOf("Ａ"), kWideZ = CodeOf("Ｚ");
constexpr uint32_t kWideSmallA = CodeOf("ａ"), kWideSmallZ = CodeOf("ｚ");
// The range tests below hold only if these codes run without gaps.
static_assert(kWideNine - kWideZero == 9 && kWideZ - kWideA == 25 && kWideSmallZ - kWideSmallA == 25);

}  // namespace

// The length is in bytes without the terminating zero: 3 for "Dr." and 6 for its wide form.
#define ABBREVIATION(text) {text, static_cast<int32_t>(sizeof(text) - 1)}
// The array must be filled completely. An empty entry would have length 0, which
// EndsWithAbbreviation matches at every period.
const Abbreviation kAbbreviations[56] = {
    ABBREVIATION("Dr."),    ABBREVIATION("MR."),    ABBREVIATION("MS."),    ABBREVIATION("Mr."),
    ABBREVIATION("Mrs."),   ABBREVIATION("Ms."),    ABBREVIATION("Mt."),    ABBREVIATION("NO."),
    ABBREVIATION("No."),    ABBREVIATION("no."),    ABBREVIATION("Jan."),   ABBREVIATION("Feb."),
    ABBREVIATION("Mar."),   ABBREVIATION("Apr."),   ABBREVIATION("Jun."),   ABBREVIATION("Jul."),
    ABBREVIATION("Aug."),   ABBREVIATION("Sep."),   ABBREVIATION("Oct."),   ABBREVIATION("Nov."),
    ABBREVIATION("Dec."),   ABBREVIATION("Mon."),   ABBREVIATION("Tue."),   ABBREVIATION("Wed."),
    ABBREVIATION("Thu."),   ABBREVIATION("Fri."),   ABBREVIATION("Sat."),   ABBREVIATION("Sun."),
    ABBREVIATION("Ｄｒ．"), ABBREVIATION("ＭＲ．"), ABBREVIATION("ＭＳ．"), ABBREVIATION("Ｍｒ．"),
    ABBREVIATION("Ｍｒｓ．"), ABBREVIATION("Ｍｓ．"), ABBREVIATION("Ｍｔ．"), ABBREVIATION("ＮＯ．"),
    ABBREVIATION("Ｎｏ．"), ABBREVIATION("ｎｏ．"), ABBREVIATION("Ｊａｎ．"), ABBREVIATION("Ｆｅｂ．"),
    ABBREVIATION("Ｍａｒ．"), ABBREVIATION("Ａｐｒ．"), ABBREVIATION("Ｊｕｎ．"), ABBREVIATION("Ｊｕｌ．"),
    ABBREVIATION("Ａｕｇ．"), ABBREVIATION("Ｓｅｐ．"), ABBREVIATION("Ｏｃｔ．"), ABBREVIATION("Ｎｏｖ．"),
    ABBREVIATION("Ｄｅｃ．"), ABBREVIATION("Ｍｏｎ．"), ABBREVIATION("Ｔｕｅ．"), ABBREVIATION("Ｗｅｄ．"),
    ABBREVIATION("Ｔｈｕ．"), ABBREVIATION("Ｆｒｉ．"), ABBREVIATION("Ｓａｔ．"), ABBREVIATION("Ｓｕｎ．"),
};

bool IsBullet(uint32_t c) { return Contains(kBullets, c); }
bool IsNumeral(uint32_t c) { return Contains(kNumerals, c); }
bool IsItemOpener(uint32_t c) { return Contains(kItemOpeners, c); }
bool IsItemBlank(uint32_t c) { return Contains(kItemBlanks, c); }
bool IsItemSeparator(uint32_t c) { return Contains(kItemSeparators, c); }
bool IsItemSuffix(uint32_t c) { return Contains(kItemSuffixes, c); }

bool IsWideDigit(uint32_t c) { return c >= kWideZero && c <= kWideNine; }

bool IsWideAlnum(uint32_t c) {
  return IsWideDigit(c) || (c >= kWideA && c <= kWideZ) || (c >= kWideSmallA && c <= kWideSmallZ);
}

// The index is the mark code that SentenceMarkCode returns for the wide period, so reordering
// kMarks changes this test.
bool IsWideStop(uint32_t c) { return c == kMarks[6]; }



}  // namespace orvane::sentcut
