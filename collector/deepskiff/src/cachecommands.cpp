/*
 * Carries out one cache command from the choice of URLs to the closing message box. The selection
 * is read first, so an empty one ends the command before any question is asked. After a yes the
 * settings are loaded afresh and handed to the engine, and the job then either deletes cache files
 * or converts them through a page saver and a progress window.
 */
#include "cachecommands.h"

#include "cacheconv.h"
#include "prompts.h"
#include "settings.h"
#include "sitetree.h"
#include "user/commctrl.h"
#include "user/dialogs.h"

namespace deepskiff {
namespace {

void Show(const CacheCommandContext& c, int pane, const std::string& text) {
  if (c.status) c.status(pane, text);
}

}  // namespace

void RunCacheCommand(const CacheCommandContext& c, CacheJob job) {
  std::vector<std::string> urls;
  if (job == CacheJob::ListRows || job == CacheJob::DeleteRows) urls = c.panes->Received().SelectedUrls();
  if (job == CacheJob::TreeItem) {
    HWND rtree = c.panes->ReceivedTreeWindow();
    if (HTREEITEM r = TreeNext(rtree, TVGN_CARET, nullptr)) urls.push_back(TreeItemText(rtree, r));
  }
  // CacheJob::All takes its URLs from the cache index later, so an empty list is an error for the
  // other three jobs only.
  if (job != CacheJob::All && urls.empty()) {
    const bool del = job == CacheJob::DeleteRows;
    Show(c, 0, del ? "URL が選択されていません。" : "ｷｬｯｼｭした URL が選択されていません。");
    Prompt(c.owner, del ? "キャッシュ削除する URL が選択されていません。" : "ファイルに保存する URL が選択されていません。",
           MB_OK | MB_ICONINFORMATION);
    return;
  }
  const char* question = job == CacheJob::All ? "すべてのキャッシュをファイルに保存します。よろしいですか？"
                         : job == CacheJob::DeleteRows ? "選択された URL のキャッシュを削除します。よろしいですか？"
                                                       : "選択された URL のキャッシュをファイルに保存します。よろしいですか？";
  if (!AskYesNo(c.owner, question)) return;
  CollectorSettings s;
  LoadSettings(s);
  // ApplySettings also clears the engine's cancel and all-done flags, not just its settings.
  if (c.engine) c.engine->ApplySettings(s, c.owner);
  ConvertOutput out;
  out.owner = c.owner;
  out.status = c.status;
  if (job == CacheJob::DeleteRows) {
    DeleteSelectedCache(urls, out);
    Show(c, 0, "ｷｬｯｼｭ削除が終了しました");
    Prompt(c.owner, "キャッシュ削除が終了しました。", MB_OK | MB_ICONINFORMATION);
    return;
  }
  Show(c, 0, job == CacheJob::TreeItem ? "選択された URL のｷｬｯｼｭをﾌｧｲﾙ化中..." : "ｷｬｯｼｭをﾌｧｲﾙ化中...");
  CCachePageSaver saver;
  saver.InitPageSaver(s.SpoolDir, c.view, static_cast<int>(s.WriteMode), s.MakeDir != 0, s.SyncDate != 0);
  CConvertProgress progress;
  progress.Open(c.owner, c.owner);
  const int done = job == CacheJob::All ? ConvertAllCache(saver, s.SpoolDir, progress, out)
                                        : ConvertSelectedUrls(saver, s.SpoolDir, urls, progress, out);
  // Does nothing when the user's cancel has already closed the window.
  progress.Close();
  // Zero means stopped or failed, so the panes are emptied and no completion message follows.
  if (!done) {
    Show(c, 0, "");
    Show(c, 1, "");
    return;
  }
  const bool tree = job == CacheJob::TreeItem;
  Show(c, 0, tree ? "ファイル化が終わりました" : "ﾌｧｲﾙ化が終了しました");
  Prompt(c.owner, tree ? "ファイル化が終わりました。" : "ファイル化が終了しました。", MB_OK | MB_ICONINFORMATION);
}

}  // namespace deepskiff
