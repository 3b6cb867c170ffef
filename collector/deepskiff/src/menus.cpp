#include "menus.h"

#include <cstring>

#include "user/clipboard.h"
#include "win32/owned.h"

namespace deepskiff {

namespace {

struct Item {
  int id;  // 0: a separator
  const char* text;
};

HMENU Popup(std::initializer_list<Item> items) {
  HMENU m = CreatePopupMenu();
  for (const Item& i : items) {
    if (i.id == 0) AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    else AppendMenuA(m, MF_STRING, static_cast<UINT_PTR>(i.id), i.text);
  }
  return m;
}

// Status-bar text, then after "\n" the tool tip.
struct Texts {
  int id;
  const char* status;
  const char* tip;
};
const Texts kTexts[] = {
    {57601, "HTML形式のﾌｧｲﾙを読込んで登録します", "HTMLﾌｧｲﾙ読込"},
    {57604, "登録したURLをHTML形式で保存します", "HTML形式保存"},
    {32790, "選択URLをﾌｧｲﾙ保存します", "選択URL保存"},
    {32901, "全ｷｬｯｼｭをﾌｧｲﾙに保存します。", "全ﾌｧｲﾙ保存"},
    {57665, "ｱﾌﾟﾘｹｰｼｮﾝを終了", "終了"},
    {57635, "選択範囲を切り取ってｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存", "切り取り"},
    {57634, "選択範囲をｺﾋﾟｰしてｸﾘｯﾌﾟﾎﾞｰﾄﾞに保存", "ｺﾋﾟ-"},
    {57637, "ｸﾘｯﾌﾟﾎﾞｰﾄﾞの内容を貼り付け", "貼り付け"},
    {32785, "ｵｰﾄﾊﾟｲﾛｯﾄを開始します", "ｵｰﾄﾊﾟｲﾛｯﾄの開始"},
    {32774, "ｵｰﾄﾊﾟｲﾛｯﾄを中止します", "ｵｰﾄﾊﾟｲﾛｯﾄの中止"},
    {32787, "ﾘｽﾄに追加", "ﾘｽﾄにURLを追加"},
    {32788, "ﾘｽﾄから削除", "ﾘｽﾄからURL削除"},
    {32789, "全削除", "全削除"},
    {33056, "受信ﾘｽﾄのURLを送信ﾘｽﾄへ", "ﾘｽﾄｱｯﾌﾟ"},
    {59392, "ﾂｰﾙ ﾊﾞｰの表示/非表示", "ﾂｰﾙ ﾊﾞｰの表示/非表示"},
    {59393, "ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示", "ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示"},
    {32900, "TreeView とチェンジ", "Viewﾁｪﾝｼﾞ"},
    {32786, "各種の設定ﾌﾟﾛﾊﾟﾃｨを開きます", "各種設定ﾌﾟﾛﾊﾟﾃｨ"},
    {32972, "接続設定、および接続を行う", "接続設定"},
    {32974, "接続を切断", "切断"},
    {32841, "ﾍﾙﾌﾟ", "ﾍﾙﾌﾟの目次を開く"},
    {32983, "ﾍﾙﾌﾟをｷｰﾜｰﾄﾞで検索します。", "ｷｰﾜｰﾄﾞで検索"},
    {57664, "ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝそして著作権を表示", "ﾊﾞｰｼﾞｮﾝ情報"},
    {33069, "ﾀｲﾏｰ", "ﾀｲﾏｰ"},
    {33060, "ﾌｫﾙﾀﾞ作成", "ﾌｫﾙﾀﾞ作成"},
    {33054, "ﾌﾞﾗｳｻﾞのURLを取得", "ﾌﾞﾗｳｻﾞのURLを取得"},
    {32791, "Lookwell起動", "Lookwellを起動"},
    {32792, "訪問先一覧起動", "訪問先一覧を起動"},
    {33062, "ﾌｫﾙﾀﾞ作成", "ﾌｫﾙﾀﾞ作成"},
    {33064, "URL 文字列をｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰします。", nullptr},
    {33071, "選択された URL を訪問先ﾂﾘｰの選択ﾌｫﾙﾀﾞｰに登録します。", nullptr},
    {33072, "URL 文字列をｸﾘｯﾌﾟﾎﾞｰﾄﾞにｺﾋﾟｰします。", nullptr},
    {33073, "選択された URL を訪問先ﾂﾘｰの選択ﾌｫﾙﾀﾞｰに登録します。", nullptr},
    {33074, "選択された URL をﾌｧｲﾙ保存します。", nullptr},
    {33075, "選択された URL をﾌｧｲﾙ保存します。", nullptr},
};

const Texts* Find(int id) {
  for (const Texts& t : kTexts)
    if (t.id == id) return &t;
  return nullptr;
}

void Enable(HMENU menu, int id, bool on) { EnableMenuItem(menu, static_cast<UINT>(id), MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

}  // namespace

HMENU BuildMainMenu() {
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Popup({{57601, "ﾌｧｲﾙを開く(&O)...\tCtrl+O"},
                                                              {57604, "一覧をHTMLで保存(&A)...\tCtrl+S"},
                                                              {32790, "選択 URL をﾌｧｲﾙに保存(&F)"},
                                                              {32901, "全てのｷｬｯｼｭをﾌｧｲﾙに保存(&C)"},
                                                              {0, nullptr},
                                                              {57665, "Deepskiffの終了(&X)\tAlt+F4"}})),
              "ﾌｧｲﾙ(&F)");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Popup({{57635, "切り取り(&T)\tCtrl+X"},
                                                              {57634, "ｺﾋﾟｰ(&C)\tCtrl+C"},
                                                              {57637, "貼り付け(&P)\tCtrl+V"}})),
              "編集(&E)");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Popup({{32785, "開始(&G)\tCtrl+G"}, {32774, "中止(&S)\tESC"}})),
              "実行(&R)");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Popup({{32787, "追加(&T)\tCtrl+A"},
                                                              {32788, "削除 (&D)\tDel"},
                                                              {32789, "全削除(&A)\tHome"},
                                                              {33056, "受信URLを送信ﾘｽﾄへ(&V)"}})),
              "ﾘｽﾄ(&L)");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Popup({{59392, "ﾂｰﾙ ﾊﾞｰ(&T)"},
                                                              {59393, "ｽﾃｰﾀｽ ﾊﾞｰ(&S)"},
                                                              {32900, "ﾂﾘｰﾋﾞｭｰ(&V)"},
                                                              {0, nullptr},
                                                              {32786, "ｵﾌﾟｼｮﾝ(&O)..."},
                                                              {32972, "ﾀﾞｲﾔﾙｱｯﾌﾟ接続・設定(&D)..."},
                                                              {32974, "ﾀﾞｲﾔﾙｱｯﾌﾟ接続を切断(&C)"}})),
              "設定(&S)");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(Popup({{32841, "目次(&C)"},
                                                              {32983, "ｷｰﾜｰﾄﾞで検索(&S)"},
                                                              {33092, "ｺﾏﾝﾄﾞの説明(&M)"},
                                                              {0, nullptr},
                                                              {57664, "ﾊﾞｰｼﾞｮﾝ情報(&A)..."}})),
              "ﾍﾙﾌﾟ(&H)");
  return bar;
}

