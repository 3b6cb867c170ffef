#include "ovkit/avobj.h"

#include "ovkit/exception.h"

namespace orvane {

AVObj::AVObj() : self_(this) {}

AVObj::~AVObj() { ClearAttrs(); }

// Attribute tables are not part of this library yet: an object has no attributes of its own
// and asks nothing of its container; setting one raises.
void* AVObj::SetAttr(const AttrDesc*, const void*, AttrMethod) { FatalError("AVObj::SetAttr is not available"); }
int AVObj::GetAttr(const AttrDesc*, void*) { return 0; }
int AVObj::GetOwnAttr(const AttrDesc*, void*) { return 0; }
void AVObj::ClearAttrs() {}
AVObj* AVObj::RemoveAttr(const AttrDesc*, void*, AttrMethod*) { return nullptr; }
MapCursor* AVObj::NewAttrCursor() { return nullptr; }

}  // namespace orvane
