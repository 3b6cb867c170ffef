// Word registration, deletion and replacement: the edit session's results, the entries written,
// block splits, file sharing between processes, and dictionaries left by processes that died
// in the middle of a batch.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "helpers.h"

using namespace morphtest;
using pel::testing::ScratchDir;

extern char** environ;

namespace {

// A peer process of the tests, killed when the object goes.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& args) {
    std::vector<std::string> argv{pel::testing::BinPath("morphkit_peer")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> p;
    for (auto& a : argv) p.push_back(a.data());
    p.push_back(nullptr);
    if (posix_spawn(&pid_, p[0], nullptr, nullptr, p.data(), environ) != 0) pid_ = -1;
  }
  ~Peer() { Kill(); }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

// Waits until a peer made `path` (or gave up).
bool WaitFor(const std::string& path, const Peer& peer) {
  for (int i = 0; i < 6000; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    if (!peer.running()) return access(path.c_str(), F_OK) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int16_t Register(const std::string& word, const std::string& reading, const std::string& pos = "名詞",
                 const std::vector<std::string>& cands = {}, int16_t* bits = nullptr) {
  Word w(word, reading, pos, cands);
  const int16_t r = Morph_RegisterWord(&w);
  if (bits) *bits = w.r.number;
  return r;
}

int16_t Delete(const std::string& word, const std::string& reading, const std::string& pos = "名詞",
               const std::vector<std::string>& cands = {}) {
  Word w(word, reading, pos, cands);
  return Morph_DeleteWord(&w);
}

}  // namespace

TEST(MorphEditing, RegisteredWordsAreFoundUntilDeleted) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = CompileTiny(dir, kTinyWords);
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  Word w("猫又", "ﾈｺﾏﾀ");
  ASSERT_EQ(Morph_RegisterWord(&w), 0);
  EXPECT_EQ(w.r.registered, 1u);
  EXPECT_EQ(Entries("猫又"), (std::vector<std::pair<unsigned, std::string>>{{2, "ﾈｺﾏﾀ"}}));
  // The analysis shares the session's file and sees the word at once.
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  EXPECT_TRUE(AnalysedAsWord("猫又は", "猫又"));
  const Analysis a = Analyse("猫又は");
  ASSERT_FALSE(a.morphemes.empty());
  EXPECT_STREQ(Morph_DecodeMorphemeInfo(a.infos[0])->reading, "ﾈｺﾏﾀ");

  EXPECT_EQ(Morph_RegisterWord(&w), MORPH_REG_EXISTS);
  EXPECT_EQ(w.r.registered, 1u);
  EXPECT_EQ(w.r.rejected, 1u);
  // Another reading or part of speech is another entry of the same word.
  EXPECT_EQ(Register("猫又", "ﾋﾞｮｳﾏﾀ"), 0);
  EXPECT_EQ(Register("猫又", "ﾈｺﾏﾀ", "固有一般"), 0);
  EXPECT_EQ(Entries("猫又").size(), 3u);
  EXPECT_EQ(Delete("猫又", "ﾋﾞｮｳﾏﾀ"), 0);
  EXPECT_EQ(Delete("猫又", "ﾋﾞｮｳﾏﾀ"), MORPH_REG_EXISTS);
  EXPECT_EQ(Delete("猫又", "ﾈｺﾏﾀ", "固有一般"), 0);
  EXPECT_EQ(Register("かな", "ｶﾅ"), 0);  // the reading is the word's own: stored as the marker
  EXPECT_EQ(Entries("かな"), (std::vector<std::pair<unsigned, std::string>>{{2, "ｶﾅ"}}));
  // The system dictionary's own words are not the user's to delete.
  EXPECT_EQ(Delete("大学", "ﾀﾞｲｶﾞｸ"), MORPH_REG_EXISTS);
  EXPECT_EQ(Entries("大学").size(), 1u);

  // Everything is in the file: a fresh open finds it.
  EXPECT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_WRITE), 0);
  EXPECT_NE(Morph_CloseDictionary(), 0);
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  EXPECT_EQ(Entries("猫又").size(), 1u);
  EXPECT_TRUE(AnalysedAsWord("猫又は", "猫又"));
  EXPECT_EQ(Morph_CloseDictionary(), 1);
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  EXPECT_EQ(Delete("猫又", "ﾈｺﾏﾀ"), 0);
  EXPECT_TRUE(Entries("猫又").empty());
  EXPECT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_WRITE), 0);
  EXPECT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_WRITE), -1);
}