HMENU BuildSiteTreeMenu() {
  return Popup({{kCmdTreeNewFolder, "ﾌｫﾙﾀﾞの新規作成(&M)..."},
                {kCmdTreeRename, "ﾌｫﾙﾀﾞ名・URLの変更(&N)..."},
                {kCmdTreeToRoot, "ﾙｰﾄに移動する(&R)"},
                {0, nullptr},
                {kCmdTreeFolderOn, "このﾌｫﾙﾀﾞのURLを巡回する(&O)"},
                {kCmdTreeFolderOff, "このﾌｫﾙﾀﾞのURLを巡回しない(&F)"},
                {0, nullptr},
                {kCmdTreeDeleteUrls, "このﾌｫﾙﾀﾞのURLのみを削除(&A)"},
                {kCmdTreeDelete, "削除 (&D)\tDel"},
                {0, nullptr},
                {kCmdTreeCopy, "URLをｺﾋﾟｰ(&C)"},
                {kCmdTreePaste, "URLを貼り付け(&P)"}});
}

HMENU BuildReceivedListMenu() {
  return Popup({{kCmdListSave, "ﾌｧｲﾙに保存(&F)"},
                {kCmdListToTree, "URLを巡回ﾘｽﾄに登録(&V)"},
                {kCmdListDeleteCache, "ｷｬｯｼｭ削除(&D)"},
                {0, nullptr},
                {kCmdListCopy, "URLをｺﾋﾟｰ(&C)"}});
}

