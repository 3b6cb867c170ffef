// Mappings of texts: the atom mapping interface, the atom stack (texts mapped to slots, kept
// on memory stacks and stored in a backing store) and the process-wide atom set of interned
// texts.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/hshstkmap.h"
#include "ovkit/mapping.h"
#include "ovkit/memory.h"

namespace orvane {

class BackingStore;

// A slot: a 4-byte key reference (the text's offset in the text area; -1 stands for the text
// being looked up) followed by the value.
using NewSlotCallback = void (*)(char* slot);

class AtomMapping {
 public:
  AtomMapping(int readOnly, NewSlotCallback callback) : readOnly_(readOnly), newSlot_(callback) {}
  virtual ~AtomMapping() = default;

  // A length of 0 or less means a NUL-terminated text; a positive length takes that many
  // bytes (the caller's text is never written).
  virtual void Clear() = 0;
  virtual char* Lookup(const char* text, int32_t length) = 0;
  virtual char* Map(const char* text, int32_t length) = 0;
  virtual void NewSlot(char* slot) {
    if (newSlot_) newSlot_(slot);
  }
  virtual const char* KeyOf(const char* slot) = 0;
  virtual const char* KeyOfReference(int32_t reference) = 0;
  virtual char* FindByReference(int32_t reference) = 0;
  virtual MapCursor* CreateCursor() = 0;

  int ReadOnly() const { return readOnly_; }
  void SetReadOnly(int readOnly) { readOnly_ = readOnly; }

 protected:
  int32_t readOnly_;
  NewSlotCallback newSlot_;
};

class ORV_API AtomStack : public AtomMapping {
 public:
  static constexpr const char* kTag = "ASK";
  static constexpr int kVersion = 0;

  AtomStack(int32_t textStep, int32_t entryStep, int32_t entrySize, NewSlotCallback callback,
            int writable);
  ~AtomStack() override;

  void Clear() override;
  char* Lookup(const char* text, int32_t length) override;
  char* Map(const char* text, int32_t length) override;
  const char* KeyOf(const char* slot) override;
  const char* KeyOfReference(int32_t reference) override;
  char* FindByReference(int32_t reference) override;
  MapCursor* CreateCursor() override;

  virtual void SaveIn(BackingStore& store, int scramble);
  virtual void ReadFrom(BackingStore& store, int unscramble);

 protected:
  // A stored record that fails its checks leaves the stack empty and read-only.
  [[noreturn]] void Damaged(BackingStore& store);

  int32_t entrySize_;
  LinStkMap entries_;
  MemoryStack text_;
};

// The process's interned texts: a hash stack map of text pointers (4096 buckets, 16384
// expected entries) and a chunk allocator holding the copies.
class ORV_API AtomSet : public HshStkMap {
 public:
  AtomSet();
  ~AtomSet() override;

  // The stored copy of the text (length 0: NUL-terminated).
  virtual const char* Intern(const char* text, int32_t length = 0);
  // Registers the caller's own static text when it is new.
  virtual const char* InternStatic(const char* text);

  static AtomSet* Instance();
  // h = (h >> 1, keeping the sign) + c + 2h over the bytes as signed values, modulo the buckets.
  static uint32_t HashText(const void* key, int32_t buckets);

 private:
  char* StoreText(const char* text, int32_t size);

  MemChunk texts_;
  // Texts too long for a chunk, in blocks of their own (freed with the set).
  struct LongText {
    LongText* next;
  };
  LongText* longTexts_ = nullptr;
};

}  // namespace orvane
