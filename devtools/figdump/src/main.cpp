// figdump: the figure writer's records by hand.
//   figdump --replay CALLS [--png OUT.png]   replays writer calls (convert/figbuild/tests/data/*.calls)
//   figdump --demo [--save OUT.stg] [--png OUT.png]  draws a sample drawing with the builder
//   figdump --read FILE.stg [--part FigureData/main_data] [--png OUT.png]
//   figdump --records FILE.bin [--png OUT.png]   reads hand-made OfficeArt shape records
//   figdump --doc FILE.doc [--png OUT.png]       reads the main drawing of a Word97 document
//   figdump FILE.ppt [--png OUT.png]             converts a presentation through slideconv's builder
// Prints the records of each page; the PNG shows page 1 at 1/10 pixel per figure unit.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "com/storage.h"
#include "figbuild/figbuilder.h"
#include "figbuild/figwriter.h"
#include "figfile/figfile.h"
#include "figmodel/figmodel.h"
#include "records.h"
#include "oneshape.h"
#include "shapes.h"
#include "slides.h"
#include "values.h"
#include "vessel/vessel.h"

namespace {

using figbuild::CFigureBuilder;
using figbuild::CFigureDocWriter;
using figbuild::FigPoint;

int Usage() {
  std::fprintf(stderr,
               "usage: figdump --replay CALLS [--png OUT]\n"
               "       figdump --demo [--save OUT.stg] [--png OUT]\n"
               "       figdump --read FILE.stg [--part FigureData/main_data] [--png OUT]\n"
               "       figdump --records FILE.bin [--png OUT]\n"
               "       figdump --doc FILE.doc [--png OUT]\n"
               "       figdump FILE.ppt [--png OUT]          PowerPoint 97, 95 or 4 through slideconv\n"
               "       figdump --shape TYPE --box L,T,R,B [--adjust A,B...] [--flip h|v|hv] [--rotate DEG]\n"
               "               [--fill 0xBBGGRR] [--png OUT]\n"
               "       figdump --shape review [--png OUT]    stars, action buttons and scrolls\n");
  return 2;
}

bool Show(const std::vector<FigModelPage>& pages, const std::string& png) {
  bool ok = true;
  for (const auto& p : pages) {
    std::string text;
    ok = figdump::PrintRecords(p.records, &text) && ok;
    std::printf("page %d: %zu records\n%s", p.number, p.records.size(), text.c_str());
  }
  if (!png.empty()) {
    std::vector<figdump::Record> none;
    std::string error;
    if (!figdump::DrawPng(pages.empty() ? none : pages.front().records, 0.1, png, &error)) {
      std::fprintf(stderr, "figdump: %s: %s\n", png.c_str(), error.c_str());
      return false;
    }
  }
  return ok;
}

bool Number(const std::string& s, long long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  *v = std::strtoll(s.c_str(), &end, 0);
  return *end == 0;
}

// ---- Replay

struct Replay {
  CFigureDocWriter w;
  uint32_t model = 0;
  uint32_t block[4] = {};
  std::vector<FigPoint> points;
  std::vector<uint16_t> endFlags;
  std::vector<uint8_t> fillData;
  uint8_t extension[6] = {1, 0, 0, 0, 0, 0};

