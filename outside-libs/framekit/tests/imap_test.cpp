// Interface maps: parts found through the class and its bases, one identity, one count.
#include <gtest/gtest.h>

#include "framekit/imap.h"

// Queries two owner classes through their parts, which forward each IUnknown call to the
// InterfaceOwner that contains them. The owner looks the interface up in its class's map, then in
// the base's map, and keeps the single reference count. Deletions are counted in g_deleted,
// because the object itself cannot be examined once its last reference is gone.
DEFINE_GUID(IID_FkFirst, 0x5A1E0001, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
DEFINE_GUID(IID_FkSecond, 0x5A1E0002, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2);
DEFINE_GUID(IID_FkThird, 0x5A1E0003, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3);
DEFINE_GUID(IID_FkNone, 0x5A1E0004, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4);

namespace fktest {

int g_deleted = 0;

// A part: its IUnknown goes to the owner.
struct Part : IUnknown {
  explicit Part(framekit::InterfaceOwner* o) : owner(o) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    return owner->ExternalQueryInterface(iid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner->ExternalAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner->ExternalRelease(); }
  // Not counted: the part is a member of its owner and lives exactly as long, and a counted
  // reference would keep the owner alive forever.
  framekit::InterfaceOwner* owner;
};

class Holder : public framekit::InterfaceOwner {
  FRAMEKIT_DECLARE_INTERFACE_MAP()
 public:
  // The constructor only stores `this`, so nothing is called on an owner still being built.
  Part first{this}, second{this};

 protected:
  // Protected, so a test cannot delete a holder directly; its life ends through Release. A Wider
  // passes through here too and counts once.
  ~Holder() override { ++g_deleted; }
};

class Wider : public Holder {
  FRAMEKIT_DECLARE_INTERFACE_MAP()
 public:
  Part third{this};
};

}  // namespace fktest

using fktest::Holder;
using fktest::Wider;

// Entry order matters: the first part listed is the one that answers IID_IUnknown for a Holder.
FRAMEKIT_BEGIN_INTERFACE_MAP(Holder, framekit::InterfaceOwner)
FRAMEKIT_INTERFACE_PART(Holder, IID_FkFirst, first)
FRAMEKIT_INTERFACE_PART(Holder, IID_FkSecond, second)
FRAMEKIT_END_INTERFACE_MAP(Holder)

FRAMEKIT_BEGIN_INTERFACE_MAP(Wider, Holder)
FRAMEKIT_INTERFACE_PART(Wider, IID_FkThird, third)
FRAMEKIT_END_INTERFACE_MAP(Wider)

namespace {

TEST(InterfaceMap, PartsComeFromTheClassAndItsBasesWithOneIdentityAndOneCount) {
  fktest::g_deleted = 0;
  auto* w = new Wider;
  IUnknown* p = nullptr;
  // The IUnknown row expects `third`: the derived class's own first entry wins over the base's
  // `first`.
  struct Case {
    const IID* iid;
    IUnknown* part;
  } cases[] = {{&IID_FkFirst, &w->first}, {&IID_FkSecond, &w->second}, {&IID_FkThird, &w->third},
               {&IID_IUnknown, &w->third}};
  for (const Case& c : cases) {
    // Asked of any part, the same answer.
    for (IUnknown* from : {static_cast<IUnknown*>(&w->first), static_cast<IUnknown*>(&w->third)}) {
      ASSERT_EQ(from->QueryInterface(*c.iid, reinterpret_cast<void**>(&p)), S_OK);
      EXPECT_EQ(p, c.part);
      // Gives back the reference the query added, so the count is 1 again for the next round.
      p->Release();
    }
  }
  EXPECT_EQ(w->first.QueryInterface(IID_FkNone, reinterpret_cast<void**>(&p)), E_NOINTERFACE);
  // The loop left `p` pointing at a part, so null here shows that a failed query clears the
  // output.
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(w->first.QueryInterface(IID_FkFirst, nullptr), E_POINTER);
  EXPECT_EQ(fktest::g_deleted, 0);
  // The count goes from 1 to 2 through one part, to 1 through another and to 0 through the third;
  // `w` is dangling after that.
  w->second.AddRef();
  w->first.Release();
  EXPECT_EQ(fktest::g_deleted, 0);
  EXPECT_EQ(w->third.Release(), 0u);
  EXPECT_EQ(fktest::g_deleted, 1);

  // A class whose base has no map answers only its own parts; IUnknown is its first.
  auto* h = new Holder;
  EXPECT_EQ(h->second.QueryInterface(IID_FkThird, reinterpret_cast<void**>(&p)), E_NOINTERFACE);
  ASSERT_EQ(h->second.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&p)), S_OK);
  EXPECT_EQ(p, &h->first);
  p->Release();
  h->first.Release();
  EXPECT_EQ(fktest::g_deleted, 2);
}

}  // namespace
