// The kit's stored colour palettes and gradation settings (see qvpalstore.h).
#include "qvkit/qvpalstore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "qvkit/qvmsgbox.h"
#include "qvkit/qvprofile.h"
#include "qvkit/qvregistry.h"
#include "user/resources.h"
#include "win32/owned.h"
#include "win32/registry.h"

namespace {

// Holds the "Count", "Current" and "Current2" values, with one subkey per palette below it:
// Palette1, Palette2 and so on, numbered from 1 without gaps.
constexpr char kPaletteRoot[] = "COMMON\\ColorPalette";
// The same key as the kit's profile sees it, for the one operation that goes round the profile.
constexpr char kPaletteRootDirect[] = "Software\\Pellucrane\\Common\\ColorPalette\\Palette";
// Longest palette name read back, in bytes. The buffers have one byte more for the terminator.
constexpr int kNameBytes = 64;

// The one current palette, shared by the functions below. The struct owns it, so a pointer handed
// out by QvCurrentPalette or QvLoadColorPalettes dies when another palette becomes current or this
// one is freed.
struct State {
  std::unique_ptr<CQvColorPalette> palette;
  CString name;
  // The record that the colour edits save to, in the form QvPaletteKey gives.
  CString key;
};

// Never destroyed: the kit's terminate may run from a static destructor of its host.
State& S() {
  static State* state = new State;
  return *state;
}

// A COLORREF keeps red in its lowest byte, so an 0xRRGGBB number cannot be used directly: 0xFF9900
// becomes RGB(255, 153, 0), which is 0x0099FF as a number.
COLORREF Hex(uint32_t rrggbb) { return RGB((rrggbb >> 16) & 0xFF, (rrggbb >> 8) & 0xFF, rrggbb & 0xFF); }

std::vector<COLORREF> HexList(std::initializer_list<uint32_t> list) {
  std::vector<COLORREF> out;
  for (uint32_t v : list) out.push_back(Hex(v));
  return out;
}

void Append(std::vector<COLORREF>& to, const std::vector<COLORREF>& from) { to.insert(to.end(), from.begin(), from.end()); }

// Full saturation and value at `hue` degrees.
COLORREF PureHue(double hue, double saturation = 1.0, double value = 1.0) {
  // Keeps h below 6, so that a hue of 360 or more falls into the right sector of the switch.
  hue = std::fmod(hue, 360.0);
  // c is the strongest component, x the middle one, and m lifts all three to the wanted value. For
  // hue 24 at full strength h is 0.4 and x is 0.4, which gives RGB(255, 102, 0).
  double c = value * saturation, h = hue / 60.0, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = value - c;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
  }
  auto q = [&](double v) { return static_cast<BYTE>(std::lround((v + m) * 255)); };
  return RGB(q(r), q(g), q(b));
}

// Each component of `c` mapped from [from0, from1] onto [to0, to1].
COLORREF Remap(COLORREF c, int from0, int from1, int to0, int to1) {
  // Integer arithmetic that drops the fraction; from0 and from1 must differ. In the second row of
  // Palette3 the component 173 becomes 140 + 46 * 102 / 128 = 176.
  auto one = [&](int v) { return static_cast<BYTE>(to0 + (v - from0) * (to1 - to0) / (from1 - from0)); };
  return RGB(one(GetRValue(c)), one(GetGValue(c)), one(GetBValue(c)));
}

// The sixteen colours that open palettes 2, 3 and 4. The list is built once and returned by
// reference; the callers copy it before appending.
const std::vector<COLORREF>& BaseOrder2() {
  static const std::vector<COLORREF> v =
      HexList({0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xC0C0C0, 0x000080,
               0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080});
  return v;
}