  std::string Run(const std::vector<std::string>& t, int* result) {
    *result = 1;
    long long v = 0;
    const std::string& cmd = t[0];
    if (cmd == "set") {
      if (t.size() != 3 || !Number(t[2], &v)) return "set FIELD NUMBER";
      std::map<std::string, std::function<void(long long)>> fields = {
          {"recordMark", [&](long long x) { w.recordMark = static_cast<uint32_t>(x); }},
          {"lineWidth", [&](long long x) { w.lineWidth = static_cast<uint32_t>(x); }},
          {"color", [&](long long x) { w.color = static_cast<uint32_t>(x); }},
          {"color2", [&](long long x) { w.color2 = static_cast<uint32_t>(x); }},
          {"lineStyle", [&](long long x) { w.lineStyle = static_cast<uint32_t>(x); }},
          {"closure", [&](long long x) { w.closure = static_cast<uint32_t>(x); }},
          {"radiusX", [&](long long x) { w.radiusX = static_cast<int32_t>(x); }},
          {"radiusY", [&](long long x) { w.radiusY = static_cast<int32_t>(x); }},
          {"startAngle", [&](long long x) { w.startAngle = static_cast<int16_t>(x); }},
          {"endAngle", [&](long long x) { w.endAngle = static_cast<int16_t>(x); }},
          {"rotation", [&](long long x) { w.rotation = static_cast<uint16_t>(x); }},
          {"ellipseKind", [&](long long x) { w.ellipseKind = static_cast<int16_t>(x); }},
          {"fillKind", [&](long long x) { w.fillKind = static_cast<uint8_t>(x); }},
          {"fillBlockCount", [&](long long x) { w.fillBlockCount = static_cast<uint8_t>(x); }},
          {"fillPattern", [&](long long x) { w.fillPattern = static_cast<int16_t>(x); }},
          {"fillFlags", [&](long long x) { w.fillFlags = static_cast<uint16_t>(x); }},
      };
      auto it = fields.find(t[1]);
      if (it == fields.end()) return "unknown field " + t[1];
      it->second(v);
      return {};
    }
    if (cmd == "points") {
      if (t.size() % 2 == 0) return "points X Y ...";
      points.clear();
      for (size_t i = 1; i + 1 < t.size(); i += 2) {
        long long x = 0, y = 0;
        if (!Number(t[i], &x) || !Number(t[i + 1], &y)) return "points: not a number";
        points.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
      }
      w.points = points.empty() ? nullptr : points.data();
      w.pointCount = static_cast<uint32_t>(points.size());
      return {};
    }
    if (cmd == "endflags") {
      endFlags.clear();
      for (size_t i = 1; i < t.size(); ++i) {
        if (!Number(t[i], &v)) return "endflags: not a number";
        endFlags.push_back(static_cast<uint16_t>(v));
      }
      w.endFlags = endFlags.empty() ? nullptr : endFlags.data();
      w.endFlagCount = static_cast<uint32_t>(endFlags.size());
      return {};
    }
    if (cmd == "extension") {
      if (t.size() != 2 || (t[1] != "on" && t[1] != "off")) return "extension on|off";
      w.lineExtension = t[1] == "on" ? extension : nullptr;
      return {};
    }
    if (cmd == "filldata") {
      fillData.clear();
      if (t.size() == 2 && t[1] == "none") {
        w.fillData = nullptr;
        w.fillDataSize = 0;
        return {};
      }
      for (size_t i = 1; i < t.size(); ++i) {
        if (!Number(t[i], &v) || v < 0 || v > 255) return "filldata: bytes 0 to 255, or none";
        fillData.push_back(static_cast<uint8_t>(v));
      }
      w.fillData = fillData.data();
      w.fillDataSize = static_cast<uint32_t>(fillData.size());
      return {};
    }
    if (cmd == "page") {
      if (t.size() != 2 || !Number(t[1], &v)) return "page NUMBER";
      w.SetPageInfo(model, block, static_cast<int32_t>(v));
      return {};
    }
    if (cmd == "emit" && t.size() == 2) {
      if (t[1] == "line") return *result = w.EmitLine(), "";
      if (t[1] == "ellipse") return *result = w.EmitEllipse(), "";
      if (t[1] == "polyline") return *result = w.EmitPolyline(), "";
      if (t[1] == "polygon") return *result = w.EmitPolygon(), "";
      if (t[1] == "bezier") return *result = w.EmitBezier(), "";
    }
    if ((cmd == "begin" || cmd == "end") && t.size() == 2) {
      bool begin = cmd == "begin";
      if (t[1] == "group") return *result = begin ? w.BeginGroup() : w.EndGroup(), "";
      if (t[1] == "fillgroup") return *result = begin ? w.BeginFillGroup() : w.EndFillGroup(), "";
    }
    return "unknown call: " + cmd;
  }
};

int ReplayLines(std::istream& in, const std::string& path, Replay* rp);

int RunReplay(const std::string& path, const std::string& png) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "figdump: cannot open %s\n", path.c_str());
    return 1;
  }
  Replay r;
  r.model = FigModelInit();
  if (!r.model || !r.w.Init()) return 1;
  r.w.model = r.model;
  if (!r.w.OpenPage(1, r.model, r.block)) return 1;
  r.w.SetPageInfo(r.model, r.block, 1);
  int status = ReplayLines(in, path, &r);
  if (status == 0) {
    std::printf("records handed to the model: %d, dropped past the page's limit: %d\n", r.w.objectCount,
                r.w.droppedCount);
    std::vector<FigModelPage> pages;
    FigModelCollect(r.model, r.block, &pages);
    if (!Show(pages, png)) status = 1;
  }
  r.w.ClosePage(r.model, r.block);
  r.w.FreeAll();
  FigModelEnd(r.model);
  return status;
}

