// The value vocabulary over a recording table: what it asks of the table for each request.
#include <gtest/gtest.h>

#include <string>

#include "constraint/memcorpus.h"
#include "constraint/valvocab.h"

namespace orvane {
namespace {

TEST(ValueVocabulary, DefinitionsLookupsAndRoles) {
  MemoryCorpus table;
  ValueVocabulary v(&table);
  int32_t purchase = v.DefineValue("purchase", "purchase");
  int32_t buyer = v.DefineRole("purchase", "buyer", "purchase@buyer");
  int32_t anonymous = v.DefineAnonymous();
  EXPECT_EQ(table.defineLog, "Define purchase 768\nSetText " + std::to_string(purchase) +
                                 " purchase\nDefine purchase@buyer 768\nSetText " + std::to_string(buyer) +
                                 " purchase@buyer\nDefine (none) 768\nSetText " + std::to_string(anonymous) +
                                 " (none)\n");
  EXPECT_EQ(v.RoleCode("purchase", "buyer"), buyer);
  EXPECT_EQ(v.RelationCode("purchase"), purchase);
  EXPECT_EQ(v.TypeCode("unknown"), 256);
  EXPECT_EQ(v.TypeKind("purchase"), 1);
  EXPECT_EQ(v.TypeKind("unknown"), 0);

  std::string relation = "unset", role = "unset";
  EXPECT_EQ(v.SplitRole(buyer, &relation, &role), 1);
  EXPECT_EQ(relation, "purchase");
  EXPECT_EQ(role, "buyer");
  relation = role = "unset";
  EXPECT_EQ(v.SplitRole(purchase, &relation, &role), 0);
  EXPECT_EQ(relation + role, "unsetunset");

  table.defineLog.clear();
  table.RefuseDefinitions(true);
  EXPECT_EQ(v.DefineValue("other", "other"), 256);
  EXPECT_EQ(table.defineLog, "Define other 768\n") << "a refused definition gets no text";

  ValueVocabulary none(nullptr);
  EXPECT_EQ(none.TypeCode("purchase"), 256);
  EXPECT_EQ(none.DefineValue("x", "x"), 256);
}

}  // namespace
}  // namespace orvane
