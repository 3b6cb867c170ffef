// The body text: segments of whole paragraphs, their text and their controls.
#include <algorithm>

#include "scrivseek.h"

namespace scrivseek {

namespace {

constexpr char16_t kControl = 0x1C, kPartEnd = 0x1E, kPageBreak = 0x0E, kEnd = 0xFFFF;

bool IsLineEnd(char16_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x10 || c == 0x12; }

char16_t At(const std::u16string& t, size_t i) { return i < t.size() ? t[i] : 0; }

// The units a control at i takes, at least 1 and never past `end`.
size_t ControlLength(const std::u16string& t, size_t i, size_t end) {
  size_t len;
  if (At(t, i + 1) == 1) {
    size_t j = i + 7;
    while (j < end && t[j] != kPartEnd && t[j] != kEnd) ++j;
    len = j < end && t[j] == kPartEnd ? j + 5 - i : j - i;
  } else {
    len = size_t(At(t, i + 3)) << 16 | At(t, i + 2);  // 32-bit values: low unit first
  }
  return std::clamp<size_t>(len, 1, std::max<size_t>(end - i, 1));
}

size_t HeaderLength(const std::u16string& t, size_t i, size_t len) {
  return std::min<size_t>(std::max<size_t>(At(t, i + 5), 8), len);
}

bool Flagged(const std::u16string& t, size_t i) { return At(t, i + 6) & 1; }  // the flag word's low unit

// The characters of part k of a class 0 control (nested controls skipped).
std::u16string Part(const std::u16string& t, size_t i, size_t len, int k) {
  size_t end = i + len;
  int part = 0;
  std::u16string out;
  for (size_t j = i + HeaderLength(t, i, len); j < end;) {
    char16_t c = t[j];
    if (c == kPartEnd) {
      if (part == k) return out;
      ++part;
      j += 5;
    } else if (c == kControl) {
      j += ControlLength(t, j, end);
    } else {
      if (part == k) out.push_back(c);
      ++j;
    }
  }
  return out;
}

const char16_t* InlineName(uint16_t n) {
  switch (n) {
    case 5: return u"ﾙﾋﾞ";
    case 7: return u"均等";
    case 9: return u"ｽﾍﾟｰｽ";
    case 10: return u"連番";
    case 11: return u"連番参照";
    case 12: return u"ﾍﾟｰｼﾞ参照位置";
    case 13: return u"ﾍﾟｰｼﾞ参照";
    case 14: case 15: return u"脚注";
    case 17: return u"索引項目";
    case 20: return u"付き位置";
    case 21: return u"ﾘｰﾀﾞ";
    case 25: return u"注釈";
    case 29: return u"差込";
    case 34: return u"文書ﾎﾞﾀﾝ";
    case 48: return u"枠ｱﾝｶ";
    case 49: return u"文字ﾌｨｰﾙﾄﾞ";
    case 50: return u"数字ﾌｨｰﾙﾄﾞ";
    case 51: return u"日付ﾌｨｰﾙﾄﾞ";
    case 52: return u"時間ﾌｨｰﾙﾄﾞ";
    case 53: return u"ﾍﾟｰｼﾞ番号ﾌｨｰﾙﾄﾞ";
    case 54: return u"文書情報ﾌｨｰﾙﾄﾞ";
    case 63: return u"SGMLﾀｸﾞ";
    case 65: return u"添削挿入";
    case 66: return u"添削削除";
    case 69: return u"範囲名";
    case 70: return u"汎用枠";
    default: return nullptr;
  }
}

const char16_t* ParagraphName(uint16_t n) {
  if (n >= 128 && n <= 134) return u"ｻｲﾄﾞﾉｰﾄ";
  switch (n) {
    case 0: return u"DanrakuSyosiki";
    case 1: return u"文字ｻｲｽﾞ設定行";
    case 2: return u"文字数設定行";
    case 23: return u"BaseIchi";
    case 32: return u"改行幅";
    case 34: return u"段落間";
    case 36: return u"Moziyose";
    case 37: return u"ｼﾞｬｽﾃｨﾌｨｹｰｼｮﾝ";
    case 38: return u"Indent";
    case 42: return u"ﾀﾌﾞ設定行";
    case 44: return u"行結合";
    case 45: return u"注釈行";
    case 46: return u"目次ﾚﾍﾞﾙ";
    case 80: return u"ﾗﾝｸ";
    case 143: case 144: return u"罫線行";
    default: return nullptr;
  }
}

const char16_t* BlockName(uint16_t n) {
  switch (n) {
    case 0: return u"段組";
    case 16: return u"ﾍﾟｰｼﾞｽﾀｲﾙ";
    case 32: return u"子文書";
    case 48: return u"目次一覧";
    case 64: return u"索引一覧";
    case 80: return u"ｵｰﾊﾞｰﾚｲ";
    default: return nullptr;
  }
}

void InlineControl(const std::u16string& t, size_t i, size_t len, std::vector<Control>* out) {
  uint16_t n = At(t, i + 4);
  const char16_t* name = InlineName(n);
  std::u16string value;
  if (n == 48) {
    static constexpr const char16_t* kFrames[] = {u"枠あけ", u"OLE枠", u"ﾚｲｱｳﾄ枠", u"差込枠", u"図枠"};
    uint32_t kind = uint32_t(At(t, i + 9)) << 16 | At(t, i + 8);
    name = kind < std::size(kFrames) ? kFrames[kind] : nullptr;
  } else if (n == 5) {
    name = u"ふりがな";
    value = Part(t, i, len, 1);
  } else if (n == 10 || n == 11 || n == 17 || n == 34 || n == 63) {
    value = Part(t, i, len, 0);
  } else if (n == 65 || n == 66) {
    for (size_t j = i + 13; j < i + len && t[j]; ++j) value.push_back(t[j]);
  }
  if (name) out->push_back({name, value});
}

void ParagraphControl(const std::u16string& t, size_t i, size_t len, const std::u16string& styles,
                      std::vector<Control>* out) {
  size_t end = i + HeaderLength(t, i, len);
  for (size_t j = i + 8; j + 2 <= end;) {
    uint16_t n = t[j], count = t[j + 1];
    size_t from = j + 2, to = std::min(end, from + count);
    j = from + count;
    auto v = [&](size_t k) -> char16_t { return from + k < to ? t[from + k] : 0; };
    const char16_t* name = ParagraphName(n);
    if (!name) continue;
    std::u16string value;
    if (n == 0) {
      out->push_back({u"段落ｽﾀｲﾙ", styles});
      continue;
    }
    if (n == 23 && v(0) <= 2) {
      static constexpr const char16_t* kBase[] = {u"ﾍﾞｰｽ位置行下", u"ﾍﾞｰｽ位置行中", u"ﾍﾞｰｽ位置行上"};
      name = kBase[v(0)];
    } else if (n == 36 && v(0) <= 3) {
      static constexpr const char16_t* kAlign[] = {u"左寄せ", u"ｾﾝﾀﾘﾝｸﾞ", u"右寄せ", u"段落均等"};
      name = kAlign[v(0)];
    } else if (n == 38) {
      if (v(1)) out->push_back({u"行頭ｲﾝﾃﾞﾝﾄ", u""});
      if (v(2)) out->push_back({u"行末ｲﾝﾃﾞﾝﾄ", u""});
      continue;
    } else if (n == 46 || n == 80) {
      value.push_back(char16_t(v(0) + u'0'));
    } else if (n >= 128 && n <= 134) {
      value.assign(t, from, to - from);
    }
    out->push_back({name, value});
  }
}

}  // namespace

bool Segmenter::Next(Segment* out) {
  if (done_) return false;
  const std::u16string& t = *text_;
  size_t n = t.size(), i = pos_, count = 0, lastBreak = std::u16string::npos;
  bool ended = false;
  while (i < n) {
    char16_t c = t[i];
    if (c == kEnd) {
      done_ = true;
      break;
    }
    if (c == kPageBreak) {
      ++i;
      ended = true;
      break;
    }
    if (c == kControl) {
      bool stop = At(t, i + 1) == 48;
      size_t len = ControlLength(t, i, n);
      i += len;
      if (stop) {
        ended = true;
        break;
      }
      count += len;
    } else if (c == kPartEnd) {
      size_t len = std::min<size_t>(5, n - i);
      i += len;
      count += len;
    } else {
      ++i;
      ++count;
      if (IsLineEnd(c)) lastBreak = i;
    }
    if (count >= chunk_) {
      if (lastBreak != std::u16string::npos) i = lastBreak;
      ended = true;
      break;
    }
  }
  if (i >= n) done_ = true;
  if (!ended && i == pos_) return false;
  *out = Segment{pos_, i};
  pos_ = i;
  return true;
}

std::u16string SegmentText(const std::u16string& t, size_t begin, size_t end) {
  std::u16string out;
  end = std::min(end, t.size());
  for (size_t i = begin; i < end;) {
    char16_t c = t[i];
    if (c == kControl) {
      size_t len = ControlLength(t, i, end);
      uint16_t cls = At(t, i + 1);
      if (cls == 0 && Flagged(t, i))
        i += HeaderLength(t, i, len);
      else if (cls == 1 && (At(t, i + 6) & 1))
        i += std::min<size_t>(7, len);
      else
        i += len;
    } else if (c == kPartEnd) {
      i += std::min<size_t>(5, end - i);
    } else {
      ++i;
      if (IsLineEnd(c))
        out.push_back(u'\n');
      else if (c != 0 && c != 2 && c != 4 && c != kPageBreak && c != kEnd)
        out.push_back(c);
    }
  }
  return out;
}

std::vector<Control> SegmentControls(const std::u16string& t, size_t begin, size_t end,
                                     const std::u16string& paragraphStyles, const std::u16string& pageStyles) {
  std::vector<Control> out;
  end = std::min(end, t.size());
  for (size_t i = begin; i < end;) {
    if (t[i] != kControl) {
      ++i;
      continue;
    }
    size_t len = ControlLength(t, i, end);
    uint16_t cls = At(t, i + 1), n = At(t, i + 4);
    switch (cls) {
      case 0:
        InlineControl(t, i, len, &out);
        i += HeaderLength(t, i, len);  // nested controls are listed too
        break;
      case 1:
        i += std::min<size_t>(7, len);
        break;
      case 16:
        ParagraphControl(t, i, len, paragraphStyles, &out);
        i += len;
        break;
      case 32:
        if (const char16_t* name = BlockName(n)) {
          std::u16string value;
          if (n == 0) value.push_back(char16_t(At(t, i + 8) + u'1'));
          if (n == 16) value = pageStyles;
          out.push_back({name, value});
        }
        i += len;
        break;
      case 48:
        if ((At(t, i + 7) & 1) && At(t, i + 8)) out.push_back({u"再計算情報", u""});
        i += len;
        break;
      default:
        i += len;
    }
  }
  return out;
}

}  // namespace scrivseek
