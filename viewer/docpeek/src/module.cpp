// The module object: start-up and shut-down, resources and the free-memory readings.
#include "module.h"

#include <cstdlib>
#include <sstream>

#include "gdi/owned.h"
#include "user/commctrl.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/stateroot.h"
#include "win32/system.h"

namespace docpeek {

namespace {

// Keeps the objects the control's windows share and reads the module's resources and free-memory
// figures. The face brush, palette class and version come into being together, at the first call
// of any of their accessors. Strings go through the framework under the module's state, while
// icons and bitmaps are found by scanning the module's own resource table.
constexpr char kPaletteClass[] = "DocpeekPaletteClass";

struct ModuleObjects {
  pel::gdi::UniqueBrush face;
  DWORD version = 0;
  ModuleObjects() {
    InitCommonControls();
    face.reset(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
    WNDCLASSA wc{};
    // Palette windows start with the default procedure; the palette puts in its own once it has
    // stored its pointer in the window.
    wc.lpfnWndProc = DefWindowProcA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = face.get();
    wc.lpszClassName = kPaletteClass;
    RegisterClassA(&wc);
    version = GetVersion();
  }
  ~ModuleObjects() {
    // No control is left when the module goes: nothing keeps a window procedure of it.
    UnregisterClassA(kViewClass, nullptr);
    UnregisterClassA(kPaletteClass, nullptr);
  }
};

ModuleObjects& Objects() {
  static ModuleObjects objects;
  return objects;
}

// A number after `key` in the test readings file, or -1.
long long Reading(const char* key) {
  std::string root;
  try {
    root = pel::StateRoot();
  } catch (const std::exception&) {
    return -1;
  }
  std::optional<std::string> text = pel::win32::fs::ReadWholeFile(root + "/docpeek-free", 4096);
  if (!text) return -1;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string name;
    long long value = -1;
    // "memory 4096" gives 4096 for the key "memory"; "memory -5" or a line without a number is
    // passed over and the search goes on.
    if (words >> name >> value && name == key && value >= 0) return value;
  }
  return -1;
}

}  // namespace

pel::com::ServerModule& Module() {
  static pel::com::ServerModule module;
  return module;
}

const framekit::ModuleState& ModuleState() {
  static const framekit::ModuleState state{"docpeek", &docpeek_resources};
  return state;
}

HBRUSH FaceBrush() { return Objects().face.get(); }
const char* PaletteClassName() {
  // Called for its effect: the class must be registered before a window can be created by this
  // name.
  Objects();
  return kPaletteClass;
}
DWORD StartVersion() { return Objects().version; }

std::u16string ModuleText(unsigned id) {
  framekit::ModuleStateScope scope(ModuleState());
  return pel::cp932::ToUtf16(framekit::ModuleString(id)).value_or(std::u16string());
}

namespace {
const PelResource* Resource(WORD type, unsigned id) {
  const PelResourceTable* table = docpeek_resources();
  // A null table ends the loop at once. Entries that carry a name are skipped, whatever their id.
  for (size_t i = 0; table && i < table->count; ++i)
    if (table->entries[i].type == type && !table->entries[i].name && table->entries[i].id == id)
      return &table->entries[i];
  return nullptr;
}
}  // namespace

HICON ModuleIcon(unsigned id) {
  const PelResource* r = Resource(3, id);
  return r ? pel::gdi::IconFromBytes(r->data, r->size) : nullptr;
}

HBITMAP ModuleBitmap(unsigned id) {
  const PelResource* r = Resource(2, id);
  return r ? pel::gdi::BitmapFromBytes(r->data, r->size) : nullptr;
}

uint64_t FreeMemory() {
  long long given = Reading("memory");
  // Zero is a valid reading, so a test can act out exhausted memory; a negative value means there
  // was none.
  if (given >= 0) return uint64_t(given);
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  return status.dwAvailPhys;
}

int FreeResources() {
  long long given = Reading("resources");
  // Without a reading the resources count as entirely free.
  return given >= 0 ? int(given) : 100;
}

}  // namespace docpeek
