/*
 * Gives an object a sparse set of attribute values, kept in a table that is made on first need and
 * leads from a descriptor's address to a method and a one-word slot. Getting, setting and
 * releasing an entry go through its method, so an entry may hold the value itself or fetch it
 * elsewhere. What the object lacks is sought in its styles object, then in its container, and last
 * in the descriptor's default. Registries shared by the process tie attribute names, interned as
 * atoms, to their descriptors.
 */
#include "ovkit/avobj.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ovkit/atoms.h"
#include "ovkit/exception.h"
#include "ovkit/hshstkmap.h"
#include "ovkit/mapping.h"
#include "ovkit/pool.h"
#include "ovkit/slotsearch.h"

namespace orvane {

// constinit makes these ready before any dynamic initializer runs, so start-up code can use them.
// The odd kinds 7, 3 and 1 all mean a value of pointer size.
constinit AttrDesc AVObj::ContainerAttr{"AVObj::ContainerAttr", 7, 0, 0};
constinit AttrDesc AVObj::StylesAttr{"AVObj::StylesAttr", 7, 0, 0};
constinit AttrDesc AVObj::LibraryAttr{"AVObj::LibraryAttr", 7, 0, 0};
constinit AttrDesc AVObj::LibNameAttr{"AVObj::LibNameAttr", 3, 0, 0};
constinit AttrDesc AVObj::DefnIndexAttr{"AVObj::DefnIndexAttr", 1, 0, 0};

namespace {

// An entry of an object's table: the descriptor (the key), the method and the value slot.
struct AttrEntry {
  // The key has to stay first, as the table takes the leading pointer-size bytes as its key, and
  // RemoveAttr counts on the rest following without a gap.
  const AttrDesc* desc;
  AttrMethod method;
  uintptr_t slot;
};

// For names, comparing addresses is enough because equal texts share one atom.
int CompareAddresses(const void* a, const void* b) {
  uintptr_t x, y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return ThreeWay(x, y);
}

// Keys of the attribute-name table are the addresses of the descriptors' name fields; they
// compare by the atom each field holds.
const void* NameFieldOf(const void* item) {
  const char** field;
  std::memcpy(&field, item, sizeof field);
  return field;
}

struct DeclaredMethod {
  AttrMethod method;
  const char* name;
  int32_t code;
};

struct AttrRegistries {
  // Methods are only recorded (nothing looks one up), so a list, not tables sized for lookups.
  std::vector<DeclaredMethod> methods;
  HshStkMap attributeNames{kPointerSize, 0, &NameFieldOf, &CompareAddresses, 1, 1, &FindSlotBinary, 32, 128,
                           &Hashing::HashNumber};
};

AttrRegistries* gRegistries = nullptr;
bool gRegistriesGone = false;

void ReleaseRegistries() {
  delete gRegistries;
  gRegistries = nullptr;
  gRegistriesGone = true;
}

AttrRegistries* Registries() {
  // Initializers in other files may declare attributes before this file's own run, so the
  // registries are built on demand. Once released at exit they are not rebuilt, and callers get
  // null.
  if (!gRegistries && !gRegistriesGone) AVObj::Initialize();
  return gRegistries;
}

// Containers, styles and indirect attributes can form rings by mistake; the walk through
// them stops at this depth.
constexpr int kMaxAttrDepth = 64;
int gAttrDepth = 0;

class DepthGuard {
 public:
  DepthGuard() { ++gAttrDepth; }
  ~DepthGuard() { --gAttrDepth; }
  bool TooDeep() const { return gAttrDepth > kMaxAttrDepth; }
};

intptr_t Success(AVObj* object) { return object ? reinterpret_cast<intptr_t>(object) : 1; }

// A value that fits in a pointer lies in the slot itself; a larger one lies in a malloc'd block
// whose address the slot holds.
bool IsInline(const AttrDesc* desc) { return AVObj::ValueSize(desc) <= sizeof(uintptr_t); }

AttrEntry* EntryOf(char* mapEntry) { return reinterpret_cast<AttrEntry*>(mapEntry); }

BlockPool& CursorPool() {
  static BlockPool& pool = NewPool("AttrCursor");
  return pool;
}

}  // namespace

// Kind 0 means 8 bytes, an odd kind a pointer-size word, and any other kind is the size itself: 24
// stands for 24 bytes.
size_t AVObj::ValueSize(const AttrDesc* desc) {
  if (desc->kind == 0) return 8;
  if (desc->kind & 1) return sizeof(uintptr_t);
  return static_cast<size_t>(desc->kind);
}

int AVObj::Initialize() {
  if (gRegistries || gRegistriesGone) return 1;
  // Exit routines run in reverse order, so making the atom set first has the registries released
  // before the atoms they refer to.
  AtomSet::Instance();
  gRegistries = new AttrRegistries;
  std::atexit(&ReleaseRegistries);
  for (AttrDesc* d : {&ContainerAttr, &StylesAttr, &LibraryAttr, &LibNameAttr, &DefnIndexAttr})
    DeclareAttribute(&d->name);
  DeclareMethod(&Identity, "AVObj::Identity", 1);
  DeclareMethod(&QueryStyles, "AVObj::QueryStyles", 1);
  DeclareMethod(&QueryContainer, "AVObj::QueryContainer", 1);
  DeclareMethod(&QueryAskerContainer, "AVObj::QueryAskerContainer", 1);
  DeclareMethod(&Indirect, "AVObj::Indirect", 3);
  DeclareMethod(&LibraryValue, "AVObj::LibraryValue", 1);
  return 1;
}

namespace {
const int kAttributesReady = AVObj::Initialize();
}  // namespace

// Afterwards the field holds the atom. InternStatic makes no copy of the text and the table keeps
// the field's address, so both have to outlive the registries.
void AVObj::DeclareAttribute(const char** nameField) {
  if (!nameField || !*nameField) InvalidArgumentError("nameField != NULL", "AVObj::DeclareAttribute");
  AttrRegistries* r = Registries();
  if (!r) return;
  *nameField = AtomSet::Instance()->InternStatic(*nameField);
  r->attributeNames.Add(&nameField, nullptr);
}

const char** AVObj::FindAttribute(const char* name) {
  AttrRegistries* r = Registries();
  if (!r || !name) return nullptr;
  const char* atom = AtomSet::Instance()->Intern(name);
  // The table's accessor gives the address of a name field, so the search key is likewise the
  // address of a variable holding the atom, not the atom.
  const char** key = &atom;
  char* entry = r->attributeNames.Find(key);
  if (!entry) return nullptr;
  const char** field;
  std::memcpy(&field, entry, sizeof field);
  return field;
}

void AVObj::DeclareMethod(AttrMethod method, const char* name, int32_t code) {
  AttrRegistries* r = Registries();
  if (!r || !method || !name) return;
  for (const DeclaredMethod& m : r->methods)
    if (m.method == method) return;  // the first declaration of a method holds
  r->methods.push_back({method, name, code});
}

// AVObj

AVObj::AVObj() : self_(this) {}

AVObj::~AVObj() {
  // Deleting the table alone would leak the blocks of large values.
  ClearAttrs();
  delete attrTable_;
}

void* AVObj::SetAttr(const AttrDesc* desc, const void* value, AttrMethod method) {
  if (!desc) InvalidArgumentError("desc != NULL", "AVObj::SetAttr");
  if (!method) method = &Identity;
  if (method == &Identity) {
    if (!value) InvalidArgumentError("value != NULL", "AVObj::SetAttr");
    if (desc == &ContainerAttr || desc == &StylesAttr) {
      AVObj*& field = desc == &ContainerAttr ? container_ : styles_;
      std::memcpy(&field, value, sizeof field);
      return &field;
    }
  }
  // QueryStyles is what GetOwnAttr does for an attribute without an entry, so setting it just
  // removes the entry.
  if (method == &QueryStyles) {
    RemoveAttr(desc, nullptr, nullptr);
    return nullptr;
  }
  if (!attrTable_) {
    attrTable_ = new HshChkMap(kPointerSize, static_cast<int32_t>(sizeof(AttrEntry)) - kPointerSize,
                               &IdentityAccessor, &CompareAddresses, 1, 32, &Hashing::HashNumber);
  }
  char* mapEntry;
  bool existed = attrTable_->MapSlot(&desc, 1, &mapEntry) != 0;
  AttrEntry* e = EntryOf(mapEntry);
  if (existed) {
    // A plain value is first offered to the method in place, so that an Indirect entry can pass it
    // on to its target and stay as it is. Only if that method refuses is the entry released and
    // replaced.
    if (method == &Identity && e->method(this, desc, &e->slot, kAttrSet, const_cast<void*>(value)))
      return (e->method == &Identity && !IsInline(desc)) ? reinterpret_cast<void*>(e->slot)
                                                         : static_cast<void*>(&e->slot);
    e->method(this, desc, &e->slot, kAttrRelease, nullptr);
  }
  e->desc = desc;
  e->method = method;
  // Identity takes a zero slot to mean that no block exists yet; an old word left here would be
  // written to as an address.
  e->slot = 0;
  if (method == &Identity) {
    method(this, desc, &e->slot, kAttrSet, const_cast<void*>(value));
    if (!IsInline(desc)) return reinterpret_cast<void*>(e->slot);
  } else if (value) {
    std::memcpy(&e->slot, value, sizeof e->slot);
  }
  return &e->slot;
}

// Returns 1 when the object, its styles or a container gives the value, and 0 when it falls back
// on the default. A default larger than a pointer is held by address, and a zero there leaves the
// buffer untouched.
int AVObj::GetAttr(const AttrDesc* desc, void* buffer) {
  DepthGuard depth;
  if (!depth.TooDeep()) {
    if (GetOwnAttr(desc, buffer)) return 1;
    if (container_ && container_->GetAttr(desc, buffer)) return 1;
  }
  if (desc && buffer) {
    size_t n = ValueSize(desc);
    if (n <= sizeof(uintptr_t))
      std::memcpy(buffer, &desc->defaultValue, n);
    else if (desc->defaultValue)
      std::memcpy(buffer, reinterpret_cast<const void*>(desc->defaultValue), n);
  }
  return 0;
}

int AVObj::GetOwnAttr(const AttrDesc* desc, void* buffer) {
  if (!desc) return 0;
  if (desc == &ContainerAttr || desc == &StylesAttr) {
    AVObj* field = desc == &ContainerAttr ? container_ : styles_;
    if (buffer) std::memcpy(buffer, &field, sizeof field);
    return 1;
  }
  if (attrTable_) {
    if (char* mapEntry = attrTable_->Find(&desc)) {
      AttrEntry* e = EntryOf(mapEntry);
      // An entry whose method gives nothing ends the search here; the styles are not asked in its
      // place.
      return e->method(this, desc, &e->slot, kAttrGet, buffer) ? 1 : 0;
    }
  }
  return QueryStyles(this, desc, nullptr, kAttrGet, buffer) ? 1 : 0;
}

void AVObj::ClearAttrs() {
  if (!attrTable_) return;
  MapCursor* cursor = attrTable_->NewCursor(nullptr, nullptr, nullptr);
  char* mapEntry;
  while (cursor->Next(&mapEntry)) {
    AttrEntry* e = EntryOf(mapEntry);
    // Each method frees what its slot holds before the entries go; the table itself is kept for
    // later values.
    e->method(this, e->desc, &e->slot, kAttrRelease, nullptr);
  }
  delete cursor;
  attrTable_->Clear();
}

AVObj* AVObj::RemoveAttr(const AttrDesc* desc, void* buffer, AttrMethod* methodOut) {
  if (!attrTable_ || !desc) return nullptr;
  AttrEntry removed;
  // The entry leaves the table first and is released from a local copy, so the method never works
  // on a slot the table could move. Only the bytes after the key are handed back, hence desc is
  // filled in below.
  if (!attrTable_->RemoveByKey(&desc, reinterpret_cast<char*>(&removed) + kPointerSize, nullptr)) return nullptr;
  removed.desc = desc;
  if (methodOut) *methodOut = removed.method;
  removed.method(this, desc, &removed.slot, kAttrRelease, buffer);
  return this;
}

AttrCursor* AVObj::NewAttrCursor() {
  return new AttrCursor(attrTable_ ? attrTable_->NewCursor(nullptr, nullptr, nullptr) : nullptr);
}

// The predefined methods

intptr_t AVObj::Identity(AVObj* object, const AttrDesc* desc, uintptr_t* slot, int32_t operation, void* buffer) {
  size_t n = ValueSize(desc);
  bool inl = n <= sizeof *slot;
  void* value = inl ? static_cast<void*>(slot) : reinterpret_cast<void*>(*slot);
  switch (operation) {
    case kAttrGet:
      if (!buffer || !value) return 0;
      std::memcpy(buffer, value, n);
      return Success(object);
    case kAttrSet:
      if (!buffer) return 0;
      // A short value clears the whole word first, so that the bytes beyond n are zero; a large
      // one gets its block once, and later sets reuse it.
      if (inl) {
        *slot = 0;
      } else if (!*slot) {
        value = std::malloc(n);
        if (!value) Sysmem::ThrowMemoryExhausted();
        *slot = reinterpret_cast<uintptr_t>(value);
      }
      std::memcpy(value, buffer, n);
      return Success(object);
    case kAttrRelease:
      // A release can hand the value over one last time, before its block is freed.
      if (buffer && value) std::memcpy(buffer, value, n);
      if (!inl) {
        std::free(value);
        *slot = 0;
      }
      return Success(object);
    default:
      return 0;
  }
}

intptr_t AVObj::QueryStyles(AVObj* object, const AttrDesc* desc, uintptr_t*, int32_t operation, void* buffer) {
  if (operation != kAttrGet || !object || !object->styles_) return 0;
  DepthGuard depth;
  if (depth.TooDeep()) return 0;
  // GetOwnAttr goes on to the styles of the styles object, but does not itself turn to that
  // object's container, as GetAttr would.
  return object->styles_->GetOwnAttr(desc, buffer) ? Success(object) : 0;
}

intptr_t AVObj::QueryContainer(AVObj* object, const AttrDesc* desc, uintptr_t*, int32_t operation, void* buffer) {
  if (operation != kAttrGet || !object || !object->container_) return 0;
  DepthGuard depth;
  if (depth.TooDeep()) return 0;
  return object->container_->GetOwnAttr(desc, buffer) ? Success(object) : 0;
}

intptr_t AVObj::QueryAskerContainer(AVObj*, const AttrDesc*, uintptr_t*, int32_t, void*) { return 0; }

intptr_t AVObj::Indirect(AVObj* object, const AttrDesc* desc, uintptr_t* slot, int32_t operation, void* buffer) {
  if (operation == kAttrRelease) return Success(object);  // the name is an atom, owned by nobody
  if (!object || !slot || !*slot) return 0;
  // The name is looked up on each use. The cast holds only while the declared field is the first
  // member of its descriptor.
  const auto* target = reinterpret_cast<const AttrDesc*>(FindAttribute(reinterpret_cast<const char*>(*slot)));
  if (!target) return 0;
  DepthGuard depth;
  if (depth.TooDeep()) return 0;
  AVObj* on = object;
  // An attribute that names itself would come back to this entry again and again, so it is taken
  // to mean the container's value.
  if (target == desc) {
    on = object->container_;
    if (!on) return 0;
  }
  if (operation == kAttrGet) return on->GetAttr(target, buffer) ? Success(object) : 0;
  if (operation == kAttrSet) return on->SetAttr(target, buffer, nullptr) ? Success(object) : 0;
  return 0;
}

// Stands for the item of the library in LibraryAttr at the index in DefnIndexAttr; with 5 items,
// indexes 0 to 4 are served. A get needs both attributes to be found, as a default does not count.
intptr_t AVObj::LibraryValue(AVObj* object, const AttrDesc*, uintptr_t*, int32_t operation, void* buffer) {
  if (!object || !buffer) return operation == kAttrRelease ? Success(object) : 0;
  Mapping* library = nullptr;
  if (operation == kAttrGet) {
    intptr_t index = 0;
    if (!object->GetAttr(&LibraryAttr, &library) || !library || !object->GetAttr(&DefnIndexAttr, &index)) return 0;
    if (index < 0 || index >= library->Count()) return 0;
    return library->GetAt(static_cast<int32_t>(index), buffer, nullptr) ? Success(object) : 0;
  }
  if (operation == kAttrSet) {
    // For a set, the buffer holds the address of another object, whose index is taken over. Both
    // have to share one library, as the index means nothing in another.
    AVObj* other;
    std::memcpy(&other, buffer, sizeof other);
    Mapping* otherLibrary = nullptr;
    intptr_t index = 0;
    if (!other || !object->GetAttr(&LibraryAttr, &library) || !other->GetAttr(&LibraryAttr, &otherLibrary) ||
        !library || library != otherLibrary || !other->GetAttr(&DefnIndexAttr, &index))
      return 0;
    object->SetAttr(&DefnIndexAttr, &index, nullptr);
    return Success(object);
  }
  return Success(object);
}

// AttrCursor

AttrCursor::~AttrCursor() { delete entries_; }

int AttrCursor::NextAttr(const AttrDesc** desc, void** value, AttrMethod* method) {
  char* mapEntry;
  if (!entries_ || !entries_->Next(&mapEntry)) return 0;
  AttrEntry* e = EntryOf(mapEntry);
  if (desc) *desc = e->desc;
  if (method) *method = e->method;
  // Gives the address of the stored value, not a copy, so it holds only until the entry is
  // released.
  if (value)
    *value = (e->method == &AVObj::Identity && !IsInline(e->desc)) ? reinterpret_cast<void*>(e->slot)
                                                                   : static_cast<void*>(&e->slot);
  return 1;
}

void* AttrCursor::operator new(size_t size) { return CursorPool().Take(size); }
void AttrCursor::operator delete(void* block, size_t size) { CursorPool().Give(block, size); }

}  // namespace orvane
