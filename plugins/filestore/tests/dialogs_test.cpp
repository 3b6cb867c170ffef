// The storage object's dialogs and path conversion: the options dialogs driven headless (texts
// typed, OK pressed, the message boxes of the check answered), the filter texts they build, the
// folder chooser, and the conversion table.
#include <atomic>
#include <functional>
#include <thread>

#include "../src/dialogs.h"
#include "storageapi/storage.h"
#include "support.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/shell.h"
#include "user/user.h"

namespace {

IStorageNode* NewNode() {
  IStorageNode* node = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_FileStorage, nullptr, CLSCTX_INPROC_SERVER, IID_IStorageNode,
                             reinterpret_cast<void**>(&node)),
            S_OK);
  return node;
}

// The dialog once it is shown with its controls (it is found as soon as it exists).
HWND WaitFor(const char* caption) {
  for (int i = 0; i < 1000; ++i) {
    HWND w = FindWindowA("#32770", caption);
    if (w && GetDlgItem(w, IDOK) && IsWindowVisible(w)) {
      Sleep(30);
      return w;
    }
    Sleep(10);
  }
  return nullptr;
}

// Plays a user at the dialog from another thread: each step acts on the dialog that is shown.
class User {
 public:
  explicit User(std::vector<std::function<void()>> steps) : thread_([steps] {
      for (const auto& s : steps) s();
    }) {}
  ~User() { thread_.join(); }

 private:
  std::thread thread_;
};

// Typing into a control of the options dialog (the texts stay alive: they are literals).
std::function<void()> Type(int id, const char* text) {
  return [=] {
    HWND d = WaitFor("ｵﾌﾟｼｮﾝ");
    ASSERT_TRUE(d);
    PostMessageA(GetDlgItem(d, id), WM_SETTEXT, 0, LPARAM(text));
  };
}
std::function<void()> Press(int id, const char* caption = "ｵﾌﾟｼｮﾝ") {
  return [=] {
    HWND d = WaitFor(caption);
    ASSERT_TRUE(d);
    Sleep(50);
    PostMessageA(d, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(d, id)));
  };
}
// A click on a button of the dialog (it changes the button's state as a mouse click would).
std::function<void()> Click(int id) {
  return [=] {
    HWND d = WaitFor("ｵﾌﾟｼｮﾝ");
    ASSERT_TRUE(d);
    Sleep(50);
    PostMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0);
  };
}
// Answers the check's message box and keeps its text.
std::function<void()> Answer(std::vector<std::string>* texts) {
  return [=] {
    HWND box = WaitFor("オプション設定");
    ASSERT_TRUE(box);
    char text[512] = {};
    for (int i = 0; i < 200 && GetDlgItemTextA(box, 0xFFFF, text, sizeof text) == 0; ++i) Sleep(10);
    texts->push_back(text);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 200 && FindWindowA("#32770", "オプション設定"); ++i) Sleep(10);
  };
}

std::u16string W(LPOLESTR s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u"(null)"; }

}  // namespace

TEST(FilestoreDialogs, TheOptionsCheckTakesItsFindingsInOrder) {
  using filestore::DialogInput;
  std::string longName(1024, 'u'), longWide;
  for (int i = 0; i < 513; ++i) longWide += "ﾕ";  // 513 bytes, 513 characters
  // Every field named: a brace list that leaves the later ones out is a warning.
  auto Input = [](std::string user, std::string password, std::string confirmation, bool withPatterns = false,
                  bool chosen = false, std::string patterns = "") {
    DialogInput in;
    in.user = std::move(user);
    in.password = std::move(password);
    in.confirmation = std::move(confirmation);
    in.withPatterns = withPatterns;
    in.patternsChosen = chosen;
    in.patterns = std::move(patterns);
    return in;
  };
  struct Case {
    DialogInput in;
    const char* finding;  // null: passes
  } cases[] = {
      {Input("user", "pw", "pw"), nullptr},
      {Input(longName, "", ""), "ユーザー名が長すぎます。"},
      {Input(longWide, "", ""), "ユーザー名が長すぎます。"},
      {Input("user", std::string(1024, 'p'), ""), "パスワードが長すぎます。"},
      {Input("user", "pw", std::string(1024, 'p')), "パスワードが長すぎます。"},
      {Input("user", "pw", "px"), "パスワードを確認できませんでした。パスワードと確認パスワードを一致させてください。"},
      {Input("", "pw", "pw"), "ユーザー名を入力してください。"},
      {Input("", "", ""), nullptr},
      {Input("", "", "", true, true, ""), "ファイル名を指定してください。"},
      {Input("", "", "", true, false, ""), nullptr},
      {Input("", "", "", false, true, ""), nullptr},
  };
  for (const Case& c : cases) {
    const char* f = filestore::ValidateOptions(c.in);
    if (!c.finding)
      EXPECT_EQ(f, nullptr) << f;
    else
      EXPECT_STREQ(f, c.finding);
  }
}

