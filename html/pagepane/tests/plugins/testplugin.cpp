// A browser plug-in the plug-in tests load. It declares the interface's records itself, from the
// published interface, so that host and plug-in do not share one header's mistakes; it writes
// every call it receives as a line to the file that PELLUCRANE_NPTEST_LOG names. Its behaviour
// follows the EMBED's pairs: stype=asfile asks for the stream as a file, busy=N answers the
// first N WriteReady calls with 0, ready=N offers N bytes at a time.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/exports.h"

namespace {

typedef int16_t NPError;
typedef uint16_t NPReason;
struct NPP_t {
  void* pdata;
  void* ndata;
};
typedef NPP_t* NPP;
struct NPStream {
  void* pdata;
  void* ndata;
  const char* url;
  uint32_t end;
  uint32_t lastmodified;
  void* notifyData;
};
struct NPSavedData {
  int32_t len;
  void* buf;
};
struct NPWindow {
  void* window;
  int32_t x, y;
  uint32_t width, height;
  uint16_t clip[4];
};
typedef void (*Slot)();
// The plug-in's table: size, version, then NPP_New ... NPP_HandleEvent, NPP_URLNotify, javaClass.
struct PluginFuncs {
  uint16_t size, version;
  Slot slots[12];
};
// The browser's table: size, version, then NPN_GetURL ... NPN_ForceRedraw.
struct BrowserFuncs {
  uint16_t size, version;
  Slot slots[21];
};
enum { kNewp, kDestroy, kSetWindow, kNewStream, kDestroyStream, kAsFile, kWriteReady, kWrite, kPrint, kEvent };
enum { kGetURL, kPostURL, kRequestRead, kNNewStream, kNWrite, kNDestroyStream, kStatus, kUserAgent, kMemAlloc,
       kMemFree, kMemFlush, kReloadPlugins };

// Where the n-th slot ends: the 4-byte header rounded up to a pointer, then n slots.
constexpr size_t SlotsEnd(size_t n) { return (4 + sizeof(void*) - 1) / sizeof(void*) * sizeof(void*) + n * sizeof(void*); }

const BrowserFuncs* g_browser = nullptr;

void Log(const std::string& line) {
  const char* path = std::getenv("PELLUCRANE_NPTEST_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

struct Instance {
  bool asFile = false;
  int busy = 0;
  int ready = 0x7fffffff;
  int stopAt = -1;  // the write after which the plug-in ends its stream itself
  int writes = 0;
  long received = 0;
};

NPError New(char* type, NPP npp, uint16_t mode, int16_t argc, char* argn[], char* argv[], NPSavedData*) {
  auto* self = new Instance;
  npp->pdata = self;
  std::string line = std::string("new ") + type + " mode=" + std::to_string(mode);
  for (int i = 0; i < argc; ++i) {
    line += std::string(" ") + argn[i] + "=" + argv[i];
    if (!std::strcmp(argn[i], "stype") && !std::strcmp(argv[i], "asfile")) self->asFile = true;
    if (!std::strcmp(argn[i], "busy")) self->busy = std::atoi(argv[i]);
    if (!std::strcmp(argn[i], "ready")) self->ready = std::atoi(argv[i]);
    if (!std::strcmp(argn[i], "stopat")) self->stopAt = std::atoi(argv[i]);
  }
  Log(line);
  return 0;
}

NPError Destroy(NPP npp, NPSavedData** save) {
  delete static_cast<Instance*>(npp->pdata);
  npp->pdata = nullptr;
  Log("destroy");
  // Saved data from the browser's allocator: the host frees it.
  auto alloc = reinterpret_cast<void* (*)(uint32_t)>(g_browser->slots[kMemAlloc]);
  auto* saved = static_cast<NPSavedData*>(alloc(sizeof(NPSavedData)));
  saved->len = 4;
  saved->buf = alloc(4);
  *save = saved;
  return 0;
}

NPError SetWindow(NPP, NPWindow* w) {
  Log("setwindow " + std::to_string(w->width) + "x" + std::to_string(w->height) + (w->window ? "" : " nowindow"));
  return 0;
}

NPError NewStream(NPP npp, char* type, NPStream* s, unsigned char seekable, uint16_t* stype) {
  auto* self = static_cast<Instance*>(npp->pdata);
  if (self->asFile) *stype = 3;
  Log(std::string("newstream ") + type + " " + s->url + " seekable=" + std::to_string(seekable));
  return 0;
}

NPError DestroyStream(NPP npp, NPStream*, NPReason reason) {
  auto* self = static_cast<Instance*>(npp->pdata);
  Log("destroystream " + std::to_string(reason) + " received=" + std::to_string(self ? self->received : -1));
  return 0;
}

void AsFile(NPP, NPStream*, const char* name) {
  std::string content;
  if (FILE* f = std::fopen(name, "rb")) {
    char b[64];
    size_t n = std::fread(b, 1, sizeof b, f);
    content.assign(b, n);
    std::fclose(f);
  }
  Log(std::string("asfile ") + name + " begins=" + content.substr(0, 8));
}

int32_t WriteReady(NPP npp, NPStream*) {
  auto* self = static_cast<Instance*>(npp->pdata);
  if (self->busy > 0) {
    --self->busy;
    Log("writeready 0");
    return 0;
  }
  return self->ready;
}

int32_t Write(NPP npp, NPStream* s, int32_t offset, int32_t len, void*) {
  auto* self = static_cast<Instance*>(npp->pdata);
  self->received += len;
  Log("write " + std::to_string(offset) + " " + std::to_string(len) + " end=" + std::to_string(s->end));
  if (++self->writes == self->stopAt) {
    auto destroy = reinterpret_cast<NPError (*)(NPP, NPStream*, NPReason)>(g_browser->slots[kNDestroyStream]);
    Log("ends its stream: " + std::to_string(destroy(npp, s, 2)));
  }
  return len;
}

// The plain tables reach NPP_HandleEvent and NPN_ReloadPlugins; a Java plug-in's reach
// NPP_URLNotify and the Java class, and NPN_PostURLNotify with version 9.
NPError GetEntryPoints(PluginFuncs* f) {
  const bool java = f->size == SlotsEnd(kEvent + 3);
  if (f->size != SlotsEnd(kEvent + 1) && !java) {
    Log("entrypoints size " + std::to_string(f->size) + " wrong");
    return 1;
  }
  f->slots[kNewp] = reinterpret_cast<Slot>(&New);
  f->slots[kDestroy] = reinterpret_cast<Slot>(&Destroy);
  f->slots[kSetWindow] = reinterpret_cast<Slot>(&SetWindow);
  f->slots[kNewStream] = reinterpret_cast<Slot>(&NewStream);
  f->slots[kDestroyStream] = reinterpret_cast<Slot>(&DestroyStream);
  f->slots[kAsFile] = reinterpret_cast<Slot>(&AsFile);
  f->slots[kWriteReady] = reinterpret_cast<Slot>(&WriteReady);
  f->slots[kWrite] = reinterpret_cast<Slot>(&Write);
  Log(java ? "entrypoints java" : "entrypoints");
  return 0;
}

NPError Initialize(BrowserFuncs* b) {
  const bool java = b->size == SlotsEnd(kReloadPlugins + 5) && b->version == 9;
  if ((b->size != SlotsEnd(kReloadPlugins + 1) || b->version != 6) && !java) {
    Log("initialize size " + std::to_string(b->size) + " version " + std::to_string(b->version) + " wrong");
    return 1;
  }
  for (int i = 0; i <= kReloadPlugins + (java ? 4 : 0); ++i)
    if (!b->slots[i]) {
      Log("initialize slot " + std::to_string(i) + " empty");
      return 1;
    }
  g_browser = b;
  auto agent = reinterpret_cast<const char* (*)(NPP)>(b->slots[kUserAgent]);
  Log(std::string(java ? "initialize java " : "initialize ") + agent(nullptr));
  return 0;
}

NPError Shutdown() {
  Log("shutdown");
  return 0;
}

}  // namespace

#ifdef NPTEST_ORDINALS
PEL_EXPORT_TABLE({nullptr, 1, PEL_EXPORT_FN(GetEntryPoints)}, {nullptr, 2, PEL_EXPORT_FN(Initialize)},
                 {nullptr, 3, PEL_EXPORT_FN(Shutdown)})
#else
extern "C" {
PEL_EXPORT NPError NP_GetEntryPoints(PluginFuncs* f) { return GetEntryPoints(f); }
PEL_EXPORT NPError NP_Initialize(BrowserFuncs* b) { return Initialize(b); }
PEL_EXPORT NPError NP_Shutdown() { return Shutdown(); }
}
#endif
