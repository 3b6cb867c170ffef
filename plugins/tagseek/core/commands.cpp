// The command table of the entry.
#include <mutex>
#include <new>
#include <set>

#include "context.h"
#include "vessel/vessel.h"

namespace tagseek {

namespace {

std::mutex g_mutex;
// Contexts handed out and not yet closed: a record that names anything else is refused.
std::set<Context*>& Live() {
  static std::set<Context*> live;
  return live;
}

Context* Find(void* p) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto* c = static_cast<Context*>(p);
  return Live().count(c) ? c : nullptr;
}

int32_t Refuse(VareStatus* status) {
  VareFail(status, VARE_CLASS_ENGINE, VARE_E_STATE);
  return -1;
}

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
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    Live().insert(c);
  }
  p->open.context = c;
  p->open.position = 0;
  return 0;
}

int32_t Next(VareParams* p, VareStatus* status) {
  Context* c = Find(p->next.context);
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
  Context* c = Find(p->close.context);
  if (!c) return Refuse(status);
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    Live().erase(c);
  }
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
  if (!p) return Refuse(status);
  try {
    switch (command) {
      case VARE_LIST_FORMATS:
        return ListFormats(p, status);
      case VARE_OPEN:
        return Open(p, status);
      case VARE_NEXT_BLOCK:
        return Next(p, status);
      case VARE_CLOSE:
        return Close(p, status);
      case VARE_SEARCH_ONCE:
        return SearchOnce(p, status);
      default:
        return Refuse(status);
    }
  } catch (const std::bad_alloc&) {
    VareFail(status, VARE_CLASS_ENGINE, VARE_E_MEMORY);
    return -3;
  }
}

}  // namespace tagseek