// Four rows of sixteen hues: the first as given, each later one moved towards its row's start
// colour range (the rows' brightest and dullest components).
std::vector<COLORREF> HueRows(const std::vector<COLORREF>& first, int low, int high, const int (*range)[2]) {
  std::vector<COLORREF> out;
  // Row 0 is copied unchanged, so range[0] is never read and only documents the first row. Sixteen
  // hues give 64 colours.
  for (int row = 0; row < 4; ++row)
    for (COLORREF c : first) out.push_back(row == 0 ? c : Remap(c, low, high, range[row][0], range[row][1]));
  return out;
}

// Builds 256 colours: 16 basic ones, 16 greys and 14 * 16 family members.
std::vector<COLORREF> Palette1() {
  std::vector<COLORREF> v =
      HexList({0xFFFFFF, 0x000000, 0xC0C0C0, 0x808080, 0xFF0000, 0x800000, 0xFFFF00, 0x808000, 0x00FF00, 0x008000,
               0x00FFFF, 0x008080, 0x0000FF, 0x000080, 0xFF00FF, 0x800080});
  // Greys from 240 down to 15 in steps of 15; white and black are already among the first sixteen.
  for (int k = 0; k < 16; ++k) v.push_back(RGB(240 - 15 * k, 240 - 15 * k, 240 - 15 * k));
  // Fourteen hue families of sixteen, light and pale to dark and strong, from pink round to
  // magenta; the named first and last colours are kept as the description gives them.
  std::vector<COLORREF> families;
  const double saturations[4] = {0.2, 0.4, 0.7, 1.0}, values[4] = {1.0, 0.8, 0.6, 0.4};
  // Families lie 360 / 14 degrees apart, about 25.7. Value is the outer loop, so a family runs
  // through four saturations at one brightness before it gets darker.
  for (int f = 0; f < 14; ++f)
    for (double value : values)
      for (double saturation : saturations) families.push_back(PureHue(f * 360.0 / 14, saturation, value));
  const std::vector<COLORREF> head = HexList({0xFFCCCC, 0xFF9999, 0xFF99CC, 0xFF66CC});
  const std::vector<COLORREF> tail = HexList({0xCC66CC, 0xCC3399});
  // The fixed colours overwrite computed ones, so the total stays the same. The first four entries
  // of the first family and the last two of the last family are replaced.
  std::copy(head.begin(), head.end(), families.begin());
  std::copy(tail.begin(), tail.end(), families.end() - 2);
  Append(v, families);
  return v;
}

// The sixteen basic colours and a ramp of 64 greys, 80 in all.
std::vector<COLORREF> Palette2() {
  std::vector<COLORREF> v = BaseOrder2();
  for (int i = 0; i < 64; ++i) {
    // The ends are 1 and 254, because 0 and 255 would repeat the black and white of the basic
    // colours. In between the step is about 4: i = 1 gives 4, i = 62 gives 250.
    int g = i == 0 ? 1 : i == 63 ? 254 : i * 255 / 63;
    v.push_back(RGB(g, g, g));
  }
  return v;
}

std::vector<COLORREF> Palette3() {
  static const int range[4][2] = {{127, 255}, {140, 242}, {153, 229}, {165, 216}};
  std::vector<COLORREF> v = BaseOrder2();
  Append(v, HueRows(HexList({0xFF7F7F, 0xFFAD7F, 0xFFDD7F, 0xEFFF7F, 0xBFFF7F, 0x8EFF7F, 0x7FFF9E, 0x7FFFCC, 0x7FFFFF,
                             0x7FCEFF, 0x7F9EFF, 0x8C7FFF, 0xBF7FFF, 0xED7FFF, 0xFF7FDD, 0xFF7FAF}),
                    127, 255, range));
  return v;
}

std::vector<COLORREF> Palette4() {
  static const int range[4][2] = {{0, 204}, {20, 183}, {40, 163}, {61, 142}};
  std::vector<COLORREF> v = BaseOrder2();
  Append(v, HueRows(HexList({0xCC0000, 0xCC4900, 0xCC9900, 0xB2CC00, 0x66CC00, 0x19CC00, 0x00CC33, 0x00CC7C, 0x00CCCC,
                             0x007FCC, 0x0033CC, 0x1600CC, 0x6600CC, 0xAF00CC, 0xCC0099, 0xCC004C}),
                    0, 204, range));
  return v;
}

