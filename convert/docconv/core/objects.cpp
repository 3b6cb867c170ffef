// Objects at a character position: text boxes, drawn shapes, pictures and embedded objects
// become frames of the output, with their layout-box and figure records.
#include <algorithm>
#include <utility>

#include <cstring>
#include <string>

#include "com/owned.h"
#include "com/runtime.h"
#include "com/unknown.h"
#include "docconv/docconv.h"
#include "pictures.h"
#include "text.h"
#include "values.h"
#include "wordconverter.h"

namespace docconv {

void CWordConverter::FillFrameFromPicture(FrameDescription* f, const PictureDescriptor& d) const {
  f->anchorKind = d.verticalRef == 1 ? 2 : d.verticalRef == 2 ? 1 : 0;
  int32_t x = d.left, y = d.top;
  if (d.verticalRef == 1 && d.horizontalRef == 2) x += m_boxOffsetX;
  if (d.verticalRef == 2 && d.horizontalRef == 1) x -= m_boxOffsetX;
  if (m_verticalText == 1) std::swap(x, y);
  f->x = x < 0 ? 0 : x;
  f->y = y < 0 ? 0 : y;
  f->width = d.right - d.left;
  f->height = d.bottom - d.top;
  f->wrapDistance = (d.wrapDistance[0] + d.wrapDistance[2]) / 2;
  if (d.wrapKind == 4 || d.wrapKind == 5) {
    f->wrapMode = d.wrapKind;
  } else {
    static constexpr int16_t kBySide[5] = {5, 1, 2, 3, 0};
    f->wrapMode = d.wrapSide >= 1 && d.wrapSide <= 4 ? kBySide[d.wrapSide] : 5;
  }
  f->lineWidth = d.lineWidth;
  f->lineColour = d.lineColour;
  f->lineStyleFlag = d.lineDash == 2 ? 0 : 1;
  f->lineMask = d.lineVisible ? 15 : 0;
  f->f38 = 1;
  if (d.filled) {
    f->fillFlag = 1;
    f->secondFill = 1;
    f->fillColour = d.fillColour;
  }
  switch (d.kind) {
    case 1: f->contentKind = 1, f->contentFlags = 0x100, f->contentSubkind = 2; break;
    case 3: f->contentKind = 1, f->contentFlags = 0x100, f->contentSubkind = 1; break;
    case 4: f->contentKind = 4; break;
    case 6: case 7: f->contentKind = 2; break;
    default: break;
  }
  f->verticalScale = d.verticalScale;
  f->horizontalScale = d.horizontalScale;
}

// The name with its extension (after the last dot of the last path element) replaced, or the
// extension appended; false when the result does not fit the picture record's 100 bytes.
bool ReplaceFileExtension(char* name, size_t size, const char* extension) {
  std::string s(name, strnlen(name, size));
  size_t slash = s.find_last_of("\\/:");
  size_t dot = s.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.resize(dot);
  s.push_back('.');
  s.append(extension);
  if (s.size() + 1 > size) return false;
  std::memcpy(name, s.c_str(), s.size() + 1);
  return true;
}

namespace {

// Replaces *data with the converted bytes of a picture conversion; the old bytes are freed.
template <class Conversion>
int32_t Converted(PictureDescriptor& d, int16_t format, Conversion convert) {
  void* fresh = nullptr;
  uint32_t freshSize = 0;
  if (int32_t r = convert(&fresh, &freshSize); r < 0) return r;
  if (d.data) Val_Free(d.data);
  d.data = fresh;
  d.dataSize = int32_t(freshSize);
  d.format = format;
  return 0;
}

}  // namespace

TextBoxGroup TextBoxRecord(const PictureDescriptor& d, bool vertical) {
  TextBoxGroup g{};
  g.b[0] = vertical ? 1 : 0;
  // The descriptor holds left, top, right, bottom; the group top, bottom, left, right.
  const int32_t insets[4] = {d.textInset[1], d.textInset[3], d.textInset[0], d.textInset[2]};
  for (int i = 0; i < 4; ++i) {
    const uint16_t v = uint16_t(insets[i]);
    std::memcpy(g.b + 2 + 2 * i, &v, 2);
  }
  g.b[10] = uint8_t(0x04 | 0x08 | 0x10 | 0x20 | (vertical ? 0x01 : 0));
  return g;
}

int32_t CWordConverter::EmitEmbeddedItem(PictureDescriptor& d, uint32_t cp, int32_t location, int32_t objectNumber,
                                         FrameDescription* f, uint16_t* lastFrame, uint16_t* frames) {
  std::u16string storageName;
  uint8_t clsid[16] = {};
  uint16_t icon = 0;
  std::u16string progId;
  if (d.kind == 3) {
    // The id from the run's properties, else what the text-box pass paired with the anchor.
    int32_t id = m_pictureLocation == 0xFFFFFFFFu ? 0 : int32_t(m_pictureLocation);
    if (id == 0) {
      if (const KeyValue* byCp = m_objectIds.Lookup(int32_t(cp))) {
        id = byCp->value;
      } else if (const KeyValue* anchor = m_anchorsByLocation.Lookup(location)) {
        if (const KeyValue* byAnchor = m_objectIds.Lookup(anchor->value)) id = byAnchor->value;
      }
    }
    if (id != 0) m_pictureLocation = uint32_t(id);
    // Without its "ObjectPool" entry the object is kept as its picture.
    if (id == 0 || m_drawing.ReadObjectInfo(id, &storageName, clsid, &icon) < 0) {
      d.kind = 1;
    } else {
      pel::com::UniqueTaskMem<OLECHAR> name;
      GUID guid;
      std::memcpy(&guid, clsid, sizeof guid);
      if (ProgIDFromCLSID(guid, name.put()) >= 0 && name)
        for (const WCHAR* p = name.get(); *p; ++p) progId.push_back(char16_t(*p));
      std::u16string head = progId.substr(0, 12);
      for (auto& c : head)
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
      if (head == u"SVW.DOCUMENT") return 0;
    }
  }
  InitFrameDescription(f);
  FillFrameFromPicture(f, d);
  f->order = objectNumber;
  uint16_t frame = 0;
  int32_t r = m_frames.AddFrame(*f, &frame);
  *lastFrame = frame;
  ++*frames;
  if (r < 0) return r;
  const uint32_t n = uint32_t(frame) + 1;
  const int32_t width = d.right - d.left, height = d.bottom - d.top;
  const auto* bytes = static_cast<const uint8_t*>(d.data);
  METAFILEPICT pict{};
  if (d.kind == 1) {
    char name[100] = {};
    if (d.name[0] && !ToNarrow(d.name, name, int16_t(sizeof name))) return E_FAIL;
    if (d.format == 3) {
      r = Converted(d, 2, [&](void** o, uint32_t* n) { return WmfToEmf(bytes, uint32_t(d.dataSize), width, height, o, n, &pict); });
    } else if (d.format == 5 && !name[0]) {
      r = Converted(d, 3, [&](void** o, uint32_t* n) { return JpegToPlaceableWmf(bytes, uint32_t(d.dataSize), o, n, &pict); });
      if (r >= 0 && !ReplaceFileExtension(name, sizeof name, "emf")) r = E_FAIL;
    } else if (d.format == 7) {
      if (!ReplaceFileExtension(name, sizeof name, "wmf")) return E_FAIL;
      r = Converted(d, 3, [&](void** o, uint32_t* n) { return DibToPlaceableWmf(bytes, uint32_t(d.dataSize), o, n, &pict); });
    }
    if (r < 0) return r;
    if (d.name[0]) progId = u"PL.PictureCtrl.1";
    r = m_embedded.SetPictureItem(n, d.data, uint32_t(d.dataSize), uint32_t(width), uint32_t(height), name, nullptr,
                                  {});
  } else {
    if (d.format == 5) {
      r = Converted(d, 3, [&](void** o, uint32_t* n) { return JpegToPlaceableWmf(bytes, uint32_t(d.dataSize), o, n, &pict); });
    } else if (d.format == 2) {
      r = Converted(d, 3, [&](void** o, uint32_t* n) { return EmfToWmf(bytes, uint32_t(d.dataSize), width, height, o, n, &pict); });
    } else if (d.format == 7) {
      r = Converted(d, 3, [&](void** o, uint32_t* n) { return DibToWmf(bytes, uint32_t(d.dataSize), o, n, &pict); });
    }
    if (r < 0) return r;
    if (r = m_drawing.ReadObjectInfo(int32_t(m_pictureLocation), &storageName, clsid, &icon); r < 0) return r;
    f->iconFlag = icon;
    uint8_t header[16] = {};
    const uint32_t placement[4] = {8, uint32_t(width), uint32_t(height), 0};
    std::memcpy(header, placement, sizeof header);
    r = m_embedded.SetObjectItem(n, d.data, uint32_t(d.dataSize), d.format, header, storageName.c_str(), false);
  }
  if (r >= 0) r = m_embedFrames.AddBlock(frame, *f);
  if (r >= 0) r = m_embedFrames.AddFill(frame, *f);
  if (r < 0) return r;
  const uint32_t hScale = d.horizontalScale > 0 ? uint32_t(d.horizontalScale) : 1000;
  const uint32_t vScale = d.verticalScale > 0 ? uint32_t(d.verticalScale) : 1000;
  const EmbedFrame values{0x100, d.kind == 1 ? 2u : 1u, uint32_t(width), uint32_t(height),
                          uint32_t(width) * 1000u / hScale, uint32_t(height) * 1000u / vScale, uint32_t(f->iconFlag)};
  return m_embedded.AddInfo(frame, values, progId.c_str(), d.format, d.kind == 3, nullptr);
}

int32_t CWordConverter::EmitObjectAtCp(uint16_t ch, uint32_t cp, uint32_t pictureLocation, uint16_t* lastFrame,
                                       uint16_t* frames, uint16_t* anchor) {
  *lastFrame = 0xFFFF;
  *frames = 0;
  *anchor = 0;
  PictureDescriptor d;
  int32_t anchorCp = 0;
  const int32_t origin[2] = {m_boxOffsetX, m_topMargin};
  int32_t location = int32_t(pictureLocation);
  if (const KeyValue* paired = m_pictureLocations.Lookup(int32_t(cp))) location = paired->value;
  int32_t r = m_drawing.FindPictureAtCp(int16_t(ch), int32_t(cp), location, &d, &anchorCp, origin);
  FrameDescription f;
  InitFrameDescription(&f);
  bool made = false;
  auto add = [&](const FrameDescription& frame) {
    uint16_t number = 0;
    int32_t added = m_frames.AddFrame(frame, &number);
    *lastFrame = number;
    ++*frames;
    made = true;
    return added;
  };
  if (r >= 0) {
    int32_t order = 0;
    int32_t objectNumber = m_drawing.ShapeOrderAt(int32_t(cp), &order) ? order + 1 : m_nextObjectNumber++;
    if (d.kind == 6 || d.kind == 7) {
      const bool vertical = d.textFlow != 0 && d.textFlow != 4;
      const int32_t usable = vertical ? (d.bottom - d.top) - d.textInset[1] - d.textInset[3]
                                      : (d.right - d.left) - d.textInset[0] - d.textInset[2];
      InitFrameDescription(&f);
      FillFrameFromPicture(&f, d);
      f.contentKind = 2;
      f.order = objectNumber;
      r = add(f);
      const int32_t frame = *lastFrame;
      const int32_t box = int32_t(m_layoutBoxCount);
      const uint32_t text = uint32_t(d.textId);
      if (r >= 0) r = m_boxWidths.InsertOrReplace({box, usable});
      if (r >= 0) r = m_boxIds.InsertOrReplace({box, frame});
      if (r >= 0) r = m_boxTextStarts.InsertOrReplace({box, d.textBoxPosition});
      if (r >= 0) r = m_boxOffsetsX.InsertOrReplace({frame, vertical ? d.textInset[1] : d.textInset[0]});
      if (r >= 0) r = m_boxOffsetsY.InsertOrReplace({frame, vertical ? d.textInset[3] : d.textInset[2]});
      if (r >= 0) r = m_storyBoxes.InsertOrReplace({int32_t(text), frame});
      if (r >= 0) r = m_boxStories.InsertOrReplace({frame, int32_t(text >> 16)});
      if (r >= 0) r = m_boxSequences.InsertOrReplace({frame, int32_t(text & 0xFFFF)});
      if (r >= 0) {
        StyleParaLayout para{};
        SetPara(&para, kParaGrid, uint32_t(usable / 370) * 2);
        r = m_layoutBoxes.SetGroup6009(frame, para);
      }
      if (r >= 0) r = m_layoutBoxes.SetObjectBlock(frame, f);
      if (r >= 0 && d.filled) r = m_layoutBoxes.SetFinalPair(frame, 1, uint32_t(d.fillColour));
      if (r >= 0) r = m_layoutBoxes.SetGroup6006(frame, TextBoxRecord(d, vertical));
      if (r >= 0) ++m_layoutBoxCount;
    }
    if (r >= 0 && (d.kind == 4 || d.kind == 7)) {
      InitFrameDescription(&f);
      FillFrameFromPicture(&f, d);
      f.contentKind = 4;
      f.textShape = d.kind == 7 ? 1 : 0;
      f.order = d.kind == 7 ? m_nextObjectNumber++ : objectNumber;
      r = add(f);
      if (r >= 0) r = m_figures.Add();
    }
    if (r >= 0 && (d.kind == 1 || d.kind == 3) && d.dataSize != 0) {
      r = EmitEmbeddedItem(d, cp, location, objectNumber, &f, lastFrame, frames);
      made = *frames != 0;
    }
  }
  m_pictureLocation = 0xFFFFFFFFu;  // the run properties' "none"
  if (d.data) Val_Free(d.data);
  if (d.effectText) Val_Free(d.effectText);
  if (made) *anchor = uint16_t(f.anchorKind);
  if (!made) *lastFrame = 0xFFFF;
  return r < 0 ? r : 0;
}

}  // namespace docconv

