#include "ovkit/atoms.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"
#include "ovkit/slotsearch.h"
#include "ovkit/symbol.h"
#include "ovkit/version.h"

namespace orvane {

namespace {

// A text argument made NUL-terminated: the caller's own text when no length bounds it, else
// a copy of the bytes it names (up to a NUL within them), so that a constant text is never
// written.
class BoundedText {
 public:
  BoundedText(const char* text, int32_t length) {
    if (length > 0) {
      copy_.assign(text, strnlen(text, static_cast<size_t>(length)));
      text_ = copy_.c_str();
      size_ = static_cast<int32_t>(copy_.size());
    } else {
      text_ = text;
      size_ = static_cast<int32_t>(std::strlen(text));
    }
  }
  const char* c_str() const { return text_; }
  int32_t size() const { return size_; }

 private:
  std::string copy_;
  const char* text_;
  int32_t size_;
};

int CompareTexts(const char* a, const char* b) {
  int c = std::strcmp(a, b);  // strcmp compares the bytes as unsigned char
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The atom stack's key accessor resolves a key reference in the text area of the operation
// in progress; -1 stands for the text being looked up. Each operation sets the two values on
// entry and restores them on exit, so nested operations on other stacks stay right.
struct AtomContext {
  const MemoryStack* area = nullptr;
  const char* lookup = nullptr;
};
AtomContext gAtomContext;

class ContextScope {
 public:
  ContextScope(const MemoryStack* area, const char* lookup) : saved_(gAtomContext) {
    gAtomContext.area = area;
    gAtomContext.lookup = lookup;
  }
  ~ContextScope() { gAtomContext = saved_; }

 private:
  AtomContext saved_;
};

const void* AtomKeyOf(const void* item) {
  int32_t ref;
  std::memcpy(&ref, item, sizeof ref);
  if (ref == -1) return gAtomContext.lookup;
  return gAtomContext.area->Base() + ref;
}

int CompareAtomTexts(const void* a, const void* b) {
  return CompareTexts(static_cast<const char*>(a), static_cast<const char*>(b));
}

}  // namespace

// AtomStack

AtomStack::AtomStack(int32_t textStep, int32_t entryStep, int32_t entrySize, NewSlotCallback callback,
                     int writable)
    : AtomMapping(writable ? 0 : 1, callback),
      entrySize_(entrySize),
      entries_(4, entrySize - 4, &AtomKeyOf, &CompareAtomTexts, 1, 1, &FindSlotBinary,
               entryStep * entrySize, entryStep * entrySize),
      text_(textStep, textStep, SystemAllocator::Instance()) {
  ORV_ASSERT(entrySize >= 4, "AtomStack::AtomStack");
}

AtomStack::~AtomStack() = default;

void AtomStack::Clear() {
  if (readOnly_) return;
  entries_.Clear();
  text_.Grow(-text_.Size());
}

char* AtomStack::Lookup(const char* text, int32_t length) {
  BoundedText t(text, length);
  ContextScope scope(&text_, t.c_str());
  return entries_.Find(t.c_str());
}

char* AtomStack::Map(const char* text, int32_t length) {
  BoundedText t(text, length);
  ContextScope scope(&text_, t.c_str());
  char* slot = entries_.Find(t.c_str());
  if (slot || readOnly_) return slot;
  // The text goes in first, so that a failed allocation leaves no slot without its text.
  int32_t offset = text_.Push(t.c_str(), t.size() + 1);
  entries_.Locate(t.c_str(), &slot);
  std::memcpy(slot, &offset, sizeof offset);
  std::memset(slot + 4, 0, static_cast<size_t>(entries_.EntrySize() - 4));
  NewSlot(slot);
  return slot;
}

const char* AtomStack::KeyOf(const char* slot) {
  int32_t ref;
  std::memcpy(&ref, slot, sizeof ref);
  return KeyOfReference(ref);
}

const char* AtomStack::KeyOfReference(int32_t reference) {
  if (reference < 0 || reference >= text_.Size()) return nullptr;
  return text_.Base() + reference;
}

char* AtomStack::FindByReference(int32_t reference) {
  const char* text = KeyOfReference(reference);
  if (!text) return nullptr;
  std::string copy(text);  // the area must not move under the search key
  ContextScope scope(&text_, copy.c_str());
  return entries_.Find(copy.c_str());
}

MapCursor* AtomStack::CreateCursor() { return entries_.NewCursor(nullptr, nullptr, nullptr); }

void AtomStack::SaveIn(BackingStore& store, int scramble) {
  entries_.SaveIn(store);
  store.StoreInt(static_cast<int32_t>(Version::MakeKey(kTag, kVersion)));
  int32_t length = text_.Size();
  store.StoreInt(length);
  // Scrambled bytes are put back, so the stack stays usable after the save.
  if (length > 0) store.StoreChars(text_.Base(), length, scramble != 0, true);
}

void AtomStack::Damaged(BackingStore& store) {
  entries_.Clear();
  text_.Grow(-text_.Size());
  readOnly_ = 1;
  store.file->RaiseError("Damaged atom stack record");
}

void AtomStack::ReadFrom(BackingStore& store, int unscramble) {
  entries_.ReadFrom(store);
  if (entries_.EntrySize() != entrySize_ || entries_.KeySize() != 4) Damaged(store);
  int version = Version::CheckVersion(static_cast<uint32_t>(store.RetrieveInt()), kTag);
  if (version != kVersion) ORV_RAISE(UnhandledVersionNumber, " in AtomStack::ReadFrom", store.FileName());
  int32_t length = store.RetrieveInt();
  if (length < 0 || length > store.BytesLeftInFile()) Damaged(store);
  text_.Grow(length - text_.Size());
  if (length > 0 && store.RetrieveChars(text_.Base(), length, unscramble != 0) != length) Damaged(store);
  // Every key reference must start a NUL-terminated text inside the area.
  const char* base = text_.Base();
  if (length > 0 && base[length - 1] != '\0') Damaged(store);
  for (int32_t i = 0; i < entries_.Count(); ++i) {
    int32_t ref;
    std::memcpy(&ref, entries_.GetNthSlot(i), sizeof ref);
    if (ref < 0 || ref >= length || (ref > 0 && base[ref - 1] != '\0')) Damaged(store);
  }
}

// AtomSet

namespace {

constexpr int32_t kAtomChunk = 256;

int CompareTextPointers(const void* a, const void* b) {
  const char* x;
  const char* y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return CompareTexts(x, y);
}

AtomSet* gAtomSet = nullptr;
bool gAtomSetGone = false;

void DeleteAtomSet() {
  delete gAtomSet;
  gAtomSet = nullptr;
  gAtomSetGone = true;
}

}  // namespace

AtomSet::AtomSet()
    : HshStkMap(kPointerSize, 0, &IdentityAccessor, &CompareTextPointers, 1, 1, &FindSlotBinary, 4096,
                16384, &AtomSet::HashText),
      texts_(kAtomChunk, 4, 0) {
  // A process interns a few dozen atoms at start-up, far fewer than the table is sized for.
  PlaceSlotsInOrder();
  // The null symbol's text is the first atom, so that its pointer is the one every
  // interning of "#NullSymbol" gives.
  InternStatic(kNullSymbolText);
}

AtomSet::~AtomSet() {
  while (longTexts_) {
    LongText* next = longTexts_->next;
    std::free(longTexts_);
    longTexts_ = next;
  }
}

AtomSet* AtomSet::Instance() {
  if (!gAtomSet) {
    gAtomSet = new AtomSet;
    // A lookup after the exit routine ran gets a fresh set, which then lives on.
    if (!gAtomSetGone) std::atexit(&DeleteAtomSet);
  }
  return gAtomSet;
}

uint32_t AtomSet::HashText(const void* key, int32_t buckets) {
  const char* text;
  std::memcpy(&text, key, sizeof text);
  int32_t h = 0;
  for (const char* p = text; *p; ++p) {
    int32_t c = static_cast<signed char>(*p);
    // In unsigned arithmetic, so that the wrap-around is defined; the shift keeps the sign.
    h = static_cast<int32_t>(static_cast<uint32_t>(h >> 1) + static_cast<uint32_t>(c) +
                             2u * static_cast<uint32_t>(h));
  }
  return static_cast<uint32_t>(h) % static_cast<uint32_t>(buckets);
}

char* AtomSet::StoreText(const char* text, int32_t size) {
  if (size <= kAtomChunk) return texts_.Store(text, size, 1);
  auto* block = static_cast<LongText*>(std::malloc(sizeof(LongText) + static_cast<size_t>(size)));
  if (!block) Sysmem::ThrowMemoryExhausted();
  block->next = longTexts_;
  longTexts_ = block;
  char* copy = reinterpret_cast<char*>(block + 1);
  std::memcpy(copy, text, static_cast<size_t>(size));
  return copy;
}

const char* AtomSet::Intern(const char* text, int32_t length) {
  if (!text) InvalidArgumentError("text != NULL", "AtomSet::Intern");
  BoundedText t(text, length);
  const char* key = t.c_str();
  if (char* entry = Find(&key)) {
    const char* stored;
    std::memcpy(&stored, entry, sizeof stored);
    return stored;
  }
  // Copied before the entry is made, so that a failed allocation leaves no empty entry.
  const char* copy = StoreText(key, t.size() + 1);
  Add(&copy, nullptr);
  return copy;
}

const char* AtomSet::InternStatic(const char* text) {
  if (!text) InvalidArgumentError("text != NULL", "AtomSet::InternStatic");
  const char* key = text;
  FindOrAdd(&key, nullptr, 1);
  return key;
}

}  // namespace orvane