TEST(FilestoreDialogs, FilterTexts) {
  struct Case {
    std::string combo;
    bool exclude;
    const char* filter;
  } cases[] = {
      {filestore::RowText(4), false, "1*.doc,*.dot"},
      {"<>,*.txt", true, "0<>,*.txt"},
      {"*.txt,<>", false, "1<>,*.txt"},
      {"<>", false, "1<>"},
      {"*.a<>,*.b", false, "1*.a<>,*.b"},
      {"*.htm*", false, "1*.htm*"},
      {filestore::RowText(8), true, "0*.pdf"},
  };
  for (const Case& c : cases) EXPECT_EQ(filestore::FilterText(c.combo, c.exclude), c.filter) << c.combo;
  EXPECT_EQ(filestore::RowText(2), "ﾃｷｽﾄ ﾌｧｲﾙ(*.txt)");
}

TEST(FilestoreDialogs, DialogOneHundredFiveBuildsTheFilterAndKeepsThePassword) {
  fst::Registered com;
  IStorageNode* node = NewNode();
  ASSERT_TRUE(node);
  LPOLESTR user = pel::com::CoTaskStrDup(u"alice", 5), password = pel::com::CoTaskStrDup(u"secret", 6), data = nullptr;
  LONG length = 0;
  std::vector<std::string> findings;
  HRESULT hr;
  {
    User u({Click(1007), Press(IDOK), Answer(&findings), Type(1012, "Word ﾌｧｲﾙ(*.doc,*.dot)"), Type(1003, "x"),
            Press(IDOK), Answer(&findings), Type(1003, "**************"), Press(IDOK)});
    hr = node->EditOptions(nullptr, nullptr, &user, &password, &length, &data, 0);
  }
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(findings, (std::vector<std::string>{
                          "ファイル名を指定してください。",
                          "パスワードを確認できませんでした。パスワードと確認パスワードを一致させてください。"}));
  EXPECT_EQ(W(user), u"alice");
  EXPECT_EQ(W(password), u"secret");  // left as the placeholder
  ASSERT_TRUE(data);
  EXPECT_STREQ(reinterpret_cast<const char*>(data), "1*.doc,*.dot");
  EXPECT_EQ(length, 13);
  // Cancel changes nothing.
  {
    User u({Type(1001, "bob"), Press(IDCANCEL)});
    EXPECT_EQ(node->EditOptions(nullptr, nullptr, &user, &password, &length, &data, 0), 1);
  }
  EXPECT_EQ(W(user), u"alice");
  for (LPOLESTR p : {user, password, data}) CoTaskMemFree(p);
  node->Release();
}

TEST(FilestoreDialogs, DialogOneHundredNineEditsTheUserOnly) {
  fst::Registered com;
  IStorageNode* node = NewNode();
  ASSERT_TRUE(node);
  LPOLESTR user = nullptr, password = nullptr, data = nullptr;
  LONG length = 5;
  std::vector<std::string> findings;
  {
    User u({Type(1002, "pw"), Type(1003, "pw"), Press(IDOK), Answer(&findings), Type(1001, "carol"), Press(IDOK)});
    EXPECT_EQ(node->EditOptions(nullptr, nullptr, &user, &password, &length, &data, 1), S_OK);
  }
  EXPECT_EQ(findings, std::vector<std::string>{"ユーザー名を入力してください。"});
  EXPECT_EQ(W(user), u"carol");
  EXPECT_EQ(W(password), u"pw");
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0);
  for (LPOLESTR p : {user, password}) CoTaskMemFree(p);
  node->Release();
}