namespace docconv {

int32_t CWordConverter::MapTextBoxObjects(VesselHandle source) {
  struct Streams {
    ~Streams() {
      if (document != VESSEL_NONE) Stg_ReleaseStream(document);
      if (table != VESSEL_NONE) Stg_ReleaseStream(table);
    }
    VesselHandle document = VESSEL_NONE, table = VESSEL_NONE;
  } s;
  if (int32_t r = Stg_OpenStreamMode3(source, u"WordDocument", &s.document); r < 0) return r;
  uint8_t flags = 0;
  uint32_t place[2] = {};  // fcPlcspaMom, lcbPlcspaMom
  int32_t r = Stg_Seek(s.document, 0, 0x0B);
  if (r >= 0) r = Stg_Read(s.document, &flags, 1);
  if (r >= 0) r = Stg_Seek(s.document, 0, 0x1DA);
  if (r >= 0) r = Stg_Read(s.document, place, sizeof place);
  if (r >= 0) r = Stg_OpenStreamMode3(source, (flags & 0x02) ? u"1Table" : u"0Table", &s.table);
  if (r < 0) return r;
  uint32_t anchorsLeft = 0;
  if (place[1] != 0) {
    if (place[0] > 0x7FFFFFFFu) return DOCCONV_E_INCONSISTENT;
    if (r = Stg_Seek(s.table, 0, int32_t(place[0])); r < 0) return r;
    anchorsLeft = place[1] / 4;
  }
  const uint64_t base = uint64_t(m_reader.GetCcpText()) + m_reader.GetCcpFtn() + m_reader.GetCcpHdd() +
                        m_reader.GetCcpMcr() + m_reader.GetCcpAtn() + m_reader.GetCcpEdn();
  const uint64_t end = std::min<uint64_t>(base + m_reader.GetCcpTxbx(), m_reader.TotalCp());
  bool anchorRead = false;
  int32_t lastAnchor = 0;
  for (uint64_t cp = base; cp < end && r >= 0;) {
    void* text = nullptr;
    TextRun run{};
    if (r = m_reader.ReadRunText(int32_t(cp), &text, &run); r < 0) break;
    if (run.cch == 0) {
      Val_Free(text);
      return DOCCONV_E_INCONSISTENT;
    }
    const uint32_t count = uint32_t(std::min<uint64_t>(run.cch, end - cp));
    cp += count;
    auto at = [&](uint32_t i) -> uint16_t {
      return run.is16bit ? static_cast<const char16_t*>(text)[i] : static_cast<const uint8_t*>(text)[i];
    };
    bool special = false;
    for (uint32_t i = 0; i < count && !special; ++i) special = at(i) == 0x14 || at(i) == 0x01;
    if (special) {
      // The run's properties give the picture location of its objects.
      RunAttrs narrow{}, wide{};
      r = ConvertCharacterProperties(run.chpxPos, &narrow, &wide, run.is16bit, run.prm);
      for (uint32_t i = 0; i < count && r >= 0; ++i) {
        const int32_t location = int32_t(m_pictureLocation);
        if (at(i) == 0x14 && m_pictureLocation != 0xFFFFFFFFu && anchorsLeft) {
          uint32_t anchor = 0;
          if (r = Stg_Read(s.table, &anchor, 4); r < 0) break;
          --anchorsLeft;
          lastAnchor = int32_t(anchor);
          anchorRead = true;
          r = m_objectIds.InsertOrReplace({lastAnchor, location});
        } else if (at(i) == 0x01 && anchorRead) {
          r = m_pictureLocations.InsertOrReplace({lastAnchor, location});
          if (r >= 0) r = m_anchorsByLocation.InsertOrReplace({location, lastAnchor});
        }
      }
    }
    Val_Free(text);
  }
  m_pictureLocation = 0xFFFFFFFFu;
  return r < 0 ? r : 0;
}

}  // namespace docconv
