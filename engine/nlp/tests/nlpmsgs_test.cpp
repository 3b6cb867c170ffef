#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "msgtable/msgtable.h"
#include "nlp/nlpmsgs.h"
#include "ovkit/msgarg.h"
#include "ovkit/msgreg.h"
#include "ovkit/path.h"

using namespace orvane;

TEST(NlpMessages, RegisteredWithTextsAndArguments) {
  // Arguments: -1 for a fragment, else the placeholders (the goal location comes on top).
  struct Row {
    uint32_t number;
    int args;
    const char* text;
  } rows[] = {
      {3000, 0, "Instantiating compiled lexicon"},
      {3001, 0, "Instantiating PMLexicon"},
      {3002, 0, "Loading fast lexicon"},
      {3003, 0, "Loading cached lexicon"},
      {3004, 0, "Getting pattern rules"},
      {3005, 0, "Getting pattern lexicon"},
      {3006, 0, "Creating temporary storage for sequences"},
      {3007, 0, "Making standard field scanner"},
      {3008, 0, "Making string scanner"},
      {3009, 0, "Deleting lexicon components"},
      {3010, 0, "Deleting language components"},
      {3011, 1, "Finding lexicon %1"},
      {3012, 1, "Finding language %1"},
      {3013, 1, "Creating new language specification at %1"},
      {3014, 0, "Instantiating new lexicon"},
      {3015, 0, "Looking for language from resources"},
      {3016, 1, "Looking for language associated with filename %1"},
      {3017, 0, "Adding lexicon from morpher"},
      {3018, 0, "Cleaning up after lexicon iterator"},
      {3019, -1, "language"},
      {3020, -1, "core lexicon"},
      {3021, -1, "local lexicon"},
      {3022, -1, "morpher"},
      {3023, -1, "japanese dictionary for morphological analysis"},
      {3024, 0, "Checking JMorphDic option"},
      {3025, 1, "Finding JMorphDic %1"},
      {3026, 0, "Initializing JMorph module"},
      {3027, 0, "Executing JMorph analysis"},
      {3028, 1, "Creating new JMorphDic object at %1"},
  };
  const LocString* fragments[] = {&Msg3019, &Msg3020, &Msg3021, &Msg3022, &Msg3023};
  int i = 0;
  for (const Row& r : rows) {
    const msgtable::MessageFragment* m = MessageRegistry::Find(r.number);
    ASSERT_NE(m, nullptr) << r.number;
    EXPECT_EQ(m, kNlpMessages[i++]) << r.number;  // registered in table order
    EXPECT_EQ(m->module(), kNlpModule);
    EXPECT_STREQ(m->text(), r.text);
    if (r.args < 0) {
      EXPECT_EQ(m, fragments[r.number - 3019]);
    } else {
      const auto* type = static_cast<const msgtable::MessageType*>(m);
      EXPECT_EQ(type->argCount(), r.args + 1) << r.number;
      EXPECT_EQ(type->severity(), 1);
    }
  }
  EXPECT_EQ(MessageRegistry::Find(3029), nullptr);

  AnyMessageArg body = AnyMessageArg::Text("body");
  const msgtable::MessageArg* args[] = {&body};
  EXPECT_EQ(msgtable::FormatMessage(Msg3011, args, 1), "Finding lexicon body");
  EXPECT_THROW(RegisterNlpMessages(), MessageRegistry_DuplicateEntry);
}

TEST(NlpMessages, AnalyserFailureReasons) {
  struct Case {
    int32_t kind;
    int16_t code;
    const char* reason;
  } cases[] = {
      {1, 0, "形態素解析辞書が設定されていません"},
      {2, 1, "ヒープ領域確保エラー"},
      {2, 2, "辞書がオープンできない"},
      {2, 3, "辞書ファイルが違う"},
      {2, 4, "辞書のバージョンが違う"},
      {2, 5, "辞書のリードエラー"},
      {2, 6, "辞書の共有違反"},
      {2, 7, "不明なエラー"},
      {3, 9, "辞書が初期化されていないのに解析実行を試みました"},
      {4, 1, "ヒープ領域確保エラー"},
      {4, 5, "辞書のリードエラー"},
      {4, 7, "不正な文字列が入力された"},
      {4, 8, "解析不可"},
      {4, 2, "不明なエラー"},
      {5, 0, "無効な形態素解析辞書"},
      {0, 1, "形態素解析エラー"},
      {6, -3, "形態素解析エラー"},
  };
  for (const Case& c : cases) {
    try {
      throw JMorphException(c.kind, c.code);
    } catch (const JMorphException& e) {
      EXPECT_STREQ(e.Reason(), c.reason) << c.kind << "/" << c.code;
      EXPECT_STREQ(e.ClassName(), "形態素解析");
      EXPECT_EQ(e.kind, c.kind);
      EXPECT_EQ(e.code, c.code);
    }
  }
}

TEST(NlpMessages, MissingResourcePrintsWhatIsKnown) {
  std::ostringstream bare;
  CouldNotFindJnlpResourceException(nullptr, nullptr, nullptr).PrintMessage(bare);
  EXPECT_EQ(bare.str(), "resourceが見つかりません");

  Path path("/opt/lang;/usr/share/lang", NoCheck);
  std::string kind = "language", name = "japanese";
  auto* original = new CouldNotFindJnlpResourceException(kind.c_str(), name.c_str(), &path);
  kind = name = "changed";  // the exception keeps copies of its own
  CouldNotFindJnlpResourceException copy(*original);
  delete original;
  std::ostringstream full;
  copy.Print(full);
  EXPECT_EQ(full.str(), "languageが見つかりません ファイル名 \"japanese\" 探索パス \"/opt/lang;/usr/share/lang\"");
  EXPECT_STREQ(copy.Name(), "japanese");
}
