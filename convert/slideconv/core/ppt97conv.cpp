/*
 * Turns a presentation stream with 8-byte record headers into pages of a figure document.
 * RunOnStream scans the stream for persist blocks first, because objects are found by id through
 * that table, then reads size, slide lists, fonts and headers, converts masters and slides, and
 * saves. Masters are drawn once into object lists that the slides emit again. The shape reader
 * walks a drawing, maps anchors out of nested groups and passes shapes to the builder and text to
 * the layout, using its owner's placeholders, styles and fonts. Records are pointers into stream_,
 * which must stay unchanged during the run.
 */
#include "ppt97conv.h"

#include <cmath>
#include <cstring>

#include "figmodel/figmodel.h"
#include "helper.h"
#include "shapetext.h"
#include "sundries32/sundries32.h"
#include "textframe.h"

namespace slideconv {

namespace {

enum : uint16_t {
  kDocument = 1000, kDocumentAtom = 1001, kEndDocument = 1002, kSlide = 1006, kSlideAtom = 1007,
  kSlidePersistAtom = 1011, kEnvironment = 1010, kFontCollection = 2005, kFontEntity = 4023, kTxMasterStyle = 4003,
  kMainMaster = 1016, kList1025 = 1025, kPPDrawing = 1036, kColorScheme = 2032,
  kCString = 4026, kHeadersFooters = 4057, kHeadersFootersAtom = 4058, kSlideListWithText = 4080,
  kPersistBlock = 6002, kDrawing = 0xF002, kGroup = 0xF003, kShape = 0xF004, kGroupSystem = 0xF009,
  kTextHeader = 3999, kTextChars = 4000, kStyleText = 4001, kTextBytes = 4008, kOutlineRef = 0x0F9E,
  kTextRuler = 0x0FA6, kTextBox = 0xF00D, kFsp = 0xF00A, kOpt = 0xF00B, kChildAnchor = 0xF00F, kClientAnchor = 0xF010, kClientData = 0xF011,
};

int32_t I32(const uint8_t* p) { return static_cast<int32_t>(Get32(p)); }
int16_t I16(const uint8_t* p) { return static_cast<int16_t>(Get16(p)); }

// Casting a double outside the int32 range is undefined, so values saturate at the limits and a
// NaN becomes 0.
int32_t Clamp(double v) {
  if (!(v == v)) return 0;
  if (v > 2147483647.0) return INT32_MAX;
  if (v < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// Gives placement units per system unit: a placement of 100 to 300 over a system of 0 to 400 gives
// 0.5. The differences are taken in double so that extreme coordinates cannot overflow.
double Ratio(int32_t placementFrom, int32_t placementTo, int32_t systemFrom, int32_t systemTo) {
  double s = double(systemTo) - systemFrom;
  // A group without extent maps everything onto its placement's near edge.
  return s == 0 ? 0.0 : (double(placementTo) - placementFrom) / s;
}

// The four i16 of a client anchor (top, left, right, bottom) as left, top, right, bottom.
void ClientRect(const PptRecord& r, int32_t* rect) {
  // Reads 8 bytes, so callers check the record's length first.
  rect[0] = I16(r.data() + 2), rect[1] = I16(r.data()), rect[2] = I16(r.data() + 4), rect[3] = I16(r.data() + 6);
}

}  // namespace

// Accepts a record only when its 8-byte header and all its contents fit before `end`; `out` is
// left alone otherwise. The instance is the upper 12 bits of the first word, so 0x0012 has
// instance 1.
bool RecordAt(const uint8_t* at, const uint8_t* end, PptRecord* out) {
  if (!at || at >= end || end - at < 8) return false;
  uint32_t length = Get32(at + 4);
  if (length > static_cast<uint64_t>(end - at) - 8) return false;
  out->at = at;
  out->instance = static_cast<uint16_t>(Get16(at) >> 4);
  out->type = Get16(at + 2);
  out->length = length;
  return true;
}

// Looks at siblings only and never enters a record. The search ends at the first record that does
// not fit, as if the type were absent, and a `type2` of 0 means there is no second type. To
// continue after a hit, callers pass its end() as the new `from`.
bool FindChild(const uint8_t* from, const uint8_t* end, uint16_t type, PptRecord* out, uint16_t type2) {
  PptRecord r;
  for (const uint8_t* p = from; RecordAt(p, end, &r); p = r.end())
    if (r.type == type || (type2 && r.type == type2)) {
      *out = r;
      return true;
    }
  return false;
}

// Works on each of the three colour bytes. Function 1 darkens: amount 128 on 200 gives 128 * 200 /
// 255, cut to 100. Any other function lightens: the same input gives 200 + 127 * 55 / 255, cut to
// 227. An amount of 255 leaves the colour as it is, apart from rounding.
uint32_t MixColour(uint8_t function, uint8_t amount, uint32_t base) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    double c = static_cast<double>((base >> shift) & 0xFF);
    double v = function == 1 ? amount * (c / 255.0) : c + (255 - amount) * ((255 - c) / 255.0);
    out |= (static_cast<uint32_t>(std::trunc(v)) & 0xFF) << shift;
  }
  return out;
}

int32_t SlideToSource(int32_t v) {
  // The builder takes trunc(0.4 × v′): choose v′ so that it lands strictly inside the wanted
  // unit, away from where a rounding of 0.4 could tip it.
  int64_t wanted = static_cast<int64_t>(std::trunc(double(v) * 400.0 / 239.0));
  // For v = 239 the wanted unit is 400 and the source 1001, and 0.4 × 1001 = 400.4 is cut back to
  // 400. An odd unit works too: 1 gives 3, and 1.2 is cut to 1. Negative values mirror this, so
  // -239 gives -1001.
  int64_t source = wanted >= 0 ? (wanted * 5) / 2 + 1 : -((-wanted * 5) / 2) - 1;
  if (source > INT32_MAX) return INT32_MAX;
  if (source < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(source);
}

// ---------------------------------------------------------------------------------------------
// Shape reader

void CPptShapeReader::MapChildAnchor(int32_t* rect) const {
  const int32_t* S = groupSystem;
  const int32_t* P = groupPlacement;
  double sx = Ratio(P[0], P[2], S[0], S[2]), sy = Ratio(P[1], P[3], S[1], S[3]);
  // Left and top are measured from the near edge and right and bottom from the far edge, so a
  // child that touches the group's border lands exactly on the placement's border despite the
  // truncation. With system 0 to 300 on placement 100 to 200, a child from 100 to 200 becomes 133
  // to 167. A ratio of 0 gives the child the placement's full extent.
  int32_t left = Clamp(std::trunc(sx * (double(rect[0]) - S[0])) + P[0]);
  int32_t right = Clamp(P[2] - std::trunc(sx * (double(S[2]) - rect[2])));
  int32_t top = Clamp(std::trunc(sy * (double(rect[1]) - S[1])) + P[1]);
  int32_t bottom = Clamp(P[3] - std::trunc(sy * (double(S[3]) - rect[3])));
  rect[0] = left, rect[1] = top, rect[2] = right, rect[3] = bottom;
}

// Takes the first anchor of either kind after `from`. A client anchor is used as it stands; a
// child anchor is in its group's coordinates and goes through MapChildAnchor while inGroup is set.
// `rect` is written only when the result is true.
bool CPptShapeReader::ShapeAnchor(const uint8_t* from, const uint8_t* end, int32_t* rect) const {
  PptRecord a;
  if (!FindChild(from, end, kChildAnchor, &a, kClientAnchor)) return false;
  if (a.type == kClientAnchor) {
    if (a.length < 8) return false;
    ClientRect(a, rect);
    return true;
  }
  if (a.length < 16) return false;
  for (int i = 0; i < 4; ++i) rect[i] = I32(a.data() + 4 * i);
  if (inGroup) MapChildAnchor(rect);
  return true;
}

// Answers from anchor_, which ReadShapeContainerOnly fills before it starts a shape reader, so the
// id is not needed. The values are converted so that the builder's own scaling arrives at the
// wanted figure units.
bool CPptShapeReader::GetShapeAnchorRect(uint32_t, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  if (!haveAnchor_) return false;
  *left = SlideToSource(anchor_[0]), *top = SlideToSource(anchor_[1]);
  *right = SlideToSource(anchor_[2]), *bottom = SlideToSource(anchor_[3]);
  return true;
}

// A top byte of 0x08 marks a scheme index: 0x08000002 is the third colour of the table. Anything
// else, also an index of 8 or more or a missing scheme, gives the value's low 24 bits. `scheme`
// must point at 32 readable bytes, which ConvertMaster and ConvertSlides check.
uint32_t CPptShapeReader::SchemeColour(uint32_t v) const {
  uint32_t index = v & 0xFF;
  if ((v >> 24) == 0x08 && scheme && index < 8) return Get32(scheme + 4 * index) & 0xFFFFFF;
  return v & 0xFFFFFF;
}

void CPptShapeReader::ApplyPresentationProperties(uint32_t shapeType) {
  // The presentation reads the two style booleans without their use bits, defaults both to
  // off, and resolves colour-scheme indexes.
  int32_t isFilled = 0, isLined = 0;
  uint32_t mixed = 0;
  bool mix = false;
  if (lastOpt && lastOptLength >= 6) {
    uint32_t count = Get16(lastOpt) >> 4;
    // The count comes from the record's header, so it is cut to the number of whole 6-byte entries
    // that lastOptLength allows.
    if (count > lastOptLength / 6) count = lastOptLength / 6;
    const uint8_t* body = lastOpt + 8;
    for (uint32_t i = 0; i < count; ++i) {
      uint16_t id = Get16(body + 6 * i) & 0x3FFF;
      uint32_t v = Get32(body + 6 * i + 2);
      switch (id) {
        case 0x01BF: isFilled = (v & 0x10) ? 1 : 0; break;
        case 0x01FF: isLined = (v & 0x08) ? 1 : 0; break;
        case 0x0181: fillColour = SchemeColour(v); break;
        case 0x0183:
          // A top byte of 0x10 asks for a mix with the fill colour. It is only noted here, because
          // the fill colour may follow later in the table; the mix is made after the loop.
          if ((v >> 24) != 0x10) fillBackColour = SchemeColour(v);
          else if ((v & 0xFF) != 0) mix = true, mixed = v;
          break;
        case 0x01C0: lineColour = SchemeColour(v); break;
        default: break;
      }
    }
  }
  // A background mixed from the fill colour takes the fill colour as the scheme gave it.
  if (mix) fillBackColour = MixColour(static_cast<uint8_t>(mixed >> 8), static_cast<uint8_t>(mixed >> 16), fillColour);
  filled = isFilled;
  lineOn = isLined;
  figbuild::CFigureBuilder& b = *builder;
  b.lineOn = static_cast<int16_t>(isLined);
  b.lineColour = lineColour;
  // Line-like shapes leave the builder's fill settings alone; only their line settings are passed
  // on.
  bool lineLike = shapeType == 20 || (shapeType >= 32 && shapeType <= 40);
  if (!lineLike) {
    b.filled = isFilled;
    if (isFilled) SetBuilderFill();
  }
}

// The properties have to reach the builder before the shape is drawn. Type 0, the freeform, goes
// to the base class; the other types go to the builder's dispatcher.
int CPptShapeReader::CallGenerator(uint32_t shapeType, bool filledFreeform) {
  ApplyPresentationProperties(shapeType);
  if (shapeType == 0) return CShapeReader::CallGenerator(shapeType, filledFreeform);
  return builder->DispatchShape(shapeType, true);
}

// Without a trace callback this is a plain pass-through. With one, the callback gets the outcome
// of each container, also of skipped and failed ones, before the result is returned.
int32_t CPptShapeReader::ReadShapeContainer(const PptRecord& container, int skipPlaceholders) {
  if (!trace) return ReadShapeContainerOnly(container, skipPlaceholders);
  textsBefore_ = textsLaidOut;
  traced_ = ShapeTrace{};
  int32_t r = ReadShapeContainerOnly(container, skipPlaceholders);
  traced_.result = r;
  // textsLaidOut grows only when a layout succeeds, so a changed count shows that `text` belongs
  // to this shape and is not left over from an earlier one.
  traced_.hasText = textsLaidOut != textsBefore_;
  if (traced_.hasText) traced_.text = text;
  traced_.filled = builder->filled, traced_.lineOn = builder->lineOn;
  traced_.fillColour = builder->fillColour, traced_.lineColour = builder->lineColour;
  trace(traced_);
  return r;
}

// Only a wrong container type or a failing reader is an error; a shape without its property
// record, options or anchor is passed over with 0. Options are searched after the shape's property
// record and the anchor from the options on, so the records must stand in that order.
int32_t CPptShapeReader::ReadShapeContainerOnly(const PptRecord& container, int skipPlaceholders) {
  if (container.type != kShape) return kPptFail;
  PptRecord r;
  bool clientData = FindChild(container.data(), container.end(), kClientData, &r);
  PptRecord fsp;
  bool haveFsp = FindChild(container.data(), container.end(), kFsp, &fsp) && fsp.length >= 8;
  if (haveFsp) traced_.type = fsp.instance;
  // ConvertMaster asks for this so that a master's shapes with client data do not show up on its
  // slides; ConvertSlides passes 0 and draws such shapes.
  if (skipPlaceholders && clientData) {
    traced_.skipped = true;
    return 0;
  }
  if (!haveFsp) return 0;
  // A group's own shape draws nothing.
  if (Get32(fsp.data() + 4) & 0x1) return 0;
  PptRecord opt;
  if (!FindChild(fsp.end(), container.end(), kOpt, &opt)) return 0;
  haveAnchor_ = ShapeAnchor(opt.at, container.end(), anchor_);
  if (!haveAnchor_) return 0;
  traced_.anchored = true;
  std::memcpy(traced_.anchor, anchor_, sizeof anchor_);
  auto toEnd = static_cast<uint32_t>(container.end() - fsp.at);
  fspFlags_ = fsp.data()[4];
  if (fsp.instance == 0) {
    if (int32_t r = ReadFreeformShape(container, opt); r < 0) return r;
  } else if (fsp.instance == 202) {
    // A text box is drawn as the rectangle it is.
    scratch_.assign(fsp.at, container.end());
    // Puts type 1 in the header and keeps the low four bits: 0x0CA2, type 202, becomes 0x0012. The
    // change is made in a copy, so the stream stays as it is and ReadShapeText still sees type 202
    // in `fsp`.
    uint16_t word = static_cast<uint16_t>((Get16(fsp.at) & 0xF) | (1 << 4));
    scratch_[0] = static_cast<uint8_t>(word), scratch_[1] = static_cast<uint8_t>(word >> 8);
    if (int32_t r = ReadShape(scratch_.data(), toEnd); r < 0) return r;
  } else if (int32_t r = ReadShape(fsp.at, toEnd); r < 0) {
    return r;
  }
  return ReadShapeText(container, fsp, clientData);
}

// Gathers frame, defaults, text and styles in a local TextHandOver, moves it into `text` and runs
// LayoutText. The text comes from the slide's placeholders when the box holds an outline
// reference, else from the box itself. A missing box, anchor or text gives 0, so the shape just
// has no text.
int32_t CPptShapeReader::ReadShapeText(const PptRecord& container, const PptRecord& fsp, bool clientData) {
  PptRecord box, opt;
  if (!FindChild(fsp.end(), container.end(), kTextBox, &box) || !FindChild(fsp.end(), container.end(), kOpt, &opt))
    return 0;
  if (int32_t r = ReadShapeProperties(opt.at, static_cast<uint32_t>(container.end() - opt.at)); r < 0) return r;
  int32_t rect[4];
  if (!ShapeAnchor(opt.at, container.end(), rect)) return 0;
  TextHandOver t;
  // The difference is taken in 64 bits because right minus left of two extreme int32 values would
  // overflow.
  int32_t hw = static_cast<int32_t>((int64_t{rect[2]} - rect[0]) / 2), hh = static_cast<int32_t>((int64_t{rect[3]} - rect[1]) / 2);
  int32_t cx = rect[0] + hw, cy = rect[1] + hh;
  figbuild::CFigureBuilder::Bounds b{rect[0], rect[1], rect[2], rect[3]};
  int32_t r = rotation;
  // From 45 to 134 and from 225 to 314 degrees the shape lies nearer to a quarter turn, so its
  // frame is rebuilt from centre and half extents before the text rectangle is worked out.
  if ((r >= 45 && r <= 134) || (r >= 225 && r <= 314)) b = figbuild::QuarterTurn(cx, cy, hw, hh);
  ComputeTextRect(fsp.instance, adjust[0], adjust[1], &b);
  t.rect = b;
  t.insets[0] = textInsetLeft / 900, t.insets[1] = textInsetTop / 900;
  t.insets[2] = textInsetRight / 900, t.insets[3] = textInsetBottom / 900;
  // The angle is handed over in the opposite sense: 90 becomes 270. Zero is kept apart so that it
  // does not turn into 360.
  t.rotation = static_cast<int16_t>(r == 0 ? 0 : 360 - r);
  // These sizes are defaults; ApplyMasterStyle may replace them further down, so it has to run
  // after them.
  t.size = clientData ? 32 : 24;
  t.flags = static_cast<uint16_t>(owner_->textFlagsOfSlide_ & 0x2);
  t.wrap = wrapText, t.anchor = anchorText, t.flow = textFlow;
  PptRecord ref, chars, style, ruler;
  int32_t textType = -1;
  const PptRecord* textRecord = nullptr;
  const PptRecord* styleRecord = nullptr;
  if (FindChild(box.data(), box.end(), kOutlineRef, &ref)) {
    if (ref.length < 4) return 0;
    uint32_t index = Get32(ref.data());
    // placeholders_ has three places, filled by ReadSlideText for the current slide. A higher
    // index, or a place without text, leaves the shape without text.
    if (index > 2) return 0;
    const CPpt97Converter::Placeholder& p = owner_->placeholders_[index];
    if (!p.hasText) return 0;
    if (index == 0) {
      t.flags = static_cast<uint16_t>(2 | (owner_->placeholders_[0].type == 6 ? 1 : 0));
      t.size = 44;
    } else {
      t.flags = static_cast<uint16_t>(4 | (owner_->placeholders_[1].type == 5 ? 1 : 0));
      t.size = 32;
    }
    textRecord = &p.text;
    if (p.hasStyle) styleRecord = &p.style;
    textType = p.type;
  } else {
    if (!FindChild(box.data(), box.end(), kTextChars, &chars, kTextBytes)) return 0;
    textRecord = &chars;
    // The style record counts only after the text, while the text type header below is searched
    // only before it. A shape without client data keeps type -1 and so takes nothing from the
    // master styles.
    if (FindChild(chars.end(), box.end(), kStyleText, &style)) styleRecord = &style;
    PptRecord header;
    if (clientData && FindChild(box.data(), chars.at, kTextHeader, &header) && header.length >= 4)
      textType = static_cast<int32_t>(Get32(header.data()));
  }
  ApplyMasterStyle(textType, &t);
  // The layout's buffer holds 30000 characters; a longer text keeps its start.
  constexpr uint32_t kMostText = 30000;
  if (textRecord->type == kTextChars) {
    // Halving drops an odd last byte, so no half character is read past the record.
    uint32_t units = textRecord->length / 2 < kMostText ? textRecord->length / 2 : kMostText;
    for (uint32_t i = 0; i < units; ++i) t.text += static_cast<char16_t>(Get16(textRecord->data() + 2 * i));
  } else {
    // Text bytes go through sundries32's 8-bit conversion; the text is what it wrote.
    uint32_t n = textRecord->length < kMostText ? textRecord->length : kMostText;
    std::u16string wide(kMostText, u'\0');
    int units = n == 0 ? 0
                       : SunSjisToWide(reinterpret_cast<const char*>(textRecord->data()), static_cast<int>(n),
                                       reinterpret_cast<WCHAR*>(wide.data()), static_cast<int>(kMostText), 0);
    // A conversion that reports zero or a negative count gives an empty text, not the 30000 zeros
    // of the buffer.
    t.text.assign(wide.data(), units > 0 ? static_cast<size_t>(units) : 0);
  }
  if (styleRecord) t.styleRuns = styleRecord->data(), t.styleRunBytes = styleRecord->length;
  bool hasRuler = FindChild(box.data(), box.end(), kTextRuler, &ruler);
  ReadRuler(hasRuler ? ruler.data() : nullptr, hasRuler ? ruler.length : 0, t.ruler);
  text = std::move(t);
  LayoutText();
  return 0;
}

namespace {

// The first level of a master text style (its record's data): the character properties that
// follow the paragraph properties. False when the record ends before them.
struct MasterCharacters {
  bool hasSize = false, hasColour = false, hasFace = false;
  uint16_t size = 0, face = 0;
  uint8_t colour[4] = {};
};

// Steps through a packed record in which a field is stored only when its mask bit is set. The
// fields have to be passed in exactly the stored order and widths, since one wrong step shifts
// everything after it. Each step checks the bytes left; on false, `out` may be partly filled and
// must not be used.
bool ReadMasterCharacters(const PptRecord& style, MasterCharacters* out) {
  const uint8_t* p = style.data();
  const uint8_t* end = style.end();
  auto need = [&](uint64_t n) { return uint64_t(end - p) >= n; };
  if (!need(2)) return false;
  p += 2;  // the level count
  // Styles of instance 5 and up carry one more word before the masks.
  if (style.instance >= 5) {
    if (!need(2)) return false;
    p += 2;  // the first level's number
  }
  if (!need(4)) return false;
  const uint32_t pf = Get32(p);
  p += 4;
  // The paragraph fields present, in their stored order, and their widths.
  struct Field {
    uint32_t mask;
    uint32_t width;
  } const paragraph[] = {{0x0000000F, 2}, {0x00000080, 2}, {0x00000010, 2}, {0x00000040, 2}, {0x00000020, 4},
                         {0x00000800, 2}, {0x00001000, 2}, {0x00002000, 2}, {0x00004000, 2}, {0x00000100, 2},
                         {0x00000400, 2}, {0x00008000, 2}};
  // A mask of several bits stands for one shared field. A mask word of 0x1801 therefore passes
  // three fields of two bytes, 6 bytes in all.
  for (const Field& f : paragraph)
    if (pf & f.mask) {
      if (!need(f.width)) return false;
      p += f.width;
    }
  if (pf & 0x00100000) {  // tab stops: a count and four bytes each
    if (!need(2)) return false;
    const uint32_t n = Get16(p);
    p += 2;
    if (!need(uint64_t{n} * 4)) return false;
    p += n * 4;
  }
  for (const Field& f : {Field{0x00010000, 2}, Field{0x000E0000, 2}, Field{0x00200000, 2}})
    if (pf & f.mask) {
      if (!need(f.width)) return false;
      p += f.width;
    }
  if (!need(4)) return false;
  const uint32_t cf = Get32(p);
  p += 4;
  // Passes a field that is not wanted. An absent field is a success without moving `p`; false
  // means the record is too short.
  auto skip = [&](uint32_t mask, uint32_t width) {
    if (!(cf & mask)) return true;
    if (!need(width)) return false;
    p += width;
    return true;
  };
  if (!skip(0x00003EB7, 2)) return false;  // the style bits
  if (cf & 0x00010000) {
    if (!need(2)) return false;
    out->hasFace = true, out->face = Get16(p), p += 2;
  }
  if (!skip(0x00200000, 2) || !skip(0x00400000, 2) || !skip(0x00800000, 2)) return false;
  if (cf & 0x00020000) {
    if (!need(2)) return false;
    out->hasSize = true, out->size = Get16(p), p += 2;
  }
  if (cf & 0x00040000) {
    if (!need(4)) return false;
    out->hasColour = true;
    // The colour is the last field wanted, so `p` is not moved past it.
    for (int i = 0; i < 4; ++i) out->colour[i] = p[i];
  }
  return true;
}

}  // namespace

// Picks one of four style slots: 0 title, 1 body, 2 centred title, 3 centred body. Unlisted text
// types, such as the -1 of a plain text box, and an absent style leave `out` unchanged. Only
// fields present in the style replace what ReadShapeText set.
void CPptShapeReader::ApplyMasterStyle(int32_t textType, TextHandOver* out) {
  // Title and body styles, or the centred ones for the centred types and on slides that follow
  // the title master.
  const bool titleMaster = owner_->styleSelector == 1;
  int which = -1;
  switch (textType) {
    case 0: which = titleMaster ? 2 : 0; break;
    case 6: which = 2; break;
    case 1: case 7: case 8: which = titleMaster ? 3 : 1; break;
    case 5: which = 3; break;
    default: return;
  }
  const uint8_t* at = owner_->masterStyles[which];
  if (!at) return;
  PptRecord style;
  // The limit passed is the record's own end. The pointer came from a record that was checked
  // against the stream when ReadMasterTextStyles stored it, so its header can be read here.
  if (!RecordAt(at, at + 8 + Get32(at + 4), &style)) return;
  MasterCharacters c;
  if (!ReadMasterCharacters(style, &c)) return;
  // A stored size of 0 is ignored and the default stays.
  if (c.hasSize && c.size > 0) out->size = c.size;
  if (c.hasColour) {
    // An index below 8 names the slide's colour scheme; 0xFE the colour itself.
    const uint32_t rgb = uint32_t(c.colour[0]) | uint32_t(c.colour[1]) << 8 | uint32_t(c.colour[2]) << 16;
    out->colour = c.colour[3] < 8 ? SchemeColour(0x08000000u | c.colour[3]) : rgb;
  }
  const std::vector<std::u16string>& names = owner_->fontNames;
  // The face points into fontNames, so that list must not change until the text is laid out.
  if (c.hasFace && c.face < names.size() && !names[c.face].empty()) out->face = names[c.face].c_str();
}

// Builds the frame from `text` and passes it to the writer. ReadShapeText does not use the result,
// so a failed layout costs the shape its text but does not fail the conversion.
int CPptShapeReader::LayoutText() {
  // Scales by 400/239 and moves the origin by 16384: 2390 becomes 4000 - 16384 = -12384. The
  // insets are added after the scaling, so they are in figure units already.
  auto fig = [](int32_t v) { return static_cast<int32_t>(std::trunc(double(v) * 400.0 / 239.0)) - 16384; };
  TextFrame f;
  f.topLeft = {fig(text.rect.left) + text.insets[0], fig(text.rect.top) + text.insets[1]};
  f.bottomRight = {fig(text.rect.right) - text.insets[2], fig(text.rect.bottom) - text.insets[3]};
  f.text = text.text;
  f.size = text.size;
  f.flags = text.flags;
  f.ruler = text.ruler;
  // Bit 0 is set when the wrap value is 0 and bit 1 when the flow value is not 0.
  f.frameFlags = static_cast<uint16_t>((text.wrap == 0 ? 1 : 0) | (text.flow != 0 ? 2 : 0));
  f.colour = text.colour;
  // The presentation's first font is its default text font.
  const std::vector<std::u16string>& names = owner_->fontNames;
  if (text.face) f.face = text.face;
  else if (!names.empty() && !names.front().empty()) f.face = names.front().c_str();
  int ok = LayoutTextFrame(*owner_->writer_, f);
  if (ok) ++textsLaidOut;
  return ok;
}

// Visits the shapes in stream order with an explicit stack, one frame for each open group. A frame
// keeps where to go on in its group and the two rectangles that map its children. The first group
// holds the whole drawing and has no transform, so child anchors directly in it are used unmapped.
int32_t CPptShapeReader::ReadDrawing(const PptRecord& drawing, int skipPlaceholders) {
  PptRecord dg, top;
  if (drawing.type != kPPDrawing || !FindChild(drawing.data(), drawing.end(), kDrawing, &dg) ||
      !FindChild(dg.data(), dg.end(), kGroup, &top))
    return kPptFail;
  struct Frame {
    const uint8_t* next;
    const uint8_t* end;
    bool transform;
    int32_t system[4], placement[4];
  };
  std::vector<Frame> stack;
  stack.push_back({top.data(), top.end(), false, {}, {}});
  // The anchor code reads the transform from members, so they must be copied from the top frame
  // after each push and each pop.
  auto useTransform = [&] {
    const Frame& f = stack.back();
    inGroup = f.transform;
    std::memcpy(groupSystem, f.system, sizeof groupSystem);
    std::memcpy(groupPlacement, f.placement, sizeof groupPlacement);
  };
  useTransform();
  int32_t result = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    PptRecord r;
    if (!FindChild(f.next, f.end, kGroup, &r, kShape)) {
      stack.pop_back();
      if (!stack.empty()) useTransform();
      continue;
    }
    // Moves on before the record is handled, so that after a nested group is popped the search
    // continues behind it.
    f.next = r.end();
    if (r.type == kShape) {
      builder->Reset();
      owner_->SetPageFields();
      result = ReadShapeContainer(r, skipPlaceholders);
      if (result < 0) break;
      continue;
    }
    // The frame of the drawing itself counts in the size, so kMostGroupDepth nested groups are
    // accepted and one more fails.
    if (stack.size() > static_cast<size_t>(kMostGroupDepth)) {
      result = kPptFail;
      break;
    }
    PptRecord own, system;
    // A group must begin with a shape of its own whose first record gives the group's coordinate
    // system. The new frame starts after that shape, so it is never drawn.
    if (!RecordAt(r.data(), r.end(), &own) || own.type != kShape || !RecordAt(own.data(), own.end(), &system) ||
        system.type != kGroupSystem || system.length < 16) {
      result = kPptFail;
      break;
    }
    Frame g{own.end(), r.end(), true, {}, {}};
    for (int i = 0; i < 4; ++i) g.system[i] = I32(system.data() + 4 * i);
    PptRecord anchor;
    // A group without an anchor ends the walk with the last result: shapes drawn so far stay, and
    // the rest of the drawing is left out without an error.
    if (!FindChild(system.end(), own.end(), kChildAnchor, &anchor, kClientAnchor)) break;
    if (anchor.type == kClientAnchor) {
      if (anchor.length < 8) break;
      ClientRect(anchor, g.placement);
    } else {
      // A child anchor has a meaning only inside a group with a transform, so at the top of the
      // drawing it is a failure.
      if (!f.transform || anchor.length < 16) {
        result = kPptFail;
        break;
      }
      double sx = Ratio(f.placement[0], f.placement[2], f.system[0], f.system[2]);
      double sy = Ratio(f.placement[1], f.placement[3], f.system[1], f.system[3]);
      for (int i = 0; i < 4; ++i) {
        double s = (i % 2 == 0) ? sx : sy;
        // Placements are stored already mapped to slide units, so one mapping is enough at any
        // depth. With a parent system of 0 to 1000 on 200 to 700, an edge at 400 goes to 0.5 * 400
        // + 200 = 400.
        g.placement[i] = Clamp(std::trunc(s * (double(I32(anchor.data() + 4 * i)) - f.system[i % 2])) + f.placement[i % 2]);
      }
    }
    // push_back may move the frames, so `f` must not be used after it.
    stack.push_back(g);
    useTransform();
  }
  inGroup = false;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Converter

CPpt97Converter::CPpt97Converter() {
  auto w = std::make_unique<CFigureDocWriter>();
  writer_ = w.get();
  builder_ = std::make_unique<figbuild::CFigureBuilder>(std::move(w));
  reader_ = std::make_unique<CPptShapeReader>(builder_.get(), this);
}

// The lists are freed while the writer still exists, which it does only as long as builder_. The
// reader goes before the builder it points to, and the model last, if this object made it.
CPpt97Converter::~CPpt97Converter() {
  if (mainList_) writer_->FreeObjectList(mainList_, mainCount_);
  if (titleList_) writer_->FreeObjectList(titleList_, titleCount_);
  reader_.reset();
  builder_.reset();
  if (ownModel_) FigModelEnd(ownModel_);
}

void CPpt97Converter::UseWriter(std::unique_ptr<CFigureDocWriter> w) {
  writer_ = w.get();
  builder_ = std::make_unique<figbuild::CFigureBuilder>(std::move(w));
  reader_ = std::make_unique<CPptShapeReader>(builder_.get(), this);
}

int32_t CPpt97Converter::Run(VesselHandle source, VesselHandle destination) {
  std::string stream;
  if (int32_t r = LoadStream(source, "PowerPoint Document", &stream); r < 0) return r;
  return RunOnStream(std::move(stream), destination);
}

// Runs the stages in order and stops at the first failure, but the closing steps run in either
// case. slides_ is only added to, so one converter should take one stream.
int32_t CPpt97Converter::RunOnStream(std::string stream, VesselHandle destination) {
  destination_ = destination;
  stream_ = std::move(stream);
  int32_t r = builder_->Init() ? 0 : kPptFail;
  if (r >= 0) {
    builder_->figureModel = g_figureModel;
    // A model that is already there is borrowed. One made here is also kept in ownModel_, and only
    // that one is ended by the destructor.
    if (!builder_->figureModel) builder_->figureModel = ownModel_ = FigModelInit();
    if (!builder_->figureModel) r = kPptFail;
  }
  if (r >= 0) r = ReadDocument();
  if (r >= 0) r = ConvertPages();
  if (r >= 0) r = FinishDocument();
  if (builder_->pageOpen) writer_->ClosePage(builder_->figureModel, builder_->pageHandles);
  builder_->pageOpen = 0;
  writer_->FreeAll();
  // From here on document_, masterStyles and the other records point at nothing valid.
  stream_.clear();
  return r;
}

// Place 0 of the table holds the highest id, so id 0 names no object. `out` may be filled even
// when the type does not match, so use it only when the result is true.
bool CPpt97Converter::PersistObject(uint32_t id, uint16_t type, PptRecord* out) const {
  if (id == 0 || persist_.empty() || id > persist_[0] || id >= persist_.size()) return false;
  uint32_t offset = persist_[id];
  const auto* base = reinterpret_cast<const uint8_t*>(stream_.data());
  if (offset >= stream_.size()) return false;
  return RecordAt(base + offset, base + stream_.size(), out) && out->type == type;
}

// Goes through the top-level records from the start and enters the offsets of every persist block.
// A later block overwrites earlier offsets of the same ids, so the last one in the stream counts.
// A record that does not fit ends the scan with what was found; no block at all is a failure.
int32_t CPpt97Converter::BuildPersistDirectory() {
  std::vector<uint32_t> table(kMostPersistIds, 0);
  uint32_t highest = 0;
  bool found = false;
  const auto* base = reinterpret_cast<const uint8_t*>(stream_.data());
  const uint8_t* end = base + stream_.size();
  const uint8_t* p = base;
  static const uint8_t zero[8] = {};
  while (p < end && end - p >= 8) {
    if (std::memcmp(p, zero, 8) == 0) {
      // Padding runs to the next 1024-byte boundary of the stream.
      size_t at = static_cast<size_t>(p - base);
      // Zeros found at 1500 lead to 2048, and at 2048 to 3072, so the position always grows.
      p = base + (at / 1024 + 1) * 1024;
      continue;
    }
    PptRecord r;
    if (!RecordAt(p, end, &r)) break;
    p = r.end();
    if (r.type != kPersistBlock) continue;
    found = true;
    const uint8_t* q = r.data();
    while (r.end() - q >= 4) {
      uint32_t word = Get32(q);
      q += 4;
      // The low 16 bits are the first id and the top 12 bits the count: 0x00300005 covers ids 5, 6
      // and 7, whose offsets follow.
      uint32_t start = word & 0xFFFF, count = (word >> 16) / 16;
      if (count == 0) continue;
      if (uint64_t{start} + count - 1 >= kMostPersistIds) return kPptFail;
      if (static_cast<uint64_t>(r.end() - q) < uint64_t{count} * 4) return kPptFail;
      for (uint32_t i = 0; i < count; ++i, q += 4) table[start + i] = Get32(q);
      if (start + count - 1 > highest) highest = start + count - 1;
    }
  }
  if (!found) return kPptFail;
  // Done after all blocks, so an offset stored for id 0 is replaced by the highest id, which
  // PersistObject checks against.
  table[0] = highest;
  persist_.assign(table.begin(), table.begin() + highest + 1);
  return 0;
}

// The first list names the masters: its first entry is the main master and its second, if there,
// the title master. The second list names the slides in order. Without a second list the result is
// 0 and slides_ stays empty; a second list without usable entries is a failure.
int32_t CPpt97Converter::ReadSlideLists() {
  PptRecord first, second, atom;
  if (!FindChild(document_.data(), document_.end(), kSlideListWithText, &first)) return kPptFail;
  bool have = FindChild(first.data(), first.end(), kSlidePersistAtom, &atom);
  if (have && atom.length >= 16) {
    mainIndex_ = Get32(atom.data()), mainId_ = Get32(atom.data() + 12);
    PptRecord next;
    if (FindChild(atom.end(), first.end(), kSlidePersistAtom, &next) && next.length >= 16)
      titleIndex_ = Get32(next.data()), titleId_ = Get32(next.data() + 12);
  }
  if (!FindChild(first.end(), document_.end(), kSlideListWithText, &second)) return 0;
  // Kept because ReadSlideText later looks in this list for the texts that follow each slide's
  // entry.
  slideTextList_ = second, hasSlideTextList_ = true;
  for (const uint8_t* p = second.data(); FindChild(p, second.end(), kSlidePersistAtom, &atom); p = atom.end())
    if (atom.length >= 4) slides_.push_back(Get32(atom.data()));
  if (slides_.empty()) return kPptFail;
  slideCount = static_cast<uint32_t>(slides_.size());
  PptRecord after, third;
  const auto* end = document_.end();
  if (RecordAt(second.end(), end, &after) && after.type != kList1025 && after.type != kEndDocument &&
      FindChild(second.end(), end, kSlideListWithText, &third))
    for (const uint8_t* p = third.data(); FindChild(p, third.end(), kSlidePersistAtom, &atom); p = atom.end())
      if (atom.length >= 4) notes_.push_back(Get32(atom.data()));
  return 0;
}

void CPpt97Converter::ReadFonts() {
  // In the stream's first record: the Environment, its FontCollection, entries counted in steps
  // of the first one's size; a collection that is not there leaves no names.
  fontNames.clear();
  const auto* base = reinterpret_cast<const uint8_t*>(stream_.data());
  PptRecord first, env, fonts, entry;
  if (!RecordAt(base, base + stream_.size(), &first) || !FindChild(first.data(), first.end(), kEnvironment, &env) ||
      !FindChild(env.data(), env.end(), kFontCollection, &fonts) || !RecordAt(fonts.data(), fonts.end(), &entry))
    return;
  // The header of 8 bytes is included, so the step is never 0 and the loop ends.
  uint64_t step = uint64_t{entry.length} + 8;
  for (const uint8_t* p = fonts.data(); static_cast<uint64_t>(fonts.end() - p) >= step; p += step) {
    std::u16string name;
    if (RecordAt(p, fonts.end(), &entry) && entry.type == kFontEntity)
      for (uint32_t i = 0; i < 32 && 2 * i + 2 <= entry.length; ++i) {
        char16_t c = static_cast<char16_t>(Get16(entry.data() + 2 * i));
        if (!c) break;
        name += c;
      }
    // An entry of another type still adds an empty name, so that positions in fontNames go on
    // matching the face numbers of the styles.
    fontNames.push_back(std::move(name));
  }
}

// Needs a title style (instance 0) followed by a body style (instance 1), else no slot is filled.
// Both first serve for their centred kind too; a later instance 5 replaces slot 3, and an instance
// 6 right after it slot 2.
void CPpt97Converter::ReadMasterTextStyles() {
  for (const uint8_t*& s : masterStyles) s = nullptr;
  PptRecord master, r;
  if (!PersistObject(mainIndex_, kMainMaster, &master)) return;
  if (!FindChild(master.data(), master.end(), kTxMasterStyle, &r) || r.instance != 0) return;
  PptRecord body;
  if (!FindChild(r.end(), master.end(), kTxMasterStyle, &body) || body.instance != 1) return;
  masterStyles[0] = masterStyles[2] = r.at;
  masterStyles[1] = masterStyles[3] = body.at;
  for (const uint8_t* p = body.end(); FindChild(p, master.end(), kTxMasterStyle, &r); p = r.end()) {
    if (r.instance != 5) continue;
    masterStyles[3] = r.at;
    PptRecord next;
    if (FindChild(r.end(), master.end(), kTxMasterStyle, &next) && next.instance == 6) masterStyles[2] = next.at;
    break;
  }
}

void CPpt97Converter::ReadHeadersFooters() {
  headersFound = false;
  dateText[0] = footerText[0] = pageText[0] = 0;
  PptRecord hf, atom, s;
  if (!FindChild(document_.data(), document_.end(), kHeadersFooters, &hf) ||
      !FindChild(hf.data(), hf.end(), kHeadersFootersAtom, &atom) || atom.length < 4)
    return;
  uint8_t flags = atom.data()[2];
  auto copy = [](const PptRecord& r, char16_t* to) {
    // At most 100 bytes, 50 code units, are copied, and the closing zero makes 51, so the target
    // needs that much room.
    uint32_t units = (r.length < 100 ? r.length : 100) / 2;
    for (uint32_t i = 0; i < units; ++i) to[i] = static_cast<char16_t>(Get16(r.data() + 2 * i));
    to[units] = 0;
  };
  const uint8_t* at = atom.end();
  if ((flags & 0x1) && (flags & 0x4)) {
    if (!FindChild(at, hf.end(), kCString, &s)) return;
    // An instance of 2 is the footer's string. `at` then stays before it, so that the footer
    // search below still finds it.
    if (s.instance != 2) {
      copy(s, dateText);
      headersFound = true;
      at = s.end();
    }
  }
  if (flags & 0x8) {
    pageText[0] = u'%', pageText[1] = u'P', pageText[2] = 0;
    headersFound = true;
  }
  if ((flags & 0x1) && (flags & 0x2)) {
    // Only the first two code units: a user date longer than that keeps its tail.
    if (!dateText[0]) dateText[2] = 0;
    dateText[0] = u'%', dateText[1] = u'D';
    headersFound = true;
  }
  if ((flags & 0x20) && FindChild(at, hf.end(), kCString, &s)) {
    copy(s, footerText);
    headersFound = true;
  }
}

// The order matters: the persist table finds the document, and the document gives the lists, fonts
// and headers. The document is the object with the lowest id that has its type, and its atom must
// hold 36 bytes because the slide size type is read at 34.
int32_t CPpt97Converter::ReadDocument() {
  if (stream_.empty()) return kPptFail;
  if (int32_t r = BuildPersistDirectory(); r < 0) return r;
  bool found = false;
  for (uint32_t id = 1; id < persist_.size() && !found; ++id) found = PersistObject(id, kDocument, &document_);
  if (!found || !FindChild(document_.data(), document_.end(), kDocumentAtom, &documentAtom_) ||
      documentAtom_.length < 36)
    return kPptFail;
  slideWidth = I32(documentAtom_.data()), slideHeight = I32(documentAtom_.data() + 4);
  slideSizeType = Get16(documentAtom_.data() + 34);
  if (int32_t r = ReadSlideLists(); r < 0) return r;
  ReadFonts();
  ReadHeadersFooters();
  SetPageFields();
  return 0;
}

// Called after each builder Reset, and once after reading the document, so that every page and
// shape is built with the current page number and slide size.
void CPpt97Converter::SetPageFields() {
  figbuild::CFigureBuilder& b = *builder_;
  b.outputStream = static_cast<int32_t>(destination_);
  b.pageNumber = b.pageSequence = pageNumber;
  b.pageOption = 0;
  b.pageWidth = slideWidth, b.pageHeight = slideHeight;
  b.sourceKind = 8;
}

// Draws a master between BeginMasterList and EndMasterList and keeps the resulting list for the
// slides. An id that does not lead to an object of the right type gives 0, and the slides go
// without that master's objects.
int32_t CPpt97Converter::ConvertMaster(uint32_t id, uint16_t type, bool mainMaster) {
  PptRecord master, atom, scheme, drawing;
  if (!PersistObject(id, type, &master)) return 0;
  builder_->Reset();
  SetPageFields();
  if (!builder_->OpenPage()) return kPptFail;
  if (!FindChild(master.data(), master.end(), kSlideAtom, &atom)) return 0;
  const uint8_t* colours = nullptr;
  for (const uint8_t* p = master.data(); FindChild(p, master.end(), kColorScheme, &scheme); p = scheme.end())
    if (scheme.length >= 32) colours = scheme.data();
  if (!colours) return kPptFail;
  // The main master's colours also stand in for the title master until that one sets its own, so
  // it has to be converted first.
  if (mainMaster) currentScheme_ = mainScheme_ = titleScheme_ = colours;
  else titleScheme_ = colours;
  reader_->scheme = colours;
  if (!writer_->BeginMasterList()) return kPptFail;
  int32_t r = 0;
  if (FindChild(master.data(), master.end(), kPPDrawing, &drawing)) r = reader_->ReadDrawing(drawing, 1);
  writer_->EndMasterList();
  uint8_t** list = nullptr;
  int32_t count = 0;
  if (mainMaster && r < 0) {
    writer_->FreeMasterList();
    return r;
  }
  // A title master that failed still hands over its list here, and ConvertPages then frees it.
  if (!writer_->TakeMasterList(&list, &count)) return kPptFail;
  if (mainMaster) mainList_ = list, mainCount_ = count;
  else titleList_ = list, titleCount_ = count;
  return r;
}

// Finds the slide's entry in the list and collects the records up to the next entry. The old
// placeholders are cleared first, so a slide without texts does not show those of the slide
// before.
void CPpt97Converter::ReadSlideText(uint32_t persistId) {
  for (Placeholder& p : placeholders_) p = Placeholder{};
  placeholders_[1].type = 1;
  if (!hasSlideTextList_) return;
  PptRecord atom;
  const uint8_t* at = slideTextList_.data();
  const uint8_t* end = slideTextList_.end();
  for (;; at = atom.end()) {
    if (!FindChild(at, end, kSlidePersistAtom, &atom)) return;
    if (atom.length >= 4 && Get32(atom.data()) == persistId) break;
  }
  // Up to three texts follow, each a header, its text and its style, until the next slide.
  PptRecord r;
  int n = -1;
  for (const uint8_t* p = atom.end(); RecordAt(p, end, &r) && r.type != kSlidePersistAtom; p = r.end()) {
    if (r.type == kTextHeader) {
      // A header opens the next place, and a fourth one ends the reading.
      if (++n >= 3) return;
      if (r.length >= 4) placeholders_[n].type = Get32(r.data());
    } else if (n >= 0 && (r.type == kTextChars || r.type == kTextBytes) && !placeholders_[n].hasText) {
      placeholders_[n].text = r, placeholders_[n].hasText = true;
    } else if (n >= 0 && r.type == kStyleText && placeholders_[n].hasText && !placeholders_[n].hasStyle) {
      placeholders_[n].style = r, placeholders_[n].hasStyle = true;
    }
  }
}

// Converts up to kMostSlides slides. A slide without its object or a usable colour scheme is
// passed over and uses no page number. A slide atom that is too short ends the conversion, as a
// success if a page was already made.
int32_t CPpt97Converter::ConvertSlides() {
  int32_t last = kPptFail;
  bool any = false;
  size_t n = slides_.size() < size_t(kMostSlides) ? slides_.size() : size_t(kMostSlides);
  for (size_t i = 0; i < n; ++i) {
    PptRecord slide, atom, scheme, drawing;
    if (!PersistObject(slides_[i], kSlide, &slide)) continue;
    if (!FindChild(slide.data(), slide.end(), kSlideAtom, &atom) || atom.length < 24) return any ? last : kPptFail;
    const uint8_t* colours = nullptr;
    for (const uint8_t* p = slide.data(); FindChild(p, slide.end(), kColorScheme, &scheme); p = scheme.end())
      if (scheme.length >= 32) colours = scheme.data();
    if (!colours) continue;
    // Must come before ReadDrawing, whose text boxes refer to these placeholders.
    ReadSlideText(slides_[i]);
    builder_->Reset();
    SetPageFields();
    if (!builder_->OpenPage()) return kPptFail;
    uint16_t flags = Get16(atom.data() + 20);
    uint32_t masterId = Get32(atom.data() + 12);
    // The slide's own flags reach its texts (bit 1: it follows its master's colour scheme).
    textFlagsOfSlide_ = flags;
    // The master's objects are emitted first, so they are laid down before the slide's own. With
    // flags of exactly 6 this is skipped, and currentScheme_ and styleSelector stay as they were.
    if (flags != 6) {
      currentScheme_ = colours;
      // Any master id other than the main master's is taken for the title master.
      bool main = masterId == mainId_;
      uint8_t** list = main ? mainList_ : titleList_;
      int32_t count = main ? mainCount_ : titleCount_;
      if (list && count > 0 && !writer_->EmitObjectList(list, count)) return kPptFail;
      styleSelector = main ? 0 : 1;
      if (flags & 0x2) currentScheme_ = main ? mainScheme_ : titleScheme_;
    }
    reader_->scheme = currentScheme_ ? currentScheme_ : colours;
    if (!FindChild(slide.data(), slide.end(), kPPDrawing, &drawing)) return 0;
    int32_t r = reader_->ReadDrawing(drawing, 0);
    if (r < 0) return r;
    // Counted only after the drawing succeeded, so pageNumber and pagesMade move together.
    ++pageNumber;
    ++pagesMade;
    last = r;
    any = true;
  }
  return 0;
}

// Masters come before the slides that use their lists, colours and styles. The masters do not
// advance pageNumber, so the first slide also has 9.
int32_t CPpt97Converter::ConvertPages() {
  pageNumber = 9;
  int32_t r = 0;
  if (mainIndex_) r = ConvertMaster(mainIndex_, kMainMaster, true);
  if (r >= 0 && mainIndex_) ReadMasterTextStyles();
  if (r >= 0 && titleIndex_) r = ConvertMaster(titleIndex_, kSlide, false);
  if (r >= 0) r = ConvertSlides();
  if (mainList_) writer_->FreeObjectList(mainList_, mainCount_);
  if (titleList_) writer_->FreeObjectList(titleList_, titleCount_);
  // The lists were freed above on success and failure alike; clearing the pointers keeps the
  // destructor from freeing them again.
  mainList_ = titleList_ = nullptr;
  mainCount_ = titleCount_ = 0;
  return r;
}

int32_t CPpt97Converter::FinishDocument() {
  PrintFontPair fonts{};
  if (!writer_->GetFontDescriptor(u"ＭＳ Ｐ明朝", fonts.japanese) || !writer_->GetFontDescriptor(u"Arial", fonts.latin))
    return kPptFail;
  static const int32_t kNoMargins[4] = {0, 0, 0, 0};
  CFigureDocWriter& w = *writer_;
  if (slideSizeType == 2) {
    w.paperCode = 1;
  } else {
    w.paperCode = 30;
    // Size type 1 has fixed measures; otherwise the slide size is scaled by 40/24, so 5760 by 4320
    // becomes 9600 by 7200. The product is taken in 64 bits because it could overflow before the
    // division.
    w.paperWidth = slideSizeType == 1 ? 8636 : static_cast<int32_t>(int64_t{slideWidth} * 40 / 24);
    w.paperHeight = slideSizeType == 1 ? 11176 : static_cast<int32_t>(int64_t{slideHeight} * 40 / 24);
  }
  // Only a slide higher than wide is portrait; a square one is not.
  w.portrait = slideWidth < slideHeight ? 1 : 0;
  w.margins = kNoMargins;
  w.headerFlag = 0;
  w.footerFlag = headersFound ? 1 : 0;
  w.headerDistance = w.footerDistance = 0;
  // The writer gets pointers to this local array and to `fonts`, so Finish has to run before this
  // method returns.
  const char16_t* strings[6] = {nullptr, nullptr, nullptr, dateText, footerText, pageText};
  w.headerFooter = headersFound ? strings : nullptr;
  w.fontPair = headersFound ? &fonts : nullptr;
  // A save that fails is the conversion's failure.
  return builder_->Finish() ? 0 : kPptFail;
}

}  // namespace slideconv
