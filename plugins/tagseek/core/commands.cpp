// The command table of the entry.
#include "context.h"
#include "vessel/subengine.h"
#include "vessel/vessel.h"

namespace tagseek {

namespace {

vessel::LiveContexts<Context> g_live;

int32_t Refuse(VareStatus* status) { return vessel::VareRefuse(status, VARE_E_STATE); }

int32_t ListFormats(VareParams* p, VareStatus* status) {
  if (!p->list.formatList) return Refuse(status);
  *p->list.formatList = nullptr;
  void* list = nullptr;
  void* kind = nullptr;
  if (VesselCreateValue(1, VESSEL_LST, 1, &list) < 0 || VesselCreateValue(1, VESSEL_VFK, 0, &kind) < 0) {
    VesselFreeValue(list);
    VareFail(status, VARE_CLASS_ENGINE, VARE_E_UNSUPPORTED);
    return -7;
  }
  auto* k = static_cast<ConvFileKind*>(kind);
  k->kind = 32;
  k->cls = 0;
  std::char_traits<char16_t>::copy(k->name, u"HTML", 5);
  VesselListItems(static_cast<VesselList*>(list))[0] = kind;
  *p->list.formatList = static_cast<VesselList*>(list);
  return 0;
}

int32_t Open(VareParams* p, VareStatus* status) {
  if (p->open.streamCount == 0 || !p->open.stream || !IsHtml(p->open.format)) return Refuse(status);
  Context* c = nullptr;
  if (int32_t r = OpenContext(*p->open.stream, uint32_t(p->open.mode), &c, status); r < 0) return r;
  g_live.Add(c);
  p->open.context = c;
  p->open.position = 0;
  return 0;
}

int32_t Next(VareParams* p, VareStatus* status) {
  Context* c = g_live.Find(p->next.context);
  if (!c) return Refuse(status);
  c->mode = uint32_t(p->next.mode);
  uint32_t position = 0;
  int32_t r = NextBlock(c, status, &position);
  p->next.position = position;
  if (r == VARE_BLOCK_READY || r == VARE_BLOCK_CUT) {
    c->buffers[0] = c->body.data();
    c->buffers[1] = c->tags.data();
    p->next.bufferCount = 2;
    p->next.buffers = c->buffers;
  } else {
    p->next.bufferCount = 0;
    p->next.buffers = nullptr;
  }
  return r;
}

int32_t Close(VareParams* p, VareStatus* status) {
  Context* c = g_live.Take(p->close.context);
  if (!c) return Refuse(status);
  CloseContext(c);
  p->close.context = nullptr;
  return 0;
}

}  // namespace

bool IsHtml(const ConvFileKind* k) {
  if (!k) return false;
  std::u16string_view name(k->name, std::size(k->name));
  return name.substr(0, name.find(u'\0')) == u"HTML";
}

int32_t Call(int32_t command, VareParams* p, VareStatus* status) {
  static const vessel::SubEngineCommands kCommands = {
      .listFormats = ListFormats, .open = Open, .next = Next, .close = Close, .searchOnce = SearchOnce,
      .outOfMemory = -3};
  return vessel::RunCommand(kCommands, command, p, status);
}

}  // namespace tagseek
