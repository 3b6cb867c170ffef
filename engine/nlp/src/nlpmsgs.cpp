#include "nlp/nlpmsgs.h"

#include <cstdlib>
#include <ostream>

#include "ovkit/msgreg.h"
#include "ovkit/path.h"

namespace orvane {

constinit const msgtable::MessageType1 Msg3000(1, kNlpModule, 3000, "Instantiating compiled lexicon");
constinit const msgtable::MessageType1 Msg3001(1, kNlpModule, 3001, "Instantiating PMLexicon");
constinit const msgtable::MessageType1 Msg3002(1, kNlpModule, 3002, "Loading fast lexicon");
constinit const msgtable::MessageType1 Msg3003(1, kNlpModule, 3003, "Loading cached lexicon");
constinit const msgtable::MessageType1 Msg3004(1, kNlpModule, 3004, "Getting pattern rules");
constinit const msgtable::MessageType1 Msg3005(1, kNlpModule, 3005, "Getting pattern lexicon");
constinit const msgtable::MessageType1 Msg3006(1, kNlpModule, 3006, "Creating temporary storage for sequences");
constinit const msgtable::MessageType1 Msg3007(1, kNlpModule, 3007, "Making standard field scanner");
constinit const msgtable::MessageType1 Msg3008(1, kNlpModule, 3008, "Making string scanner");
constinit const msgtable::MessageType1 Msg3009(1, kNlpModule, 3009, "Deleting lexicon components");
constinit const msgtable::MessageType1 Msg3010(1, kNlpModule, 3010, "Deleting language components");
constinit const msgtable::MessageType2 Msg3011(1, kNlpModule, 3011, "Finding lexicon %1");
constinit const msgtable::MessageType2 Msg3012(1, kNlpModule, 3012, "Finding language %1");
constinit const msgtable::MessageType2 Msg3013(1, kNlpModule, 3013, "Creating new language specification at %1");
constinit const msgtable::MessageType1 Msg3014(1, kNlpModule, 3014, "Instantiating new lexicon");
constinit const msgtable::MessageType1 Msg3015(1, kNlpModule, 3015, "Looking for language from resources");
constinit const msgtable::MessageType2 Msg3016(1, kNlpModule, 3016, "Looking for language associated with filename %1");
constinit const msgtable::MessageType1 Msg3017(1, kNlpModule, 3017, "Adding lexicon from morpher");
constinit const msgtable::MessageType1 Msg3018(1, kNlpModule, 3018, "Cleaning up after lexicon iterator");
constinit LocString Msg3019(kNlpModule, 3019, "language");
constinit LocString Msg3020(kNlpModule, 3020, "core lexicon");
constinit LocString Msg3021(kNlpModule, 3021, "local lexicon");
constinit LocString Msg3022(kNlpModule, 3022, "morpher");
constinit LocString Msg3023(kNlpModule, 3023, "japanese dictionary for morphological analysis");
constinit const msgtable::MessageType1 Msg3024(1, kNlpModule, 3024, "Checking JMorphDic option");
constinit const msgtable::MessageType2 Msg3025(1, kNlpModule, 3025, "Finding JMorphDic %1");
constinit const msgtable::MessageType1 Msg3026(1, kNlpModule, 3026, "Initializing JMorph module");
constinit const msgtable::MessageType1 Msg3027(1, kNlpModule, 3027, "Executing JMorph analysis");
constinit const msgtable::MessageType2 Msg3028(1, kNlpModule, 3028, "Creating new JMorphDic object at %1");

const msgtable::MessageFragment* const kNlpMessages[29] = {
    &Msg3000, &Msg3001, &Msg3002, &Msg3003, &Msg3004, &Msg3005, &Msg3006, &Msg3007, &Msg3008, &Msg3009,
    &Msg3010, &Msg3011, &Msg3012, &Msg3013, &Msg3014, &Msg3015, &Msg3016, &Msg3017, &Msg3018, &Msg3019,
    &Msg3020, &Msg3021, &Msg3022, &Msg3023, &Msg3024, &Msg3025, &Msg3026, &Msg3027, &Msg3028,
};

void RegisterNlpMessages() {
  RegisterMessages(kNlpMessages);
}

namespace {

int SetUpMessages() {
  FreeTextsAtExit({&Msg3019, &Msg3020, &Msg3021, &Msg3022, &Msg3023});
  RegisterNlpMessages();
  return 1;
}

const int kMessagesReady = SetUpMessages();

}  // namespace

// Exceptions

const char* JMorphException::ReasonFor(int32_t kind, int16_t code) {
  const char* const kUnknown = "不明なエラー";
  switch (kind) {
    case 1:
      return "形態素解析辞書が設定されていません";
    case 2:
      switch (code) {
        case 1: return "ヒープ領域確保エラー";
        case 2: return "辞書がオープンできない";
        case 3: return "辞書ファイルが違う";
        case 4: return "辞書のバージョンが違う";
        case 5: return "辞書のリードエラー";
        case 6: return "辞書の共有違反";
        default: return kUnknown;
      }
    case 3:
      return "辞書が初期化されていないのに解析実行を試みました";
    case 4:
      switch (code) {
        case 1: return "ヒープ領域確保エラー";
        case 5: return "辞書のリードエラー";
        case 7: return "不正な文字列が入力された";
        case 8: return "解析不可";
        default: return kUnknown;
      }
    case 5:
      return "無効な形態素解析辞書";
    default:
      return "形態素解析エラー";
  }
}

JMorphException::JMorphException(int32_t k, int16_t c)
    : Exception(ReasonFor(k, c), "形態素解析", 1), kind(k), code(c) {}

CouldNotFindJnlpResourceException::CouldNotFindJnlpResourceException(const char* kind, const char* name,
                                                                     const Path* searchPath)
    : CouldNotFindResourceException(kind, name, searchPath ? searchPath->Text() : nullptr) {}

void CouldNotFindJnlpResourceException::PrintMessage(std::ostream& out) const {
  out << (Kind() ? Kind() : "resource") << "が見つかりません";
  if (Name()) out << " ファイル名 \"" << Name() << '"';
  if (SearchPath()) out << " 探索パス \"" << SearchPath() << '"';
}

}  // namespace orvane
