// The plain-text sub-engine. It accepts the text formats and hands out no blocks of its own:
// vessel's own reader delivers plain text, so a host that reads both gets it once.
#include <new>

#include "vessel/subengine.h"
#include "vessel/vessel.h"

namespace {

// One opened document. Its address is the handle the host carries from Open through Next to Close.
struct Context {
  uint32_t mode = 0;
};

using vessel::VareRefuse;

// An object, not a leaked pointer: the engine is unloaded while its host runs.
vessel::LiveContexts<Context> g_live;

bool NameIs(const ConvFileKind& k, const char16_t* name) {
  return std::u16string_view(k.name, std::char_traits<char16_t>::length(k.name)) == name;
}

// Only the high half of the low byte of `kind` is compared, so its other bits may differ. Names
// must match whole and in case: "csv" is refused.
bool IsTextFormat(const ConvFileKind* k) {
  return k && (k->kind & 0xF0) == CONV_KIND_TEXT && (NameIs(*k, u"Text") || NameIs(*k, u"CSV")) &&
         k->name[31] == 0;
}

// The caller's pointer is cleared first and set only once both formats are in the list, so a
// failure part way leaves it null.
int32_t ListFormats(VareParams* p, VareStatus* status) {
  if (!p->list.formatList) return VareRefuse(status, VARE_E_STATE);
  *p->list.formatList = nullptr;
  const char16_t* names[] = {u"Text", u"CSV"};
  void* list = nullptr;
  if (VesselCreateValue(1, VESSEL_LST, 2, &list) < 0) return VareRefuse(status, VARE_E_MEMORY);
  for (size_t i = 0; i < 2; ++i) {
    void* k = nullptr;
    if (VesselCreateValue(1, VESSEL_VFK, 0, &k) < 0) {
      VesselFreeValue(list);
      return VareRefuse(status, VARE_E_MEMORY);
    }
    auto* kind = static_cast<ConvFileKind*>(k);
    kind->kind = CONV_KIND_TEXT | CONV_KIND_TEXT_BIT;
    kind->cls = CONV_CLASS_TEXT;
    std::char_traits<char16_t>::copy(kind->name, names[i], std::char_traits<char16_t>::length(names[i]));
    kind->major = 1;
    VesselListItems(static_cast<VesselList*>(list))[i] = k;
  }
  *p->list.formatList = static_cast<VesselList*>(list);
  return 0;
}

int32_t Open(VareParams* p, VareStatus* status) {
  if (p->open.streamCount == 0 || !p->open.stream || !IsTextFormat(p->open.format))
    return VareRefuse(status, VARE_E_STATE);
  // Running out of memory becomes a status here; no exception crosses the exported C function.
  auto* c = new (std::nothrow) Context;
  if (!c) return VareRefuse(status, VARE_E_MEMORY);
  c->mode = uint32_t(p->open.mode);
  // Next and Close accept a context only if they find it here, so it is registered before the host
  // gets it.
  g_live.Add(c);
  p->open.context = c;
  p->open.position = 0;
  return 0;
}

// Reports the end at the first call already, with the buffer fields cleared. The context stays
// open until Close.
int32_t Next(VareParams* p, VareStatus* status) {
  if (!g_live.Find(p->next.context)) return VareRefuse(status, VARE_E_STATE);
  p->next.bufferCount = 0;
  p->next.buffers = nullptr;
  return VARE_NO_MORE_BLOCKS;
}

// Only a pointer that g_live hands back is deleted; anything else is refused before the delete.
int32_t Close(VareParams* p, VareStatus* status) {
  Context* c = g_live.Take(p->close.context);
  if (!c) return VareRefuse(status, VARE_E_STATE);
  delete c;
  p->close.context = nullptr;
  return 0;
}

const vessel::SubEngineCommands kCommands = {.listFormats = ListFormats, .open = Open, .next = Next, .close = Close};

}  // namespace

extern "C" PEL_EXPORT int32_t FILTERTEXT_VARE_Function(int32_t command, VareParams* p, VareStatus* status) {
  return vessel::RunCommand(kCommands, command, p, status);
}
