// Attribute-value objects: engine objects that carry named attributes in a table of their
// own and inherit those of a container.
#pragma once

#include <cstdint>

#include <cstddef>

#include "ovkit/api.h"

namespace orvane {

class AVObj;
class HshChkMap;
class HshStkMap;
class MapCursor;

// One static record per attribute. Kind 0: an 8-byte value; odd: a pointer-sized value; even
// non-zero: the value's size in bytes.
struct AttrDesc {
  const char* name;
  int32_t kind;
  uintptr_t defaultValue;
  int32_t reserved;
};

// Values of a pointer's size or less live in the value slot itself; larger ones in a block
// of their own that the slot points to.
// Operations of an attribute method.
enum AttrOperation : int32_t { kAttrGet = 0, kAttrSet = 1, kAttrRelease = 2 };

// (object, descriptor, value slot, operation, buffer) -> non-zero for success.
using AttrMethod = intptr_t (*)(AVObj* object, const AttrDesc* desc, uintptr_t* slot,
                                int32_t operation, void* buffer);

// Walks an object's attributes in table order. Cursors come from a free list of their class.
class ORV_API AttrCursor {
 public:
  explicit AttrCursor(MapCursor* entries) : entries_(entries) {}
  AttrCursor(const AttrCursor&) = delete;
  AttrCursor& operator=(const AttrCursor&) = delete;
  virtual ~AttrCursor();
  // The descriptor, the value (the block of a large plain value, else the slot) and the
  // method of the next attribute; 0 at the end.
  int NextAttr(const AttrDesc** desc, void** value, AttrMethod* method);
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 private:
  MapCursor* entries_;
};

class ORV_API AVObj {
 public:
  AVObj();
  AVObj(const AVObj&) = delete;
  AVObj& operator=(const AVObj&) = delete;
  virtual ~AVObj();

  virtual void* SetAttr(const AttrDesc* desc, const void* value, AttrMethod method);
  virtual int GetAttr(const AttrDesc* desc, void* buffer);
  virtual int GetOwnAttr(const AttrDesc* desc, void* buffer);
  virtual void ClearAttrs();
  virtual AVObj* RemoveAttr(const AttrDesc* desc, void* buffer, AttrMethod* methodOut);
  virtual AttrCursor* NewAttrCursor();

  static int Initialize();
  // The size of an attribute's value in bytes.
  static size_t ValueSize(const AttrDesc* desc);
  static void DeclareAttribute(const char** nameField);
  static const char** FindAttribute(const char* name);
  static void DeclareMethod(AttrMethod method, const char* name, int32_t code);

  static AttrDesc ContainerAttr;
  static AttrDesc StylesAttr;
  static AttrDesc LibraryAttr;
  static AttrDesc LibNameAttr;
  static AttrDesc DefnIndexAttr;

  static intptr_t Identity(AVObj*, const AttrDesc*, uintptr_t*, int32_t, void*);
  static intptr_t QueryStyles(AVObj*, const AttrDesc*, uintptr_t*, int32_t, void*);
  static intptr_t QueryContainer(AVObj*, const AttrDesc*, uintptr_t*, int32_t, void*);
  static intptr_t QueryAskerContainer(AVObj*, const AttrDesc*, uintptr_t*, int32_t, void*);
  static intptr_t Indirect(AVObj*, const AttrDesc*, uintptr_t*, int32_t, void*);
  static intptr_t LibraryValue(AVObj*, const AttrDesc*, uintptr_t*, int32_t, void*);

  AVObj* Container() const { return container_; }
  AVObj* Styles() const { return styles_; }
  int32_t Identifier() const { return identifier_; }

 protected:
  AVObj* self_;
  int32_t identifier_ = -1;
  // Key: the descriptor's address; value: the attribute method and the value slot.
  HshChkMap* attrTable_ = nullptr;
  AVObj* container_ = nullptr;
  AVObj* styles_ = nullptr;
};

}  // namespace orvane