TEST(MorphEditing, RepeatedEditsReuseTheSpaceTheyFree) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = CompileTiny(dir, kTinyWords);
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  ASSERT_EQ(Register("猫又", "ﾈｺﾏﾀ"), 0);
  ASSERT_EQ(Delete("猫又", "ﾈｺﾏﾀ"), 0);
  const size_t settled = pel::testing::ReadFile(path).size();
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(Register("猫又", "ﾈｺﾏﾀ"), 0);
    ASSERT_EQ(Delete("猫又", "ﾈｺﾏﾀ"), 0);
  }
  EXPECT_LE(pel::testing::ReadFile(path).size(), settled + 4096);
}

TEST(MorphEditing, CandidatesJoinTheWordsEntry) {
  ScratchDir dir;
  CloseAll closer;
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, CompileTiny(dir, kTinyWords).c_str()), 0);
  struct Case {
    std::vector<std::string> candidates;
    int16_t result, bits;
  } cases[] = {
      {{}, 0, 0},
      {{}, MORPH_REG_EXISTS, 0},
      {{"猫"}, 0, 0},
      {{"猫", "ネコ"}, MORPH_REG_EXISTS, 1},  // ネコ is added, 猫 was there
      {{"ネコ", "猫"}, MORPH_REG_EXISTS, 3},
      {{"寝子"}, 0, 0},
      {{"描"}, MORPH_REG_TOO_MANY_CANDIDATES, 0},
  };
  for (const auto& c : cases) {
    int16_t bits = -1;
    EXPECT_EQ(Register("ねこ", "ﾈｺ", "名詞", c.candidates, &bits), c.result) << c.candidates.size();
    EXPECT_EQ(bits, c.bits);
  }
  const MorphemeInfo* info = Morph_LookupWord("ねこ");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->next, nullptr);
  EXPECT_EQ(info->entryCode, 2 | MORPH_FLAG_BONUS | MORPH_FLAG_ZERO_COST);
  EXPECT_STREQ(info->candidates[0], "猫");
  EXPECT_STREQ(info->candidates[1], "ネコ");
  EXPECT_STREQ(info->candidates[2], "寝子");
  Morph_FreeWordList();
  // Deletion and replacement name the entry with its candidates, in any order.
  EXPECT_EQ(Delete("ねこ", "ﾈｺ", "名詞", {"猫"}), MORPH_REG_EXISTS);
  Word old("ねこ", "ﾈｺ", "名詞", {"寝子", "猫", "ネコ"}), now("ねこ", "ﾈｺ", "名詞", {"猫"});
  EXPECT_EQ(Morph_ReplaceWord(&old, &now), 0);
  EXPECT_EQ(Browse(), std::vector<std::string>{"ねこ\tﾈｺ\t名詞\t猫"});
  EXPECT_EQ(Morph_ReplaceWord(&old, &now), MORPH_REG_OLD_MISSING);
  Word other("ネコ", "ﾈｺ", "名詞");
  EXPECT_EQ(Morph_ReplaceWord(&now, &other), 0);
  EXPECT_EQ(Browse(), std::vector<std::string>{"ネコ\tﾈｺ\t名詞"});
  EXPECT_EQ(Delete("ネコ", "ﾈｺ"), 0);
}