// 144 colours: 16 basic ones, 8 greys, 14 computed ramps of 8 and a last ramp of 8 given as a
// list.
std::vector<COLORREF> Palette5() {
  std::vector<COLORREF> v =
      HexList({0xFFFFFF, 0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xC0C0C0, 0x808080,
               0x800000, 0x808000, 0x008000, 0x008080, 0x000080, 0x800080});
  Append(v, HexList({0xDDDDDD, 0xCCCCCC, 0xBBBBBB, 0xAAAAAA, 0x888888, 0x777777, 0x444444, 0x222222}));
  // Fifteen ramps: three tints towards white, the pure colour, four shades towards black.
  for (int row = 0; row < 14; ++row) {
    // Hues 0 to 312 in steps of 24 degrees.
    COLORREF p = PureHue(row * 24.0);
    // Each tint moves a component the fraction t of its way to 255. For RGB(255, 102, 0) and t =
    // 0.8 the result is RGB(255, 224, 204).
    for (double t : {0.8, 0.6, 0.4})
      v.push_back(RGB(GetRValue(p) + std::lround((255 - GetRValue(p)) * t), GetGValue(p) + std::lround((255 - GetGValue(p)) * t),
                      GetBValue(p) + std::lround((255 - GetBValue(p)) * t)));
    v.push_back(p);
    // Shades scale the components towards 0: the same colour at 0.6 gives RGB(153, 61, 0).
    for (double s : {0.8, 0.6, 0.4, 0.2})
      v.push_back(RGB(std::lround(GetRValue(p) * s), std::lround(GetGValue(p) * s), std::lround(GetBValue(p) * s)));
  }
  Append(v, HexList({0xFFCCFF, 0xFF99FF, 0xFF66CC, 0xFF00CC, 0xCC0099, 0x990066, 0x660033, 0x330033}));
  return v;
}

// A kit string by its resource id, or an empty string when the table has none. The text is taken
// by its length, not up to a terminator.
std::string KitText(UINT id) {
  int length = 0;
  LPCSTR s = pel::user::TableString(QvKitResources(), id, &length);
  return s ? std::string(s, static_cast<size_t>(length)) : std::string();
}

// The stored name of palette n ("" when it has none), as the 65-byte buffer holds it.
std::string StoredName(int n) {
  CQvProfile profile;
  std::string key = kPaletteRoot;
  key.append("\\Palette").append(std::to_string(n));
  profile.Open(key.c_str());
  // Zeroed, so that a record that does not open gives an empty name.
  char buffer[kNameBytes + 1] = {};
  if (profile.IsOpen()) profile.GetString(nullptr, "Name", buffer, sizeof buffer, "");
  buffer[kNameBytes] = 0;
  return buffer;
}

// Reads a value of the root key through a buffer as large as the one in StoredName, so that names
// from both places can be compared under the same limit.
std::string RootString(const char* name) {
  CQvProfile profile;
  profile.Open(kPaletteRoot);
  char buffer[kNameBytes + 1] = {};
  profile.GetString(nullptr, name, buffer, sizeof buffer, "");
  buffer[kNameBytes] = 0;
  return buffer;
}

// A null text is stored as an empty string.
void WriteRootString(const char* name, const char* text) {
  CQvProfile profile;
  profile.Open(kPaletteRoot);
  profile.WriteString(nullptr, name, text ? text : "");
}

