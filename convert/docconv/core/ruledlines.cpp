// Table borders as ruled lines on the character grid: vertical sides at once, horizontal sides
// collected per story and merged so that a shared edge is drawn once, in the stronger border.
#include <algorithm>
#include <cstdio>

#include "units.h"
#include "win32/eventlog.h"
#include "win32/windows.h"
#include "wordconverter.h"

namespace docconv {

namespace {

struct DecodedBorder {
  int32_t colour;
  uint16_t style;
  uint8_t none;
};

DecodedBorder DecodeBorderWord(uint32_t brc) {
  if (brc == 0xFFFFFFFFu) return {0, 1, 1};
  return {int32_t(ColorIndexToRGB((brc >> 16) & 0xFF)), MapStyleCodeBySize((brc >> 8) & 0xFF, brc & 0xFF), 0};
}

void LogNoTextWidth(int32_t width) {
  char text[96];
  std::snprintf(text, sizeof text, "table ruled lines skipped: the text width is %d", int(width));
  LPCSTR strings[1] = {text};
  if (HANDLE log = RegisterEventSourceA(nullptr, "docconv")) {
    ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 3, nullptr, 1, 0, strings, nullptr);
    DeregisterEventSource(log);
  }
}

bool KeyLess(const CWordConverter::RuleSegment& a, int32_t position, uint16_t start) {
  return a.position != position ? a.position < position : a.start < start;
}

void StoreSegment(std::vector<CWordConverter::RuleSegment>& list, const CWordConverter::RuleSegment& s) {
  auto at = std::lower_bound(list.begin(), list.end(), s,
                             [](const auto& a, const auto& b) { return KeyLess(a, b.position, b.start); });
  if (at != list.end() && at->position == s.position && at->start == s.start)
    *at = s;
  else
    list.insert(at, s);
}

// Darkness rank of a colour index, 0 the darkest.
int Darkness(uint32_t index) {
  static constexpr uint8_t kOrder[] = {13, 9, 6, 2, 12, 11, 14, 10, 5, 4, 15, 7, 3, 16, 8};
  if (index <= 1 || index > 16) return 0;
  for (int i = 0; i < int(sizeof kOrder); ++i)
    if (kOrder[i] == index) return i + 1;
  return 0;
}

}  // namespace

int CWordConverter::BorderLineClass(uint32_t type) {
  if (type == 7) return 1;
  if (type == 3 || type == 8 || type == 9 || type == 10 || type == 22) return 2;
  if (type == 20 || type == 21) return 3;
  if ((type >= 11 && type <= 19) || (type >= 23 && type <= 25)) return 4;
  return 0;
}

const CWordConverter::RuleSegment& CWordConverter::ChooseStrongerBorder(const RuleSegment& first,
                                                                        const RuleSegment& second) {
  const uint32_t a = first.border, b = second.border;
  if (a == 0xFFFFFFFFu) return b == 0xFFFFFFFFu ? first : second;
  if (b == 0xFFFFFFFFu) return first;
  if ((a & 0xFF) != (b & 0xFF)) return (a & 0xFF) > (b & 0xFF) ? first : second;
  const uint32_t ta = (a >> 8) & 0xFF, tb = (b >> 8) & 0xFF;
  if (BorderLineClass(ta) != BorderLineClass(tb)) return BorderLineClass(ta) > BorderLineClass(tb) ? first : second;
  if (ta != tb) return ta > tb ? first : second;
  const uint32_t ca = (a >> 16) & 0xFF, cb = (b >> 16) & 0xFF;
  if (Darkness(ca) == 0) return first;
  return Darkness(ca) < Darkness(cb) ? first : second;
}

bool CWordConverter::RuleColumns(uint8_t storyKind, int16_t left, int16_t right, int32_t* start, int32_t* end) const {
  const int32_t g = 2 * int32_t(m_lineChars);
  if (left == -1 && right == -1) {
    *start = 1, *end = g - 1;
    return true;
  }
  const int32_t width = m_heightMeasure && storyKind != 5 ? m_pageHeight - m_topMargin - m_bottomMargin
                                                          : m_lineWidth - m_margins[0] - m_margins[1];
  if (width <= 0) {
    LogNoTextWidth(width);
    return false;
  }
  auto column = [&](int16_t x) {
    int64_t distance = int64_t(ConvTwipsToHundredthMm(x)) - m_ruleOriginX;
    int64_t c = int64_t(g) * distance / width;
    if (c % 2 == 0) ++c;
    return int32_t(std::clamp<int64_t>(c, INT32_MIN, INT32_MAX));
  };
  *start = column(left);
  *end = column(right);
  if (*start >= g) return false;
  if (*end >= g) *end = g - 1;
  return true;
}