TEST(MorphEditing, KahenVerbIsSixForms) {
  ScratchDir dir;
  CloseAll closer;
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, CompileTiny(dir, kTinyWords).c_str()), 0);
  // Outside a batch the dictionary form's る is refused; the stem's own reading is taken.
  EXPECT_EQ(Register("連れて来る", "つれてくる", "カ変動詞"), MORPH_REG_FAILED);
  Morph_BeginBatch();
  ASSERT_EQ(Register("連れて来る", "つれてくる", "カ変動詞"), 0);
  Morph_EndBatch();
  using E = std::vector<std::pair<unsigned, std::string>>;
  EXPECT_EQ(Entries("連れて来"), (E{{70, "ﾂﾚﾃｺ"}, {71, "ﾂﾚﾃｷ"}}));
  EXPECT_EQ(Entries("連れて来る"), (E{{72, "ﾂﾚﾃｸﾙ"}, {73, "ﾂﾚﾃｸﾙ"}}));
  EXPECT_EQ(Entries("連れて来れ"), (E{{74, "ﾂﾚﾃｸﾚ"}}));
  EXPECT_EQ(Entries("連れて来い"), (E{{75, "ﾂﾚﾃｺｲ"}}));
  EXPECT_EQ(Browse(), std::vector<std::string>{"連れて来る\tﾂﾚﾃｸﾙ\tカ変動詞"});
  // A word of kana alone takes the endings after a kana stem.
  EXPECT_EQ(Register("く", "く", "カ変動詞"), 0);
  EXPECT_EQ(Entries("こい"), (E{{75, "ｺｲ"}}));
  EXPECT_EQ(Delete("連れて来る", "ﾂﾚﾃｸﾙ", "カ変動詞"), MORPH_REG_FAILED);  // る outside a batch
  EXPECT_EQ(Delete("連れて来", "つれてく", "カ変動詞"), 0);
  EXPECT_TRUE(Entries("連れて来い").empty());
  EXPECT_TRUE(Entries("連れて来").empty());
}

TEST(MorphEditing, FieldChecks) {
  Word empty;
  EXPECT_EQ(Morph_GetPartOfSpeechName(&empty), -1);  // no version before an open
  EXPECT_EQ(Morph_InitPartOfSpeechNames(), 0);
  struct Name {
    int16_t number, result;
    const char* name;
  } names[] = {{0, 1, "名詞"}, {33, 1, "カ変動詞"}, {40, 1, "単漢字"}, {41, 0, ""}, {-1, 0, ""}};
  for (const auto& n : names) {
    Word w("", "", "");
    w.r.number = n.number;
    EXPECT_EQ(Morph_GetPartOfSpeechName(&w), n.result);
    EXPECT_STREQ(w.pos, n.name);
  }

  std::string k26;
  for (int i = 0; i < 26; ++i) k26 += "漢";
  struct Case {
    int16_t (*check)(UserWordRecord*);
    std::string word, reading;
    std::vector<std::string> candidates;
    int16_t result;
  } cases[] = {
      {Morph_CheckWord, k26, "", {}, 0},
      {Morph_CheckWord, k26 + k26 + "a", "", {}, -1},
      {Morph_CheckWord, "ab", "", {}, -2},
      {Morph_CheckWord, "猫、", "", {}, -2},
      {Morph_CheckWord, "猫　又", "", {}, -2},
      {Morph_CheckWord, "\x81", "", {}, -2},
      {Morph_CheckReading, "", "ねこ", {}, 0},
      {Morph_CheckReading, "", "ﾈｺ-1", {}, 0},
      {Morph_CheckReading, "", "猫", {}, -2},
      {Morph_CheckReading, "", "ね,こ", {}, -2},
      {Morph_CheckReading, "", std::string(51, '\xB1'), {}, -1},
      {Morph_CheckReading, "", "がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽが", {}, -1},  // 52 bytes after
      {Morph_CheckCandidates, "猫", "", {"ねこ", "a b", "ｶﾅ"}, 0},
      {Morph_CheckCandidates, "猫", "", {"ねこ", "ねこ"}, -3},
      {Morph_CheckCandidates, "猫", "", {"猫"}, -4},
      {Morph_CheckCandidates, "猫", "", {"ね。"}, -2},
      {Morph_CheckCandidates, "猫", "", {"a.b"}, -2},
  };
  for (const auto& c : cases) {
    Word w(c.word, c.reading, "名詞", c.candidates);
    EXPECT_EQ(c.check(&w), c.result) << c.word << " " << c.reading;
  }
  struct Pos {
    const char* name;
    const char* reading;
    int16_t batch, result, number;
  } pos[] = {{"名詞", "", 0, 0, 1},         {"形容詞", "", 0, 0, 37},       {"動詞", "", 0, -1, 0},
             {"カ変動詞", "くる", 1, 0, 34}, {"カ変動詞", "くる", 0, -1, 0}, {"カ変動詞", "く", 0, 0, 34},
             {"カ変動詞", "できる", 1, -1, 0},
             {"名詞サ変接続", "", 0, -1, 0}};
  for (const auto& p : pos) {
    Word w("出来", p.reading, p.name);
    EXPECT_EQ(Morph_CheckPartOfSpeech(p.batch, &w), p.result) << p.name << p.batch;
    EXPECT_EQ(w.r.number, p.number);
  }
}

