// Loads objects, a string array and strings from arbitrary bytes: every failure must be a
// CArchiveException, with no object left behind.
#include <cstddef>
#include <cstdint>
#include <set>

#include "mfc/afx.h"

namespace {
std::set<CObject*>& Alive() {
  static std::set<CObject*> alive;
  return alive;
}
}  // namespace

class CFuzzNode : public CObject {
  DECLARE_SERIAL(CFuzzNode)
 public:
  CFuzzNode() { Alive().insert(this); }
  ~CFuzzNode() override { Alive().erase(this); }
  CString text;
  CObject* child = nullptr;  // not owned: may be a reference to any loaded object
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << text << child;
    } else {
      ar >> text;
      child = ar.ReadObject(RUNTIME_CLASS(CFuzzNode));
    }
  }
};
IMPLEMENT_SERIAL(CFuzzNode, CObject, 1)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemFile file(const_cast<BYTE*>(data), static_cast<UINT>(size));
  CArchive ar(&file, CArchive::load);
  try {
    ar.ReadObject(RUNTIME_CLASS(CFuzzNode));
    CStringArray strings;
    strings.Serialize(ar);
    CString s;
    ar >> s;
  } catch (CArchiveException* e) {
    e->Delete();
  }
  // Only nodes can be loaded (any other class is refused), and every node is freed here.
  std::set<CObject*> left;
  left.swap(Alive());
  for (CObject* o : left) delete o;
  Alive().clear();
  return 0;
}
