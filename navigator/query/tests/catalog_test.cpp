// The navigator's messages in the suite catalog beside the programs: each is found, its
// placeholder takes the name, and every button set answers what the dialogs expect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/testing.h"
#include "qvkit/qvmsgbox.h"

namespace {

TEST(NavigatorMessages, FoundWithTheirNamesAndAnswers) {
  pel::testing::FreshStateRoot root;
  QvFreeCatalogModules();
  QvInitCatalogList();
  struct Case {
    DWORD id;
    const char* place;
    const char* text;  // the first line
    std::vector<int> results;
  } cases[] = {
      {0x0401054B, nullptr, "1回の問い合わせで選択できる情報ﾎﾞｯｸｽの数を超えています。", {1}},
      {0x0401058B, nullptr, "関連語が見つかりませんでした。", {1}},
      {0x040105B1, nullptr, "登録名を入力してください。", {1}},
      {0x040105B2, "天気", "登録ｾｯﾄ「天気」は既に登録されています。", {1}},
      {0x040105BB, nullptr, "要約を作成できませんでした。", {1}},
      {0x040105BC, nullptr, "登録名は64文字以内で入力してください。", {1}},
      {0x040105BD, nullptr, "登録名に使用できない文字が含まれています。", {1}},
      // The confirming button removes (5); the refusing one keeps the set (6).
      {0x040105BE, "天気", "登録ｾｯﾄ「天気」を解除しますか？", {5, 6}},
      {0x040105C0, nullptr, "起動時に選択されている登録ｾｯﾄは変更・解除できません。", {1}},
      {0x040105C2, nullptr, "問い合わせ文を入力してください。", {1}},
      {0x040105C4, nullptr, "要約する文書が選択されていません。", {1}},
      {0x040105C5, nullptr, "文書が表示されていません。", {1}},
      {0x040105C6, nullptr, "引用する文書がありません。", {1}},
      {0x040105CD, nullptr, "問い合わせに使う文章がありません。", {1}},
  };
  for (const Case& c : cases) {
    const QvPlaceholder pairs[] = {{"PLACE01", c.place}, {nullptr, nullptr}};
    for (int set = 1; set <= 3; ++set) {
      QvMessageBoxInfo info;
      int used = set;
      QvPrepareMessageBox(c.id, c.place ? pairs : nullptr, &used, &info, nullptr);
      ASSERT_FALSE(info.notFound) << std::hex << c.id;
      ASSERT_GE(info.lineCount, 1) << std::hex << c.id;
      EXPECT_EQ(std::string(static_cast<LPCSTR>(info.lines[0])), c.text) << std::hex << c.id;
      ASSERT_EQ(info.buttonCount, static_cast<int>(c.results.size())) << std::hex << c.id << " set " << set;
      for (int j = 0; j < info.buttonCount; ++j)
        EXPECT_EQ(QvGetButtonResult(j + 1, set), c.results[static_cast<size_t>(j)]) << std::hex << c.id;
    }
  }
}

}  // namespace