TEST(MorphEditing, SessionOpenResults) {
  ScratchDir dir;
  CloseAll closer;
  const std::string good = CompileTiny(dir, kTinyWords);
  std::string data = pel::testing::ReadFile(good);
  auto patched = [&](const char* name, size_t at, char value) {
    std::string d = data;
    d[at] = value;
    pel::testing::WriteFile(dir / name, d);
    return dir / name;
  };
  const std::string readOnly = dir / "ro.dic";
  pel::testing::WriteFile(readOnly, data);
  chmod(readOnly.c_str(), 0444);
  pel::testing::RunProgram({"mkdir", "-p", dir / "folder.dic"});
  struct Case {
    int16_t mode;
    std::string path;
    int16_t result;
  } cases[] = {
      {MORPH_EDIT_WRITE, good, 0},
      {1, good, 0},
      {6, good, 0},
      {MORPH_EDIT_READ, good, 0},
      {MORPH_EDIT_WRITE, "small.dic", -6},
      {MORPH_EDIT_WRITE, dir / "folder.dic", -6},
      {MORPH_EDIT_WRITE, dir / "missing.dic", -1},
      {MORPH_EDIT_WRITE, patched("sig.dic", 0, 'X'), -2},
      {MORPH_EDIT_WRITE, patched("kind.dic", 9, 'X'), -2},
      {MORPH_EDIT_WRITE, patched("minor.dic", 19, 1), -3},
      {MORPH_EDIT_WRITE, readOnly, -7},
      {MORPH_EDIT_READ, readOnly, 0},
      {4, good, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Morph_OpenEditDictionary(c.mode, c.path.c_str()), c.result) << c.path << " mode " << c.mode;
    if (c.result == 0) {
      EXPECT_EQ(Morph_CloseEditDictionary(c.mode), 0);
    }
  }
  // One file at a time; a read-only session registers nothing.
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_READ, good.c_str()), 0);
  EXPECT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_READ, patched("other.dic", 200, 0).c_str()), -1);
  EXPECT_EQ(Register("猫又", "ﾈｺﾏﾀ"), MORPH_REG_FAILED);
  EXPECT_EQ(Morph_OpenDictionary(patched("other2.dic", 200, 0).c_str(), 3), MORPH_OPEN_BAD_PATH);
  // Asking for writing upgrades the open session.
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, good.c_str()), 0);
  EXPECT_EQ(Register("猫又", "ﾈｺﾏﾀ"), 0);
}