// Opens the record's key only to see whether it is there; the key closes again on return. A key
// that cannot be opened for reading counts as absent.
bool PaletteExists(int n) {
  std::string path = kPaletteRootDirect;
  path.append(std::to_string(n));
  pel::win32::UniqueKey key;
  return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

// The palettes that are there: "Count" as far as the dense records reach, so a damaged count
// neither walks millions of keys nor makes records up.
int StoredCount(int count) {
  // With "Count" 7 and records 1 to 5 and 7, the result is 5: the walk stops at the first gap. A
  // zero or negative count gives 0.
  int n = 0;
  while (n < count && PaletteExists(n + 1)) ++n;
  return n;
}

// Returns the 1-based number of the first palette with exactly this name, so among duplicates the
// lowest number wins. 0 means not found.
int FindPalette(const std::string& name, int count) {
  for (int n = 1; n <= count; ++n)
    if (StoredName(n) == name) return n;
  return 0;
}

// Palette n (loaded from its record) becomes the current palette, its name the current name.
void MakeCurrent(int n) {
  State& s = S();
  // The new palette, its name and key are complete before the state changes. The move into the
  // state then destroys the previous palette.
  auto palette = std::make_unique<CQvColorPalette>();
  CString key = QvPaletteKey(n);
  palette->Load(key);
  CString name;
  palette->GetName(name);
  s.palette = std::move(palette);
  s.name = name;
  s.key = key;
}

}  // namespace

// The pointer is borrowed and must not be deleted. It is null before the first load and after
// QvFreeCurrentPalette.
CQvColorPalette* QvCurrentPalette() { return S().palette.get(); }
const char* QvCurrentPaletteKey() { return S().key; }
void QvSetCurrentPaletteKey(const char* key) { S().key = CString(key); }

// The form that Load and Save of a palette take, such as "ColorPalette\Palette3". It has no
// "COMMON\" in front, unlike the path given to the profile.
CString QvPaletteKey(int n) {
  std::string key = "ColorPalette\\Palette";
  key.append(std::to_string(n));
  return CString(key.c_str());
}

// The colours of built-in palette n, 1 to 5; another number gives an empty list.
std::vector<COLORREF> QvDefaultPaletteColors(int n) {
  switch (n) {
    case 1: return Palette1();
    case 2: return Palette2();
    case 3: return Palette3();
    case 4: return Palette4();
    case 5: return Palette5();
    default: return {};
  }
}

// String ids 65434 to 65438 for palettes 1 to 5, and 0 for another number.
UINT QvDefaultPaletteNameId(int n) { return n >= 1 && n <= 5 ? 65433u + static_cast<UINT>(n) : 0u; }

// Writes the five built-in palettes over records 1 to 5 and resets the root values to match.
void QvCreateDefaultPalettes() {
  {
    CQvProfile profile;
    profile.Open(kPaletteRoot);
    profile.WriteInt(nullptr, "Count", 5);
    profile.WriteString(nullptr, "Current", KitText(QvDefaultPaletteNameId(1)).c_str());
    // "Current2" is looked up before "Current", so palette 5 is the one in use after the defaults
    // are made.
    profile.WriteString(nullptr, "Current2", KitText(QvDefaultPaletteNameId(5)).c_str());
  }
  for (int n = 1; n <= 5; ++n) {
    CQvColorPalette palette;
    // The same text as in the root values: the current palette is found by comparing names, so the
    // two must agree.
    palette.SetName(KitText(QvDefaultPaletteNameId(n)).c_str());
    for (COLORREF c : QvDefaultPaletteColors(n)) palette.AddColor(c);
    palette.Save(QvPaletteKey(n));
  }
}

// The key stays as it is. With no palette held, the colour edits below do nothing.
void QvFreeCurrentPalette() {
  State& s = S();
  s.name = CString();
  s.palette.reset();
}

