// One shape type drawn by its generator on a box given in figure units, with the adjust values,
// flips, rotation and fill of the command line; each outline is printed as the writer gets it.
#include "oneshape.h"

#include <climits>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "figbuild/figbuilder.h"
#include "figbuild/figwriter.h"
#include "figbuild/shapereader.h"
#include "figmodel/figmodel.h"

namespace figdump {

namespace {

// The word processor's writer, printing each primitive's points before it is added.
class PrintingWriter : public figbuild::CFigureDocWriter {
 public:
  int emitted = 0;  // primitives the writer took
  int EmitLine() override { return Print("line", CFigureDocWriter::EmitLine()); }
  int EmitEllipse() override { return Print("ellipse", CFigureDocWriter::EmitEllipse()); }
  int EmitPolyline() override { return Print("polyline", CFigureDocWriter::EmitPolyline()); }
  int EmitPolygon() override { return Print("polygon", CFigureDocWriter::EmitPolygon()); }
  int EmitBezier() override { return Print("bezier", CFigureDocWriter::EmitBezier()); }
  int BeginGroup() override { return Say("group", CFigureDocWriter::BeginGroup()); }
  int EndGroup() override { return Say("end group", CFigureDocWriter::EndGroup()); }
  int BeginFillGroup() override { return Say("fill group", CFigureDocWriter::BeginFillGroup()); }
  int EndFillGroup() override {
    std::printf("end fill group colour %06X\n", color);
    return CFigureDocWriter::EndFillGroup();
  }

 private:
  int Say(const char* what, int r) {
    std::printf("%s%s\n", what, r ? "" : " REFUSED");
    return r;
  }
  int Print(const char* what, int r) {
    if (r && pointCount) ++emitted;
    std::printf("%s %u%s:", what, pointCount, r ? "" : " REFUSED");
    for (uint32_t i = 0; points && i < pointCount; ++i) std::printf(" (%d,%d)", points[i].x, points[i].y);
    std::printf("\n");
    return r;
  }
};

bool Numbers(const std::string& text, std::vector<long long>* out) {
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    char* end = nullptr;
    long long v = std::strtoll(item.c_str(), &end, 0);
    if (item.empty() || *end != 0 || v < INT_MIN || v > INT_MAX) return false;
    out->push_back(v);
  }
  return true;
}

}  // namespace

int RunShape(const OneShape& shape, const ShowFn& show) {
  std::vector<long long> box, adjust, fill;
  if (!Numbers(shape.box, &box) || box.size() != 4 || !Numbers(shape.adjust, &adjust) || adjust.size() > 10 ||
      (shape.flip != "" && shape.flip != "h" && shape.flip != "v" && shape.flip != "hv")) {
    std::fprintf(stderr, "figdump: --box takes L,T,R,B, --adjust at most ten values, --flip h, v or hv\n");
    return 1;
  }
  if (!shape.fill.empty() && (!Numbers(shape.fill, &fill) || fill.size() != 1)) {
    std::fprintf(stderr, "figdump: --fill takes one colour (0xBBGGRR)\n");
    return 1;
  }
  uint32_t model = FigModelInit();
  figbuild::CFigureBuilder b(std::make_unique<PrintingWriter>());
  int rc = 1;
  if (b.Init()) {
    b.UseSinglePage(model);
    if (b.OpenPage()) {
      b.Reset();
      // The rectangle, ellipse and line emitters are the word processor's drivers:
      // they take the shape in the source's units (hundredths of a millimetre) and convert it
      // themselves, as a Word document's shapes reach them. Every other generator gets the box
      // in figure units.
      using F = figbuild::ShapeFamily;
      const F family = figbuild::ShapeFamilyOf(shape.type, false);
      // The flowchart's process box is the rectangle's outline.
      const bool sourceUnits = family == F::Rectangle || family == F::TextBox || family == F::Ellipse ||
                               family == F::Line || shape.type == 109;
      auto unit = [&](long long v) { return static_cast<int32_t>(sourceUnits ? (v + 16384) * 5 / 2 : v); };
      b.sourceKind = sourceUnits ? 8 : 0;
      b.bounds = {unit(box[0]), unit(box[1]), unit(box[2]), unit(box[3])};
      b.centreX = (b.bounds.left + b.bounds.right) / 2;
      b.centreY = (b.bounds.top + b.bounds.bottom) / 2;
      figbuild::FigPoint outline[5] = {{b.bounds.left, b.bounds.top}, {b.bounds.right, b.bounds.top},
                             {b.bounds.right, b.bounds.bottom}, {b.bounds.left, b.bounds.bottom},
                             {b.bounds.left, b.bounds.top}};
      b.vertices = outline;
      b.vertexCount = 5;
      for (int i = 0; i < 10; ++i) b.adjust[i] = i < static_cast<int>(adjust.size()) ? static_cast<int32_t>(adjust[i]) : INT_MAX;
      if (shape.type >= 189 && shape.type <= 200 && adjust.empty()) b.adjust[0] = 1350;
      // As a shape read from a file gets them from its type's handler.
      figbuild::CShapeReader::ApplyHandlerDefaults(shape.type, b);
      b.flipFlags = static_cast<uint8_t>((shape.flip.find('h') != std::string::npos ? 1 : 0) |
                                         (shape.flip.find('v') != std::string::npos ? 2 : 0));
      b.flipH = b.flipFlags & 1, b.flipV = (b.flipFlags & 2) ? 1 : 0;  // as the handlers of the waves and ribbons
      // The drivers turn degrees into the figure's sixteenths themselves.
      b.rotation = static_cast<int16_t>(((shape.rotation % 360) + 360) % 360 * (sourceUnits ? 1 : 16));
      b.lineOn = 1;
      b.lineWidth = 12700;
      b.lineColour = 0;
      b.filled = fill.empty() ? 0 : 1;
      b.fillColour = fill.empty() ? 0 : static_cast<uint32_t>(fill[0]);
      b.drawingBounds = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      int r = b.DispatchShape(shape.type);
      // "drawn" only when the writer took something: a type without a generator draws nothing.
      const int emitted = static_cast<PrintingWriter*>(b.writer.get())->emitted;
      if (r && emitted == 0) r = 0;
      std::printf("shape %u: %s\n", shape.type,
                  r ? ("drawn, " + std::to_string(emitted) + (emitted == 1 ? " primitive" : " primitives")).c_str() : emitted ? "FAILED" : "nothing drawn");
      std::vector<FigModelPage> pages;
      FigModelCollect(model, b.pageHandles, &pages);
      rc = show(pages) && r ? 0 : 1;
    }
  }
  b.writer->FreeAll();
  FigModelEnd(model);
  return rc;
}

