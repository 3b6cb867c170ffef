// Action buttons: a bevelled button (four shaded faces around a front face) and the icon of
// its kind drawn on the front face.
#include <climits>
#include <cmath>
#include <cstdlib>

#include "figbuild/figbuilder.h"
#include "shapefinish.h"

namespace figbuild {

namespace {

// Draws a bevelled push button and the picture on it as filled polygons, circles and lines sent
// through the writer. BuildActionButton turns a shape type into a shape code, and EmitActionButton
// opens a group, emits the four sides and the front, then has DrawActionButtonIcon add the picture
// before the group is closed. fillColour is shared state: each face replaces it with a shade for a
// moment, and the icon shades derive from it, so it has to hold the base colour again before the
// icon is drawn. Functions that emit return 0 on failure and nonzero on success.
struct T { int16_t x, y; };

// Icon templates in a box from -500 to 500 on both axes.
constexpr T kHelp[] = {{-284, -213}, {-281, -241}, {-279, -269}, {-272, -298}, {-260, -323}, {-248, -349}, {-234, -373}, {-201, -415}, {-159, -450}, {-136, -464}, {-110, -476}, {-84, -485}, {-56, -492}, {-28, -497}, {0, -500}, {28, -497}, {56, -492}, {84, -485}, {110, -476}, {136, -464}, {159, -450}, {201, -415}, {234, -373}, {248, -349}, {262, -323}, {272, -298}, {279, -269}, {281, -241}, {284, -213}, {281, -171}, {272, -131}, {260, -93}, {241, -63}, {223, -37}, {197, -16}, {171, -4}, {143, 0}, {129, 2}, {115, 9}, {103, 18}, {91, 30}, {82, 46}, {75, 65}, {72, 86}, {70, 107}, {70, 248}, {-70, 248}, {-70, 107}, {-68, 63}, {-58, 23}, {-46, -11}, {-28, -44}, {-7, -70}, {16, -91}, {42, -103}, {70, -107}, {84, -110}, {98, -115}, {110, -126}, {122, -138}, {131, -154}, {138, -171}, {140, -192}, {143, -213}, {140, -241}, {131, -269}, {119, -293}, {100, -314}, {79, -333}, {56, -345}, {28, -354}, {0, -356}, {-28, -354}, {-56, -345}, {-79, -333}, {-100, -314}, {-119, -293}, {-131, -269}, {-140, -241}, {-143, -213}};
constexpr T kInformation[] = {{-203, -187}, {92, -187}, {92, 310}, {187, 310}, {187, 375}, {-187, 375}, {-187, 310}, {-92, 310}, {-92, -125}, {-203, -125}};
// The outline does not repeat its first point; fromTemplate adds the closing one. The number of
// points is written out again at the call (59 here), so adding or removing a point means changing
// both places.
constexpr T kReturn[] = {{500, -248}, {250, -500}, {1, -248}, {125, -248}, {125, 125}, {123, 151}, {116, 175}, {104, 196}, {88, 212}, {71, 229}, {50, 241}, {27, 248}, {1, 250}, {-123, 250}, {-149, 248}, {-170, 241}, {-191, 229}, {-210, 212}, {-227, 196}, {-238, 175}, {-245, 151}, {-248, 125}, {-248, -248}, {-500, -248}, {-500, 125}, {-497, 163}, {-492, 201}, {-483, 236}, {-469, 271}, {-455, 304}, {-436, 335}, {-412, 363}, {-389, 391}, {-363, 415}, {-332, 436}, {-302, 455}, {-269, 471}, {-234, 483}, {-198, 492}, {-161, 497}, {-123, 500}, {1, 500}, {38, 497}, {76, 492}, {111, 483}, {147, 471}, {180, 455}, {210, 436}, {238, 415}, {267, 391}, {290, 363}, {311, 335}, {330, 304}, {347, 271}, {358, 236}, {368, 201}, {372, 163}, {375, 125}, {375, -248}};

constexpr int32_t kBlank = 3026, kHome = 3042, kHelpCode = 3058, kInformationCode = 3074, kForwardNext = 3090,
                  kBackPrevious = 3106, kEnd = 3122, kBeginning = 3138, kReturnCode = 3154, kDocument = 3170,
                  kSound = 3186, kMovie = 3202;

// Truncates toward zero and clamps to the int32_t range, since converting an out-of-range double
// is undefined. The negated test also catches NaN, which ends up as INT32_MIN.
int32_t Tr(double v) {
  if (!(v > -2147483648.0 && v < 2147483648.0)) return v > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}

// Icon points relative to the icon's centre, in fractions of its half sizes.
struct Icon {
  // hx and hy are signed: a negative half size mirrors the icon on that axis.
  double X, Y, hx, hy;
  FigPoint At(double fx, double fy) const { return {Tr(X + fx * hx), Tr(Y + fy * hy)}; }
};

}  // namespace

int CFigureBuilder::BuildActionButton(uint32_t shapeType) {
  if (shapeType < 189 || shapeType > 200) return 0;
  // Codes run in steps of 16 in the order of the types: 189 gives 3026 (kBlank), 190 gives 3042
  // (kHome), 200 gives 3202 (kMovie).
  shapeCode = kBlank + 16 * static_cast<int32_t>(shapeType - 189);
  return EmitActionButton();
}

int CFigureBuilder::EmitActionButton() {
  PrepareEmit();
  savedRotation = rotation;
  savedOrientation = orientation;
  int32_t l = bounds.left, t = bounds.top, r = bounds.right, b = bounds.bottom;
  int16_t extra = 0;
  if (sourceKind == 4 || sourceKind == 7) NormalizeBlockOrientation(shapeCode, &extra, &l, &t, &r, &b);
  const int32_t width = Less(bounds.right, bounds.left), height = Less(bounds.bottom, bounds.top);
  if (writer->recordMark == 0) SetInvisibleLine();
  const int32_t bevel = adjust[0] == INT_MAX ? 1350 : adjust[0];
  // A blank button without bevel is a single polygon, so it gets no group around it and returns
  // before the group is ended.
  const bool flat = shapeCode == kBlank && bevel == 0;
  if (!flat) {
    if (!writer->BeginGroup()) return 0;
    // The open flags are set after a Begin call succeeds and cleared after its End succeeds, so on
    // failure they tell what is still open.
    outerGroupOpen = 1;
  }
  double bx = bevel * (width / 21600.0), by = bevel * (height / 21600.0);
  const bool oneFlip = flipFlags == 1 || flipFlags == 2;
  // The smaller inset is used on both axes, so the bevel is equally wide all round. For 21600 by
  // 10800 and the default 1350, bx is 1350 and by is 675, and both become 675. With a single flip
  // the two take opposite signs.
  if (std::fabs(by) > std::fabs(bx))
    by = oneFlip ? -bx : bx;
  else
    bx = oneFlip ? -by : by;

  const uint32_t fill = fillColour;
  FillEffectsStash stash;
  StashFillEffects(&stash, 0);
  // Common exit for failures once the fill has been stashed: puts colour and effects back before
  // closing the containers, so the builder is not left with a face's shade.
  auto fail = [&] {
    fillColour = fill;
    StashFillEffects(&stash, 1);
    CloseMarkedContainers();
    return 0;
  };
  const FigPoint lt{Tr(l + bx), Tr(t + by)}, rt{Tr(r - bx), Tr(t + by)};
  const FigPoint rb{Tr(r - bx), Tr(b - by)}, lb{Tr(l + bx), Tr(b - by)};
  const FigPoint L0{l, t}, R0{r, t}, R1{r, b}, L1{l, b};
  // Top, right, bottom, left, then the front, which must stay at index 4 because the loop
  // recognises it by that index. Neighbouring faces share corner points, so no gap opens between
  // them.
  const struct {
    FigPoint p[4];
    int16_t shade;
  } faces[5] = {{{L0, lt, rt, R0}, 1}, {{R0, rt, rb, R1}, -4}, {{R1, rb, lb, L1}, -2}, {{L1, lb, lt, L0}, 2},
                {{lt, rt, rb, lb}, 0}};
  FigPoint* face = pointBufferA;
  // Without a bevel the sides would have no area, so the loop goes straight to the front.
  for (int i = bevel != 0 ? 0 : 4; i < 5; ++i) {
    const bool front = i == 4;
    // The sides are filled with plain shades; the stashed effects return for the front, the one
    // face that can take a gradient.
    if (front) StashFillEffects(&stash, 1);
    for (int k = 0; k < 4; ++k) face[k] = faces[i].p[k];
    face[4] = face[0];
    if (extra != 0) RotatePoints(5, static_cast<uint16_t>(extra), centreX, centreY, face, face);
    if (rotation != 0) RotatePoints(5, static_cast<uint16_t>(rotation), centreX, centreY, face, face);
    writer->points = face;
    writer->pointCount = 5;
    writer->color = lineColour;
    writer->closure = 2;
    if (filled) {
      if (!writer->BeginFillGroup()) return fail();
      fillGroupOpen = 1;
    }
    if (!writer->EmitPolygon()) {
      failed = 1;
      return fail();
    }
    if (filled) {
      fillColour = ShadeColor(fill, faces[i].shade);
      // The fill attributes are prepared while the fill group is still open, after its polygon was
      // emitted. The chain stops at the first step that fails.
      int ok = PrepareFillAttributes() && (!front || !gradientOn || SetGradientFill()) && writer->EndFillGroup();
      fillColour = fill;
      if (!ok) return fail();
      fillGroupOpen = 0;
    }
  }
  // Effects are set aside again so that the icon's parts get flat shades, and are restored before
  // the result is tested.
  StashFillEffects(&stash, 0);
  int ok = DrawActionButtonIcon(extra, l, t, r, b, width, height, pointBufferB);
  StashFillEffects(&stash, 1);
  fillColour = fill;
  if (!ok) return fail();
  if (flat) return 1;
  SetGroupRect();
  if (!writer->EndGroup()) return fail();
  outerGroupOpen = 0;
  return 1;
}

int CFigureBuilder::DrawActionButtonIcon(int16_t extraRotation, int32_t left, int32_t top, int32_t, int32_t,
                                         int32_t width, int32_t height, FigPoint* work) {
  const bool byWidth = std::llabs(width) < std::llabs(height);
  const double L = byWidth ? width : height;
  const int32_t bevel = adjust[0] == INT_MAX ? 1350 : adjust[0];
  // The icon spans the shorter side less both bevels and a further quarter. A side of 2160 with
  // bevel 1350 gives 2160 - 270 - 540 = 1350, hence half sizes of 675.
  const double s = L - L * bevel * 2 / 21600 - L * 0.25;
  Icon icon{static_cast<double>(Sum32(left, width / 2)), static_cast<double>(Sum32(top, height / 2)), s / 2, s / 2};
  // L keeps the sign of the shorter side, so after a single flip the other axis needs the opposite
  // sign.
  if (flipFlags == 1 || flipFlags == 2) (byWidth ? icon.hy : icon.hx) = -s / 2;
  const uint32_t dark4 = ShadeColor(fillColour, -4), dark2 = ShadeColor(fillColour, -2);
  const uint32_t light2 = ShadeColor(fillColour, 2);

  // A polygon from fractions of the half sizes, closed by repeating its first point.
  auto polygon = [&](std::initializer_list<std::pair<double, double>> at, uint32_t fill) {
    int32_t n = 0;
    for (const auto& p : at) work[n++] = icon.At(p.first, p.second);
    work[n] = work[0];
    return EmitPartPolygon(work, n + 1, extraRotation, fill);
  };
  auto fromTemplate = [&](const T* points, int32_t count, uint32_t fill) {
    // The factor 0.002 is 1/500, which maps template coordinates of -500 to 500 onto the half
    // sizes: x = 250 with hx = 675 lands 337.5 from the centre before truncation. The work buffer
    // needs count + 1 entries.
    for (int32_t i = 0; i < count; ++i)
      work[i] = {Tr(icon.X + icon.hx * points[i].x * 0.002), Tr(icon.Y + icon.hy * points[i].y * 0.002)};
    work[count] = work[0];
    return EmitPartPolygon(work, count + 1, extraRotation, fill);
  };
  auto circle = [&](double fy, double radius, uint32_t fill) {
    return EmitPartCircle(icon.At(0, fy), Tr(radius), extraRotation, fill);
  };
  // Radii use the absolute value because hx can be negative on a flipped button.
  const double ahx = std::fabs(icon.hx);
  // Parts are emitted from back to front, and && ends the icon at the first part that fails. In
  // kInformationCode the light dot and letter must follow the dark disc or it would cover them.
  switch (shapeCode) {
    case kHome:
      return polygon({{0, -1}, {1, 0}, {-1, 0}}, dark4) &&
             polygon({{.375, -.875}, {.625, -.875}, {.625, -.375}, {.375, -.625}}, dark2) &&
             polygon({{-.75, 0}, {.75, 0}, {.75, 1}, {-.75, 1}}, dark2) &&
             polygon({{-.125, .5}, {.125, .5}, {.125, 1}, {-.125, 1}}, dark4);
    case kHelpCode:
      return fromTemplate(kHelp, 80, dark4) && circle(.784, ahx * 0.216, dark4);
    case kInformationCode:
      return circle(0, ahx, dark4) && circle(-.688, ahx * 0.25, light2) && fromTemplate(kInformation, 10, light2);
    case kForwardNext: return polygon({{1, 0}, {-1, -1}, {-1, 1}}, dark4);
    case kBackPrevious: return polygon({{-1, 0}, {1, -1}, {1, 1}}, dark4);
    case kEnd:
      return polygon({{1, -1}, {.75, -1}, {.75, 1}, {1, 1}}, dark4) && polygon({{.5, 0}, {-1, -1}, {-1, 1}}, dark4);
    case kBeginning:
      return polygon({{-1, -1}, {-.75, -1}, {-.75, 1}, {-1, 1}}, dark4) &&
             polygon({{-.5, 0}, {1, -1}, {1, 1}}, dark4);
    case kReturnCode: return fromTemplate(kReturn, 59, dark4);
    case kDocument:
      return polygon({{-.75, -1}, {.25, -1}, {.75, -.5}, {.75, 1}, {-.75, 1}}, dark2) &&
             polygon({{.25, -1}, {.75, -.5}, {.25, -.5}}, dark4);
    case kSound: {
      if (!polygon({{-1, -.375}, {-.375, -.375}, {.25, -1}, {.25, 1}, {-.375, .375}, {-1, .375}}, dark4)) return 0;
      // Each row holds the start and end of one ray in icon fractions. Rays are open two-point
      // lines in the line colour, so they set the writer's fields here and do not go through the
      // polygon helper.
      const double rays[3][4] = {{.5, -.375, 1, -.75}, {.5, 0, 1, 0}, {.5, .375, 1, .75}};
      int ok = 1;
      for (const auto& ray : rays) {
        work[0] = icon.At(ray[0], ray[1]);
        work[1] = icon.At(ray[2], ray[3]);
        if (rotation != 0) RotatePoints(2, static_cast<uint16_t>(rotation), centreX, centreY, work, work);
        writer->points = work;
        writer->pointCount = 2;
        writer->closure = 0;
        writer->color = lineColour;
        ok = writer->EmitLine();
        if (!ok) return 0;
      }
      return ok;
    }
    case kMovie:
      return polygon({{-1, -.5},   {-.86, -.5}, {-.8, -.46}, {.5, -.46},  {.6, -.38},  {.6, -.3},  {.82, -.3},
                      {.92, -.38}, {1, -.38},   {1, .38},    {.92, .38},  {.8, .24},   {.6, .24},  {.6, .46},
                      {-.76, .46}, {-.76, -.14}, {-.8, -.14}, {-.84, -.1}, {-1, -.1}},
                     dark4);
    // kBlank arrives here: having no icon counts as success.
    default: return 1;
  }
}

}  // namespace figbuild
