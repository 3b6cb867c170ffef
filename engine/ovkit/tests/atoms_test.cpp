#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ovkit/atoms.h"
#include "ovkit/exception.h"
#include "ovkit/symbol.h"

using namespace orvane;

TEST(AtomSet, EqualTextsGiveOneAtom) {
  AtomSet* atoms = AtomSet::Instance();
  char a[] = "interned text";
  std::string b = "interned text";
  const char* first = atoms->Intern(a);
  EXPECT_NE(first, a);  // a copy
  EXPECT_EQ(atoms->Intern(b.c_str()), first);
  EXPECT_EQ(atoms->Intern("interned text and more", 13), first);
  EXPECT_EQ(atoms->Intern("interned text", 100), first);  // a bound past the NUL stops there
  EXPECT_STREQ(atoms->Intern(""), "");

  static const char mine[] = "a text of my own";
  EXPECT_EQ(atoms->InternStatic(mine), mine);
  EXPECT_EQ(atoms->Intern("a text of my own"), mine);
  EXPECT_EQ(atoms->InternStatic(b.c_str()), first);  // known already: the earlier pointer

  std::string longText(1000, 'q');  // longer than a chunk
  const char* stored = atoms->Intern(longText.c_str());
  EXPECT_EQ(std::string(stored), longText);
  EXPECT_EQ(atoms->Intern(longText.c_str()), stored);
}

TEST(Symbol, CaseFoldingAndNull) {
  CFSymbol home("Home"), upper("HOME"), lower("home");
  EXPECT_EQ(home, upper);
  EXPECT_EQ(home, lower);
  EXPECT_STREQ(home.Text(), "HOME");
  EXPECT_NE(Symbol("Home"), Symbol("HOME"));

  EXPECT_EQ(CFSymbol("abcdef", 3), CFSymbol("ABC"));
  const char* xyz = "xyz";  // constant text: a bounded symbol never writes the caller's text
  EXPECT_EQ(Symbol(xyz, 0, 2), Symbol("xy"));
  EXPECT_STREQ(xyz, "xyz");
  // The second byte of a double-byte character in a to z is folded too.
  EXPECT_STREQ(CFSymbol("\x82" "a").Text(), "\x82" "A");

  Symbol copied("static later");
  static const char again[] = "static later";
  EXPECT_EQ(Symbol(again, 1).Text(), copied.Text());

  EXPECT_TRUE(Symbol().IsNull());
  EXPECT_EQ(Symbol::NullSymbol, Symbol("#NullSymbol"));
  EXPECT_NE(Symbol::NullSymbol, Symbol("#nullsymbol"));
  EXPECT_NE(Symbol::NullSymbol, Symbol(""));
  EXPECT_THROW(CFSymbol(nullptr), InvalidArgument);
}

namespace {

int gNewSlots = 0;
void CountSlot(char* slot) {
  ++gNewSlots;
  std::memcpy(slot + 4, "val", 4);
}

std::vector<std::string> Keys(AtomStack& stack) {
  std::vector<std::string> keys;
  MapCursor* cursor = stack.CreateCursor();
  char* slot;
  while (cursor->Next(&slot)) keys.emplace_back(stack.KeyOf(slot));
  delete cursor;
  return keys;
}

}  // namespace

TEST(AtomStack, MapsTextsToSlots) {
  gNewSlots = 0;
  AtomStack stack(16, 2, 8, &CountSlot, 1);
  char* pear = stack.Map("pear", 0);
  ASSERT_NE(pear, nullptr);
  EXPECT_STREQ(pear + 4, "val");
  EXPECT_EQ(stack.Map("pear", 0), pear);
  EXPECT_EQ(gNewSlots, 1);

  // The first three bytes of a constant text; the text is read, never written.
  const char* apple = "applesauce";
  char* app = stack.Map(apple, 3);
  EXPECT_STREQ(stack.KeyOf(app), "app");
  EXPECT_STREQ(apple, "applesauce");
  stack.Map("", 0);  // the empty text is an atom too
  for (const char* t : {"zebra", "kiwi", "mango"}) stack.Map(t, 0);
  EXPECT_EQ(Keys(stack), (std::vector<std::string>{"", "app", "kiwi", "mango", "pear", "zebra"}));

  EXPECT_EQ(stack.Lookup("plum", 0), nullptr);
  EXPECT_STREQ(stack.KeyOf(stack.Lookup("kiwi", 0)), "kiwi");
  int32_t ref;
  std::memcpy(&ref, stack.Lookup("mango", 0), sizeof ref);
  EXPECT_STREQ(stack.KeyOfReference(ref), "mango");
  EXPECT_EQ(stack.FindByReference(ref), stack.Lookup("mango", 0));
  EXPECT_EQ(stack.FindByReference(100000), nullptr);
  EXPECT_EQ(stack.KeyOfReference(-5), nullptr);

  stack.SetReadOnly(1);
  EXPECT_EQ(stack.Map("plum", 0), nullptr);
  EXPECT_NE(stack.Map("pear", 0), nullptr);
  stack.Clear();  // does nothing while read-only
  EXPECT_EQ(Keys(stack).size(), 6u);
  stack.SetReadOnly(0);
  stack.Clear();
  EXPECT_TRUE(Keys(stack).empty());
  EXPECT_EQ(gNewSlots, 6);
}
