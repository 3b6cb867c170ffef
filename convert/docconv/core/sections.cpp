// The Word97 sections: each section's SEPX into its page size, margins, grid, columns and
// header slots; the sections after the first as named page-layout styles, and the per-section
// tables the text output reads (new page, text flow, characters per line, columns).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "docconv/docconv.h"
#include "normalise.h"
#include "pagesetup/pagesetup.h"
#include "units.h"
#include "wordconverter.h"

namespace docconv {

namespace {

int16_t I16(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }
uint16_t U16(const Sprm& s) { return OperandU16(s); }
// Five times a twips value (or a raw pitch) in hundredths of a millimetre, without overflow.
int32_t Times5(int32_t v) {
  return ConvUnits254Per720(int32_t(std::clamp<int64_t>(int64_t(v) * 5, INT32_MIN, INT32_MAX)));
}

// Margin group fields (group, bit).
constexpr uint32_t kTop = 2, kBottom = 3, kLeft = 4, kRight = 5, kInnerGap = 6, kTwoOnOne = 7;
constexpr uint32_t kMirror = 0, kVertical = 2, kSpacings = 4, kLineBetween = 5, kLineBetweenU32 = 6,
                   kLineBetweenU16 = 7;

void Put(BlockType t, uint8_t* record, uint32_t group, uint32_t bit, uint32_t value) {
  SetField(t, record, group, bit, value);
}

// The DOP byte at `offset` through the FIB's pair; 0 when there is none.
uint8_t DopByte(const SetUpStreams& s, uint32_t offset) {
  uint32_t fc = 0, lcb = 0;
  uint8_t b = 0;
  if (!s.fib.U32(0x192, &fc) || !s.fib.U32(0x196, &lcb) || offset >= lcb) return 0;
  return s.table.U8(uint64_t(fc) + offset, &b) ? b : 0;
}
uint16_t DopWord(const SetUpStreams& s, uint32_t offset) { return uint16_t(DopByte(s, offset) | DopByte(s, offset + 1) << 8); }

// The page-setup library's block for the request: an empty block, filled, through the
// library's own form and back.
void PageSetupBlock(uint16_t landscape, uint32_t width, uint32_t height, uint8_t* out) {
  uint8_t block[kPageSetupBlockBytes], form[kPageSetupFormBytes];
  const uint16_t request[5] = {0, 0, landscape, uint16_t(width * 4 / 10), uint16_t(height * 4 / 10)};
  PgsInitBlock(block);
  PgsFillBlock(request, block);
  if (PgsBlockToForm(block, form)) PgsFormToBlock(form, block);
  std::memcpy(out, block, kPageSetupBlockBytes);
}

// The view's page block holds the margin group's fields in its own places: the mirror flag and
// the endnotes flag, then the four margins and the inner gap; the page-number start, the
// two-on-one mode, the vertical-text flag (which measures lines along the page height), the
// line-between flag and the ten spacings; the line-between u32 and u16 and the column pairs.
void ViewPageBlock(const uint8_t* margins, uint8_t* page) {
  static constexpr struct {
    uint8_t group, bit, viewGroup, viewBit;
  } kMap[] = {{0, kTop, 1, 2},          {0, kBottom, 1, 3},          {0, kLeft, 1, 4},
              {0, kRight, 1, 5},        {0, kInnerGap, 1, 6},        {0, kTwoOnOne, 2, 1},
              {1, kMirror, 1, 0},       {1, kVertical, 2, 4},        {1, kLineBetween, 2, 5},
              {1, kSpacings, 2, 6},     {1, kLineBetweenU32, 3, 0},  {1, kLineBetweenU16, 3, 1},
              {2, 0, 3, 2},             {2, 1, 3, 3},                {2, 2, 3, 4},
              {2, 3, 3, 5}};
  for (const auto& f : kMap) {
    uint32_t at = 0, width = 0, presence = 0, viewAt = 0, viewWidth = 0, viewPresence = 0;
    if (!BlockField(BlockType::k4002, f.group, f.bit, &at, &width, &presence) ||
        !BlockField(BlockType::k1002, f.viewGroup, f.viewBit, &viewAt, &viewWidth, &viewPresence) ||
        width != viewWidth || !(margins[presence] & 1u << f.bit))
      continue;
    std::memcpy(page + viewAt, margins + at, width);
    page[viewPresence] = uint8_t(page[viewPresence] | 1u << f.viewBit);
  }
}

const char16_t kStyleName[] = u"ﾍﾟｰｼﾞｽﾀｲﾙ";

}  // namespace

// One section: the DOP's flags, what its SEPX says, and the groups it is laid out into.
struct SectionLayout {
  // The document's (DOP) flags and the normal style's character size.
  uint8_t facing = 0, mirror = 0, gutterAtTop = 0, twoOnOne = 0;
  uint32_t defaultTab = 0;
  int32_t F = 0;
  // The SEPX.
  int32_t W = 21587;
  uint32_t storedWidth = 21000, storedHeight = 27936;
  int32_t H = 27936, T = 0, B = 0, L = 3000, R = 3000;
  int32_t G = 0, header = 0, footer = 0, footer2 = 0, LP = 0, CS = 0, columnSpacing = 700;
  uint8_t grid = 0, vertical = 0, landscape = 0, lineBetween = 0, evenMark = 0, headerGiven = 0, footerGiven = 0;
  uint16_t columns = 0;
  uint16_t spacing[9] = {};
  uint32_t pageStart = 0;
  uint8_t pageStartGiven = 0;
  int32_t newPage = -1, textFlow = -1;  // -1: not given
  // Laid out.
  PageLayoutGroups g{};
  int32_t charGap = 0;
  uint8_t mirrored = 0, portrait = 0;
  uint32_t doubled = 0;

