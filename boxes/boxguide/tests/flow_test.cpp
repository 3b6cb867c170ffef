// The page flow of the creation pages and the default data folder of the sheet's state.
#include <gtest/gtest.h>

#include <vector>

#include "wizstate.h"
#include "win32/errors.h"
#include "win32/registry.h"

using namespace boxguide;

namespace {

WizState WithKinds(std::initializer_list<int> kinds) {
  WizState s;
  for (int k : kinds) s.kindUsed[k - 1] = 1;
  return s;
}

struct Step {
  Page page;
  short kind;
};

}  // namespace

TEST(PageFlow, WebAndFilesForwardAndBack) {
  WizState s = WithKinds({kKindWeb, kKindFile});
  std::vector<Step> seen;
  auto record = [&](Page p) { seen.push_back({p, s.kind}); };
  record(StartNext(s));
  record(SourceNext(s));
  record(SourceNext(s));
  record(ConfirmBack(s));
  record(SourceBack(s));
  record(SourceBack(s));
  const Step expected[] = {{Page::Source, kKindWeb},  {Page::Source, kKindFile}, {Page::Confirm, kKindNone},
                           {Page::Source, kKindFile}, {Page::Source, kKindWeb},  {Page::Start, kKindNone}};
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].page, expected[i].page) << "step " << i;
    EXPECT_EQ(seen[i].kind, expected[i].kind) << "step " << i;
  }
}

TEST(PageFlow, LogsOnlyGoStraightToTheLogPageAndBack) {
  WizState s = WithKinds({kKindLog});
  EXPECT_EQ(StartNext(s), Page::Log);
  EXPECT_EQ(s.kind, kKindLog);
  EXPECT_EQ(LogBack(s), Page::Start);
  EXPECT_EQ(s.kind, kKindNone);
  // Forward to the confirmation and back again.
  StartNext(s);
  EXPECT_EQ(LogNext(s), Page::Confirm);
  EXPECT_EQ(ConfirmBack(s), Page::Log);
  EXPECT_EQ(s.kind, kKindLog);
}

TEST(PageFlow, MailThenLogsReturnsFromTheLogPageToTheSourcePage) {
  WizState s = WithKinds({kKindMail, kKindLog});
  EXPECT_EQ(StartNext(s), Page::Source);
  EXPECT_EQ(SourceNext(s), Page::Log);
  EXPECT_EQ(LogBack(s), Page::Source);
  EXPECT_EQ(s.kind, kKindMail);
}

TEST(PageFlow, LinkCollectionModeSkipsTheConfirmationBothWays) {
  WizState s = WithKinds({kKindWeb, kKindMail});
  s.mode = 0;
  EXPECT_EQ(StartNext(s), Page::Source);
  EXPECT_EQ(SourceNext(s), Page::BoxName);
  EXPECT_EQ(BoxNameBack(s), Page::Source);
  EXPECT_EQ(SourceBack(s), Page::Start);
  s.mode = 1;
  EXPECT_EQ(BoxNameBack(s), Page::Confirm);
}

TEST(PageFlow, NoKindChosenStaysOnTheStartPage) {
  WizState s;
  EXPECT_EQ(StartNext(s), Page::Start);
  EXPECT_EQ(s.kind, kKindNone);
}

TEST(SheetState, DefaultDataFolderFromTheSetupKey) {
  EXPECT_EQ(ReadDefaultDataFolder(), "C:\\Vorn\\LWDATA");
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\Setup\\Folder", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  auto set = [&](const char* name, const char* value) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), DWORD(strlen(value) + 1));
  };
  set("VORN", "D:\\Vorn");
  EXPECT_EQ(ReadDefaultDataFolder(), "D:\\Vorn\\LWDATA");
  set("VORN", "D:\\Vorn\\");
  EXPECT_EQ(ReadDefaultDataFolder(), "D:\\Vorn\\LWDATA");
  set("LWDATA", "");
  EXPECT_EQ(ReadDefaultDataFolder(), "D:\\Vorn\\LWDATA");
  set("LWDATA", "E:\\Boxes");
  EXPECT_EQ(ReadDefaultDataFolder(), "E:\\Boxes");
  RegCloseKey(key);
  WizState s;
  EXPECT_EQ(s.defaultDataFolder, "E:\\Boxes");
  EXPECT_EQ(s.result, 0);
  EXPECT_EQ(s.mode, 1);
  EXPECT_EQ(s.timing, 1);
  EXPECT_EQ(s.schedule[kOnceYear], -1);
}