// Each editing open keeps the dictionary as it was before it as "<name>.bak", once, however
// many words the session then writes; reading sessions and failed opens keep none.
TEST(MorphEditing, EditingOpenKeepsThePreviousDictionary) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = CompileTiny(dir, kTinyWords), bak = path + ".bak";
  const std::string original = pel::testing::ReadFile(path);
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_READ, path.c_str()), 0);
  EXPECT_NE(access(bak.c_str(), F_OK), 0);
  ASSERT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_READ), 0);

  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  EXPECT_EQ(pel::testing::ReadFile(bak), original);
  ASSERT_EQ(Register("猫又", "ﾈｺﾏﾀ"), 0);
  ASSERT_EQ(Register("犬神", "ｲﾇｶﾞﾐ"), 0);
  EXPECT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);  // the same session
  EXPECT_EQ(pel::testing::ReadFile(bak), original);
  ASSERT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_WRITE), 0);
  const std::string edited = pel::testing::ReadFile(path);
  ASSERT_NE(edited, original);

  // The analysis has the file open when the next session asks for writing.
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  EXPECT_EQ(pel::testing::ReadFile(bak), edited);
  EXPECT_EQ(Delete("猫又", "ﾈｺﾏﾀ"), 0);
  ASSERT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_WRITE), 0);
  EXPECT_EQ(pel::testing::ReadFile(bak), edited);
  Morph_CloseDictionary();

  // A file that does not open for writing leaves the last copy alone.
  chmod(path.c_str(), 0444);
  EXPECT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), -7);
  EXPECT_EQ(pel::testing::ReadFile(bak), edited);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
  EXPECT_EQ(std::count(names.begin(), names.end(), "tiny.dic.bak.tmp"), 0);
}

TEST(MorphEditing, AuxiliaryBlocksGoThroughTheSession) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = dir / "hand.dic";
  pel::testing::WriteFile(path, HandFixture());
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  // Writing beside the open analysis reopens the file for writing and back.
  const uint8_t x[4] = {9, 9, 9, 9}, y[4] = {7, 7, 7, 7};
  ASSERT_EQ(Morph_WriteAuxiliaryBlocks(path.c_str(), x, y), 1);
  uint8_t a[4], b[4];
  ASSERT_EQ(Morph_ReadAuxiliaryBlocks(path.c_str(), a, b), 1);
  EXPECT_EQ(a[0], 9);
  EXPECT_EQ(b[3], 7);
  EXPECT_EQ(Analyse("あい").error, 0);
  // A session of the caller's stays open across the calls.
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  ASSERT_EQ(Morph_ReadAuxiliaryBlocks(path.c_str(), a, b), 1);
  EXPECT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_WRITE), 0);
}

TEST(MorphSharing, AnalysisAndWritingExcludeEachOtherAcrossProcesses) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = CompileTiny(dir, kTinyWords);
  {
    Peer peer({"hold-analysis", path, dir / "ready1"});
    ASSERT_TRUE(WaitFor(dir / "ready1", peer));
    EXPECT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), -8);
    EXPECT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_READ, path.c_str()), 0);
    EXPECT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), -8);  // no upgrade either
    EXPECT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_READ), 0);
    // Our analysis beside theirs, and writing from it refused the same way.
    ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
    EXPECT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), -8);
    EXPECT_EQ(Analyse("大学").error, 0);  // and our analysis still works
    EXPECT_NE(Morph_CloseDictionary(), 0);
  }
  {
    Peer peer({"hold-edit", path, dir / "ready2"});
    ASSERT_TRUE(WaitFor(dir / "ready2", peer));
    EXPECT_EQ(Morph_OpenDictionary(path.c_str(), 3), MORPH_OPEN_IN_USE);
    EXPECT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_READ, path.c_str()), -8);
  }
  // Once the writer is gone the file opens again.
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  EXPECT_EQ(Register("猫又", "ﾈｺﾏﾀ"), 0);
  EXPECT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_WRITE), 0);
}

