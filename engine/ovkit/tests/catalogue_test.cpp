#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ovkit/catalogue.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"

using namespace orvane;

namespace {
// The distinct placeholders %1..%9 of a text.
int Placeholders(const char* text) {
  std::set<char> seen;
  for (const char* p = text; *p; ++p)
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') seen.insert(*++p);
  return static_cast<int>(seen.size());
}
}  // namespace

TEST(Catalogue, EveryNumberIsRegisteredWithItsKind) {
  const std::set<uint32_t> fragments = {1007, 1008, 1009, 1082};
  for (uint32_t n = 1000; n <= 1093; ++n) {
    const msgtable::MessageFragment* m = MessageRegistry::Find(n);
    ASSERT_NE(m, nullptr) << n;
    EXPECT_EQ(m->module(), kEngineModule);
    if (fragments.count(n)) continue;
    auto* type = static_cast<const msgtable::MessageType*>(m);
    // One argument per placeholder, then the goal location.
    EXPECT_EQ(type->argCount(), Placeholders(m->text()) + 1) << n << " " << m->text();
    EXPECT_EQ(type->severity(), n <= 1006 ? 4 : 1) << n;
  }
  EXPECT_EQ(MessageRegistry::Find(1094), nullptr);
  EXPECT_EQ(MessageRegistry::Find(1003), &Msg1003);
  EXPECT_EQ(MessageRegistry::Find(1082), &Msg1082);
  EXPECT_STREQ(Msg1064.text(), "Creating BTreeMap form backing file");
  EXPECT_STREQ(Msg1082.text(), "reading version header information");
  EXPECT_STREQ(Msg1003.text(), "PathException: Could not find %1 %2 in path %3: [errno=%4] %5");
  EXPECT_EQ(Msg1003.argCount(), 6);
  EXPECT_THROW(MessageRegistry::AddEntry(Msg1050), MessageRegistry_DuplicateEntry);
}