int ReplayLines(std::istream& in, const std::string& path, Replay* rp) {
  Replay& r = *rp;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> t;
    for (std::string s; words >> s;) t.push_back(s);
    if (t.empty()) continue;
    long long times = 1;
    if (t[0] == "repeat") {
      if (t.size() < 3 || !Number(t[1], &times) || times < 1 || times > 1000000) {
        std::fprintf(stderr, "figdump: %s:%d: repeat COUNT CALL...\n", path.c_str(), number);
        return 2;
      }
      t.erase(t.begin(), t.begin() + 2);
    }
    long long failed = 0;
    int result = 1;
    for (long long i = 0; i < times; ++i) {
      std::string error = r.Run(t, &result);
      if (!error.empty()) {
        std::fprintf(stderr, "figdump: %s:%d: %s\n", path.c_str(), number, error.c_str());
        return 2;
      }
      failed += result == 0;
    }
    if (t[0] == "emit" || t[0] == "begin" || t[0] == "end") {
      std::printf("call %d: %s %s", number, t[0].c_str(), t[1].c_str());
      if (times > 1) std::printf(" x%lld: %lld failed\n", times, failed);
      else std::printf(" -> %d\n", result);
    }
  }
  return 0;
}

// ---- Demo: a page of the shapes the builder draws today (slide units of a presentation).

void Box(CFigureBuilder& b, FigPoint* box, int32_t l, int32_t t, int32_t r, int32_t bt) {
  b.Reset();
  b.bounds = {l, t, r, bt};
  b.centreX = (l + r) / 2;
  b.centreY = (t + bt) / 2;
  box[0] = {l, t}, box[1] = {r, t}, box[2] = {r, bt}, box[3] = {l, bt}, box[4] = {l, t};
  b.vertices = box;
  b.vertexCount = 5;
  b.lineOn = 1;
  b.lineWidth = 2;
  b.lineColour = 0x000000;
}