TEST(FilestoreDialogs, AFolderWithoutAShareIsRefusedUnlessForced) {
  fst::Registered com;
  pel::testing::ScratchDir dir;
  IStorageNode* node = NewNode();
  ASSERT_TRUE(node);
  static std::string folder;
  folder = dir.path();
  std::vector<std::string> refusals;
  IStorageSystem* chosen = nullptr;
  auto choose = [&] {
    HWND d = WaitFor("フォルダの参照");
    ASSERT_TRUE(d);
    char title[64] = {};
    GetDlgItemTextA(d, 0x3740, title, sizeof title);
    EXPECT_STREQ(title, "ﾃﾞｨﾚｸﾄﾘの選択");
    SendMessageA(d, BFFM_SETSELECTIONA, TRUE, LPARAM(folder.c_str()));
  };
  auto refusal = [&] {
    HWND box = WaitFor("ディレクトリの選択");
    ASSERT_TRUE(box);
    char text[512] = {};
    for (int i = 0; i < 200 && GetDlgItemTextA(box, 0xFFFF, text, sizeof text) == 0; ++i) Sleep(10);
    refusals.push_back(text);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 200 && FindWindowA("#32770", "ディレクトリの選択"); ++i) Sleep(10);
  };
  {
    User u({choose, Press(IDOK, "フォルダの参照"), refusal, Press(IDCANCEL, "フォルダの参照")});
    EXPECT_EQ(node->BrowseSource(nullptr, nullptr, &chosen, nullptr, 0), 1);
  }
  EXPECT_EQ(chosen, nullptr);
  EXPECT_EQ(refusals, std::vector<std::string>{
                          "作成元として追加するには、まず、共有設定を行ってからUNC形式で設定してください。"});
  {
    User u({choose, Press(IDOK, "フォルダの参照")});
    ASSERT_EQ(node->BrowseSource(nullptr, nullptr, &chosen, nullptr, 1), S_OK);
  }
  ASSERT_TRUE(chosen);
  IStorageNode* chosenNode = nullptr;
  ASSERT_EQ(chosen->QueryInterface(IID_IStorageNode, reinterpret_cast<void**>(&chosenNode)), S_OK);
  chosenNode->Release();
  chosen->Release();
  node->Release();
}

TEST(FilestoreDialogs, PathsAreRewrittenThroughTheConversionTable) {
  fst::Registered com;
  pel::testing::ScratchDir dir;
  pel::testing::WriteFile(dir / "convert.txt",
                          "# comment\r\nD:\\docs%20old \\\\server\\docs\r\nonlyone\r\nE:\\   F:\\new%20place  ignored\r\n");
  fst::SetValue("SOFTWARE\\Pellucrane\\Common\\DSX\\Storage\\file\\Convert", "FileName", REG_SZ,
                (dir / "convert.txt").c_str(), DWORD((dir / "convert.txt").size() + 1));
  IStorageNode* node = NewNode();
  ASSERT_TRUE(node);
  struct Case {
    const char16_t* in;
    const char16_t* out;  // null: E_FAIL
  } cases[] = {
      {u"D:\\docs old\\a.txt", u"\\\\server\\docs\\a.txt"},
      {u"d:\\DOCS OLD\\b.txt", u"\\\\server\\docs\\b.txt"},
      {u"E:\\x\\y.txt", u"F:\\new placex\\y.txt"},
      {u"C:\\other.txt", nullptr},
      {u"onlyone\\z", nullptr},
  };
  for (const Case& c : cases) {
    LPOLESTR out = reinterpret_cast<LPOLESTR>(1);
    HRESULT hr = node->ConvertPath(nullptr, reinterpret_cast<LPCOLESTR>(c.in), &out);
    if (!c.out) {
      EXPECT_EQ(hr, E_FAIL);
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(W(out), c.out);
    CoTaskMemFree(out);
  }
  node->Release();
}
