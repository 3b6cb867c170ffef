// Objects at a character position: text boxes, drawn shapes, pictures and embedded objects
// become frames of the output, with their layout-box and figure records.
#include <utility>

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

int32_t CWordConverter::EmitObjectAtCp(uint16_t ch, uint32_t cp, uint16_t* lastFrame, uint16_t* frames,
                                       uint16_t* anchor) {
  *lastFrame = 0xFFFF;
  *frames = 0;
  *anchor = 0;
  PictureDescriptor d;
  int32_t anchorCp = 0;
  const int32_t origin[2] = {m_boxOffsetX, m_margins[1]};
  int32_t r = m_drawing.FindPictureAtCp(int16_t(ch), int32_t(cp), int32_t(m_pictureLocation), &d, &anchorCp, origin);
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
  }
  m_pictureLocation = 0xFFFFFFFFu;  // the run properties' "none"
  if (d.data) Val_Free(d.data);
  if (d.effectText) Val_Free(d.effectText);
  if (made) *anchor = uint16_t(f.anchorKind);
  if (!made) *lastFrame = 0xFFFF;
  return r < 0 ? r : 0;
}

}  // namespace docconv