int Demo(VesselHandle part, uint32_t model, std::vector<FigModelPage>* pages, int* finish) {
  CFigureBuilder b;
  if (!b.Init()) return 0;
  b.figureModel = model;
  b.outputStream = part == VESSEL_NONE ? 0 : part;
  b.pageNumber = b.pageSequence = 1;
  b.sourceKind = 7;
  b.pageWidth = 5040;
  b.pageHeight = 7128;
  if (!b.OpenPage()) return 0;
  FigPoint box[5];
  int drawn = 0;
  auto count = [&](int r, const char* what, uint32_t type) {
    if (r) ++drawn;
    else std::fprintf(stderr, "figdump: the demo's %s %u was not drawn\n", what, type);
  };
  auto shape = [&](uint32_t type) { count(b.DispatchShape(type), "shape type", type); };
  // Row 1: a rectangle, a filled and rotated one, gradient fills.
  Box(b, box, -2300, -3400, -1500, -2800), shape(1);
  Box(b, box, -1300, -3400, -500, -2800), b.filled = 1, b.fillColour = 0x4080FF, b.rotation = 20 * 16, shape(1);
  Box(b, box, -300, -3400, 700, -2800), b.filled = 1, b.gradientOn = 1, b.fillFlags = 0x0C;
  b.gradientKind = 10, b.gradientStyle = 5, b.gradientVariant = 0, b.fillColour = 0xFFFFFF, b.fillBackColour = 0;
  shape(1);
  Box(b, box, 900, -3400, 2300, -2800), b.filled = 1, b.gradientOn = 1, b.fillFlags = 0x0C;
  b.gradientKind = 100, b.gradientStyle = 3, b.gradientVariant = 2, b.fillColour = 0x0000C0, b.fillBackColour = 0xFFFF00;
  shape(1);
  // Row 2: the basic polygons.
  const uint32_t basics[] = {4, 5, 6, 7, 8, 9, 10, 11, 2};
  for (int i = 0; i < 9; ++i) {
    int32_t x = -2300 + i * 520;
    Box(b, box, x, -2500, x + 440, -2000);
    b.filled = i % 2, b.fillColour = 0x30C030;
    shape(basics[i]);
  }
  // Row 3: ellipses, an arc-free circle, lines with arrowheads.
  Box(b, box, -2300, -1800, -1300, -1200), b.filled = 1, b.fillColour = 0xC03030, shape(3);
  Box(b, box, -1100, -1800, -300, -1200), b.arcRotation = 30 * 16, shape(3);
  Box(b, box, 0, -1800, 1000, -1300), b.endArrow = 1, b.endArrowSize = 5, shape(20);
  Box(b, box, 1200, -1800, 2300, -1200), b.startArrow = 1, b.endArrow = 1, b.startArrowSize = 9, b.endArrowSize = 1;
  b.lineWidth = 3, b.lineColour = 0x0000FF, shape(20);
  // Row 4: a long free form in chunks, and a cube outline of the presentation kinds.
  std::vector<FigPoint> wave(1500);
  Box(b, box, -2300, -800, 2300, 200);
  for (int i = 0; i < 1500; ++i) wave[i] = {-2300 + i * 3, -300 + static_cast<int32_t>(400 * std::sin(i / 60.0))};
  b.vertices = wave.data(), b.vertexCount = 1500, b.endArrow = 2, b.lineColour = 0x008000, shape(0);
  Box(b, box, -2300, 500, -1300, 1500), b.shapeCode = 12, b.filled = 1, b.fillColour = 0xE0E0E0;
  count(b.EmitBasicPolygon(), "basic polygon", 12);
  Box(b, box, -1000, 500, 200, 1500);
  FigPoint tri[3] = {{0, 0}, {0, 0}, {0, 0}};
  b.ConvertShapeCoordinates();
  tri[0] = {b.bounds.left, b.bounds.bottom}, tri[1] = {b.centreX, b.bounds.top}, tri[2] = {b.bounds.right, b.bounds.bottom};
  b.filled = 1;
  count(b.EmitPartPolygon(tri, 3, 0, 0xFF8000), "part polygon", 3);
  count(b.EmitPartCircle({b.centreX, b.centreY + 60}, 120, 0, 0x0000FF), "part circle", 1);
  FigModelCollect(model, b.pageHandles, pages);
  *finish = part == VESSEL_NONE ? 1 : b.Finish();
  return drawn;
}

int RunDemo(const std::string& save, const std::string& png) {
  uint32_t model = FigModelInit();
  VesselHandle root = VESSEL_NONE, figureData = VESSEL_NONE, part = VESSEL_NONE;
  if (!save.empty()) {
    std::u16string wide(save.begin(), save.end());
    if (VesselCreateStorageFile(reinterpret_cast<const WCHAR*>(wide.c_str()), 0, &root) < 0 ||
        docconv::Stg_OpenStorageMode1(root, u"FigureData", &figureData) < 0 ||
        docconv::Stg_OpenStorageMode1(figureData, u"main_data", &part) < 0) {
      std::fprintf(stderr, "figdump: cannot create %s\n", save.c_str());
      return 1;
    }
  }
  std::vector<FigModelPage> pages;
  int finish = 1;
  int drawn = Demo(part, model, &pages, &finish);
  std::printf("shapes drawn: %d; saved: %s\n", drawn, save.empty() ? "no" : finish ? "yes" : "FAILED");
  if (part != VESSEL_NONE) VesselReleaseStorage(part);
  if (figureData != VESSEL_NONE) VesselReleaseStorage(figureData);
  if (root != VESSEL_NONE && VesselReleaseStorage(root) < 0) finish = 0;
  bool shown = Show(pages, png);
  FigModelEnd(model);
  return shown && finish ? 0 : 1;
}

