// digestcall with the stand-in summarizer and options program of outside-programs/digestor, loaded by
// name and bound by ordinal as thoughtloom binds it. Every test runs with a temporary folder of
// its own that must be empty again at the end (the document list and settings file are gone).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "digestcall/digestcall.h"
#include "pel/testing.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/windows.h"

namespace {

void SetMachineString(const char* key, const char* name, const std::string& value) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
  RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
  RegCloseKey(h);
}

void SetMachineDword(const char* key, const char* name, DWORD value) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr), 0);
  RegSetValueExA(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(h);
}

void Copy(const std::u16string& from, char16_t* to, size_t room) {
  std::memset(to, 0, room * sizeof(char16_t));
  std::memcpy(to, from.data(), std::min(from.size(), room) * sizeof(char16_t));
}

// Answers the message boxes shown meanwhile with OK and keeps their texts.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    thread_ = std::thread([this] {
      while (!stop_) {
        if (HWND box = FindWindowA("#32770", nullptr)) {
          char text[512] = {}, caption[128] = {};
          // The box is found as soon as it exists; its text control comes a moment later.
          for (int i = 0; i < 200 && GetDlgItemTextA(box, 0xFFFF, text, sizeof text) == 0; ++i) Sleep(10);
          GetWindowTextA(box, caption, sizeof caption);
          texts_.push_back(std::string(caption) + "|" + text);
          PostMessageA(box, WM_COMMAND, IDOK, 0);
          Sleep(200);
        }
        Sleep(10);
      }
    });
  }
  ~BoxAnswerer() { Stop(); }
  std::vector<std::string> Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return texts_;
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::string> texts_;
  std::thread thread_;
};

class DigestCall : public testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("digestcall.dll");
    ASSERT_TRUE(module_);
    summarize_ = reinterpret_cast<SumCallSummarizeProc>(GetProcAddress(module_, MAKEINTRESOURCEA(1)));
    outputs_ = reinterpret_cast<SumCallGetOutputFilesProc>(GetProcAddress(module_, MAKEINTRESOURCEA(2)));
    option_ = reinterpret_cast<SumCallOptionProc>(GetProcAddress(module_, MAKEINTRESOURCEA(3)));
    ASSERT_TRUE(summarize_ && outputs_ && option_);
    ASSERT_EQ(mkdir((dir_ / "user").c_str(), 0700), 0);
    SetMachineString(kSumCallFolderKey, "pllib32user", dir_ / "user");
    SetMachineString(kSumCallFolderKey, "pllib32", "/usr/share/pel-dic");
    setenv("DIGESTOR_KEEP_SETTINGS", (dir_ / "kept.ini").c_str(), 1);
    for (const char* v : {"DIGESTOR_VERDICT", "DIGESTOPTIONS_VERDICT", "DIGESTOPTIONS_RATE", "DIGESTOPTIONS_RESULT_DIR"})
      unsetenv(v);
    for (int i = 0; i < 5; ++i) {
      std::string path = dir_ / ("doc" + std::to_string(i) + ".txt");
      pel::testing::WriteFile(path, "line one\nline two\nline three\nline four\n");
      SummaryDocRecord r{};
      Copy(*pel::cp932::ToUtf16(path), r.path, 260);
      Copy(u"Report " + std::u16string(1, char16_t(u'A' + i)), r.title, 64);
      Copy(u"Ann", r.author, 32);
      std::strcpy(r.date, "1998/03/02");
      records_.push_back(r);
    }
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }
  // crudini reads UTF-8; the settings file is the system's text.
  std::string Crudini(const char* section, const char* key) {
    pel::testing::WriteFile(dir_ / "kept.utf8.ini", pel::cp932::ToUtf8Lossy(pel::testing::ReadFile(dir_ / "kept.ini")));
    auto r = pel::testing::RunCaptured({"/usr/bin/crudini", "--get", dir_ / "kept.utf8.ini", section, key}, dir_.path());
    EXPECT_EQ(r.code, 0) << section << " " << key << " " << r.err;
    if (!r.out.empty() && r.out.back() == '\n') r.out.pop_back();
    return r.out;
  }
  pel::testing::ScratchDir dir_;
  HMODULE module_ = nullptr;
  SumCallSummarizeProc summarize_ = nullptr;
  SumCallGetOutputFilesProc outputs_ = nullptr;
  SumCallOptionProc option_ = nullptr;
  std::vector<SummaryDocRecord> records_;
};

}  // namespace

