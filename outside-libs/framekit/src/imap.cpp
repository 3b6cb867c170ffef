// Interface maps.
#include "framekit/imap.h"

namespace framekit {

// Finds interface parts by walking the maps from derived class to base, and counts references from
// an initial one that belongs to the creator.
HRESULT InterfaceOwner::ExternalQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  bool identity = iid == IID_IUnknown;
  for (const InterfaceMap* map = GetInterfaceMap(); map && !*out; map = map->base)
    for (const InterfaceEntry* e = map->entries; e && e->iid; ++e)
      if (identity || *e->iid == iid) {
        *out = e->part(this);
        break;
      }
  if (!*out) return E_NOINTERFACE;
  ExternalAddRef();
  return S_OK;
}

ULONG InterfaceOwner::ExternalRelease() {
  long left = refs_.fetch_sub(1) - 1;
  // The object may be gone after this call, so the result comes from the local count.
  if (left == 0) OnFinalRelease();
  return static_cast<ULONG>(left);
}

}  // namespace framekit