  // The SEPX's properties; `first`: the document's first section, the one that takes a
  // page-number start.
  void Read(const uint8_t* p, uint16_t length, bool first);
  // The page size and set-up, the pitches, orientation and gutter, the text area and the groups.
  void LayOut(const StyleParaLayout& normalPara, const StyleCharAttrs& normalChars);
};

void SectionLayout::Read(const uint8_t* p, uint16_t length, bool first) {
  auto margin = [](const Sprm& x) { return std::max(0, ConvTwipsToHundredthMm(int16_t(U16(x)))); };
  for (CGrpprlWalk walk(p, length);;) {
    Sprm x;
    if (!walk.Next(&x)) break;
    switch (x.code) {
      case 0x3009:
        newPage = OperandU8(x) != 0;
        break;
      case 0x3005:
        if (columns < 9) evenMark = 1;
        break;
      case 0x3019: lineBetween = OperandU8(x) != 0; break;
      case 0x301D: landscape = OperandU8(x) == 2; break;
      case 0x500B: columns = U16(x); break;
      case 0x501C:
        if (first) pageStart = U16(x), pageStartGiven = 1;
        break;
      case 0x5032: grid = uint8_t(U16(x)); break;
      case 0x5033:
        vertical = U16(x) == 1;
        textFlow = U16(x);
        break;
      case 0x7030: CS = int32_t(OperandU32(x)); break;
      case 0x900C:
        if (columns < 9) columnSpacing = ConvTwipsToHundredthMm(int16_t(U16(x)));
        break;
      case 0x9023: T = margin(x); break;
      case 0x9024: B = margin(x); break;
      case 0x9031: LP = int16_t(U16(x)); break;
      case 0xB017:
        header = ConvTwipsToHundredthMm(U16(x));
        headerGiven = 1;
        break;
      case 0xB018:
        footer = B - ConvTwipsToHundredthMm(U16(x));
        footer2 = footer - F;
        footerGiven = 1;
        break;
      case 0xB01F:
        W = ConvTwipsToHundredthMm(U16(x));
        storedWidth = uint32_t(W) & 0xFFFF;
        break;
      case 0xB020:
        H = ConvTwipsToHundredthMm(U16(x)) & 0xFFFF;
        storedHeight = uint32_t(H);
        break;
      case 0xB021: L = margin(x); break;
      case 0xB022: R = margin(x); break;
      case 0xB025: G = U16(x); break;
      case 0xF204:
        if (columns < 9 && x.length >= 4 && x.operand[1] < 9)
          spacing[x.operand[1]] = uint16_t(ConvTwipsToHundredthMm(I16(x.operand + 2)));
        break;
      default: break;
    }
  }
}

void SectionLayout::LayOut(const StyleParaLayout& normalPara, const StyleCharAttrs& normalChars) {
  g.para = normalPara;
  g.chars = normalChars;

  // Page size and the page-setup block: two pages on one sheet double the request.
  uint32_t requestW = uint32_t(W), requestH = uint32_t(H);
  if (twoOnOne) (H > W ? requestW : requestH) *= 2;
  PageSetupBlock(landscape, requestW, requestH, g.setup + 12);

  // Line and character pitch.
  charGap = HasChar(normalChars, 11) ? int32_t(GetChar(normalChars, 11)) : 0;
  int32_t lineGap = HasPara(normalPara, 2) ? int32_t(GetPara(normalPara, 2)) : 0;
  uint8_t overflow = 0;
  if (grid == 1 && CS != 0) charGap = ConvUnits254Per720(int32_t(int64_t(std::max(CS, 0)) * 100 / 4096));
  if (grid == 1 || grid == 2) {
    int32_t lineHeight = Times5(LP);
    if (H - B - T - F < lineHeight) {
      lineHeight = H - B - T;
      overflow = 1;
    }
    lineGap = lineHeight - F;
  }
  int32_t linePitch = lineGap + F, charPitch = F + charGap;
  if (linePitch == 0) linePitch = 370;
  if (charPitch == 0) charPitch = 370;

  // Two on one sheet, mirror margins, orientation and gutter.
  uint8_t mode = 0;
  mirrored = portrait = 0;
  int32_t inner = 0, textL = L;
  if (twoOnOne) {
    if (H > W) {
      mode = 1;
      W *= 2;
      storedWidth *= 2;
    } else {
      mode = 2;
      H *= 2;
      storedHeight *= 2;
    }
  } else if (mirror) {
    mirrored = 1;
  }
  const int32_t gutter = ConvTwipsToHundredthMm(G);
  auto gutterToSide = [&] {
    if (gutterAtTop)
      T += gutter;
    else if (vertical)
      R += gutter;
    else
      L += gutter;
  };
  if (H < W) {
    if (mode == 1) {
      inner = L + R;
      L = R;
      textL = L + gutter;
    } else {
      gutterToSide();
      textL = L;
    }
    portrait = 0;
  } else {
    if (mode == 2) {
      inner = T + B;
      T = B;
      L += gutter;
    } else {
      gutterToSide();
    }
    textL = L;
    portrait = 1;
  }

  // Text area, characters per line (doubled) and lines per page.
  const int32_t areaH = (mode == 2 ? H / 2 : H) - T - B;
  const int32_t areaW = (mode == 1 ? W / 2 : W) - textL - R;
  int32_t lp = LP, cs = CS;
  if (vertical) std::swap(lp, cs), std::swap(linePitch, charPitch);
  doubled = 0;
  uint32_t lines = 0;
  auto divide = [](int32_t a, int32_t b) { return a > 0 && b > 0 ? uint32_t(a / b) : 0u; };
  if (!vertical) {
    if (charPitch > areaW) charPitch = areaW;
    doubled = divide(areaW, charPitch) * 2;
    if (overflow) {
      lines = 1;
    } else {
      const int32_t P = std::max(Times5(lp), charPitch);
      if (linePitch < charPitch) linePitch = charPitch;
      lines = P ? divide(areaH, P) : divide(areaH, linePitch);
    }
  } else {
    if (linePitch > areaH) linePitch = areaH;
    doubled = divide(areaH, linePitch) * 2;
    lines = cs ? divide(areaW, Times5(cs)) : divide(areaW, charPitch);
  }

  // The groups.
  Put(BlockType::k4001, g.setup, 0, 1, storedWidth);
  Put(BlockType::k4001, g.setup, 0, 2, storedHeight);
  Put(BlockType::k4001, g.setup, 0, 3, portrait);
  g.setup[268] |= 1u << 5;  // the block
  uint8_t* m = g.margins;
  Put(BlockType::k4002, m, 0, kTop, uint16_t(T));
  Put(BlockType::k4002, m, 0, kBottom, uint16_t(B));
  Put(BlockType::k4002, m, 0, kLeft, uint16_t(L));
  Put(BlockType::k4002, m, 0, kRight, uint16_t(R));
  Put(BlockType::k4002, m, 0, kInnerGap, uint16_t(inner));
  Put(BlockType::k4002, m, 0, kTwoOnOne, mode);
  if (mirrored) {
    Put(BlockType::k4002, m, 1, kMirror, 1);
    Put(BlockType::k4009, g.facing, 0, 0, 1);
  }
  Put(BlockType::k4002, m, 1, kVertical, vertical);
  uint32_t at = 0, width = 0, presence = 0;
  BlockField(BlockType::k4002, 1, kSpacings, &at, &width, &presence);
  for (uint32_t k = 0; k < 9; ++k) {
    const uint16_t v = columns >= 9 || !evenMark ? uint16_t(columnSpacing) : spacing[k];
    std::memcpy(m + at + 2 * k, &v, 2);
  }
  m[presence] = uint8_t(m[presence] | 1u << kSpacings);
  if (columns >= 9) lineBetween = 0;
  if (columns == 1 || columns == 2) {
    // The pair of the column count: (the common spacing, 0); the other pair absent.
    const uint32_t pair = columns == 1 ? 0 : 2, other = columns == 1 ? 2 : 0;
    Put(BlockType::k4002, m, 2, pair, uint16_t(columnSpacing));
    Put(BlockType::k4002, m, 2, pair + 1, 0);
    if (!evenMark) {
      Put(BlockType::k4002, m, 2, other, 0);
      Put(BlockType::k4002, m, 2, other + 1, 0);
    }
    ClearField(BlockType::k4002, m, 2, other);
    ClearField(BlockType::k4002, m, 2, other + 1);
  }
  Put(BlockType::k4002, m, 1, kLineBetween, lineBetween);
  if (lineBetween) {
    Put(BlockType::k4002, m, 1, kLineBetweenU32, 0);
    Put(BlockType::k4002, m, 1, kLineBetweenU16, 1);
  }
  Put(BlockType::k100D, g.lines, 0, 1, uint16_t(lines));
  Put(BlockType::kAttrs15, g.para.b, 0, 1, uint16_t(lineGap));
  Put(BlockType::kAttrs15, g.para.b, 0, 6, 0);
  Put(BlockType::kAttrs15, g.para.b, 0, 7, uint16_t(doubled));
  Put(BlockType::kAttrs15, g.para.b, 2, 2, uint32_t(ConvTwipsToHundredthMm(int32_t(defaultTab))));
  Put(BlockType::kAttrs24, g.chars.b, 2, 1, uint16_t(charGap));

  // Header and footer slots: the header's placement in slot 2, the footer's in slot 6, and
  // with facing pages in 3 and 7 too.
  auto placement = [&](uint8_t* p, bool footerRecord, uint8_t kind) {
    p[0] = uint8_t(facing ? 0x02 : 0);
    p[1] = facing ? kind : 1;
    p[2] = footerRecord ? 1 : 0;
    const uint16_t a = uint16_t(footerRecord ? footer : header), b = uint16_t(footerRecord ? footer2 : 0);
    std::memcpy(p + 4, &a, 2);
    std::memcpy(p + 6, &b, 2);
    p[9] = 0x02;
    p[10] = uint8_t(0x03 | (footerRecord ? (footerGiven ? 0x18 : 0) : (headerGiven ? 0x08 : 0)));
  };
  placement(g.slots[1].placement, false, 2);
  placement(g.slots[5].placement, true, 2);
  if (facing) {
    placement(g.slots[2].placement, false, 3);
    placement(g.slots[6].placement, true, 3);
  }
}


int32_t CWordConverter::WriteDocumentLayout(SectionLayout& c, const SetUpStreams& s, VesselHandle destination) {
  int32_t r = 0;
  // The document's own page layout, in the view-style records that hold the same groups:
  // page set-up (with the view's flag byte: bit 3, and bit 4 with mirror margins), line
  // count, facing pages, the paragraph and character defaults, tabs and the slots.
  uint8_t page[sizeof m_outputLayout.block1002] = {};
  uint32_t ccpEdn = 0;
  ViewPageBlock(c.g.margins, page);
  if (c.columns == 1 || c.columns == 2) {
    // The view's pair: column 0's spacing (the common one without the per-column mark)
    // and the character gap.
    const uint32_t pair = c.columns == 1 ? 2 : 4;
    Put(BlockType::k1002, page, 3, pair, c.evenMark ? c.spacing[0] : uint16_t(c.columnSpacing));
    Put(BlockType::k1002, page, 3, pair + 1, uint16_t(c.charGap));
  }
  if (c.pageStartGiven) Put(BlockType::k1002, page, 2, 0, c.pageStart);
  Put(BlockType::k1002, page, 1, 1, uint32_t(s.fib.U32(0x60, &ccpEdn) && ccpEdn != 0));
  NormaliseBlock1002(page);
  uint8_t extras[sizeof m_outputLayout.block1007] = {};
  NormaliseBlock1007(extras);
  uint8_t view[sizeof m_outputLayout.block1001] = {};
  Put(BlockType::k1001, view, 0, 1, c.storedWidth);
  Put(BlockType::k1001, view, 0, 2, c.storedHeight);
  Put(BlockType::k1001, view, 0, 3, c.portrait);
  Put(BlockType::k1001, view, 0, 6, uint32_t(0x08 | (c.mirrored ? 0x10 : 0)));
  uint32_t blockAt = 0, blockWidth = 0, blockPresence = 0;
  BlockField(BlockType::k1001, 1, 2, &blockAt, &blockWidth, &blockPresence);
  std::memcpy(view + blockAt, c.g.setup + 12, kPageSetupBlockBytes);
  view[blockPresence] = uint8_t(view[blockPresence] | 1u << 2);
  NormaliseBlock100D(c.g.lines);
  NormaliseAttrs15(c.g.para.b);
  NormaliseAttrs24(c.g.chars.b);
  m_outputLayout.SetBlock1001(view);
  m_outputLayout.SetBlock1002(page);
  m_outputLayout.SetBlock100D(c.g.lines);
  m_outputLayout.SetBlock4009(c.g.facing);
  m_outputLayout.SetBlock100B(c.g.para.b);
  m_outputLayout.SetBlock1006(c.g.chars.b);
  m_outputLayout.SetBlock1007(extras);
  if (m_normalStyle.tabCount) {
    if ((r = m_outputLayout.SetTabPositions(m_normalStyle.tabPositions, m_normalStyle.tabCount)) < 0) return r;
    if ((r = m_outputLayout.SetTabKinds(m_normalStyle.tabKinds, m_normalStyle.tabCount)) < 0) return r;
  }
  for (uint16_t slot = 0; slot < 9; ++slot) m_outputLayout.SetAreaBlock06(c.g.slots[slot].placement, slot);
  m_leftMargin = c.L;  // the origin of a positioned table's ruled lines
  m_verticalText = c.vertical;
  if ((r = m_outputLayout.Write(destination)) < 0) return r;
  return 0;
}

int32_t CWordConverter::AddPageLayoutStyle(SectionLayout& c, uint32_t i) {
  int32_t r = 0;
  NormaliseBlock4002(c.g.margins);
  NormaliseBlock100D(c.g.lines);
  NormaliseBlock4009(c.g.facing);
  NormaliseAttrs15(c.g.para.b);
  NormaliseAttrs24(c.g.chars.b);
  NormaliseAttrs10(c.g.extra.b);
  char16_t name[32] = {};
  uint32_t n = 0;
  for (; kStyleName[n]; ++n) name[n] = kStyleName[n];
  char digits[8];
  const int d = std::snprintf(digits, sizeof digits, "%u", i);
  for (int k = 0; k < d && n < 31; ++k) name[n++] = char16_t(digits[k]);
  uint16_t id = uint16_t(i);
  if ((r = m_pageLayoutStyles.AddStyle(name, &id)) < 0) return r;
  CPageLayoutStyleTable& t = m_pageLayoutStyles;
  t.SetPageSetup(id, c.g.setup);
  t.SetMargins(id, c.g.margins);
  t.SetLineCount(id, c.g.lines);
  t.SetFacing(id, c.g.facing);
  t.SetParaLayout(id, c.g.para);
  t.SetCharAttrs(id, c.g.chars);
  t.SetParaExtra(id, c.g.extra);
  // The header and footer slots: the all-zero paragraph layout for slots 2 to 9, and the
  // placements (slots 2 and 6, with facing pages 3 and 7 too).
  const StyleParaLayout zero{};
  for (uint16_t n : {2, 4, 6, 8, 3, 5, 7, 9}) t.SetSlotParaLayout(id, uint16_t(0x3007 | n << 8), zero);
  for (uint16_t n : {2, 6, 3, 7})
    if (n == 2 || n == 6 || c.facing) t.SetSlotPlacement(id, uint16_t(0x3006 | n << 8), c.g.slots[n - 1].placement);
  return 0;
}

int32_t CWordConverter::ConvertSectionLayouts(const SetUpStreams& s, VesselHandle destination) {
  if (int32_t r = ConvertStyleSheet(s, destination); r < 0) return r;
  const uint8_t facing = DopByte(s, 0) & 0x01;
  const uint32_t defaultTab = DopWord(s, 10);
  const uint8_t mirror = DopByte(s, 6) & 0x20, gutterAtTop = DopByte(s, 83) & 0x80, twoOnOne = DopByte(s, 90) & 0x20;

  uint32_t fc = 0, lcb = 0;
  if (!s.fib.U32(202, &fc) || !s.fib.U32(206, &lcb) || lcb == 0) return 0;
  Span plc;
  if (lcb < 4 || !s.table.Sub(fc, lcb, &plc)) return DOCCONV_E_INCONSISTENT;
  const uint32_t count = (lcb - 4) / 16;
  const StyleParaLayout& normalPara = m_normalStyle.records.para;
  const StyleCharAttrs& normalChars = m_normalStyle.records.chars;
  const int32_t F = HasChar(normalChars, kCharSize) ? int32_t(GetChar(normalChars, kCharSize)) : 0;

  int32_t r = 0;
  for (uint32_t i = 0; i < count && r >= 0; ++i) {
    uint32_t fcSepx = 0;
    uint16_t length = 0;
    if (!plc.U32(4ull * (count + 1) + 12ull * i + 2, &fcSepx)) return DOCCONV_E_INCONSISTENT;
    // A section without a SEPX (0xFFFFFFFF) or with an empty one ends the sections.
    if (fcSepx == 0xFFFFFFFFu || !s.document.U16(fcSepx, &length) || length == 0) break;
    Span sepx;
    if (!s.document.Sub(uint64_t(fcSepx) + 2, length, &sepx)) return DOCCONV_E_INCONSISTENT;

    SectionLayout c;
    c.facing = facing, c.mirror = mirror, c.gutterAtTop = gutterAtTop, c.twoOnOne = twoOnOne;
    c.defaultTab = defaultTab;
    c.F = F;
    c.Read(sepx.p, length, i == 0);
    if (c.newPage >= 0 && (r = m_sectionNewPage.InsertOrReplace({int32_t(i), uint16_t(c.newPage)})) < 0) return r;
    if (c.textFlow >= 0 && (r = m_sectionTextFlow.InsertOrReplace({int32_t(i), uint16_t(c.textFlow)})) < 0) return r;
    c.LayOut(normalPara, normalChars);
    if ((r = i == 0 ? WriteDocumentLayout(c, s, destination) : AddPageLayoutStyle(c, i)) < 0) return r;
    const PageLayoutGroups& g = c.g;
    uint32_t doubled = c.doubled;
    if (HasField(BlockType::kAttrs15, g.para.b, 0, 7)) doubled = GetField(BlockType::kAttrs15, g.para.b, 0, 7);
    if ((r = m_sectionLineChars.InsertOrReplace({int32_t(i), uint16_t(doubled)})) < 0) return r;
    if ((r = m_sectionColumns.InsertOrReplace({int32_t(i), c.columns})) < 0) return r;
  }
  r = m_pageLayoutStyles.Write(destination);
  return r == 1 ? 0 : r;
}

}  // namespace docconv