TEST_F(DigestCall, ThreeDocumentsAtThreeRatiosGiveTheirSummaryFilesAndLeaveNoListBehind) {
  struct stat st;
  if (::stat("/usr/bin/crudini", &st) != 0) GTEST_SKIP() << "crudini is not installed";
  ASSERT_EQ(summarize_(3, records_.data(), "10 20 50", SUMCALL_NO_OPTIONS | SUMCALL_NO_BROWSE), 0);
  EXPECT_EQ(Crudini("options", "main_rate"), "10");
  EXPECT_EQ(Crudini("options", "sub_rate"), "20 50");
  EXPECT_EQ(Crudini("options", "browse"), "0");
  EXPECT_EQ(Crudini("options", "result_dir"), dir_ / "user" + "\\Summ");
  EXPECT_EQ(Crudini("html", "show_pane_title"), "1");
  EXPECT_EQ(Crudini("text", "org_selected_start"), "<<");
  EXPECT_EQ(Crudini("parameters", "formal_document_rate"), "50");
  EXPECT_EQ(pel::testing::ReadFile(dir_ / "kept.ini.list").substr(0, 1), "\"");
  std::string args = pel::testing::ReadFile(dir_ / "kept.ini.args");
  EXPECT_EQ(args.rfind("DIGESTOR.EXE /call /f \"", 0), 0u) << args;
  EXPECT_EQ(args.find("/npb"), std::string::npos);
  // One result set (output_one_result is 1): the first document's summaries, then the page.
  std::vector<std::pair<int, std::string>> seen;
  SummaryOutputRecord out{};
  for (int start = 1; outputs_(start, &out) == 1; start = 0) {
    std::string path = *pel::cp932::FromUtf16(out.path);
    seen.push_back({out.isSummary ? out.ratio : -1, path.substr(path.find_last_of("\\/") + 1)});
  }
  EXPECT_EQ(seen, (std::vector<std::pair<int, std::string>>{
                      {10, "ReportA10m.txt"}, {20, "ReportA20m.txt"}, {50, "ReportA50m.txt"}, {-1, "SumSum.html"}}));
  // A new walk needs start = 1.
  EXPECT_EQ(outputs_(0, &out), 0);
  EXPECT_EQ(outputs_(1, &out), 1);
}