int32_t CWordConverter::RecordCellBorder(uint8_t storyKind, uint16_t side, uint32_t border, int32_t position,
                                         int16_t left, int16_t right) {
  if (storyKind == 1) return 0;
  int32_t start = 0, end = 0;
  if (!RuleColumns(storyKind, left, right, &start, &end)) return 0;
  const DecodedBorder d = DecodeBorderWord(border);
  if (side == 2 || side == 3)
    return m_textStore.InsertBorderPair(position, uint16_t(side == 2 ? start : end), 3, d.style, d.none, d.colour,
                                        d.style, d.none, d.colour);
  if (side > 1) return 0;
  const bool whole = left == -1 && right == -1;
  const int32_t at = side == 0 ? position - 1 : position;
  if (whole || (side == 0 && position == 0))
    return m_textStore.InsertBorderPairRun(at, uint16_t(start), uint16_t(end - start), 8, d.style, d.none, d.colour,
                                           d.style, d.none, d.colour);
  StoreSegment(side == 0 ? m_upperRules : m_lowerRules, RuleSegment{at, uint16_t(start), end - start, border});
  return 0;
}

int32_t CWordConverter::MarkRuleGap(int32_t position, int16_t left, int16_t right) {
  int32_t start = 0, end = 0;
  if (!RuleColumns(m_storyKind, left, right, &start, &end)) return 0;
  std::pair<int32_t, uint16_t> key{position, uint16_t(start)};
  auto at = std::lower_bound(m_ruleGaps.begin(), m_ruleGaps.end(), key);
  if (at == m_ruleGaps.end() || *at != key) m_ruleGaps.insert(at, key);
  return 0;
}

int32_t CWordConverter::FlushHorizontalRules() {
  std::vector<RuleSegment> upper, lower;
  upper.swap(m_upperRules);
  lower.swap(m_lowerRules);
  int32_t r = 0;
  auto emit = [&](int32_t position, uint16_t start, int32_t length, uint32_t border) {
    if (std::binary_search(m_ruleGaps.begin(), m_ruleGaps.end(), std::make_pair(position, start))) return 0;
    const DecodedBorder d = DecodeBorderWord(border);
    r = m_textStore.InsertBorderPairRun(position, start, uint16_t(length), 8, d.style, d.none, d.colour, d.style,
                                        d.none, d.colour);
    return r;
  };
  size_t i = 0, j = 0;
  RuleSegment u{}, l{};
  if (i < upper.size()) u = upper[i];
  if (j < lower.size()) l = lower[j];
  auto nextU = [&] { if (++i < upper.size()) u = upper[i]; };
  auto nextL = [&] { if (++j < lower.size()) l = lower[j]; };
  while (i < upper.size() && j < lower.size()) {
    if (u.position != l.position) {
      RuleSegment& s = u.position < l.position ? u : l;
      if (emit(s.position, s.start, s.length, s.border) < 0) return r;
      if (&s == &u) nextU(); else nextL();
    } else if (u.start == l.start) {
      const RuleSegment& chosen = ChooseStrongerBorder(u, l);
      const int32_t overlap = std::min(u.length, l.length);
      if (emit(u.position, u.start, overlap, chosen.border) < 0) return r;
      if (u.length == l.length) {
        nextU(), nextL();
      } else if (u.length > l.length) {
        u.start = uint16_t(u.start + overlap), u.length -= overlap;
        nextL();
      } else {
        l.start = uint16_t(l.start + overlap), l.length -= overlap;
        nextU();
      }
    } else {
      RuleSegment& early = u.start < l.start ? u : l;
      const RuleSegment& late = u.start < l.start ? l : u;
      if (early.start + early.length <= late.start) {
        if (emit(early.position, early.start, early.length, early.border) < 0) return r;
        if (&early == &u) nextU(); else nextL();
      } else {
        const int32_t before = late.start - early.start;
        if (emit(early.position, early.start, before, early.border) < 0) return r;
        early.start = late.start, early.length -= before;
      }
    }
  }
  for (; i < upper.size(); nextU())
    if (emit(u.position, u.start, u.length, u.border) < 0) return r;
  for (; j < lower.size(); nextL())
    if (emit(l.position, l.start, l.length, l.border) < 0) return r;
  return r;
}

int32_t CWordConverter::FlushRuledLines() {
  // The calls stay recorded; each flush replays those of the story just converted.
  for (; m_ruledLinesReplayed < m_ruledLines.count; ++m_ruledLinesReplayed) {
    const RuledLineCall c = m_ruledLines[m_ruledLinesReplayed];
    int32_t r = c.join ? MarkRuleGap(c.line, c.xFrom, c.xTo)
                       : RecordCellBorder(c.storyKind, c.side, c.code, c.line, c.xFrom, c.xTo);
    if (r < 0) {
      ++m_ruledLinesReplayed;
      m_upperRules.clear(), m_lowerRules.clear();
      return r;
    }
  }
  return FlushHorizontalRules();
}

}  // namespace docconv
