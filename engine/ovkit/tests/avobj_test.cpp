#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ovkit/avobj.h"
#include "ovkit/exception.h"
#include "ovkit/mapping.h"
#include "ovkit/slotsearch.h"

using namespace orvane;

namespace {

AttrDesc gCount{"Test::Count", 1, 7, 0};
struct Triple {
  int32_t a, b, c;
};
const Triple kTripleDefault{1, 2, 3};
AttrDesc gTriple{"Test::Triple", 12, reinterpret_cast<uintptr_t>(&kTripleDefault), 0};
AttrDesc gAlias{"Test::Alias", 3, 0, 0};

const bool kDeclared = (AVObj::DeclareAttribute(&gCount.name), AVObj::DeclareAttribute(&gTriple.name),
                        AVObj::DeclareAttribute(&gAlias.name), true);

class Probe : public AVObj {
 public:
  bool HasTable() const { return attrTable_ != nullptr; }
};

}  // namespace

TEST(AVObj, PlainValuesInTheSlotAndInABlock) {
  Probe o;
  intptr_t n = 5;
  void* first = o.SetAttr(&gCount, &n, nullptr);
  n = 9;
  EXPECT_EQ(o.SetAttr(&gCount, &n, nullptr), first);  // overwritten in place
  intptr_t got = 0;
  EXPECT_TRUE(o.GetOwnAttr(&gCount, &got));
  EXPECT_EQ(got, 9);

  Triple t{4, 5, 6};
  void* block = o.SetAttr(&gTriple, &t, nullptr);
  EXPECT_NE(block, nullptr);
  t.c = 60;
  EXPECT_EQ(o.SetAttr(&gTriple, &t, nullptr), block);  // the block is reused
  Triple back{};
  EXPECT_TRUE(o.GetAttr(&gTriple, &back));
  EXPECT_EQ(back.c, 60);

  // The cursor gives each attribute with its value.
  AttrCursor* cursor = o.NewAttrCursor();
  const AttrDesc* desc;
  void* value;
  AttrMethod method;
  int seen = 0;
  while (cursor->NextAttr(&desc, &value, &method)) {
    ++seen;
    EXPECT_EQ(method, &AVObj::Identity);
    if (desc == &gTriple) {
      EXPECT_EQ(value, block);
    }
  }
  delete cursor;
  EXPECT_EQ(seen, 2);

  Triple removed{};
  AttrMethod was = nullptr;
  EXPECT_EQ(o.RemoveAttr(&gTriple, &removed, &was), &o);
  EXPECT_EQ(removed.c, 60);
  EXPECT_EQ(was, &AVObj::Identity);
  EXPECT_EQ(o.RemoveAttr(&gTriple, nullptr, nullptr), nullptr);
  // Unset: 0 and the default (the bytes the default points at for a large value).
  EXPECT_FALSE(o.GetAttr(&gTriple, &back));
  EXPECT_EQ(back.a, 1);
  EXPECT_EQ(back.c, 3);
  o.SetAttr(&gTriple, &t, nullptr);  // released with the object (the leak check sees it)
}

TEST(AVObj, ContainerStylesAndIndirection) {
  Probe container, styles, child;
  intptr_t n = 42;
  container.SetAttr(&gCount, &n, nullptr);
  AVObj* parent = &container;
  child.SetAttr(&AVObj::ContainerAttr, &parent, nullptr);
  EXPECT_FALSE(child.HasTable());  // the container lives in a field of its own
  EXPECT_EQ(child.Container(), &container);

  intptr_t got = 0;
  EXPECT_FALSE(child.GetOwnAttr(&gCount, &got));
  EXPECT_TRUE(child.GetAttr(&gCount, &got));
  EXPECT_EQ(got, 42);

  intptr_t s = 77;
  styles.SetAttr(&gCount, &s, nullptr);
  AVObj* st = &styles;
  child.SetAttr(&AVObj::StylesAttr, &st, nullptr);
  EXPECT_TRUE(child.GetOwnAttr(&gCount, &got));
  EXPECT_EQ(got, 77);

  // An indirect attribute names another one and reads it.
  const char* target = "Test::Count";
  child.SetAttr(&gAlias, &target, &AVObj::Indirect);
  got = 0;
  EXPECT_TRUE(child.GetAttr(&gAlias, &got));
  EXPECT_EQ(got, 77);
  EXPECT_EQ(reinterpret_cast<const AttrDesc*>(AVObj::FindAttribute("Test::Count")), &gCount);
  EXPECT_EQ(AVObj::FindAttribute("Test::Undeclared"), nullptr);
  EXPECT_EQ(reinterpret_cast<const AttrDesc*>(AVObj::FindAttribute("AVObj::DefnIndexAttr")), &AVObj::DefnIndexAttr);

  // A ring of containers ends in "not found" instead of running for ever.
  AVObj* back = &child;
  container.SetAttr(&AVObj::ContainerAttr, &back, nullptr);
  EXPECT_FALSE(child.GetAttr(&gTriple, nullptr));
  container.SetAttr(&AVObj::ContainerAttr, &(back = nullptr), nullptr);

  // QueryStyles as the method removes the attribute, so it falls through to the styles.
  EXPECT_EQ(child.SetAttr(&gCount, nullptr, &AVObj::QueryStyles), nullptr);
  EXPECT_THROW(child.SetAttr(&gCount, nullptr, nullptr), InvalidArgument);
}

TEST(AVObj, LibraryValue) {
  auto same = [](const void* a, const void* b) { return std::memcmp(a, b, sizeof(void*)); };
  LinStkMap library(kPointerSize, 0, &IdentityAccessor, same, 0, 0, &FindSlotLinear, 64, 64);
  const char* names[] = {"first", "second"};
  for (const char* n : names) library.Add(&n, nullptr);
  Probe a, b;
  Mapping* lib = &library;
  intptr_t index = 1;
  for (Probe* p : {&a, &b}) p->SetAttr(&AVObj::LibraryAttr, &lib, nullptr);
  b.SetAttr(&AVObj::DefnIndexAttr, &index, nullptr);
  AVObj* from = &b;
  a.SetAttr(&AVObj::LibNameAttr, &from, &AVObj::LibraryValue);
  const char* name = nullptr;
  EXPECT_FALSE(a.GetAttr(&AVObj::LibNameAttr, &name));  // a has no definition index yet
  EXPECT_NE(a.SetAttr(&AVObj::LibNameAttr, &from, nullptr), nullptr);  // copies b's index
  EXPECT_TRUE(a.GetAttr(&AVObj::LibNameAttr, &name));
  EXPECT_STREQ(name, "second");
}