TEST_F(DigestCall, VerdictsOfThePrograms) {
  struct Case {
    const char* summarizer;
    const char* options;  // null: the options program is not run
    int result;
  } cases[] = {
      {"SUCCESS", nullptr, 0}, {"FAST", nullptr, 0},      {"NONE", nullptr, 6},   {"STOP", nullptr, 6},
      {"SUCCESS", "SUCCESS", 0}, {"SUCCESS", "STOP", 8}, {"SUCCESS", "NONE", 8},
  };
  for (const Case& c : cases) {
    setenv("DIGESTOR_VERDICT", c.summarizer, 1);
    if (c.options) setenv("DIGESTOPTIONS_VERDICT", c.options, 1);
    EXPECT_EQ(summarize_(2, records_.data(), "30", c.options ? 0 : SUMCALL_NO_OPTIONS | SUMCALL_NO_PROGRESS),
              c.result)
        << c.summarizer << " " << (c.options ? c.options : "-");
  }
  // The options program's own settings stand: no defaults are written over them.
  setenv("DIGESTOR_VERDICT", "SUCCESS", 1);
  setenv("DIGESTOPTIONS_VERDICT", "SUCCESS", 1);
  setenv("DIGESTOPTIONS_RATE", "77", 1);
  setenv("DIGESTOPTIONS_RESULT_DIR", (dir_ / "results").c_str(), 1);
  ASSERT_EQ(mkdir((dir_ / "results").c_str(), 0700), 0);
  ASSERT_EQ(summarize_(1, records_.data(), nullptr, SUMCALL_NO_PROGRESS), 0);
  std::string kept = pel::testing::ReadFile(dir_ / "kept.ini");
  EXPECT_NE(kept.find("main_rate=77"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("dic_path"), std::string::npos) << kept;
  EXPECT_NE(pel::testing::ReadFile(dir_ / "kept.ini.args").find(" /npb"), std::string::npos);
}

TEST_F(DigestCall, AHungSummarizerIsEndedAtTheTimeOut) {
  SetMachineDword(kSumCallOptionKey, "WaitSeconds", 1);
  setenv("DIGESTOR_VERDICT", "HANG", 1);
  EXPECT_EQ(summarize_(1, records_.data(), "10", SUMCALL_NO_OPTIONS), 6);
  setenv("DIGESTOPTIONS_VERDICT", "HANG", 1);
  BoxAnswerer boxes;
  EXPECT_EQ(option_(0), 2);
  EXPECT_EQ(boxes.Stop(), std::vector<std::string>{"エラー|オプション設定（DIGESTOPTIONS.EXE）が起動できません。"});
}

TEST_F(DigestCall, BadArgumentsAreRefusedBeforeAnythingIsWritten) {
  EXPECT_EQ(summarize_(0, records_.data(), "10", SUMCALL_NO_OPTIONS), 4);
  SummaryDocRecord longPath = records_[0];
  Copy(std::u16string(260, u'a'), longPath.path, 260);
  EXPECT_EQ(summarize_(1, &longPath, "10", SUMCALL_NO_OPTIONS), 4);
  SummaryDocRecord longDate = records_[0];
  std::memset(longDate.date, '1', sizeof longDate.date);
  EXPECT_EQ(summarize_(1, &longDate, "10", SUMCALL_NO_OPTIONS), 4);
  for (const char* ratio : {"0", "101", "10  20", "10 ", "a", "-5"})
    EXPECT_EQ(summarize_(1, records_.data(), ratio, SUMCALL_NO_OPTIONS), 4) << ratio;
  EXPECT_FALSE(::access((dir_ / "kept.ini").c_str(), F_OK) == 0);  // the summarizer never ran
}

TEST_F(DigestCall, TheMaximumCountTakesItsLowByteSigned) {
  SetMachineDword(kSumCallOptionKey, "SelectMaxCount", 3);
  BoxAnswerer boxes;
  ASSERT_EQ(summarize_(5, records_.data(), "10", SUMCALL_NO_OPTIONS), 0);
  std::vector<std::string> texts = boxes.Stop();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "情報|要約対象文書が最大数を超えています。\r\n選択順に3文書(3件)を取得します。");
  std::string list = pel::testing::ReadFile(dir_ / "kept.ini.list");
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 3);
  // 200 is -56 as a signed byte: no maximum.
  SetMachineDword(kSumCallOptionKey, "SelectMaxCount", 200);
  ASSERT_EQ(summarize_(5, records_.data(), "10", SUMCALL_NO_OPTIONS), 0);
  list = pel::testing::ReadFile(dir_ / "kept.ini.list");
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 5);
}

TEST_F(DigestCall, TitlesAreMadeSafeForFileNames) {
  Copy(u"表計算: summary", records_[0].title, 64);
  ASSERT_EQ(summarize_(1, records_.data(), "10", SUMCALL_NO_OPTIONS), 0);
  std::string list = pel::testing::ReadFile(dir_ / "kept.ini.list");
  EXPECT_NE(list.find(",＿計算summary,Ann,1998/03/02\r\n"), std::string::npos) << list;
}

TEST_F(DigestCall, ATakenDocumentListNumberIsPassedOver) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string taken = std::string(temp) + "/inpfile0.txt";
  pel::testing::WriteFile(taken, "someone else's\n");
  ASSERT_EQ(summarize_(1, records_.data(), "10", SUMCALL_NO_OPTIONS), 0);
  EXPECT_NE(pel::testing::ReadFile(dir_ / "kept.ini.args").find("inpfile1.txt"), std::string::npos);
  EXPECT_EQ(pel::testing::ReadFile(taken), "someone else's\n");
  std::remove(taken.c_str());
}

TEST_F(DigestCall, AMissingUserFolderSettingIsReported) {
  HKEY h = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSumCallFolderKey, 0, KEY_ALL_ACCESS, &h), 0);
  RegDeleteValueA(h, "pllib32user");
  RegCloseKey(h);
  BoxAnswerer boxes;
  EXPECT_EQ(summarize_(1, records_.data(), "10", SUMCALL_NO_OPTIONS), 1);
  EXPECT_EQ(option_(0), 1);
  std::vector<std::string> texts = boxes.Stop();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "エラー|レジストリ情報が不適切です。");
}