HMENU BuildReceivedTreeMenu() {
  return Popup({{kCmdRTreeSave, "ﾌｧｲﾙに保存(&F)"}, {kCmdRTreeToTree, "URLを巡回ﾘｽﾄに登録(&V)"}, {0, nullptr},
                {kCmdRTreeCopy, "URLをｺﾋﾟｰ(&C)"}});
}

void UpdateSiteTreeMenu(HMENU menu, HWND tree) {
  HTREEITEM sel = TreeNext(tree, TVGN_CARET, nullptr);
  const int image = sel ? TreeItemImage(tree, sel) : 0;
  const bool folder = sel && IsFolderImage(image);
  Enable(menu, kCmdTreeDeleteUrls, folder);
  Enable(menu, kCmdTreeFolderOn, folder && IsTaken(image));
  Enable(menu, kCmdTreeFolderOff, folder && IsTaken(image));
}

void UpdateMainMenu(HMENU menu, const CCollectorPanes& panes, HWND focus, bool crawling, bool treeMode) {
  for (int id : {kCmdSaveList, kCmdSaveSelected, kCmdCut, kCmdCopy, kCmdPaste, kCmdStart, kCmdStop, kCmdDelete,
                 kCmdDeleteAll, kCmdReceivedToSend, kCmdOptions})
    Enable(menu, id, panes.Enabled(id, focus, crawling));
  CheckMenuItem(menu, kCmdTreeView, MF_BYCOMMAND | (treeMode ? MF_CHECKED : MF_UNCHECKED));
}

std::string CommandStatusText(int id) {
  const Texts* t = Find(id);
  return t ? t->status : "";
}

std::string CommandToolTip(int id) {
  const Texts* t = Find(id);
  return t && t->tip ? t->tip : "";
}

const char* PutClipboardText(HWND owner, const std::string& text) {
  if (!OpenClipboard(owner)) return "クリップボードが開けませんでした。";
  if (!EmptyClipboard()) {
    CloseClipboard();
    return "クリップボードが初期化できませんでした。";
  }
  pel::win32::UniqueGlobal h(GlobalAlloc(GHND, text.size() + 1));
  bool set = false;
  if (pel::win32::GlobalLockGuard lock(h.get()); lock) {
    std::memcpy(lock.get(), text.c_str(), text.size() + 1);
    lock.reset();
    set = SetClipboardData(CF_TEXT, h.get()) != nullptr;
    if (set) h.release();  // the clipboard's now
  }
  CloseClipboard();
  return set ? nullptr : "クリップボードにデータがセットできませんでした。";
}

bool GetClipboardText(HWND owner, std::string* text, const char** message) {
  text->clear();
  if (!OpenClipboard(owner)) {
    *message = "クリップボードが開けませんでした。";
    return false;
  }
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    const SIZE_T size = GlobalSize(h);
    if (p) text->assign(p, strnlen(p, size));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return true;
}

}  // namespace deepskiff
