// framekit's interface maps: an object answers QueryInterface from a table of its interface
// parts, walked from its own class up through its bases, with one reference count for all of
// them. A part is a member object implementing one interface whose IUnknown methods call the
// owner's External* operations.
#pragma once

#include <atomic>

#include "com/unknown.h"
#include "framekit/framekit.h"

namespace framekit {

class InterfaceOwner;

struct InterfaceEntry {
  const IID* iid;                      // null ends a table
  IUnknown* (*part)(InterfaceOwner*);  // the part of an object of the map's class
};

struct InterfaceMap {
  const InterfaceMap* base;  // the base class's map, or null
  const InterfaceEntry* entries;
};

class FRAMEKIT_API InterfaceOwner {
 public:
  InterfaceOwner() = default;
  InterfaceOwner(const InterfaceOwner&) = delete;
  InterfaceOwner& operator=(const InterfaceOwner&) = delete;

  // IUnknown answers with the first part of the most derived map that has one, so every
  // part gives the same identity; a found part is returned with a reference taken.
  HRESULT ExternalQueryInterface(REFIID iid, void** out);
  ULONG ExternalAddRef() { return static_cast<ULONG>(refs_.fetch_add(1) + 1); }
  // The last release calls OnFinalRelease, which deletes the object.
  ULONG ExternalRelease();
  virtual const InterfaceMap* GetInterfaceMap() const { return nullptr; }

 protected:
  virtual ~InterfaceOwner() = default;
  virtual void OnFinalRelease() { delete this; }

 private:
  std::atomic<long> refs_{1};
};

}  // namespace framekit

// In a class derived (directly or not) from InterfaceOwner.
#define FRAMEKIT_DECLARE_INTERFACE_MAP()                                   \
 public:                                                                   \
  static const framekit::InterfaceMap interfaceMap;                        \
  const framekit::InterfaceMap* GetInterfaceMap() const override { return &interfaceMap; }

// In a source file at namespace scope. Class is the class's unqualified name (pasted into the
// names of the table); Base the nearest base class with a map, or framekit::InterfaceOwner.
#define FRAMEKIT_BEGIN_INTERFACE_MAP(Class, Base)                          \
  namespace {                                                              \
  constexpr const framekit::InterfaceMap* Class##BaseMap() {               \
    return framekit::BaseInterfaceMap<Base>();                             \
  }                                                                        \
  const framekit::InterfaceEntry Class##Entries[] = {
#define FRAMEKIT_INTERFACE_PART(Class, iid, member)                        \
  {&(iid), [](framekit::InterfaceOwner* o) -> IUnknown* {                  \
     return &static_cast<Class*>(o)->member;                               \
   }},
#define FRAMEKIT_END_INTERFACE_MAP(Class)                                  \
  {nullptr, nullptr}};                                                     \
  }                                                                        \
  const framekit::InterfaceMap Class::interfaceMap{Class##BaseMap(), Class##Entries};

namespace framekit {
template <class Base>
constexpr const InterfaceMap* BaseInterfaceMap() {
  if constexpr (requires { Base::interfaceMap; }) return &Base::interfaceMap;
  else return nullptr;
}
}  // namespace framekit
