/*
 * Cuts a text into paragraphs and feeds them to the writer after BeginText, then sets the frame's
 * corners, flags and ruler for EmitText and clears up with ResetText.
 */
#include "textframe.h"

namespace slideconv {

int LayoutTextFrame(CFigureDocWriter& w, const TextFrame& f) {
  figbuild::FigPoint corners[2] = {f.topLeft, f.bottomRight};
  if (!w.BeginText()) return 0;
  int32_t font = w.FindOrAddFont(f.face);
  uint8_t charAttrs[20] = {}, secondAttrs[4] = {}, paraAttrs[24] = {};
  charAttrs[0] = static_cast<uint8_t>(font < 0 ? 0 : font);
  charAttrs[2] = static_cast<uint8_t>(f.size < 0 ? 0 : f.size > 255 ? 255 : f.size);
  // Stored low byte first: 0x00112233 fills bytes 8 to 11 with 33 22 11 00.
  for (int i = 0; i < 4; ++i) charAttrs[8 + i] = static_cast<uint8_t>(f.colour >> (8 * i));
  paraAttrs[2] = (f.flags & 1) ? 1 : 0;
  static const char16_t kCr = u'\r';
  std::u16string_view text = f.text;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"\r\v", start);
    if (end == std::u16string_view::npos) end = text.size();
    // A closing break adds no empty paragraph, so "a\r" gives one; an empty text still gives one
    // too.
    if (end == text.size() && start == end && start != 0) break;
    // An empty line goes out as a run of one CR.
    w.runText = end > start ? text.data() + start : &kCr;
    w.runLength = end > start ? static_cast<int32_t>(end - start) : 1;
    w.charAttrs = charAttrs;
    w.secondAttrs = secondAttrs;
    w.AddTextRun();
    w.paraAttrs = paraAttrs;
    w.EndParagraph();
    start = end + 1;
  }
  w.points = corners;
  w.pointCount = 2;
  w.textFlags = f.flags;
  for (int i = 0; i < 10; ++i) w.textValues[i] = static_cast<uint16_t>(f.ruler ? f.ruler[i] : 0);
  w.textFlags2 = f.frameFlags;
  int ok = w.EmitText();
  w.ResetText();
  // The corners are a local array, so the writer must not be left pointing at them after the
  // return.
  w.points = nullptr;
  w.pointCount = 0;
  return ok;
}

}  // namespace slideconv