namespace {

// 700 words registered in one batch of an editing open: the one block splits into four or more.
void RegisterSplitting(const std::string& path, std::vector<std::string>* words) {
  *words = Katakana(700);
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  Morph_BeginBatch();
  for (const auto& w : *words) ASSERT_EQ(Register(w, ""), 0) << w;
  Morph_EndBatch();
  ASSERT_EQ(Morph_CloseEditDictionary(MORPH_EDIT_WRITE), 0);
  EXPECT_GE(BlockCount(path), 4);
}

}  // namespace

TEST(MorphEditing, SplitBlocksKeepEveryWord) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = SmallBlocks(dir);
  ASSERT_EQ(BlockCount(path), 1);
  std::vector<std::string> words;
  ASSERT_NO_FATAL_FAILURE(RegisterSplitting(path, &words));
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  size_t found = 0;
  for (const auto& w : words) found += Entries(w).size() == 1;
  EXPECT_EQ(found, words.size());
  EXPECT_EQ(Entries("大学").size(), 1u);
  EXPECT_EQ(Morph_CloseDictionary(), 1);

  // Browsing gives them in byte order; deleting them all leaves the dictionary's own words.
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  std::vector<std::string> sorted = words;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> listed;
  for (const auto& line : Browse()) listed.push_back(line.substr(0, line.find('\t')));
  EXPECT_EQ(listed, sorted);
  for (const auto& w : words) ASSERT_EQ(Delete(w, ""), 0) << w;
  EXPECT_TRUE(Browse().empty());
  EXPECT_EQ(Entries("学生").size(), 1u);
}

// An analysis open reads the dictionary with room for its blocks only; an editing open of the
// same file then makes the room that splits need.
TEST(MorphEditing, SplitsUnderAnOpenAnalysisKeepEveryWord) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = SmallBlocks(dir);
  ASSERT_EQ(BlockCount(path), 1);
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  EXPECT_EQ(Entries("大学").size(), 1u);
  std::vector<std::string> words;
  ASSERT_NO_FATAL_FAILURE(RegisterSplitting(path, &words));
  size_t found = 0;
  for (const auto& w : words) found += Entries(w).size() == 1;
  EXPECT_EQ(found, words.size());
  EXPECT_EQ(Entries("大学").size(), 1u);
  EXPECT_EQ(Morph_CloseDictionary(), 1);
}

TEST(MorphCrash, KilledBatchLeavesAReadableDictionary) {
  ScratchDir dir;
  CloseAll closer;
  const std::string path = SmallBlocks(dir);
  const std::vector<std::string> words = Katakana(1500);
  std::vector<std::string> lines;
  for (const auto& w : words) lines.push_back(w);
  pel::testing::WriteFile(dir / "words.txt", WordFile(lines));
  {
    Peer peer({"batch", path, dir / "words.txt", dir / "ready", "150"});
    ASSERT_TRUE(WaitFor(dir / "ready", peer));
    EXPECT_TRUE(peer.running()) << "the batch ended before it could be killed";
    peer.Kill();
  }
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  EXPECT_EQ(Analyse("大学は" + words[0]).error, 0);
  // Exactly the words registered before the kill are there: a first part of the list.
  size_t found = 0;
  while (found < words.size() && Entries(words[found]).size() == 1) ++found;
  EXPECT_GE(found, 150u);
  EXPECT_LT(found, words.size());
  for (size_t i = found; i < words.size(); ++i) ASSERT_TRUE(Entries(words[i]).empty()) << i;
  EXPECT_EQ(Morph_CloseDictionary(), 1);
  // And editing goes on from there.
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  for (size_t i = found; i < found + 50; ++i) ASSERT_EQ(Register(words[i], ""), 0);
}

