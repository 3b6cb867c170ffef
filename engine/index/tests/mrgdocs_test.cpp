// The field table of a merged database: names the destination knows keep its codes, the
// others are declared there with the source's description.
#include <gtest/gtest.h>

#include "corpus/dbinfo.h"
#include "index/mrgdocs.h"
#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "pel/testing.h"

using namespace orvane;

namespace {

TEST(MergeFields, KnownNamesMapToTheDestinationsCodesAndNewOnesAreDeclared) {
  pel::testing::ScratchDir dir;
  auto source = DBInfoFile::Create((dir / "from.dbi").c_str());
  auto destination = DBInfoFile::Create((dir / "to.dbi").c_str());
  DBInfo& from = source->Info();
  DBInfo& to = destination->Info();
  from.DeclareName(5, "title", 0);
  from.DeclareName(300, "pubdate", 0);
  from.DeclareTag(300, 3, 0x200, 1, 0);
  to.DeclareName(9, "title", 0);
  int32_t before = to.GetTag("pubdate");
  ASSERT_EQ(before, kNoTag);

  std::vector<int32_t> map = MapFields(&from, &to);
  ASSERT_GT(map.size(), 300u);
  EXPECT_EQ(map[5], 9);
  int32_t pubdate = to.GetTag("pubdate");
  ASSERT_NE(pubdate, kNoTag);
  EXPECT_EQ(map[300], pubdate);
  const uint32_t* info = to.GetTagInfo(pubdate);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(FieldMap::ValueType(info[0]), 3);
  EXPECT_EQ(FieldMap::FieldPlan(info[0]), 0x200);
  EXPECT_TRUE(FieldMap::IsRecorded(info[0]));
  // Codes the source never named map to themselves.
  EXPECT_EQ(map[7], 7);
}

}  // namespace