// Chooses the current palette by stored name, loads it and returns its number of colours. The
// palette handed out through out still belongs to the store.
int QvLoadColorPalettes(CQvColorPalette** out) {
  State& s = S();
  QvFreeCurrentPalette();
  int count = StoredCount(QvGetPaletteCount());
  if (count == 0) {
    QvCreateDefaultPalettes();
    // Counted again from the registry, so that the count shows the records that were really
    // written.
    count = StoredCount(QvGetPaletteCount());
  }
  // "Current2" decides. If it names no palette "Current" is tried, and last palette 1; the root
  // values that did not match are rewritten, so the next load finds its palette at once.
  std::string wanted = RootString("Current2");
  int chosen = FindPalette(wanted, count);
  if (!chosen) {
    chosen = FindPalette(RootString("Current"), count);
    if (chosen) {
      WriteRootString("Current2", StoredName(chosen).c_str());
    } else {
      chosen = 1;
      std::string first = StoredName(1);
      WriteRootString("Current2", first.c_str());
      WriteRootString("Current", first.c_str());
    }
  }
  // A palette object is held after this call, which the use of s.palette below relies on.
  MakeCurrent(chosen);
  if (out) *out = s.palette.get();
  return s.palette->GetCount();
}

// Reads the stored name, not the one kept in the state.
void QvGetCurrentPaletteName(CString& out) { out = CString(RootString("Current2").c_str()); }

// Changes the name in the registry and in the state but loads no palette.
void QvSetCurrentPaletteName(const char* name) {
  WriteRootString("Current2", name);
  S().name = CString(name);
}

int QvGetPaletteCount() {
  CQvProfile profile;
  profile.Open(kPaletteRoot);
  // Remains 0 when no count can be read. The value is returned as stored; callers that walk the
  // records pass it through StoredCount first.
  int count = 0;
  profile.GetInt(nullptr, "Count", &count, 0);
  return count;
}

void QvSetPaletteCount(int count) {
  CQvProfile profile;
  profile.Open(kPaletteRoot);
  profile.WriteInt(nullptr, "Count", count);
}

// Stores the current palette as an additional record under a new name.
void QvRegisterPalette(const char* name) {
  State& s = S();
  if (!s.palette) return;
  // Counts the records really there, so the new one follows the last without a gap: with "Count" 7
  // but records 1 to 5, it becomes number 6 and "Count" becomes 6.
  int count = StoredCount(QvGetPaletteCount());
  s.palette->SetName(name);
  // The record is saved before the count is raised, so "Count" does not cover a record that is
  // still to be written.
  s.palette->Save(QvPaletteKey(count + 1));
  QvSetPaletteCount(count + 1);
  QvSetCurrentPaletteName(name);
}

// Removes the first palette of this name and closes the gap by moving the later records down one
// place. An unknown name changes nothing.
void QvDeletePalette(const char* name) {
  State& s = S();
  int count = StoredCount(QvGetPaletteCount());
  std::string target = name ? name : "";
  int found = count >= 1 ? FindPalette(target, count) : 0;
  if (!found) return;
  bool moved = false;
  // Deleting 3 of 5 copies record 4 to 3 and 5 to 4. Going upwards matters: each record is read
  // before the next pass overwrites it.
  for (int k = found; k < count; ++k) {
    CQvColorPalette next;
    if (!next.Load(QvPaletteKey(k + 1))) next.SetName("");
    next.Save(QvPaletteKey(k));
    if (!moved) {
      moved = true;
      // Done in the first pass only, when k is the freed number, so the palette that followed the
      // deleted one becomes current.
      MakeCurrent(k);
    }
  }
  // The highest record goes in every case: it is either the deleted palette itself or has just
  // been copied one place down.
  std::string doomed = kPaletteRootDirect;
  doomed.append(std::to_string(count));
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, doomed.c_str());
  // Nothing moved, so the deleted palette was the last one and its predecessor becomes current.
  if (!moved) {
    if (count > 1) {
      MakeCurrent(count - 1);
    } else {
      // The only palette went: nothing is current until the next load makes the defaults.
      s.palette.reset();
      s.name = CString();
      s.key = CString();
    }
  }
  QvSetPaletteCount(count - 1);
  WriteRootString("Current2", s.name);
  // "Current" changes only if it named the deleted palette, while "Current2" follows the new
  // current palette each time.
  if (RootString("Current") == target) WriteRootString("Current", s.name);
}