TEST(MorphCrash, FailedWritesLeaveTheCommittedWords) {
  // The file may grow only so far: registration fails at some write of some word, at a
  // different one for each limit, and the file keeps exactly the words registered before.
  ScratchDir dir;
  const std::vector<std::string> words = Katakana(400);
  pel::testing::WriteFile(dir / "words.txt", WordFile(std::vector<std::string>(words.begin(), words.end())));
  auto run = [&](long limit, int* status) {
    const std::string path = SmallBlocks(dir, "fs" + std::to_string(limit));
    const std::string out = dir / ("out" + std::to_string(limit));
    const size_t before = pel::testing::ReadFile(path).size();
    *status = pel::testing::RunProgram(
        {pel::testing::BinPath("morphkit_peer"), "fsize", path, dir / "words.txt", std::to_string(limit), out});
    return std::make_pair(path, std::make_pair(size_t(std::stoul(pel::testing::ReadFile(out))),
                                               pel::testing::ReadFile(path).size() - before));
  };
  int status;
  const size_t growth = run(1L << 30, &status).second.second;
  ASSERT_EQ(status, 0);
  std::set<int> failures;
  for (long limit : {long(growth / 30), long(growth / 8), long(growth / 3), long(growth / 2), long(growth * 3 / 4),
                     long(growth - 300)}) {
    const auto [path, result] = run(limit, &status);
    failures.insert(status);
    const size_t registered = result.first;
    CloseAll closer;
    ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0) << limit;
    for (size_t i = 0; i < words.size(); ++i)
      ASSERT_EQ(Entries(words[i]).size(), i < registered ? 1u : 0u) << limit << " " << i << " of " << registered;
  }
  EXPECT_FALSE(failures.count(0)) << "a limit was never reached";
}

TEST(MorphEditing, RegisteredStemsTakeTheirEndingsInTheSystemDictionary) {
  if (SystemDictionary().empty()) GTEST_SKIP() << "the system dictionary was not built (mecab-ipadic missing)";
  ScratchDir dir;
  CloseAll closer;
  const std::string path = dir / "korimo.dic";
  pel::testing::WriteFile(path, pel::testing::ReadFile(SystemDictionary()));
  ASSERT_EQ(Morph_OpenEditDictionary(MORPH_EDIT_WRITE, path.c_str()), 0);
  struct Case {
    const char *word, *reading, *pos, *text;
    std::vector<std::string> morphemes;
  } cases[] = {
      {"ググ", "ぐぐ", "ラ行五段", "ググった", {"ググ", "っ", "た"}},
      {"ググ", "ぐぐ", "ラ行五段", "ググらない", {"ググ", "ら", "ない"}},
      {"ウケ", "うけ", "一段動詞", "ウケない", {"ウケ", "ない"}},
      {"ズモ", "ずも", "一段動詞", "ズモるらしい", {"ズモ", "る", "らしい"}},
      {"エモ", "えも", "形容詞", "エモかった", {"エモ", "かっ", "た"}},
      {"ヂョ", "ぢょ", "カ行五段", "ヂョいて", {"ヂョ", "い", "て"}},
      {"パソ太郎", "ぱそたろう", "固有商品", "パソ太郎は", {"パソ太郎", "は"}},
      {"ハデハデ", "はでは", "形容動詞", "ハデハデな", {"ハデハデ", "な"}},
  };
  Morph_BeginBatch();
  for (const auto& c : cases) {
    const int16_t r = Register(c.word, c.reading, c.pos);
    EXPECT_TRUE(r == 0 || r == MORPH_REG_EXISTS) << c.word;
  }
  EXPECT_EQ(Register("連れて来る", "つれてくる", "カ変動詞"), 0);
  Morph_EndBatch();
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  for (const auto& c : cases) EXPECT_EQ(Analyse(c.text).surfaces, c.morphemes) << c.text;
  EXPECT_EQ(Analyse("連れて来ない").surfaces, (std::vector<std::string>{"連れて来", "ない"}));
  EXPECT_EQ(Analyse("連れて来い").surfaces, (std::vector<std::string>{"連れて来い"}));
  // An ending never stands alone where its stem is missing.
  const Analysis plain = Analyse("かった");
  ASSERT_EQ(plain.error, 0);
  for (const auto& m : plain.morphemes) EXPECT_FALSE(m.code >= 140 && m.code < 300) << m.code;
}