// ---- Read

int RunRead(const std::string& path, const std::string& partPath, const std::string& png) {
  IStorage* stg = figdump::OpenCompoundFile(path);
  if (!stg) return 1;
  std::istringstream names(partPath);
  for (std::string name; std::getline(names, name, '/');) {
    if (name.empty()) continue;
    std::u16string n(name.begin(), name.end());
    IStorage* sub = nullptr;
    HRESULT hr = stg->OpenStorage(reinterpret_cast<const WCHAR*>(n.c_str()), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                  nullptr, 0, &sub);
    stg->Release();
    if (FAILED(hr)) {
      std::fprintf(stderr, "figdump: no storage %s in %s\n", name.c_str(), path.c_str());
      return 1;
    }
    stg = sub;
  }
  std::vector<FigModelPage> pages;
  int32_t format = 0;
  std::string error;
  bool ok = FigFileRead(stg, &pages, &format, &error);
  stg->Release();
  if (!ok) {
    std::fprintf(stderr, "figdump: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  std::printf("format %d\n", format);
  return Show(pages, png) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string replay, read, part = "FigureData/main_data", png, save, records, doc, ppt;
  bool demo = false;
  figdump::OneShape one;
  std::string oneType, oneRotation;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    if (a == "--replay" && value(&replay)) continue;
    if (a == "--read" && value(&read)) continue;
    if (a == "--part" && value(&part)) continue;
    if (a == "--png" && value(&png)) continue;
    if (a == "--save" && value(&save)) continue;
    if (a == "--records" && value(&records)) continue;
    if (a == "--doc" && value(&doc)) continue;
    if (a == "--shape" && value(&oneType)) continue;
    if (a == "--box" && value(&one.box)) continue;
    if (a == "--adjust" && value(&one.adjust)) continue;
    if (a == "--flip" && value(&one.flip)) continue;
    if (a == "--rotate" && value(&oneRotation)) continue;
    if (a == "--fill" && value(&one.fill)) continue;
    if (a.size() > 4 && a[0] != '-' && ppt.empty()) {
      std::string tail = a.substr(a.size() - 4);
      for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (tail == ".ppt") {
        ppt = a;
        continue;
      }
    }
    if (a == "--demo") {
      demo = true;
      continue;
    }
    return Usage();
  }
  if (int(!replay.empty()) + int(!read.empty()) + int(demo) + int(!records.empty()) + int(!doc.empty()) +
          int(!oneType.empty()) + int(!ppt.empty()) !=
      1)
    return Usage();
  auto show = [&png](const std::vector<FigModelPage>& pages) { return Show(pages, png); };
  if (oneType == "review") return figdump::RunReviewSheet(show);
  if (!oneType.empty()) {
    long long type = 0, degrees = 0;
    if (!Number(oneType, &type) || type < 0 || type > 202 || one.box.empty() ||
        (!oneRotation.empty() && (!Number(oneRotation, &degrees) || degrees < -3600 || degrees > 3600)))
      return Usage();
    one.type = static_cast<unsigned>(type);
    one.rotation = static_cast<int>(degrees);
    return figdump::RunShape(one, show);
  }
  if (!records.empty()) return figdump::RunRecords(records, show);
  if (!doc.empty()) return figdump::RunDoc(doc, show);
  if (!ppt.empty()) return figdump::RunPresentation(ppt, show);
  if (!replay.empty()) return RunReplay(replay, png);
  if (!read.empty()) return RunRead(read, part, png);
  return RunDemo(save, png);
}
