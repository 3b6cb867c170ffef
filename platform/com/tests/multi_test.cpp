// The several-interface object base: one identity over every interface, the reference count
// and the module's object count, and refusals that leave nothing behind.
#include <gtest/gtest.h>

#include "com/multi.h"

namespace {

DEFINE_GUID(IID_ITestLeft, 0x5e1a0001, 0x1111, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 1);
DEFINE_GUID(IID_ITestLeft2, 0x5e1a0002, 0x1111, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 2);
DEFINE_GUID(IID_ITestRight, 0x5e1a0003, 0x1111, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 3);
DEFINE_GUID(IID_ITestPart, 0x5e1a0004, 0x1111, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 4);
DEFINE_GUID(IID_ITestNobody, 0x5e1a0005, 0x1111, 0x4000, 0x80, 0, 0, 0, 0, 0, 0, 5);

struct ITestLeft : IUnknown {
  virtual int STDMETHODCALLTYPE Left() = 0;

 protected:
  ~ITestLeft() = default;
};
struct ITestRight : IUnknown {
  virtual int STDMETHODCALLTYPE Right() = 0;

 protected:
  ~ITestRight() = default;
};

int g_destroyed = 0;

class Both final : public pel::com::MultiInterface<Both, pel::com::Serves<ITestLeft, IID_ITestLeft, IID_ITestLeft2>,
                                                   pel::com::Serves<ITestRight, IID_ITestRight>> {
 public:
  explicit Both(pel::com::ServerModule& module) : MultiInterface(module) {}
  ~Both() { ++g_destroyed; }
  int STDMETHODCALLTYPE Left() override { return 1; }
  int STDMETHODCALLTYPE Right() override { return 2; }
  // A part answered beside the bases: the object itself under another id, when switched on.
  bool offerPart = false;

 protected:
  HRESULT QueryMore(REFIID riid, void** ppv) override {
    if (!offerPart || riid != IID_ITestPart) return E_NOINTERFACE;
    *ppv = static_cast<ITestRight*>(this);
    AddRef();
    return S_OK;
  }
};

IUnknown* Identity(IUnknown* p) {
  IUnknown* id = nullptr;
  EXPECT_EQ(S_OK, p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&id)));
  if (id) id->Release();
  return id;
}

TEST(MultiInterface, EveryInterfaceAnswersWithOneIdentity) {
  pel::com::ServerModule module;
  auto* object = new Both(module);
  IUnknown* identity = Identity(static_cast<ITestLeft*>(object));
  for (const IID* iid : {&IID_ITestLeft, &IID_ITestLeft2, &IID_ITestRight}) {
    void* p = nullptr;
    ASSERT_EQ(S_OK, object->QueryInterface(*iid, &p));
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(identity, Identity(static_cast<IUnknown*>(p)));
    static_cast<IUnknown*>(p)->Release();
  }
  ITestRight* right = nullptr;
  ASSERT_EQ(S_OK, object->QueryInterface(IID_ITestRight, reinterpret_cast<void**>(&right)));
  EXPECT_EQ(2, right->Right());
  ITestLeft* left = nullptr;
  ASSERT_EQ(S_OK, right->QueryInterface(IID_ITestLeft2, reinterpret_cast<void**>(&left)));
  EXPECT_EQ(1, left->Left());
  EXPECT_EQ(identity, Identity(left));
  left->Release();
  right->Release();
  static_cast<ITestLeft*>(object)->Release();
}

TEST(MultiInterface, CountsReferencesAndHoldsTheModule) {
  pel::com::ServerModule module;
  g_destroyed = 0;
  auto* object = new Both(module);
  EXPECT_EQ(1, module.Objects());
  EXPECT_EQ(S_FALSE, module.CanUnloadNow());
  ITestLeft* left = object;
  EXPECT_EQ(2u, left->AddRef());
  ITestRight* right = nullptr;
  ASSERT_EQ(S_OK, left->QueryInterface(IID_ITestRight, reinterpret_cast<void**>(&right)));
  EXPECT_EQ(2u, right->Release());
  EXPECT_EQ(1u, left->Release());
  EXPECT_EQ(0, g_destroyed);
  EXPECT_EQ(0u, right->Release());  // the last reference, through the other interface
  EXPECT_EQ(1, g_destroyed);
  EXPECT_EQ(0, module.Objects());
  EXPECT_EQ(S_OK, module.CanUnloadNow());
}

TEST(MultiInterface, UnknownIdsAreRefusedWithANullOut) {
  pel::com::ServerModule module;
  g_destroyed = 0;
  auto* object = new Both(module);
  void* p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(IID_ITestNobody, &p));
  EXPECT_EQ(nullptr, p);
  p = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(IID_ITestPart, &p));
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(E_POINTER, object->QueryInterface(IID_ITestLeft, nullptr));
  object->offerPart = true;
  ASSERT_EQ(S_OK, object->QueryInterface(IID_ITestPart, &p));
  EXPECT_EQ(static_cast<ITestRight*>(object), p);
  static_cast<ITestRight*>(p)->Release();
  // A refusal took no reference: one Release ends the object.
  EXPECT_EQ(0u, static_cast<ITestLeft*>(object)->Release());
  EXPECT_EQ(1, g_destroyed);
}

}  // namespace