// index counts from 1 here and from 0 in the palette. The whole palette is saved at once after
// each change.
void QvSetPaletteColor(int index, COLORREF color) {
  State& s = S();
  if (!s.palette || index < 1 || index > s.palette->GetCount()) return;
  s.palette->SetColor(index - 1, color);
  s.palette->Save(s.key);
}

void QvAddPaletteColor(COLORREF color) {
  State& s = S();
  if (!s.palette) return;
  s.palette->AddColor(color);
  s.palette->Save(s.key);
}

// Takes a 1-based index, as QvSetPaletteColor does; an index out of range is ignored.
void QvRemovePaletteColor(int index) {
  State& s = S();
  if (!s.palette || index < 1 || index > s.palette->GetCount()) return;
  s.palette->RemoveColors(index - 1, 1);
  s.palette->Save(s.key);
}

// ---- stored gradations

namespace {

constexpr char kGradationKey[] = "Gradation";

// The members stand in the order of the arguments of AddNew and of the CxplGradation constructor.
struct Entry {
  int type, x, y, angle;
};

constexpr Entry kFirstUse[] = {{1, 0, 0, 0},    {2, 0, 0, 0},    {3, 0, 0, 0},    {4, 0, 0, 0},
                               {5, 0, 0, 0},    {1, 0, 0, 90},   {2, 50, 50, 90}, {3, 0, 0, 45},
                               {4, 50, 50, 90}, {5, 50, 50, 90}, {3, 50, 50, 45}, {1, 50, 50, 45}};
constexpr Entry kVersion2[] = {{1, 100, 100, 100}, {2, 70, 30, 100}, {3, 50, 100, 135}, {3, 50, 0, 135},
                               {3, 70, 70, 125},   {3, 50, 50, 75},  {4, 10, 90, 75},   {4, 50, 100, 75},
                               {1, 35, 50, 0},     {5, 50, 100, 0},  {5, 100, 100, 0},  {4, 100, 100, 0}};

}  // namespace

// Discards what the table holds, fills in the first twelve gradations and saves them.
void QvCreateDefaultGradations(CxplGradationTable* table) {
  if (!table) return;
  table->RemoveAll();
  for (const Entry& e : kFirstUse) table->AddNew(e.type, e.x, e.y, e.angle);
  QvSaveGradations(table);
}

void QvAddVersion2Gradations(CxplGradationTable* table) {
  if (!table) return;
  for (const Entry& e : kVersion2) {
    CxplGradation g(e.type, e.x, e.y, e.angle);
    // Gradations already in the list are skipped, so a repeated run adds no duplicates.
    if (table->IndexOf(g) < 0) table->Add(g);
  }
  QvSaveGradations(table);
}

// Loads the stored gradations into table and brings them up to version 2.
void QvCheckGradationVersion(CxplGradationTable* table) {
  if (!table) return;
  // A damaged record reads as an empty list and is replaced.
  if (!table->Load(kGradationKey)) table->RemoveAll();
  if (table->GetCount() == 0) QvCreateDefaultGradations(table);
  CQvProfile profile;
  profile.Open("COMMON\\Gradation");
  // A missing "Version" counts as 1, so on first use the default list also receives the version 2
  // gradations.
  int version = 1;
  profile.GetInt(nullptr, "Version", &version, 1);
  if (version < 2) {
    QvAddVersion2Gradations(table);
    // Written after the additions are saved. If the work stops before this, the next call repeats
    // the step.
    profile.WriteInt(nullptr, "Version", 2);
  }
}

int QvSaveGradations(CxplGradationTable* table) { return table ? table->Save(kGradationKey) : 0; }