int RunReviewSheet(const ShowFn& show) {
  uint32_t model = FigModelInit();
  figbuild::CFigureBuilder b;
  int rc = 1;
  if (b.Init()) {
    b.UseSinglePage(model);
    if (b.OpenPage()) {
      struct Cell {
        unsigned type;
        int32_t adjust;
        uint8_t flips;
        int16_t degrees;
      };
      std::vector<Cell> cells;
      for (unsigned t : {12u, 71u, 72u, 187u, 58u, 59u, 92u, 60u}) cells.push_back({t, INT_MAX, 0, 0});
      cells.push_back({187, 0, 0, 0}), cells.push_back({58, 10800, 0, 0}), cells.push_back({12, INT_MAX, 1, 20});
      for (unsigned t = 189; t <= 200; ++t) cells.push_back({t, 1350, 0, 0});
      cells.push_back({189, 0, 0, 0}), cells.push_back({193, 1350, 1, 0});
      for (unsigned t : {97u, 98u})
        for (int32_t a : {INT_MAX, 0, 2700, 5400}) cells.push_back({t, a, 0, 0});
      cells.push_back({97, 2700, 1, 30});
      int drawn = 0, i = 0;
      for (const auto& c : cells) {
        int32_t l = -16384 + 200 + (i % 6) * 1350, t = -16384 + 200 + (i / 6) * 1350;
        ++i;
        b.Reset();
        b.sourceKind = 0;
        b.bounds = {l, t, l + 1100, t + (c.type == 97 ? 1200 : 900)};
        b.centreX = (b.bounds.left + b.bounds.right) / 2;
        b.centreY = (b.bounds.top + b.bounds.bottom) / 2;
        for (auto& a : b.adjust) a = INT_MAX;
        b.adjust[0] = c.adjust;
        b.flipFlags = c.flips;
        b.rotation = static_cast<int16_t>(c.degrees * 16);
        b.lineOn = 1;
        b.lineWidth = 12700;
        b.filled = 1;
        b.fillColour = 0x40A0E0 + static_cast<uint32_t>(i) * 0x030100;
        drawn += b.DispatchShape(c.type);
      }
      b.sourceKind = 8;
      std::printf("review sheet: %d of %zu shapes drawn\n", drawn, cells.size());
      std::vector<FigModelPage> pages;
      FigModelCollect(model, b.pageHandles, &pages);
      rc = show(pages) && drawn == static_cast<int>(cells.size()) ? 0 : 1;
    }
  }
  b.writer->FreeAll();
  FigModelEnd(model);
  return rc;
}

}  // namespace figdump
