/*
 * Converts a presentation and hands the resulting pages to a callback that prints and draws them.
 * RunPresentation opens the compound file, settles its version and runs the matching converter
 * with a KeepingWriter, whose Save copies the pages into a vector instead of writing a document.
 * For version 8 it also hooks PrintShape into the shape reader, so shape lines appear while Run is
 * working, and sets the shared canvas size, which has to happen before the callback.
 */
#include "slides.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "entries.h"
#include "pp4conv.h"
#include "ppt95conv.h"
#include "ppt97conv.h"
#include "records.h"
#include "vessel/vessel.h"

namespace figdump {

namespace {

// The pages as the writer would save them; the document goes nowhere.
class KeepingWriter : public slideconv::CFigureDocWriter {
 public:
  // Borrowed from RunPresentation; it must be set before Run, as Save passes it on unchecked.
  std::vector<FigModelPage>* pages = nullptr;
  int Save() override {
    // The pages are collected here because the converter, which is given this writer, is gone by
    // the time show runs.
    FigModelCollect(model, pageInfo, pages);
    return 1;
  }
};

// A destination the builder accepts; nothing is written to it.
const VesselHandle kNoDestination = static_cast<VesselHandle>(0x7FFF);

// Keeps the text on one output line: paragraph and line breaks become visible escapes. Anything
// else outside printable ASCII becomes one question mark per UTF-16 unit, so a surrogate pair
// gives two.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c == u'\r') out += "\\r";
    else if (c == u'\v') out += "\\v";
    else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    else out += '?';
  }
  return out;
}

void PrintShape(const slideconv::CPptShapeReader::ShapeTrace& t) {
  if (t.skipped) {
    std::printf("shape type %u: master placeholder, skipped with its text\n", t.type);
    return;
  }
  std::printf("shape type %u", t.type);
  if (t.anchored) std::printf(" anchor (%d, %d, %d, %d)", t.anchor[0], t.anchor[1], t.anchor[2], t.anchor[3]);
  std::printf(" filled %d line %d fill 0x%06X line 0x%06X result 0x%08X\n", t.filled, t.lineOn, t.fillColour,
              t.lineColour, static_cast<uint32_t>(t.result));
  if (t.hasText)
    std::printf("  text rect (%d, %d, %d, %d) size %d flags %u: \"%s\"\n", t.text.rect.left, t.text.rect.top,
                t.text.rect.right, t.text.rect.bottom, t.text.size, t.text.flags, Narrow(t.text.text).c_str());
}

}  // namespace

int RunPresentation(const std::string& path, const ShowFn& show) {
  std::u16string wide(path.begin(), path.end());
  VesselHandle source = VESSEL_NONE;
  if (VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), VESSEL_MODE_READ, &source) < 0) {
    std::fprintf(stderr, "figdump: %s is no compound file\n", path.c_str());
    return 1;
  }
  uint32_t version = 0;
  // The content is examined only when the class gives no answer. Its result needs no check, since
  // a version that matches no branch below ends in the error message.
  if (slideconv::DetectVersionByClass(source, &version) < 0 || version == 0)
    slideconv::DetectVersionByContent(source, &version);
  std::vector<FigModelPage> pages;
  auto writer = std::make_unique<KeepingWriter>();
  writer->pages = &pages;
  int32_t result = 0;
  if (version == 8) {
    slideconv::CPpt97Converter c;
    c.UseWriter(std::move(writer));
    c.shapeReader()->trace = PrintShape;
    // The slide size is read after Run. A slide of 5760 by 4320 gives a canvas of 9600 by 7200; a
    // side of zero, or of 0x1000000 and more, leaves the canvas as it was.
    result = c.Run(source, kNoDestination);
    // The canvas is the slide, in figure units as the converter's paper takes them.
    if (c.slideWidth > 0 && c.slideHeight > 0 && c.slideWidth < 0x1000000 && c.slideHeight < 0x1000000)
      CanvasPage() = {static_cast<int32_t>(int64_t{c.slideWidth} * 40 / 24),
                      static_cast<int32_t>(int64_t{c.slideHeight} * 40 / 24)};
  } else if (version == 7) {
    slideconv::CPpt95Reader r;
    r.UseWriter(std::move(writer));
    result = r.Run(source, kNoDestination);
    std::printf("objects %d, texts %d, master lists %d\n", r.objectsDrawn, r.textsLaidOut, r.masterListsBuilt);
  } else if (version == 4) {
    slideconv::CPp4FigureReader r;
    r.UseWriter(std::move(writer));
    result = r.Run(source, kNoDestination);
    std::printf("objects %d, texts %d\n", r.objectsDrawn, r.textsLaidOut);
  } else {
    // This branch returns before the common release below, so it has to release the source itself.
    VesselReleaseStorage(source);
    std::fprintf(stderr, "figdump: %s is no PowerPoint 97, 95 or 4 presentation\n", path.c_str());
    return 1;
  }
  VesselReleaseStorage(source);
  std::printf("PowerPoint %s: result 0x%08X, %zu pages\n", version == 8 ? "97" : version == 7 ? "95" : "4",
              static_cast<uint32_t>(result), pages.size());
  // show stands first so that the pages made are shown even when the conversion failed; the exit
  // code is 0 only when both went well.
  return show(pages) && result >= 0 ? 0 : 1;
}

}  // namespace figdump
